#include "platform/ansi_driver.h"

#include <algorithm>
#include <array>

#include "platform/control_bytes.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/pc_colours.h"

namespace lumo {

namespace {

bool is_control(std::uint8_t byte) {
  return byte == kBel || byte == kBs || byte == kLf || byte == kCr;
}

// The bytes that end a run of text: ESC and the controls. One look-up a
// byte, for the loop every byte of art passes through.
constexpr std::array<bool, 256> kEndsText = [] {
  std::array<bool, 256> ends{};
  for (const std::uint8_t byte : {kBel, kBs, kLf, kCr, kEsc}) ends[byte] = true;
  return ends;
}();

}  // namespace

// --- Layer one: the parser ---

void AnsiParser::start_sequence() {
  params_ = AnsiParams{};
  param_started_ = false;
  current_ = -1;
  state_ = State::parameters;
}

void AnsiParser::feed(std::string_view bytes, AnsiSink& sink) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (state_ == State::ground) {
      // Hand on the longest run of plain bytes in one call.
      std::size_t end = i;
      while (end < bytes.size() && !kEndsText[static_cast<std::uint8_t>(bytes[end])]) ++end;
      if (end > i) sink.text(bytes.substr(i, end - i));
      if (end == bytes.size()) return;
      const auto b = static_cast<std::uint8_t>(bytes[end]);
      if (b == kEsc) {
        state_ = State::escape;
      } else {
        sink.control(b);
      }
      i = end + 1;
      continue;
    }
    if (state_ == State::parameters) {
      // Digits and separators, the bulk of a sequence, without a call each.
      while (i < bytes.size()) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (b >= '0' && b <= '9') {
          digit(b);
        } else if (b == ';') {
          separator();
        } else {
          break;
        }
        ++i;
      }
      if (i == bytes.size()) return;
    }
    const auto b = static_cast<std::uint8_t>(bytes[i++]);
    if (state_ == State::escape) {
      if (b == '[') {
        start_sequence();
        continue;
      }
      // ESC followed by anything else: the ESC is dropped, the byte handled normally.
      state_ = State::ground;
      --i;
      continue;
    }
    parameter_byte(b, sink);
  }
}

void AnsiParser::parameter_byte(std::uint8_t b, AnsiSink& sink) {
  if (state_ == State::quoted) {
    if (b == '"') {
      state_ = State::parameters;
      param_started_ = true;  // the string stands for the parameters before the next ';'
      current_ = -1;
    } else if (b == kEsc) {
      // An unclosed string would swallow all that follows: the next ESC ends it.
      state_ = State::escape;
    } else if (params_.count < AnsiParams::kMax) {
      params_.values[params_.count++] = b;
    }
    return;
  }
  if (b >= '0' && b <= '9') {
    digit(b);
    return;
  }
  switch (b) {
    case ';': separator(); return;
    case '=':
    case '?':
      return;  // ignored wherever they stand
    case '"':
      state_ = State::quoted;
      return;
    case kEsc:
      state_ = State::escape;  // an unfinished sequence is dropped
      return;
    default:
      break;
  }
  if (is_control(b)) {
    sink.control(b);
    return;
  }
  state_ = State::ground;
  sink.sequence(params_, b);
}

// --- Layers two and three: the driver and the display ---

AnsiDriver::AnsiDriver(Display& display, Host& host) : display_(display), host_(host) {}

void AnsiDriver::write(std::string_view bytes) {
  row_ = display_.cursor_row();
  col_ = display_.cursor_col();
  parser_.feed(bytes, *this);
  commit_cursor();
}

void AnsiDriver::commit_cursor() { display_.set_hardware_cursor(row_, col_); }

void AnsiDriver::line_feed() {
  if (row_ < Display::kRows) {
    ++row_;
  } else {
    display_.scroll_up(1, Display::kRows, attr_);
  }
}

void AnsiDriver::text(std::string_view bytes) {
  while (!bytes.empty()) {
    if (col_ == Display::kCols && !wrap_) {
      // With wrap off everything left lands on column 80: the last byte stays.
      display_.put(row_, col_, static_cast<std::uint8_t>(bytes.back()), attr_);
      break;
    }
    const std::size_t room = static_cast<std::size_t>(Display::kCols - col_ + 1);
    const std::size_t count = std::min(room, bytes.size());
    display_.put_run(row_, col_, bytes.substr(0, count), attr_);
    bytes.remove_prefix(count);
    col_ += static_cast<int>(count);
    if (col_ > Display::kCols) {
      if (wrap_) {
        // Wrap is immediate: after column 80 the cursor stands on the next row.
        col_ = 1;
        line_feed();
      } else {
        col_ = Display::kCols;
      }
    }
  }
  display_.touch();
}

