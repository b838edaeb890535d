// The font chooser, drawn over the title screen: Up and Down step through
// the eight screen fonts, loading each as its name is shown; Enter keeps
// the font last loaded.
#include <array>
#include <string>

#include "viewer/cp437_text.h"
#include "viewer/flow.h"

namespace lumo {
namespace {

// Draws a panel over the title and runs a key loop in which a step to another font both shows its
// name and loads it, so Enter only has to hand over to play_intro. The choice is kept in the
// viewer state's font_number, held within 1 to 8. The names come from item_text, which start_up
// fills and run_menu later overwrites with menu entries, so the chooser has to run before the
// first menu.
const Cp437Text kPanelTop("╔═════════════════════════════════════════════════════════════╗");
const Cp437Text kPanelSide("║                                                             ║");
const Cp437Text kPanelBottom("╚═════════════════════════════════════════════════════════════╝");
constexpr std::string_view kHint = " Use Coursor UP & DOWN to change the Font ";
constexpr std::string_view kUpperAlphabet = "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z";
constexpr std::string_view kLowerAlphabet = "a b c d e f g h i j k l m n o p q r s t u v w x y z";
constexpr std::array<std::string_view, 8> kFontCodes = {"ROM", "scr", "ant", "bro",
                                                        "san", "cou", "med", "ibm"};
constexpr float kNameRow = 7;

// The NUL is built on its own because a string made from the literal "\0H" would stop at the NUL
// and be empty.
const std::string kUpKey = std::string(1, '\0') + "H";
const std::string kDownKey = std::string(1, '\0') + "P";
const std::string kEnterKey = "\r";

// What the chooser keeps between its steps.
struct Chooser {
  std::string font_label;
  // The name now on the screen, empty until the first show_font.
  std::string shown_font_label;
};

void load_font(Viewer& v) {
  v.rt.set_cursor(22, 20);
  // font_number counts from 1 and the table from 0: 7 picks kFontCodes[6] and runs "fon.com med
  // >nul".
  const std::string_view font_code =
      kFontCodes[static_cast<std::size_t>(whole(v.state.font_number)) - 1];
  v.rt.run_command("fon.com " + std::string(font_code) + " >nul");
}

// Hides the old name in blue on blue, prints the new one, loads its font.
void show_font(Viewer& v, Chooser& chooser) {
  Runtime& rt = v.rt;
  chooser.font_label = v.state.item_text[static_cast<std::size_t>(whole(v.state.font_number)) - 1];
  rt.set_colour(1, 1);
  // Names are centred and differ in length, so without this a shorter one would leave the ends of
  // a longer one standing: " ROMAN " has 7 characters, " IBM STANDART " has 14.
  print_centred(v, kNameRow, chooser.shown_font_label);
  rt.set_colour(15, 1);
  print_centred(v, kNameRow, chooser.font_label);
  chooser.shown_font_label = chooser.font_label;
  rt.set_colour(15, 1);
  load_font(v);
}

void step_font_up(Viewer& v, Chooser& chooser) {
  v.state.font_number -= 1;
  if (v.state.font_number == 0) v.state.font_number = 8;
  show_font(v, chooser);
}

void step_font_down(Viewer& v, Chooser& chooser) {
  v.state.font_number += 1;
  if (v.state.font_number == 9) v.state.font_number = 1;
  show_font(v, chooser);
}

void draw_panel(Runtime& rt) {
  rt.set_colour(15, 1);
  rt.set_cursor(4, 9);
  rt.print_line(kPanelTop);
  rt.set_cursor(5, 9);
  rt.print_line(kPanelSide);
  for (int side_row = 1; side_row <= 7; ++side_row) {
    // Only the column is set, as print_line has already moved down a row: the seven sides fill
    // rows 6 to 12 and the bottom lands on 13.
    rt.set_cursor(std::nullopt, 9);
    rt.print_line(kPanelSide);
  }
  rt.set_cursor(std::nullopt, 9);
  rt.print_line(kPanelBottom);
  rt.set_colour(7, 1);
  // The texts are written over the blanks of the side rows, so they have to follow them.
  rt.set_cursor(5, 20);
  rt.print_line(kHint);
  rt.set_colour(15);
  rt.set_cursor(10, 15);
  rt.print_line(kUpperAlphabet);
  rt.set_cursor(11, 15);
  rt.print_line(kLowerAlphabet);
}

}  // namespace

ScreenId choose_font(Viewer& v) {
  Chooser chooser;
  draw_panel(v.rt);
  // start_up leaves font_number at 8, so this step makes it 7: the chooser opens on MEDIEVAL with
  // that font loaded.
  step_font_up(v, chooser);
  v.rt.set_colour(11);
  print_centred(v, kNameRow, chooser.font_label);
  for (;;) {
    const std::string key_text = v.rt.poll_key();
    if (key_text == kUpKey) step_font_up(v, chooser);
    if (key_text == kDownKey) step_font_down(v, chooser);
    if (key_text == kEnterKey) return ScreenId::play_intro;
  }
}

}  // namespace lumo
