#include "platform/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/pc_keys.h"
#include "platform/screen_lines.h"
#include "platform/screen_state.h"
#include "platform/web/dom_keys.h"
#include "platform/web/web_audio.h"

// The bodies below are JavaScript, which clang-format would break.
// clang-format off
// The page's side (web/page/page.js) keeps the key queue, the
// canvas and the list of downloads on Module.lumo.

// RGBA pixels of the rectangle at (x, y) of the picture (720x400 or 640x400);
// changed: the display changed since the last picture (not only the
// blinking cells' phase).
EM_JS(void, lumo_show_pixels, (const std::uint8_t* rgba, int x, int y, int width, int height, int picture_width,
                               int picture_height, int changed),
      { Module.lumo.showPixels(HEAPU8.subarray(rgba, rgba + width * height * 4), x, y, width, height, picture_width,
                               picture_height, changed != 0); });

// The cursor's underline at (x, y) of the picture, width x height, as RGBA
// lit and dark (the cell's own pixels there); width 0: no cursor (mode
// 13h). The page blinks it on the VGA's schedule.
EM_JS(void, lumo_show_cursor, (int x, int y, int width, int height, const std::uint8_t* lit, const std::uint8_t* dark,
                               int picture_width, int picture_height),
      { const bytes = width * height * 4;
        Module.lumo.showCursor(x, y, width, height, HEAPU8.slice(lit, lit + bytes), HEAPU8.slice(dark, dark + bytes),
                               picture_width, picture_height); });

// Resolves when a key event is queued or after timeout_ms; for_key: the
// program waits for a key (the page's tests type when it does).
EM_ASYNC_JS(void, lumo_wait_for_event, (double timeout_ms, int for_key),
            { await Module.lumo.waitForEvent(timeout_ms, for_key != 0); });

// Resolves after ms (whole ones, not early), whatever the keys do.
EM_ASYNC_JS(void, lumo_sleep, (double ms), { await new Promise((resolve) => setTimeout(resolve, Math.ceil(ms))); });

// The next key event into buffer, as the modifiers held (a digit: Shift 1,
// Ctrl 2, Alt 4), the DOM's key, a line feed and its code; 0 when none waits.
EM_JS(int, lumo_take_key_event, (char* buffer, int size), {
  const event = Module.lumo.takeKeyEvent();
  if (event === null) return 0;
  stringToUTF8(event, buffer, size);
  return 1;
});

// Where the reader looks: 1 the canvas has the keyboard's focus, 2 the tab is visible.
EM_JS(int, lumo_attention, (), { return (Module.lumo.focused ? 1 : 0) | (Module.lumo.visible ? 2 : 0); });

EM_JS(double, lumo_local_seconds_since_midnight, (), {
  const d = new Date();
  return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() + d.getMilliseconds() / 1000;
});

EM_JS(void, lumo_offer_file, (const char* path), { Module.lumo.offerFile(UTF8ToString(path)); });

// Row `row` (1-25) of the text beside the canvas; bar: it holds a highlight bar.
EM_JS(void, lumo_show_line, (int row, const char* text, int bar),
      { Module.lumo.showLine(row, UTF8ToString(text), bar != 0); });

EM_JS(void, lumo_beep, (), { Module.lumo.beep(); });

// clang-format on