void AnsiDriver::control(std::uint8_t byte) {
  switch (byte) {
    case kCr:
      col_ = 1;
      break;
    case kLf:
      line_feed();
      break;
    case kBs:
      col_ = std::max(col_ - 1, 1);
      break;
    case kBel:
      host_.beep();
      break;
    default:
      break;
  }
}

void AnsiDriver::sequence(const AnsiParams& params, std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A': move_cursor(params, -1, 0); break;
    case 'B': move_cursor(params, 1, 0); break;
    case 'C': move_cursor(params, 0, 1); break;
    case 'D': move_cursor(params, 0, -1); break;
    case 'H':
    case 'f': position_cursor(params); break;
    case 'J': erase_screen(); break;
    case 'K': erase_line(); break;
    case 'm': graphic_rendition(params); break;
    case 's':
      saved_row_ = row_;
      saved_col_ = col_;
      break;
    case 'u':
      row_ = saved_row_;
      col_ = saved_col_;
      break;
    case 'h': set_mode(params, true); break;
    case 'l': set_mode(params, false); break;
    // Key reassignment, the status report (which types into the keyboard)
    // and the extended-key switch are consumed and never acted on.
    case 'p':
    case 'n':
    case 'q': break;
    default: {
      // No command: ANSI.SYS shows the final byte as a character.
      const char ch = static_cast<char>(final_byte);
      text(std::string_view(&ch, 1));
      break;
    }
  }
}

void AnsiDriver::move_cursor(const AnsiParams& params, int row_step, int col_step) {
  const int count = params[0] == 0 ? 1 : params[0];
  row_ = std::clamp(row_ + row_step * count, 1, Display::kRows);
  col_ = std::clamp(col_ + col_step * count, 1, Display::kCols);
}

void AnsiDriver::position_cursor(const AnsiParams& params) {
  const int row = params[0] == 0 ? 1 : params[0];
  const int col = params[1] == 0 ? 1 : params[1];
  if (row > Display::kRows) return;  // ANSI.SYS ignores the whole command
  row_ = row;
  col_ = std::min(col, Display::kCols);
}

void AnsiDriver::erase_screen() {
  display_.clear_rows(1, Display::kRows, attr_);
  row_ = 1;
  col_ = 1;
}

void AnsiDriver::erase_line() {
  for (int col = col_; col <= Display::kCols; ++col) display_.at(row_, col) = Cell{' ', attr_};
  display_.touch();
}

void AnsiDriver::graphic_rendition(const AnsiParams& params) {
  const int count = std::max(params.count, 1);
  for (int i = 0; i < count; ++i) {
    const int code = params[i];
    if (code == 0) {
      attr_ = 0x07;
    } else if (code == 1) {
      attr_ |= 0x08;
    } else if (code == 4) {
      attr_ = static_cast<std::uint8_t>((attr_ & 0xF8) | 0x01);
    } else if (code == 5) {
      attr_ |= 0x80;
    } else if (code == 7) {
      attr_ = static_cast<std::uint8_t>((attr_ & 0x88) | 0x70);
    } else if (code == 8) {
      attr_ &= 0x88;
    } else if (code >= 30 && code <= 37) {
      attr_ = static_cast<std::uint8_t>((attr_ & 0xF8) | vga_from_sgr_order(code - 30));
    } else if (code >= 40 && code <= 47) {
      attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | (vga_from_sgr_order(code - 40) << 4));
    }
  }
}

void AnsiDriver::set_mode(const AnsiParams& params, bool on) {
  const int mode = params[0];
  if (mode == 7) {
    wrap_ = on;
  } else if (mode <= 6 || (mode >= 13 && mode <= 19)) {
    // A video mode set: the BIOS clears the screen and homes the cursor.
    // The driver's attribute is its own and stays.
    display_.mode_reset();
    row_ = 1;
    col_ = 1;
  }
}

}  // namespace lumo
