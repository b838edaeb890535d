// The issue's music and pictures: modules libxmp plays and that sound, a
// 320x200 GIF in 256 colours, a SAC picture in the 16 PC colours.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <xmp.h>

#include <cmath>
#include <set>
#include <string>

#include "tests/issue/issue_files.h"

namespace lumo::test {
namespace {

constexpr const char* kModules[] = {"1.S3M", "2.S3M", "3.S3M"};
// Samples per second for each channel. The player is started with it and the ten-second limit is
// computed from it, so both must use the same value.
constexpr int kRate = 44100;

// Loads one module per parameter and hands the tests its info. The info points into data the
// context owns, so it is valid until TearDown releases the module.
class ModuleTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    path_ = (issue_stage() / GetParam()).string();
    if (!std::filesystem::exists(path_)) GTEST_SKIP() << path_ << " is not built";
    context_ = xmp_create_context();
    ASSERT_EQ(xmp_load_module(context_, path_.c_str()), 0) << "libxmp cannot load " << path_;
    // Set after the load succeeded. TearDown also runs after a skip or a failed load, and then
    // must not release a module that was never loaded.
    loaded_ = true;
    xmp_get_module_info(context_, &info_);
  }
  void TearDown() override {
    if (loaded_) xmp_release_module(context_);
    if (context_ != nullptr) xmp_free_context(context_);
  }

  std::string path_;
  xmp_context context_ = nullptr;
  bool loaded_ = false;
  xmp_module_info info_{};
};

TEST_P(ModuleTest, HasSeveralChannelsAndInstruments) {
  EXPECT_GE(info_.mod->chn, 4);
  EXPECT_GE(info_.mod->ins, 4);
  EXPECT_GE(info_.mod->len, 4) << "orders";
}

// Follows the song as it is played: order list to pattern, pattern to one track per channel, track
// to the event on the row. One channel with a note is enough for the row.
TEST_P(ModuleTest, EveryPlayedRowHasANote) {
  const xmp_module* mod = info_.mod;
  for (int order = 0; order < mod->len; ++order) {
    const int pattern = mod->xxo[order];
    // Stops the test before an order entry that names no pattern is used as an index.
    ASSERT_LT(pattern, mod->pat);
    const xmp_pattern* pat = mod->xxp[pattern];
    for (int row = 0; row < pat->rows; ++row) {
      bool note = false;
      for (int channel = 0; channel < mod->chn; ++channel) {
        const xmp_track* track = mod->xxt[pat->index[channel]];
        // A track may be shorter than its pattern, so the row is checked before the event is read.
        // Zero means no note, and values from XMP_KEY_OFF up are key commands, not notes.
        note = note || (row < track->rows && track->event[row].note > 0 && track->event[row].note < XMP_KEY_OFF);
      }
      EXPECT_TRUE(note) << GetParam() << ": order " << order << " row " << row << " has no note";
    }
  }
}

TEST_P(ModuleTest, PlaysOverAMinuteAndIsNotSilent) {
  ASSERT_EQ(xmp_start_player(context_, kRate, 0), 0);
  xmp_frame_info frame{};
  double sum = 0.0;
  // Counts single 16-bit values over both stereo channels, so ten seconds are 10 * 44100 * 2 =
  // 882000 of them.
  long samples = 0;
  // Ten seconds from the start.
  while (samples < 10L * kRate * 2 && xmp_play_frame(context_) == 0) {
    xmp_get_frame_info(context_, &frame);
    const auto* pcm = static_cast<const short*>(frame.buffer);
    // The buffer size is in bytes and a sample takes two, hence the halving. Summing as double
    // keeps the squares from overflowing.
    for (int i = 0; i < frame.buffer_size / 2; ++i) sum += static_cast<double>(pcm[i]) * pcm[i];
    samples += frame.buffer_size / 2;
  }
  xmp_end_player(context_);
  // Guards the division below when the player gives no frame.
  ASSERT_GT(samples, 0);
  const double rms = std::sqrt(sum / static_cast<double>(samples));
  EXPECT_GT(rms, 1000.0) << GetParam() << " is (nearly) silent";
  // The total time is libxmp's figure for the whole tune in milliseconds, so the length is known
  // without playing past ten seconds.
  EXPECT_GE(frame.total_time, 60000) << GetParam() << " plays " << frame.total_time << " ms";
}

INSTANTIATE_TEST_SUITE_P(Issue, ModuleTest, ::testing::ValuesIn(kModules));

TEST(ModuleSet, EachTuneHasItsOwnPace) {
  // Pairs of speed and tempo: tunes may share one of the two, but an equal pair collapses in the
  // set and leaves fewer than three.
  std::set<std::pair<int, int>> paces;
  for (const char* name : kModules) {
    const std::string path = (issue_stage() / name).string();
    // One tune not built skips the whole test, as the set could not reach three without it.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not built";
    xmp_context context = xmp_create_context();
    ASSERT_EQ(xmp_load_module(context, path.c_str()), 0);
    xmp_module_info info{};
    xmp_get_module_info(context, &info);
    paces.insert({info.mod->spd, info.mod->bpm});
    xmp_release_module(context);
    xmp_free_context(context);
  }
  EXPECT_EQ(paces.size(), 3u) << "speed and tempo should differ between the tunes";
}

TEST(Pictures, GifIs320By200In256Colours) {
  const std::string path = (issue_stage() / "1.gif").string();
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not built";
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  EXPECT_EQ(gif->SWidth, 320);
  EXPECT_EQ(gif->SHeight, 200);
  ASSERT_NE(gif->SColorMap, nullptr);
  EXPECT_EQ(gif->SColorMap->ColorCount, 256);
  ASSERT_EQ(gif->ImageCount, 1);
  const SavedImage& image = gif->SavedImages[0];
  // Collects the distinct palette indexes among the 64000 pixels; a palette of 256 entries alone
  // would not show that the picture uses them.
  std::set<int> used(image.RasterBits, image.RasterBits + 320 * 200);
  EXPECT_GT(used.size(), 200u) << "a plasma uses most of its palette";
  DGifCloseFile(gif, &error);
}

TEST(Pictures, SacHoldsSixteenColourPixels) {
  const std::string bytes = read_bytes(issue_stage() / "rv.sac");
  if (bytes.empty()) GTEST_SKIP() << "rv.sac is not built";
  // The magic and both sizes take eight bytes, so the reads below stay inside the string.
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(0, 4), "SAC1");
  // Sizes are stored low byte first: A0 00 gives 160. The casts stop a byte over 7F from turning
  // negative.
  const int width = static_cast<unsigned char>(bytes[4]) | static_cast<unsigned char>(bytes[5]) << 8;
  const int height = static_cast<unsigned char>(bytes[6]) | static_cast<unsigned char>(bytes[7]) << 8;
  EXPECT_EQ(width, 160);
  EXPECT_EQ(height, 100);
  // One byte per pixel after the header: 8 + 160 * 100 = 16008 bytes, with nothing before or
  // behind the pixels.
  ASSERT_EQ(bytes.size(), 8u + static_cast<std::size_t>(width * height));
  std::set<int> used;
  for (std::size_t i = 8; i < bytes.size(); ++i) {
    const int pixel = static_cast<unsigned char>(bytes[i]);
    ASSERT_LE(pixel, 15) << "pixel " << i - 8;
    used.insert(pixel);
  }
  EXPECT_GE(used.size(), 8u) << "the picture uses few of the 16 colours";
}

}  // namespace
}  // namespace lumo::test
