#pragma once
// What the viewer's screens share. Numbers are single-precision values that
// hold whole numbers, as the screens keep them; whole() turns one into the
// row, column, colour or channel a service takes (nearest, ties to even).
#include <array>
#include <cmath>
#include <string>
#include <string_view>

namespace lumo {

struct ViewerState {
  float delay_factor = 0;    // calibration passes / 280, whole part; set once by the intro
  float current_item = 0;    // highlighted menu row 8-15; the pager's page number
  float restore_art = 0;     // 1 or 2: the header art a pager replaced, to type again
  float submenu = 0;         // 12 or 13: the menu-1 row that opened menu 2
  std::string article_file;  // handed to the pager
  float skip_gigs_art = 0;   // 1: the next section-two pager shows no header art
  std::array<std::string, 8> item_text{};  // font names, later the menu's entry texts
  float font_number = 0;     // current font 1-8
  float upper_rule_row = 0;  // where the frame routines draw their next rules
  float lower_rule_row = 0;
  float clock_start = 0;     // the intro's and the exit's clock reading
};

// The PC colours of the frames' rules and of the extraction's messages.
inline constexpr int kLightGrey = 7;
inline constexpr int kDarkGrey = 8;
// The text window of the menus and the pager, and the keys they read (a
// key of the PC's extended set is 0 and its scan code).
inline constexpr int kWindowTop = 7;
inline constexpr int kWindowBottom = 17;
inline constexpr std::string_view kKeyUp{"\0H", 2};
inline constexpr std::string_view kKeyDown{"\0P", 2};
inline constexpr std::string_view kKeyEnter{"\r", 1};

inline int whole(float value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace lumo
