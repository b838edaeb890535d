// The title screen, painted while the issue archive is unpacked into .\data.
#include <string>

#include "services/issue_unpack.h"
#include "viewer/cp437_text.h"
#include "viewer/flow.h"

namespace lumo {
namespace {

// 81 characters: the 81st, a blank, goes to row 2 and is covered by the band.
constexpr std::string_view kTitleLine =
    "                                THE LUMO MAGAZINE                                ";
const Cp437Text kBand(
    "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒");
constexpr std::string_view kIssueLine =
    "Issue #1  January'96                                                            ";
const Cp437Text kBoxTop("╔═══════════════════════╗");
// The box's middle row is put together from 5 + 16 + 4 = 25 characters, as wide as the top and
// bottom; a longer text needs less padding.
const Cp437Text kBoxLeft("║    ");
constexpr std::string_view kDecrunching = "DECRUNCING . . .";
const Cp437Text kBoxRight("   ║");
const Cp437Text kBoxBottom("╚═══════════════════════╝");
const Cp437Text kSign("■K■V■X■");
constexpr std::string_view kCredit = "                     Code by KaRVoNE";

}  // namespace

// Paints from the back forwards: the full-width lines first, then the box and the sign set over
// them by cursor position.
ScreenId show_title(Viewer& v) {
  Runtime& rt = v.rt;
  rt.set_text_window(1, 25);
  rt.set_colour(11, 1);
  rt.print_line(kTitleLine);
  // Back to row 2, where the title's 81st character went, so that the band starts there.
  rt.set_cursor(2, std::nullopt);
  rt.set_colour(9, 7);
  // 22 lines from row 2 reach row 23, which leaves row 24 for the issue line.
  for (int band_row = 1; band_row <= 22; ++band_row) rt.print_line(kBand);
  rt.set_colour(15, 1);
  rt.print_line(kIssueLine);
  rt.set_cursor(8, 28);
  rt.print_line(kBoxTop);
  rt.set_cursor(std::nullopt, 28);
  rt.print_text(kBoxLeft);
  rt.set_colour(11);
  rt.print_text(kDecrunching);
  rt.set_colour(15);
  rt.print_line(kBoxRight);
  rt.set_cursor(std::nullopt, 28);
  rt.print_line(kBoxBottom);
  rt.set_cursor(24, 37);
  rt.set_colour(14);
  rt.print_text(kSign);
  rt.set_colour(7);
  rt.print_line(kCredit);
  rt.set_colour(15, 0);
  // Called last, so the finished picture stands while the unpacking runs; the font choice follows
  // only once it returns.
  unpack_issue(rt, "magview");
  return ScreenId::choose_font;
}

}  // namespace lumo
