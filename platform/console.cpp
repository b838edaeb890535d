#include "platform/console.h"

#include <algorithm>

#include "platform/ansi_driver.h"
#include "platform/control_bytes.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/work_clock.h"

namespace lumo {

namespace {

// The BIOS teletype (int 10h, function 0Eh) in text mode.
class Teletype {
 public:
  Teletype(Display& display, Host& host)
      : display_(display), host_(host), row_(display.cursor_row()), col_(display.cursor_col()) {}
  ~Teletype() { display_.set_hardware_cursor(row_, col_); }
  Teletype(const Teletype&) = delete;
  Teletype& operator=(const Teletype&) = delete;

  void put(std::uint8_t byte) {
    switch (byte) {
      case kBel: host_.beep(); return;
      case kBs: if (col_ > 1) --col_; return;
      case kLf: line_feed(); return;
      case kCr: col_ = 1; return;
      default: break;
    }
    // Text mode: the character only; the cell keeps its attribute.
    display_.put_char(row_, col_, byte);
    if (col_ < Display::kCols) {
      ++col_;
    } else {
      col_ = 1;
      line_feed();
    }
  }

 private:
  void line_feed() {
    if (row_ < Display::kRows) {
      ++row_;
      return;
    }
    // The new bottom row takes the attribute of the cell at the cursor.
    display_.scroll_up(1, Display::kRows, display_.at(row_, col_).attr);
  }

  Display& display_;
  Host& host_;
  int row_ = 1;
  int col_ = 1;
};

}  // namespace

Console::Console(Display& display, Host& host, WorkClock& work)
    : display_(display), host_(host), work_(work) {}

Console::~Console() = default;

void Console::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t count = std::min(bytes.size(), work_.fit_before_frame(work_cost::kConsoleByteNs));
    write_piece(bytes.substr(0, count));
    bytes.remove_prefix(count);
    work_.spend_bytes(count, work_cost::kConsoleByteNs);
  }
}

void Console::write_piece(std::string_view bytes) {
  // Art rarely holds a tab: then the bytes go on as they are, uncopied.
  if (bytes.find(static_cast<char>(kTab)) == std::string_view::npos) {
    count_columns(bytes);
    show(bytes);
    return;
  }
  show(expand_tabs(bytes));
}

void Console::show(std::string_view bytes) {
  if (driver_loaded_) {
    driver_->write(bytes);
    return;
  }
  Teletype tty(display_, host_);
  for (const char c : bytes) tty.put(static_cast<std::uint8_t>(c));
  display_.touch();
}

// DOS's column after bytes without a tab: only what follows the last CR counts.
void Console::count_columns(std::string_view bytes) {
  const std::size_t cr = bytes.rfind(static_cast<char>(kCr));
  if (cr != std::string_view::npos) {
    dos_column_ = 0;
    bytes.remove_prefix(cr + 1);
  }
  if (bytes.find(static_cast<char>(kBs)) == std::string_view::npos) {
    dos_column_ += static_cast<int>(
        std::count_if(bytes.begin(), bytes.end(), [](char c) { return static_cast<std::uint8_t>(c) >= 0x20; }));
    return;
  }
  for (const char c : bytes) advance_column(static_cast<std::uint8_t>(c));
}

void Console::advance_column(std::uint8_t byte) {
  if (byte == kCr) {
    dos_column_ = 0;
  } else if (byte == kBs) {
    if (dos_column_ > 0) --dos_column_;
  } else if (byte >= 0x20) {
    ++dos_column_;
  }
}

// DOS expands tabs before the bytes reach the console driver, resident ANSI
// driver or not, by its own column count, which knows nothing of where the
// cursor really is: it counts every printable byte it wrote, the bytes of
// escape sequences included.
std::string Console::expand_tabs(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == kTab) {
      do {
        out += ' ';
        ++dos_column_;
      } while (dos_column_ % 8 != 0);
      continue;
    }
    advance_column(byte);
    out += c;
  }
  return out;
}

void Console::load_driver() {
  if (!driver_) driver_ = std::make_unique<AnsiDriver>(display_, host_);
  driver_loaded_ = true;
}

void Console::unload_driver() { driver_loaded_ = false; }

bool Console::driver_loaded() const { return driver_loaded_; }

}  // namespace lumo
