// Art typed through the ANSI driver: no scrolling, no writes into the
// frame, and every .cls puts the background back.
#include <string>

#include "issue/lib/ansi_typing.h"
#include "issue/tools/issuecheck.h"

namespace lumo::issue {
namespace {

// Types the art files into a simulated screen and judges what is left there: the cells, the
// scrolls and the cursor's row. check_art first tests each file alone against the rows its area
// allows, then each header with its cleaner over the background, then the intro with its wipe, and
// last the closing art. Every test starts from a fresh AnsiScreen, so only the Findings are
// shared. A test whose files are absent returns without a finding, since check_files reports those
// names as missing.
enum class Area { kFullScreen, kBackground, kHeader };

struct ArtRule {
  const char* file;
  Area area;
};

constexpr ArtRule kArtRules[] = {
    {"start1.ans", Area::kFullScreen}, {"start1.cls", Area::kFullScreen}, {"end.ans", Area::kFullScreen},
    {"backg.ans", Area::kBackground},  {"logo.ans", Area::kHeader},       {"logo.cls", Area::kHeader},
    {"rep.ans", Area::kHeader},        {"rep.cls", Area::kHeader},        {"artik.ans", Area::kHeader},
    {"artik.cls", Area::kHeader},      {"ansi.ans", Area::kHeader},       {"ansi.cls", Area::kHeader},
    {"gigs.ans", Area::kHeader},
};

// The header and the .cls that the viewer types to take it off again.
struct HeaderPair {
  const char* header;
  const char* cleaner;
};

// artik.cls stands here twice: it has to take off both artik.ans and gigs.ans, so a change to
// either header can call for a change to it.
constexpr HeaderPair kHeaderPairs[] = {
    {"logo.ans", "logo.cls"}, {"rep.ans", "rep.cls"},     {"artik.ans", "artik.cls"},
    {"gigs.ans", "artik.cls"}, {"ansi.ans", "ansi.cls"},
};

// Rows count from 1, and both limits belong to the area they bound. The messages in check_one
// spell out 1-5 and 20-24, so change them along with these.
constexpr int kHeaderBottom = 5;
constexpr int kFooterTop = 20;
constexpr int kLastArtRow = 24;

bool allowed(Area area, int row) {
  switch (area) {
    case Area::kFullScreen: return true;
    // Rows 5 and 20 pass, 6 to 19 do not, and neither does 25.
    case Area::kBackground: return row <= kHeaderBottom || (row >= kFooterTop && row <= kLastArtRow);
    case Area::kHeader: return row <= kHeaderBottom;
  }
  return false;
}

std::string where(int row, int col) { return "row " + std::to_string(row) + " column " + std::to_string(col); }

void check_one(const IssueFolder& folder, const ArtRule& rule, Findings& findings) {
  const auto path = folder.find(rule.file);
  if (!path) return;
  AnsiScreen screen;
  screen.type(folder.read(*path));
  for (const TypingEvent& scroll : screen.scrolls) {
    findings.fault(rule.file, scroll.line, "the screen scrolls (byte " + std::to_string(scroll.offset) + ")");
  }
  for (const TypingEvent& odd : screen.unknown) {
    findings.warning(rule.file, odd.line, odd.what + " (byte " + std::to_string(odd.offset) + ")");
  }
  // Stray cells are counted into one finding that names the first, so a misplaced picture does not
  // flood the report.
  int forbidden = 0;
  std::string first;
  for (int r = 1; r <= AnsiScreen::kRows; ++r) {
    for (int c = 1; c <= AnsiScreen::kCols; ++c) {
      if (screen.written(r, c) && !allowed(rule.area, r)) {
        if (forbidden++ == 0) first = where(r, c);
      }
    }
  }
  if (forbidden > 0) {
    // Two wordings are enough: a full-screen file is allowed every row and never gets here.
    findings.fault(rule.file, 1,
                   std::to_string(forbidden) + " cell(s) outside its rows, the first at " + first +
                       (rule.area == Area::kHeader ? " (headers keep to rows 1-5)"
                                                   : " (the background keeps to rows 1-5 and 20-24)"));
  }
  // This holds for every area, full-screen art included.
  if (screen.cursor_row() > kLastArtRow) {
    findings.fault(rule.file, 1, "ends with the cursor on row 25: the next line scrolls the screen");
  }
}

void check_cleaner(const IssueFolder& folder, const HeaderPair& pair, Findings& findings) {
  const auto background = folder.find("backg.ans");
  const auto header = folder.find(pair.header);
  const auto cleaner = folder.find(pair.cleaner);
  if (!background || !header || !cleaner) return;
  AnsiScreen screen;
  screen.type(folder.read(*background));
  // The copy has to be taken between the background and the header, as it is what the cleaner must
  // bring back. The typing then goes on in the same screen, so the header starts from the state
  // the background left.
  AnsiScreen before = screen;
  screen.type(folder.read(*header));
  screen.type(folder.read(*cleaner));
  // Only the header rows are compared; writes below them by a header or cleaner are caught in
  // check_one.
  for (int r = 1; r <= kHeaderBottom; ++r) {
    for (int c = 1; c <= AnsiScreen::kCols; ++c) {
      if (!(screen.at(r, c) == before.at(r, c))) {
        findings.fault(pair.cleaner, 1,
                       std::string("after ") + pair.header + " it leaves " + where(r, c) +
                           " unlike the background");
        // One differing cell settles the pair, so each pair gives at most one finding.
        return;
      }
    }
  }
}

// kvx.com starts four new lines below the closing art and signs off on the
// three rows above the cursor: the art must leave them, or it scrolls away.
constexpr int kSignOffRows = 4;

void check_room_for_sign_off(const IssueFolder& folder, Findings& findings) {
  const auto art = folder.find("end.ans");
  if (!art) return;
  AnsiScreen screen;
  screen.type(folder.read(*art));
  // With 25 rows this is 25 - 4 = 21: from row 21 four new lines end on row 25, while from row 22
  // the fourth would scroll.
  const int last_free = AnsiScreen::kRows - kSignOffRows;
  if (screen.cursor_row() > last_free) {
    findings.fault("end.ans", 1,
                   "ends with the cursor on row " + std::to_string(screen.cursor_row()) +
                       ": kvx.com's sign-off scrolls the closing art (end on row " + std::to_string(last_free) +
                       " or above)");
  }
  // The cursor's own row counts too: "Bad command or file name", when
  // kvx.com is missing, is written from the cursor.
  for (int r = screen.cursor_row(); r <= AnsiScreen::kRows; ++r) {
    for (int c = 1; c <= AnsiScreen::kCols; ++c) {
      if (screen.written(r, c)) {
        findings.fault("end.ans", 1,
                       "leaves the cursor inside itself: it draws on " + where(r, c) +
                           ", on or below the cursor's row, where kvx.com or a complaint writes");
        return;
      }
    }
  }
}

void check_intro_wipe(const IssueFolder& folder, Findings& findings) {
  const auto art = folder.find("start1.ans");
  const auto wipe = folder.find("start1.cls");
  if (!art || !wipe) return;
  AnsiScreen screen;
  screen.type(folder.read(*art));
  screen.type(folder.read(*wipe));
  for (int r = 1; r <= AnsiScreen::kRows; ++r) {
    for (int c = 1; c <= AnsiScreen::kCols; ++c) {
      const TypedCell& cell = screen.at(r, c);
      // A cell counts as visible when it holds a character other than blank or zero, in a
      // foreground other than black, on a black background. A letter with attribute 0x07 is
      // reported; with 0x00 it is black on black and passes, and with 0x17 the coloured background
      // exempts it.
      if (cell.ch != ' ' && cell.ch != 0 && (cell.attr & 0x70) == 0 && (cell.attr & 0x0F) != 0) {
        findings.fault("start1.cls", 1, "leaves start1.ans visible at " + where(r, c));
        return;
      }
    }
  }
}

}  // namespace

void check_art(const IssueFolder& folder, Findings& findings) {
  for (const ArtRule& rule : kArtRules) check_one(folder, rule, findings);
  for (const HeaderPair& pair : kHeaderPairs) check_cleaner(folder, pair, findings);
  check_intro_wipe(folder, findings);
  check_room_for_sign_off(folder, findings);
}

}  // namespace lumo::issue
