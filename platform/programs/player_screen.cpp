/*
 * Paints the module player's 80x25 text screen from a PlayerView, keeping no state between calls.
 * draw_player_screen clears the display and fills it from the top: header, level meters, pattern
 * grid, and the status line on the last row. The meters take a varying number of rows, so
 * draw_meters returns the next free one, and the grid gets what remains down to row 24. Text goes
 * through put_text, which stops at the right edge. note_name and effect_name turn libxmp's numbers
 * into three-character tracker notation, which keeps the grid's columns aligned.
 */
#include "platform/programs/player_screen.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/display.h"

namespace lumo {

namespace {

// An attribute holds the background in its high four bits and the foreground in the low four: 0x1F
// is colour 15 on colour 1.
constexpr std::uint8_t kBar = 0x1F;       // white on blue
constexpr std::uint8_t kLabel = 0x03;     // cyan
constexpr std::uint8_t kValue = 0x0F;     // white
constexpr std::uint8_t kSong = 0x0E;      // yellow
constexpr std::uint8_t kDim = 0x08;       // dark grey
constexpr std::uint8_t kStatus = 0x70;    // black on light grey
constexpr std::uint8_t kRule = 0xC4;      // ─
constexpr std::uint8_t kSeparator = 0xB3; // │
constexpr std::uint8_t kLit = 0xFE;       // ■
constexpr std::uint8_t kUnlit = 0xFA;     // ·
// The row after this one belongs to the status line.
constexpr int kLastPlayerRow = 24;
constexpr int kNoteBase = 13;  // the note number of C-0

void put_text(Display& d, int row, int col, std::string_view text, std::uint8_t attr) {
  for (char ch : text) {
    if (col > Display::kCols) return;
    d.put(row, col++, static_cast<std::uint8_t>(ch), attr);
  }
}

std::string two_digits(int value) {
  char buffer[16];
  // The clamp holds the width at two, which the fixed columns depend on: 120 shows as 99 and -3 as
  // 00.
  std::snprintf(buffer, sizeof buffer, "%02d", std::clamp(value, 0, 99));
  return buffer;
}

std::string clock_text(int ms) {
  // 125000 ms becomes 02:05. From 100 minutes on, the minutes stay at 99 while the seconds still
  // run.
  const int seconds = std::max(ms, 0) / 1000;
  return two_digits(seconds / 60) + ":" + two_digits(seconds % 60);
}

void draw_rule(Display& d, int row, std::string_view label) {
  for (int col = 1; col <= Display::kCols; ++col) d.put(row, col, kRule, kDim);
  put_text(d, row, 3, label, kLabel);
}

void draw_header(Display& d, const PlayerView& view) {
  const PlayerState& s = view.state;
  for (int col = 1; col <= Display::kCols; ++col) d.put(1, col, ' ', kBar);
  put_text(d, 1, 2, "cp.EXE  module player", kBar);
  // Starting at 80 minus the length puts the last character in column 79, leaving one blank at the
  // edge.
  put_text(d, 1, Display::kCols - static_cast<int>(s.format.size()), s.format, kBar);

  put_text(d, 2, 2, "song", kLabel);
  // The cuts keep neighbours apart: the song ends by column 48, before the label at 55, and the
  // file name by column 79.
  put_text(d, 2, 9, s.song_name.substr(0, 40), kSong);
  put_text(d, 2, 55, "file", kLabel);
  put_text(d, 2, 61, view.file_name.substr(0, 19), kValue);

  int col = 2;
  // Each call moves col on, so the order of the calls is the layout. With "order" at column 2, the
  // value 01/20 starts at 8 and the next label at 16.
  auto field = [&](std::string_view label, const std::string& value) {
    put_text(d, 3, col, label, kLabel);
    col += static_cast<int>(label.size()) + 1;
    put_text(d, 3, col, value, kValue);
    col += static_cast<int>(value.size()) + 3;
  };
  // The order is counted from 0 in the state but shown from 1; pattern and row numbers stay as
  // they are.
  field("order", two_digits(s.order + 1) + "/" + two_digits(s.orders));
  field("pattern", two_digits(s.pattern));
  field("row", two_digits(s.row) + "/" + two_digits(s.rows));
  field("speed", two_digits(s.speed));
  field("tempo", std::to_string(s.tempo));
  field("channels", std::to_string(s.channels));

  put_text(d, 4, 2, "time", kLabel);
  put_text(d, 4, 9, clock_text(s.elapsed_ms) + " / " + clock_text(s.total_ms), kValue);
  constexpr int kProgressCol = 25;
  constexpr int kProgressWidth = 54;
  // The product is taken in 64 bits because elapsed_ms * 54 would overflow an int after about 11
  // hours. One minute of three lights 18 of 54 cells; an unknown length lights none and avoids
  // dividing by zero.
  const int done = s.total_ms > 0
                       ? std::clamp(static_cast<int>(static_cast<long long>(s.elapsed_ms) *
                                                     kProgressWidth / s.total_ms),
                                    0, kProgressWidth)
                       : 0;
  for (int i = 0; i < kProgressWidth; ++i) {
    d.put(4, kProgressCol + i, i < done ? kLit : kUnlit, i < done ? 0x0B : kDim);
  }
}

// Green, then yellow, then red towards the top of the meter.
std::uint8_t meter_colour(int cell, int width) {
  // Multiplied out to stay in whole numbers. With 34 cells, 0-21 are green, 22-29 yellow and 30-33
  // red.
  if (cell * 8 >= width * 7) return 0x0C;
  if (cell * 8 >= width * 5) return 0x0E;
  return 0x0A;
}

int draw_meters(Display& d, const PlayerState& s, int top) {
  const int channels = std::min(s.channels, kMaxShownChannels);
  // Two meters a row up to 16 channels and four beyond that keep the block within 8 rows, so the
  // pattern always has room below.
  const int per_row = channels <= 16 ? 2 : 4;
  const int width = Display::kCols / per_row;
  // The six columns left over are a blank, the two-digit channel number, another blank and two
  // blanks after the bar.
  const int bar = width - 6;
  const int rows = (channels + per_row - 1) / per_row;
  for (int c = 0; c < channels; ++c) {
    const int row = top + c / per_row;
    const int col = 1 + (c % per_row) * width;
    put_text(d, row, col + 1, two_digits(c + 1), kLabel);
    // Rounded up so that the faintest sound still lights a cell: with 34 cells, level 1 gives 1,
    // level 32 gives 17 and level 64 gives 34.
    const int lit = (std::clamp(s.levels[static_cast<std::size_t>(c)], 0, kFullLevel) * bar +
                     kFullLevel - 1) / kFullLevel;
    for (int i = 0; i < bar; ++i) {
      d.put(row, col + 4 + i, i < lit ? kLit : kUnlit, i < lit ? meter_colour(i, bar) : kDim);
    }
  }
  return top + rows;
}

// The width must equal what draw_event prints: three for the note, then a blank plus two for
// instrument, two for volume and three for effect, 13 with everything on.
struct ColumnFormat {
  int width = 3;
  bool instrument = false;
  bool volume = false;
  bool effect = false;
};

// Takes the first, and so the most detailed, format that fits 80 columns with the row number and
// separators: 13 wide up to 5 channels, 10 up to 7, 6 up to 11, and notes alone up to 19. With
// more channels, only the first 19 are shown.
ColumnFormat column_format(int channels, int* shown) {
  static constexpr std::array<ColumnFormat, 4> kFormats{{
      {13, true, true, true}, {10, true, false, true}, {6, true, false, false}, {3, false, false, false}}};
  for (const ColumnFormat& f : kFormats) {
    if (2 + channels * (f.width + 1) <= Display::kCols) {
      *shown = channels;
      return f;
    }
  }
  *shown = (Display::kCols - 2) / (kFormats.back().width + 1);
  return kFormats.back();
}

// The two colour sets in draw_pattern are filled by position, so the order of these members
// matters.
struct Colours {
  std::uint8_t note, instrument, volume, effect, empty, separator, number;
};

// Moves *col past the text. An empty field is printed as well, only dimmer, so that later fields
// stay in their columns.
void put_field(Display& d, int row, int* col, const std::string& text, bool empty,
               std::uint8_t attr, const Colours& c) {
  put_text(d, row, *col, text, empty ? c.empty : attr);
  *col += static_cast<int>(text.size());
}

void draw_event(Display& d, int row, int col, const NoteEvent& e, const ColumnFormat& f,
                const Colours& c) {
  put_field(d, row, &col, note_name(e.note), e.note == 0, c.note, c);
  if (f.instrument) {
    col += 1;
    put_field(d, row, &col, e.instrument == 0 ? ".." : two_digits(e.instrument), e.instrument == 0,
              c.instrument, c);
  }
  if (f.volume) {
    col += 1;
    // The volume is stored one higher so that 0 can mean none: 65 shows as 64, and 1 as 00.
    put_field(d, row, &col, e.volume == 0 ? ".." : two_digits(e.volume - 1), e.volume == 0,
              c.volume, c);
  }
  if (f.effect) {
    col += 1;
    const bool none = e.effect == 0 && e.param == 0;
    put_field(d, row, &col, effect_name(e.effect, e.param), none, c.effect, c);
  }
}

void draw_pattern(Display& d, const PlayerView& view, int top) {
  const PlayerState& s = view.state;
  int shown = 0;
  const ColumnFormat f = column_format(std::min(s.channels, kMaxShownChannels), &shown);
  // Two columns for the row number, then a separator and a field for each channel; the whole grid
  // is centred.
  const int width = 2 + shown * (f.width + 1);
  const int left = 1 + (Display::kCols - width) / 2;
  for (int c = 0; c < shown; ++c) {
    const int col = left + 2 + c * (f.width + 1);
    d.put(top, col, kSeparator, kDim);
    put_text(d, top, col + 1 + (f.width - 2) / 2, two_digits(c + 1), kLabel);
  }
  const int first_line = top + 1;
  const int lines = kLastPlayerRow - first_line + 1;
  // The playing row stays on the middle line and the pattern scrolls past it. With 4 channels the
  // lines run from 10 to 24, and the current one is 17.
  const int current_line = first_line + lines / 2;
  static constexpr Colours kPlain{0x0F, 0x0B, 0x0A, 0x0D, 0x08, 0x08, 0x03};
  static constexpr Colours kCurrent{0x1F, 0x1B, 0x1A, 0x1D, 0x19, 0x19, 0x1E};
  for (int line = first_line; line <= kLastPlayerRow; ++line) {
    const int pattern_row = s.row + (line - current_line);
    const bool current = line == current_line;
    const Colours& colours = current ? kCurrent : kPlain;
    if (current) {
      // The background is laid down first, because the blanks between fields are not written later
      // and would break the bar.
      for (int col = left; col < left + width; ++col) d.put(line, col, ' ', 0x10);
    }
    // Before the pattern's start and after its end the lines stay blank, as the screen was
    // cleared.
    if (pattern_row < 0 || pattern_row >= s.rows) continue;
    put_text(d, line, left, two_digits(pattern_row), colours.number);
    for (int c = 0; c < shown; ++c) {
      const int col = left + 2 + c * (f.width + 1);
      d.put(line, col, kSeparator, colours.separator);
      // Without an events callback the grid is still drawn, with empty notes.
      const NoteEvent e = view.events ? view.events(s.pattern, pattern_row, c) : NoteEvent{};
      draw_event(d, line, col + 1, e, f, colours);
    }
  }
}

void draw_status(Display& d, const PlayerView& view) {
  for (int col = 1; col <= Display::kCols; ++col) d.put(Display::kRows, col, ' ', kStatus);
  // Attribute 0x74 sets the key's name in red on the bar's grey.
  put_text(d, Display::kRows, 2, "Esc", 0x74);
  // Run by the magazine or alone (dosrun), Escape ends the tune: the words fit both.
  put_text(d, Display::kRows, 6, "ends the tune", kStatus);
  const std::string sound = view.sound_output.empty() ? "sound: none, playing silently" : "sound: " + view.sound_output;
  put_text(d, Display::kRows, Display::kCols - static_cast<int>(sound.size()), sound, kStatus);
}

}  // namespace

std::string note_name(std::uint8_t note) {
  static constexpr std::array<const char*, 12> kNames{"C-", "C#", "D-", "D#", "E-", "F-",
                                                      "F#", "G-", "G#", "A-", "A#", "B-"};
  if (note == 0) return "...";
  if (note >= 0x81) return "^^^";
  // Note 13 is C-0 and lower ones are shown as C-0 too. Note 70 is 57 above it: 57 % 12 = 9 and 57
  // / 12 = 4, so A-4.
  const int n = std::max(note - kNoteBase, 0);
  return std::string(kNames[static_cast<std::size_t>(n % 12)]) + std::to_string(std::min(n / 12, 9));
}

std::string effect_name(std::uint8_t effect, std::uint8_t param) {
  // The effect numbers libxmp gives Scream Tracker's commands.
  struct Letter {
    std::uint8_t effect;
    char letter;
  };
  static constexpr std::array<Letter, 19> kLetters{{
      {0xA3, 'A'}, {0x0B, 'B'}, {0x0D, 'C'}, {0x0A, 'D'}, {0x02, 'E'}, {0x01, 'F'}, {0x03, 'G'},
      {0x04, 'H'}, {0x1D, 'I'}, {0xB4, 'J'}, {0x00, 'J'}, {0x06, 'K'}, {0x05, 'L'}, {0x09, 'O'},
      {0x1B, 'Q'}, {0x07, 'R'}, {0xAB, 'T'}, {0xAC, 'U'}, {0x10, 'V'}}};
  // Must come before the table: effect 0 is listed there as J, which is right only when it has a
  // parameter.
  if (effect == 0 && param == 0) return "...";
  char buffer[8];
  if (effect == 0x0E) {
    // Scream Tracker's S commands, which libxmp keeps as ProTracker E commands.
    static constexpr std::array<int, 16> kSubcommand{0x0, 0x1, 0x2, 0x1, 0x3, 0x2, 0xB, 0x4,
                                                     0x8, 0x9, 0xA, 0xB, 0xC, 0xD, 0xE, 0xF};
    // The high half of the parameter selects the subcommand and the low half is its value: 0x61
    // becomes SB1.
    std::snprintf(buffer, sizeof buffer, "S%X%X", kSubcommand[param >> 4], param & 0x0F);
    return buffer;
  }
  if (effect == 0x08) {
    // The parameter is halved for display, so 0x80 shows as X40.
    std::snprintf(buffer, sizeof buffer, "X%02X", param / 2);
    return buffer;
  }
  for (const Letter& l : kLetters) {
    if (l.effect == effect) {
      std::snprintf(buffer, sizeof buffer, "%c%02X", l.letter, param);
      return buffer;
    }
  }
  // An effect not in the table shows the last two decimal digits of its number, keeping to three
  // characters: 0xAD is 173 and gives ?73.
  return "?" + two_digits(effect % 100);
}

void draw_player_screen(Display& display, const PlayerView& view) {
  // Clearing comes first, because the parts below write only their own cells and a shorter text
  // would leave old characters behind.
  display.clear_rows(1, Display::kRows, 0x07);
  draw_header(display, view);
  draw_rule(display, 5, " levels ");
  const int after_meters = draw_meters(display, view.state, 6);
  draw_rule(display, after_meters, " pattern " + two_digits(view.state.pattern) + " ");
  draw_pattern(display, view, after_meters + 1);
  draw_status(display, view);
  // Parks the cursor in the bottom right corner, away from the text.
  display.set_hardware_cursor(Display::kRows, Display::kCols);
}

}  // namespace lumo