namespace lumo {
namespace {

std::set<std::string> regular_files_in(const std::filesystem::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.is_regular_file(ec)) names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace

WebHost::WebHost(std::filesystem::path magazine_dir)
    : magazine_dir_(std::move(magazine_dir)), files_at_start_(regular_files_in(magazine_dir_)) {}

void WebHost::present() { present_at(now_us()); }

void WebHost::present_at(std::int64_t now) {
  if (display_ == nullptr) return;
  drawn_at_us_ = now;
  // The canvas holds the cursor dark: the page lays the cursor over it.
  VgaPhase phase = shown_phase(now, attention_);
  phase.cursor_lit = false;
  if (unchanged_.holds(*display_, phase, attention_)) return;
  unchanged_.drawn(true);  // what follows shows everything that changed
  const PixelRect changed = picture_.update(*display_, phase);
  if (!changed.empty()) {
    drawn_state_ = save_screen_state(*display_, phase);
    rgba_.resize(static_cast<std::size_t>(changed.w) * changed.h * 4);
    copy_rgba(picture_, changed, rgba_.data());
    lumo_show_pixels(rgba_.data(), changed.x, changed.y, changed.w, changed.h, picture_.width(), picture_.height(),
                     display_->generation() != drawn_generation_ ? 1 : 0);
  }
  drawn_generation_ = display_->generation();
  show_cursor();
}

void WebHost::show_cursor() {
  ShownCursor cursor;
  const int row = display_->cursor_row(), col = display_->cursor_col();
  if (!picture_.graphics() && row >= 1 && row <= Display::kRows && col >= 1 && col <= Display::kCols) {
    cursor.rect =
        PixelRect{(col - 1) * picture_.cell_width(), (row - 1) * VgaPicture::kCellHeight + VgaPicture::kCursorTop,
                  picture_.cell_width(), VgaPicture::kCursorBottom - VgaPicture::kCursorTop + 1};
    // In the cell's foreground, as the card draws it (vga_picture.cpp).
    const Cell& cell = display_->cells()[static_cast<std::size_t>((row - 1) * Display::kCols + col - 1)];
    const Rgb colour = picture_.palette()[cell.attr & 0x0F];
    const std::size_t bytes = static_cast<std::size_t>(cursor.rect.w) * cursor.rect.h * 4;
    cursor.lit.resize(bytes);
    for (std::size_t i = 0; i < bytes; i += 4) {
      cursor.lit[i] = colour.r;
      cursor.lit[i + 1] = colour.g;
      cursor.lit[i + 2] = colour.b;
      cursor.lit[i + 3] = 255;
    }
    cursor.dark.resize(bytes);
    copy_rgba(picture_, cursor.rect, cursor.dark.data());
  }
  if (cursor_shown_ && cursor == shown_cursor_) return;
  lumo_show_cursor(cursor.rect.x, cursor.rect.y, cursor.rect.w, cursor.rect.h, cursor.lit.data(), cursor.dark.data(),
                   picture_.width(), picture_.height());
  shown_cursor_ = std::move(cursor);
  cursor_shown_ = true;
}

void WebHost::take_keys() {
  char buffer[128];
  while (lumo_take_key_event(buffer, sizeof buffer) != 0) {
    const std::string_view event(buffer);
    const std::size_t line_feed = event.find('\n', 1);
    if (event.empty() || line_feed == std::string_view::npos) continue;
    const int held = event[0] - '0';
    const std::optional<HostKey> key = host_key_from_dom(event.substr(1, line_feed - 1), event.substr(line_feed + 1),
                                                         (held & 1) != 0, (held & 2) != 0, (held & 4) != 0);
    if (!key) continue;
    // Ctrl-C interrupts nothing on the page: the tab's life is the reader's.
    if (const std::optional<PcKeyPress> press = pc_key(*key)) press_into(*keyboard_, *press);
  }
}

void WebHost::offer_new_files() {
  for (const std::string& name : regular_files_in(magazine_dir_)) {
    if (files_at_start_.count(name) != 0 || offered_.count(name) != 0) continue;
    offered_.insert(name);
    lumo_offer_file((magazine_dir_ / name).c_str());
  }
}

void WebHost::show_text() {
  if (display_ == nullptr || (text_shown_ && display_->generation() == text_generation_)) return;
  text_generation_ = display_->generation();
  for (int row = 1; row <= Display::kRows; ++row) {
    const auto at = static_cast<std::size_t>(row - 1);
    std::string line = screen_line(*display_, row);
    const bool bar = row_has_bar(*display_, row);
    if (text_shown_ && line == shown_lines_[at] && bar == shown_bars_[at]) continue;
    lumo_show_line(row, line.c_str(), bar ? 1 : 0);
    shown_lines_[at] = std::move(line);
    shown_bars_[at] = bar;
  }
  text_shown_ = true;
}

void WebHost::pause_until(std::int64_t until_us) {
  const std::int64_t now = now_us();
  if (now < until_us) lumo_sleep(static_cast<double>(until_us - now) / 1000.0);
}

void WebHost::take_input() {
  const int attention = lumo_attention();
  set_focus((attention & 1) != 0);
  set_visible((attention & 2) != 0);
  take_keys();
}

std::int64_t WebHost::wake_us(std::int64_t deadline_us, std::int64_t, WaitReason reason) {
  offer_new_files();
  // The text follows the screen when it waits for the reader, not every
  // frame of an animation: a screen reader hears what stands.
  if (reason == WaitReason::key) show_text();
  // A key wait's deadline is a key poll's (a second): a bound for hosts
  // that poll. Here a key and a change of where the reader looks wake the
  // wait (page.js), and a polling loop does nothing else, so it sleeps
  // until one of them or a blinking cell's edge: an idle tab runs nothing.
  if (reason == WaitReason::key) deadline_us = kForever;
  // The page blinks the cursor itself.
  return std::min(deadline_us, next_shown_phase_change_us(drawn_at_us_, attention_, false,
                                                          VgaPicture::has_blinking_cells(*display_)));
}

void WebHost::sleep_until(std::int64_t wake_us, WaitReason reason) {
  const std::int64_t now = now_us();
  const double timeout_ms =
      wake_us == kForever ? -1.0 : static_cast<double>(std::max<std::int64_t>(wake_us - now, 0)) / 1000.0;
  lumo_wait_for_event(timeout_ms, reason == WaitReason::key ? 1 : 0);
}

std::int64_t WebHost::now_us() { return static_cast<std::int64_t>(emscripten_get_now() * 1000.0); }

double WebHost::clock_seconds() { return dos_clock_from_seconds(lumo_local_seconds_since_midnight()); }

void WebHost::beep() { lumo_beep(); }

std::unique_ptr<SoundOut> WebHost::open_sound(const SoundRequest& request) { return open_web_audio(request); }

void WebHost::leave(const Display* final_screen) {
  if (final_screen != nullptr) finish();
}

void WebHost::finish() {
  present();
  show_text();
  offer_new_files();
}

}  // namespace lumo
