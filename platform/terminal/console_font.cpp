/*
 * Lends the Linux console the display's font and later gives the reader's own back. The device
 * class makes the kernel calls and the keeper decides when. begin has to succeed first: it saves
 * the reader's font and map and sets the exit guard's hooks, and without it show and restore do
 * nothing. give_back_while_stopped keeps the saved copy, so the next show takes the console again,
 * whereas restore ends the loan.
 */
#include "platform/terminal/console_font.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/host_shared/exit_guard.h"
#include "platform/vga_picture.h"

namespace lumo {
namespace {

constexpr unsigned kRowsAGlyph = 32;  // KDFONTOP's layout, whatever the height
constexpr unsigned kMostGlyphs = 512;
constexpr unsigned kWidestBytes = 4;  // 32 pixels
constexpr unsigned kTallestRows = 64;  // consoles with a vertical pitch of 64

// The keeper whose restore the exit guard runs (one console, one keeper).
ConsoleFontKeeper* guarded_keeper = nullptr;
void restore_guarded() {
  if (guarded_keeper != nullptr) guarded_keeper->restore();
}
void give_back_guarded() {
  if (guarded_keeper != nullptr) guarded_keeper->give_back_while_stopped();
}

}  // namespace

bool IoctlConsoleFontDevice::get_font(ConsoleFont& font) {
  // Room for the largest font asked for: 512 * 64 * 4 = 131072 bytes.
  std::vector<std::uint8_t> buffer(kMostGlyphs * kTallestRows * kWidestBytes);
  console_font_op op{};
  op.op = KD_FONT_OP_GET;
  // Limits on the way in; the call replaces them with the font's real size.
  op.width = 32;
  op.height = 32;
  op.charcount = kMostGlyphs;
  op.data = buffer.data();
  if (::ioctl(fd_, KDFONTOP, &op) != 0) return false;
  font.width = op.width;
  font.height = op.height;
  font.charcount = op.charcount;
  // Keeps only the bytes in use: 256 glyphs 8 pixels wide need 256 * 32 * 1 = 8192, while a width
  // of 9 takes two bytes a row.
  buffer.resize(static_cast<std::size_t>(op.charcount) * kRowsAGlyph * ((op.width + 7) / 8));
  font.data = std::move(buffer);
  return true;
}

bool IoctlConsoleFontDevice::set_font(const ConsoleFont& font) {
  console_font_op op{};
  op.op = KD_FONT_OP_SET;
  op.width = font.width;
  op.height = font.height;
  op.charcount = font.charcount;
  op.data = const_cast<unsigned char*>(font.data.data());
  return ::ioctl(fd_, KDFONTOP, &op) == 0;
}

bool IoctlConsoleFontDevice::get_map(std::vector<UnicodeToGlyph>& map) {
  std::vector<unipair> pairs(4096);
  for (;;) {
    unimapdesc desc{static_cast<unsigned short>(pairs.size()), pairs.data()};
    if (::ioctl(fd_, GIO_UNIMAP, &desc) == 0) {
      map.clear();
      for (unsigned i = 0; i < desc.entry_ct; ++i) map.push_back({pairs[i].unicode, pairs[i].fontpos});
      return true;
    }
    // Tries again only when the kernel reports more entries than there was room for; otherwise the
    // same call would fail again without end.
    if (errno != ENOMEM || desc.entry_ct <= pairs.size()) return false;
    pairs.resize(desc.entry_ct);  // the kernel said how many it has
  }
}

bool IoctlConsoleFontDevice::set_map(const std::vector<UnicodeToGlyph>& map) {
  unimapinit init{};
  // PIO_UNIMAP adds to the map in place, so the old entries have to go first.
  if (::ioctl(fd_, PIO_UNIMAPCLR, &init) != 0) return false;
  // The cast below reads one struct as the other, so their fields must also keep the same order.
  static_assert(sizeof(unipair) == sizeof(UnicodeToGlyph));
  unimapdesc desc{static_cast<unsigned short>(map.size()),
                  reinterpret_cast<unipair*>(const_cast<UnicodeToGlyph*>(map.data()))};
  return ::ioctl(fd_, PIO_UNIMAP, &desc) == 0;
}

ConsoleFont console_font_of(const Display& display) {
  ConsoleFont font;
  font.width = 8;
  font.height = Display::kGlyphBytes;
  font.charcount = 256;
  font.data.assign(256 * kRowsAGlyph, 0);
  // Each glyph moves from a 16-byte slot to a 32-byte one whose remaining rows stay zero: glyph 65
  // goes from offset 1040 to 2080.
  const std::uint8_t* glyphs = vga_font_of(display);
  for (int ch = 0; ch < 256; ++ch)
    std::memcpy(font.data.data() + ch * kRowsAGlyph, glyphs + ch * Display::kGlyphBytes, Display::kGlyphBytes);
  return font;
}

std::vector<UnicodeToGlyph> cp437_console_map() {
  std::vector<UnicodeToGlyph> map;
  // Starts at 1, so byte 0 gets no entry and the map holds 255.
  for (int byte = 1; byte < 256; ++byte) {
    map.push_back({static_cast<std::uint16_t>(cp437_to_unicode(static_cast<std::uint8_t>(byte))),
                   static_cast<std::uint16_t>(byte)});
  }
  return map;
}

ConsoleFontKeeper::ConsoleFontKeeper(ConsoleFontDevice& device, const char* term)
    : device_(device), linux_console_(term != nullptr && std::string_view(term) == "linux") {}

ConsoleFontKeeper::~ConsoleFontKeeper() { restore(); }

bool ConsoleFontKeeper::begin() {
  // A repeated call keeps the first copy; reading again after show would save the lent font as the
  // reader's.
  if (!linux_console_ || saved_) return saved_;
  if (!device_.get_font(reader_font_) || !device_.get_map(reader_map_)) return false;
  saved_ = true;
  guarded_keeper = this;
  exit_guard::set_restore_hook(restore_guarded);
  exit_guard::set_stop_hook(give_back_guarded);
  return true;
}

void ConsoleFontKeeper::show(const Display& display) {
  if (!saved_) return;
  const std::uint8_t* glyphs = vga_font_of(display);
  // With changed_ at 0 the console holds the reader's font, so the glyphs are loaded even if they
  // equal the last ones shown.
  if (changed_ != 0 && std::memcmp(glyphs, shown_glyphs_.data(), shown_glyphs_.size()) == 0) return;
  if (changed_ == 0) device_.set_map(cp437_console_map());
  changed_ = 1;
  device_.set_font(console_font_of(display));
  std::memcpy(shown_glyphs_.data(), glyphs, shown_glyphs_.size());
}

void ConsoleFontKeeper::give_back_while_stopped() {
  if (!saved_ || changed_ == 0) return;
  // saved_ stays set, so the next show loads both map and font again.
  changed_ = 0;
  device_.set_font(reader_font_);
  device_.set_map(reader_map_);
}

void ConsoleFontKeeper::restore() {
  if (!saved_) return;
  // Cleared first, so a second call, such as the destructor's after an explicit restore, does
  // nothing.
  saved_ = false;
  if (changed_ != 0) {
    device_.set_font(reader_font_);
    device_.set_map(reader_map_);
  }
  // Another keeper may have taken over the hooks since; they are then left to it.
  if (guarded_keeper == this) {
    guarded_keeper = nullptr;
    exit_guard::set_restore_hook(nullptr);
    exit_guard::set_stop_hook(nullptr);
  }
}

}  // namespace lumo
