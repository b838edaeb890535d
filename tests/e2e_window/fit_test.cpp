// Where the picture goes in a window of any size.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/window/picture_fit.h"

namespace lumo {
namespace {

// Checks the placing arithmetic as plain numbers, with no window open. The picture is 720x400; one
// step of it is 720x540 in the monitor aspect and 720x400 with square pixels. fit_picture gives a
// rectangle in the window and, for its columns and rows, the picture pixel each one shows. By
// default it takes whole steps and shrinks only when one step does not fit, while FitRule::fill
// takes the largest size of the aspect.
TEST(PictureFit, WholeStepsCentredOnBlackElseTheLargestOfTheSameAspect) {
  struct Case {
    int window_w, window_h;
    PixelAspect aspect;
    int x, y, w, h;
  };
  // In 1024x768 one step of 720x540 fits, leaving (1024 - 720) / 2 = 152 at the side and (768 -
  // 540) / 2 = 114 above. 600x600 is too narrow for a step, so the picture shrinks to 600x450 with
  // 75 above.
  constexpr Case kCases[] = {
      {720, 540, PixelAspect::monitor, 0, 0, 720, 540},     {1440, 1080, PixelAspect::monitor, 0, 0, 1440, 1080},
      {1024, 768, PixelAspect::monitor, 152, 114, 720, 540}, {1920, 1080, PixelAspect::monitor, 240, 0, 1440, 1080},
      {1920, 1080, PixelAspect::square, 240, 140, 1440, 800}, {720, 400, PixelAspect::square, 0, 0, 720, 400},
      {600, 600, PixelAspect::monitor, 0, 75, 600, 450},     {500, 200, PixelAspect::square, 70, 0, 360, 200},
  };
  for (const Case& c : kCases) {
    const PictureFit fit = fit_picture(c.window_w, c.window_h, c.aspect);
    const std::string where = std::to_string(c.window_w) + "x" + std::to_string(c.window_h);
    EXPECT_EQ(fit.x, c.x) << where;
    EXPECT_EQ(fit.y, c.y) << where;
    EXPECT_EQ(fit.w, c.w) << where;
    EXPECT_EQ(fit.h, c.h) << where;
    ASSERT_EQ(static_cast<int>(fit.source_x.size()), fit.w);
    ASSERT_EQ(static_cast<int>(fit.source_y.size()), fit.h);
    EXPECT_TRUE(std::is_sorted(fit.source_x.begin(), fit.source_x.end())) << where;
    EXPECT_TRUE(std::is_sorted(fit.source_y.begin(), fit.source_y.end())) << where;
    EXPECT_LT(fit.source_x.back(), 720) << where;
    EXPECT_LT(fit.source_y.back(), 400) << where;
    // Enlarged, every picture pixel shows; at whole steps each column as often as the next.
    if (fit.w >= 720) {
      for (int x = 0; x < 720; ++x) {
        const auto n = std::count(fit.source_x.begin(), fit.source_x.end(), x);
        ASSERT_EQ(n, fit.w / 720) << where << " column " << x;
      }
    }
    // Width and height are tested apart: 600x450 has lost columns but still shows all 400 rows. A
    // step of 540 rows for 400 repeats some rows and not others, hence at least once here and not
    // an exact count.
    if (fit.h >= 400) {
      for (int y = 0; y < 400; ++y) ASSERT_GE(std::count(fit.source_y.begin(), fit.source_y.end(), y), 1) << y;
    }
  }
  EXPECT_EQ(fit_picture(0, 0, PixelAspect::monitor).w, 0);
}

TEST(PictureFit, AFullScreenIsFilledAtTheLargestSizeOfTheAspectCentredOnBlack) {
  struct Case {
    int screen_w, screen_h;
    PixelAspect aspect;
    int x, y, w, h;
  };
  // 1366 wide with square pixels gives 1366 * 400 / 720 = 758.9, cut to 758, and (768 - 758) / 2 =
  // 5 above.
  constexpr Case kCases[] = {
      {1024, 768, PixelAspect::monitor, 0, 0, 1024, 768},
      {1920, 1080, PixelAspect::monitor, 240, 0, 1440, 1080},
      {1280, 1024, PixelAspect::monitor, 0, 32, 1280, 960},
      {1366, 768, PixelAspect::square, 0, 5, 1366, 758},
  };
  for (const Case& c : kCases) {
    const PictureFit fit = fit_picture(c.screen_w, c.screen_h, c.aspect, 720, 400, FitRule::fill);
    const std::string where = std::to_string(c.screen_w) + "x" + std::to_string(c.screen_h);
    EXPECT_EQ(fit.x, c.x) << where;
    EXPECT_EQ(fit.y, c.y) << where;
    EXPECT_EQ(fit.w, c.w) << where;
    EXPECT_EQ(fit.h, c.h) << where;
    // nearest: every picture pixel shows, none is blended
    for (int x = 0; x < 720; ++x) ASSERT_GE(std::count(fit.source_x.begin(), fit.source_x.end(), x), 1) << where;
    for (int y = 0; y < 400; ++y) ASSERT_GE(std::count(fit.source_y.begin(), fit.source_y.end(), y), 1) << where;
  }
}

TEST(PictureFit, TheWindowOpensAtTheLargestWholeStepThatFits) {
  int w = 0, h = 0;
  // Two steps would need 1080 rows and only 1016 are there.
  default_window_size(1856, 1016, PixelAspect::monitor, w, h);  // a 1920x1080 screen less a margin
  EXPECT_EQ(w, 720);
  EXPECT_EQ(h, 540);
  default_window_size(2496, 1376, PixelAspect::monitor, w, h);  // 2560x1440
  EXPECT_EQ(w, 1440);
  EXPECT_EQ(h, 1080);
  // With square pixels three steps, 2160x1200, fit where the monitor aspect would need 1620 rows.
  default_window_size(2496, 1376, PixelAspect::square, w, h);
  EXPECT_EQ(w, 2160);
  EXPECT_EQ(h, 1200);
  default_window_size(300, 200, PixelAspect::monitor, w, h);
  EXPECT_EQ(w, 720) << "at least one step";
}

}  // namespace
}  // namespace lumo
