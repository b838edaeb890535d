/*
 * Replays a byte stream on a grid of character cells. The type method splits the stream into
 * control bytes, escape sequences and characters; characters go through put, which wraps and
 * scrolls by way of new_line, while sequences move the cursor, erase or change the attribute.
 * Cells, cursor and attribute carry over from one call of type to the next, but offset and line
 * start again, so events of several calls mix in the lists unless forget_writes is called between
 * them.
 */
#include "issue/lib/ansi_typing.h"
#include "platform/pc_colours.h"

#include <algorithm>

namespace lumo::issue {
namespace {

// ANSI colour number to the PC colour index.

int param(const std::vector<int>& params, std::size_t i, int fallback) {
  // Zero counts as missing, so ESC[0A moves up one row just like ESC[A.
  return i < params.size() && params[i] > 0 ? params[i] : fallback;
}

}  // namespace

void AnsiScreen::note(std::vector<TypingEvent>& list, std::string what) {
  // offset_ stays on the ESC byte while a sequence runs, so its events point at where it starts.
  list.push_back(TypingEvent{offset_, line_, std::move(what)});
}

void AnsiScreen::new_line() {
  if (row_ < kRows) {
    ++row_;
    return;
  }
  // On the last row the cursor stays and the picture moves up instead; the fresh row takes the
  // current attribute.
  note(scrolls, "the screen scrolls");
  std::copy(cells_.begin() + kCols, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kCols, cells_.end(), TypedCell{' ', attr_});
}

void AnsiScreen::put(std::uint8_t ch) {
  cells_[index(row_, col_)] = TypedCell{ch, attr_};
  written_[index(row_, col_)] = true;
  // The wrap happens at once, not at the next character, so writing column 80 of row 25 already
  // scrolls.
  if (col_ < kCols) {
    ++col_;
  } else {
    col_ = 1;
    new_line();
  }
}

void AnsiScreen::select_graphics(const std::vector<int>& params) {
  const std::vector<int> codes = params.empty() ? std::vector<int>{0} : params;
  for (const int code : codes) {
    if (code == 0) {
      attr_ = 0x07;
    } else if (code == 1) {
      attr_ |= 0x08;
    } else if (code == 5) {
      attr_ |= 0x80;
    } else if (code >= 30 && code <= 37) {
      // The mask keeps background, bold and blink: after ESC[1;31m the attribute goes from 0x07 to
      // 0x0F, and 0x08 survives for the new colour to join.
      attr_ = static_cast<std::uint8_t>((attr_ & 0xF8) | vga_from_sgr_order(code - 30));
    } else if (code >= 40 && code <= 47) {
      attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | (vga_from_sgr_order(code - 40) << 4));
    } else {
      note(unknown, "graphics code " + std::to_string(code));
    }
  }
}

void AnsiScreen::sequence(char final, const std::vector<int>& params, bool private_mode) {
  if (private_mode) {
    note(unknown, std::string("private sequence ending in '") + final + "'");
    return;
  }
  switch (final) {
    case 'H':
    case 'f':
      row_ = std::clamp(param(params, 0, 1), 1, kRows);
      col_ = std::clamp(param(params, 1, 1), 1, kCols);
      break;
    case 'A': row_ = std::max(1, row_ - param(params, 0, 1)); break;
    case 'B': row_ = std::min(kRows, row_ + param(params, 0, 1)); break;
    case 'C': col_ = std::min(kCols, col_ + param(params, 0, 1)); break;
    case 'D': col_ = std::max(1, col_ - param(params, 0, 1)); break;
    case 's': saved_row_ = row_; saved_col_ = col_; break;
    case 'u': row_ = saved_row_; col_ = saved_col_; break;
    case 'm': select_graphics(params); break;
    case 'J':
      // Other forms are noted but still clear the whole screen and home the cursor.
      if (param(params, 0, 0) != 2) note(unknown, "erase display other than ESC[2J");
      for (int r = 1; r <= kRows; ++r) {
        for (int c = 1; c <= kCols; ++c) {
          cells_[index(r, c)] = TypedCell{' ', attr_};
          written_[index(r, c)] = true;
        }
      }
      row_ = 1;
      col_ = 1;
      break;
    case 'K':
      // The parameter is not looked at: the row is cleared from the cursor rightwards, and the
      // cursor stays.
      for (int c = col_; c <= kCols; ++c) {
        cells_[index(row_, c)] = TypedCell{' ', attr_};
        written_[index(row_, c)] = true;
      }
      break;
    default:
      note(unknown, std::string("sequence ending in '") + final + "'");
  }
}

void AnsiScreen::type(std::string_view bytes) {
  offset_ = 0;
  line_ = 1;
  while (offset_ < bytes.size()) {
    const auto byte = static_cast<std::uint8_t>(bytes[offset_]);
    if (byte == 0x1A) return;
    if (byte == 0x1B && offset_ + 1 < bytes.size() && bytes[offset_ + 1] == '[') {
      const std::size_t start = offset_;
      std::size_t i = offset_ + 2;
      bool private_mode = false;
      if (i < bytes.size() && (bytes[i] == '=' || bytes[i] == '?')) {
        private_mode = true;
        ++i;
      }
      std::vector<int> params;
      int value = 0;
      bool have_digit = false;
      while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
        if (bytes[i] == ';') {
          params.push_back(have_digit ? value : 0);
          value = 0;
          have_digit = false;
        } else {
          // The cap keeps a long run of digits from overflowing int.
          value = std::min(value * 10 + (bytes[i] - '0'), 9999);
          have_digit = true;
        }
        ++i;
      }
      // A trailing ';' counts as one more empty parameter: "1;" gives {1, 0}, so ESC[1;m ends in a
      // reset. No parameters at all leaves the list empty.
      if (have_digit || (i > start + 2 && bytes[i - 1] == ';')) params.push_back(have_digit ? value : 0);
      if (i >= bytes.size()) {
        note(unknown, "unfinished escape sequence");
        return;
      }
      offset_ = start;
      sequence(bytes[i], params, private_mode);
      offset_ = i + 1;
      continue;
    }
    switch (byte) {
      case '\r': col_ = 1; break;
      // LF keeps the column; only CR returns it to 1. The line count rises afterwards, so a scroll
      // is reported on the line that this LF ends.
      case '\n': new_line(); ++line_; break;
      case '\b': col_ = std::max(1, col_ - 1); break;
      case '\t':
        // A tab writes blanks over the cells it crosses, at least one: from column 1 it stops at
        // 9, and from 73 it wraps to column 1.
        do put(' '); while ((col_ - 1) % 8 != 0);
        break;
      case 0x07: break;
      case 0x1B: note(unknown, "a lone ESC byte"); put(byte); break;
      default: put(byte);
    }
    ++offset_;
  }
}

}  // namespace lumo::issue
