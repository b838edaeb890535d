#include "platform/terminal/pixel_renderer.h"

#include <algorithm>
#include <cstring>

#include "platform/host_shared/exit_guard.h"
#include "platform/terminal/kitty_graphics.h"
#include "platform/terminal/sixel.h"

namespace lumo {
namespace {

constexpr CellRect kWholeScreen{0, 0, Display::kRows, Display::kCols};
// Image ids above the query's own (31) and below kitty's 32-bit limit.
constexpr std::uint32_t kFirstImageId = 100;
// Kitty's layers: the still picture, the blinking cells over it, the cursor
// over them.
constexpr int kBlinkLayer = 1;
constexpr int kCursorLayer = 2;
// The phase the still picture is drawn in under kitty's animations.
constexpr VgaPhase kAllLit{true, true};
// Sixel's rows a band.
constexpr int kSixelBand = 6;

void append_move(std::string& out, int row, int col) {
  out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(col + 1) + 'H';
}

// The rows of rect (whole rows of the screen) from one picture into another.
void copy_rows(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& from, CellRect rect) {
  const std::size_t row_bytes = to.size() / Display::kRows;
  std::memcpy(to.data() + static_cast<std::size_t>(rect.row) * row_bytes,
              from.data() + static_cast<std::size_t>(rect.row) * row_bytes,
              static_cast<std::size_t>(rect.rows) * row_bytes);
}

int cells_of(const std::vector<CellRect>& rects) {
  int cells = 0;
  for (const CellRect& rect : rects) cells += rect.rows * rect.cols;
  return cells;
}

// Kitty's images after a scroll of region's rows by `by` (up when positive):
// those wholly inside move and are clipped to the region, or go when
// nothing of them is left in it; the others stay.
template <typename Placed>
std::vector<Placed> kitty_after_scroll(std::vector<Placed> placed, int top, int rows, int by,
                                       std::vector<bool>* moved) {
  std::vector<Placed> out;
  for (Placed& image : placed) {
    const bool inside = image.cells.row >= top && image.cells.row + image.cells.rows <= top + rows;
    if (inside) {
      const int first = std::max(top, image.cells.row - by);
      const int last = std::min(top + rows, image.cells.row + image.cells.rows - by);  // past the end
      if (last <= first) continue;
      image.cells.row = first;
      image.cells.rows = last - first;
    }
    out.push_back(image);
    if (moved != nullptr) moved->push_back(inside);
  }
  return out;
}

}  // namespace

PixelRenderer::PixelRenderer(PixelMode mode, CellPixels cell)
    : mode_(mode),
      cell_(cell),
      picture_(vga_cell_width_for(cell)),
      phase_picture_(vga_cell_width_for(cell)),
      next_id_(kFirstImageId) {}

void PixelRenderer::set_terminal_size(int cols, int rows) {
  const int row = std::max(0, (rows - Display::kRows) / 2), col = std::max(0, (cols - Display::kCols) / 2);
  if (row == origin_row_ && col == origin_col_ && rows == terminal_rows_) return;
  origin_row_ = row;
  origin_col_ = col;
  terminal_rows_ = rows;
  invalidate();
}

void PixelRenderer::invalidate() {
  sent_valid_ = false;
  unchanged_.forget();
  animation_key_.reset();
  cursor_ = TerminalCursor{};
}

void PixelRenderer::set_kitty_animation(bool on) {
  kitty_animation_ = on;
  invalidate();
}

std::vector<CellRect> PixelRenderer::changed_rects(const std::vector<std::uint8_t>& before,
                                                   const std::vector<std::uint8_t>& after, int cell_width,
                                                   PixelRect within) {
  std::vector<CellRect> rects;
  if (within.empty()) return rects;
  const int width = cell_width * Display::kCols;
  const int first_row = within.y / VgaPicture::kCellHeight;
  const int last_row = (within.y + within.h - 1) / VgaPicture::kCellHeight;
  const int first_col = within.x / cell_width;
  const int last_col = (within.x + within.w - 1) / cell_width;
  for (int row = first_row; row <= last_row; ++row) {
    int left = Display::kCols, right = -1;
    for (int col = first_col; col <= last_col; ++col) {
      for (int line = 0; line < VgaPicture::kCellHeight; ++line) {
        const std::size_t at = static_cast<std::size_t>(row * VgaPicture::kCellHeight + line) * width +
                               static_cast<std::size_t>(col * cell_width);
        if (std::memcmp(before.data() + at, after.data() + at, static_cast<std::size_t>(cell_width)) != 0) {
          left = std::min(left, col);
          right = std::max(right, col);
          break;
        }
      }
    }
    if (right < 0) continue;
    const CellRect line{row, left, 1, right - left + 1};
    // A row joins the rectangle above when they touch and overlap in columns
    // and the union wastes no more than a row's worth of unchanged cells.
    if (!rects.empty()) {
      CellRect& last = rects.back();
      const int union_left = std::min(last.col, line.col);
      const int union_right = std::max(last.col + last.cols, line.col + line.cols);
      const int waste = (last.rows + 1) * (union_right - union_left) - last.rows * last.cols - line.cols;
      if (last.row + last.rows == row && line.col < last.col + last.cols && last.col < line.col + line.cols &&
          waste <= Display::kCols) {
        last = CellRect{last.row, union_left, last.rows + 1, union_right - union_left};
        continue;
      }
    }
    rects.push_back(line);
  }
  return rects;
}

PixelRenderer::Follows PixelRenderer::edges_sent(const Display& display) const {
  if (mode_ == PixelMode::kitty && kitty_animation_) return {};
  // Sixel: the terminal's cursor blinks itself.
  return Follows{mode_ == PixelMode::kitty && cursor_shows(display), VgaPicture::has_blinking_cells(display)};
}

bool PixelRenderer::cursor_shows(const Display& display) {
  if (display.in_graphics_mode()) return false;
  const int row = display.cursor_row() - 1, col = display.cursor_col() - 1;
  if (row < 0 || row >= Display::kRows || col < 0 || col >= Display::kCols) return false;
  const Cell& cell = display.cells()[static_cast<std::size_t>(row * Display::kCols + col)];
  const int fg = cell.attr & 0x0F;
  const int bg = display.blink_enabled() ? (cell.attr >> 4) & 0x07 : cell.attr >> 4;
  if (fg == bg) return false;
  // The underline shows unless the glyph already fills its rows (the ninth
  // column is background but for the line-drawing bytes).
  const std::uint8_t* glyph = vga_font_of(display) + cell.ch * Display::kGlyphBytes;
  const bool line_drawing = cell.ch >= 0xC0 && cell.ch <= 0xDF;
  for (int line = VgaPicture::kCursorTop; line <= VgaPicture::kCursorBottom; ++line) {
    if (glyph[line] != 0xFF || !line_drawing) return true;
  }
  return false;
}

std::string PixelRenderer::encoded(CellRect rect) {
  const auto encode = [&] {
    const IndexedImage image = scale_cells(picture_, rect, cell_);
    return mode_ == PixelMode::sixel ? encode_sixel(image) : kitty_payload(image);
  };
  // Text mode only: its 16 colours never change, where mode 13h's DAC may.
  if (rect.rows != 1 || rect.cols != 1 || picture_.graphics()) return encode();
  CachedCell look;
  look.rect = rect;
  const int cell_width = picture_.width() / Display::kCols;
  for (int line = 0; line < VgaPicture::kCellHeight; ++line) {
    const std::size_t from = static_cast<std::size_t>(rect.row * VgaPicture::kCellHeight + line) * picture_.width() +
                             static_cast<std::size_t>(rect.col * cell_width);
    std::memcpy(look.pixels.data() + static_cast<std::size_t>(line * cell_width), picture_.pixels().data() + from,
                static_cast<std::size_t>(cell_width));
  }
  for (const CachedCell& cached : cell_cache_) {
    if (!cached.encoded.empty() && cached.rect == rect && cached.pixels == look.pixels) return cached.encoded;
  }
  look.encoded = encode();
  cell_cache_[cell_cache_next_] = look;
  cell_cache_next_ = (cell_cache_next_ + 1) % cell_cache_.size();
  return look.encoded;
}

void PixelRenderer::send_rect(std::string& out, CellRect rect) {
  const int top_row = origin_row_ + rect.row, left_col = origin_col_ + rect.col;
  if (mode_ == PixelMode::sixel) {
    if (top_row + rect.rows >= terminal_rows_) {
      // The strips first: the image above them, starting higher, would be
      // the first that theirs push out of xterm's record.
      send_sixel_last_row(out, CellRect{rect.row + rect.rows - 1, rect.col, 1, rect.cols});
      if (rect.rows > 1) send_rect(out, CellRect{rect.row, rect.col, rect.rows - 1, rect.cols});
      return;
    }
    append_move(out, top_row, left_col);
    out += encoded(rect);
    const std::uint32_t id = next_id_++;
    record_sixel(top_row, rect, id);
    for (int row = rect.row; row < rect.row + rect.rows; ++row) {
      for (int col = rect.col; col < rect.col + rect.cols; ++col) {
        cell_graphics_[static_cast<std::size_t>(row * Display::kCols + col)] = {id, id};
      }
    }
    return;
  }
  append_move(out, top_row, left_col);
  const std::string image = encoded(rect);
  const std::uint32_t id = next_id_++;
  out += kitty_show(image, rect.cols * cell_.width, rect.rows * cell_.height, id);
  // What the new image covers needs no image of its own any more.
  std::erase_if(placed_, [&](const Placed& old) {
    if (!rect.contains(old.cells)) return false;
    out += kitty_delete(old.id);
    return true;
  });
  placed_.push_back(Placed{id, rect});
}

void PixelRenderer::send_sixel_last_row(std::string& out, CellRect row) {
  // xterm 379 scrolls at a band's end (DECGNL, '-') once the image reaches
  // the last row, and at the image's end only when it reaches past it: so
  // each strip is the last band of an image whose bands above it are empty.
  const IndexedImage image = scale_cells(picture_, row, cell_);
  const auto width = static_cast<std::size_t>(image.width);
  const std::uint32_t first = next_id_;
  for (int top = 0; top < image.height; top += kSixelBand) {
    IndexedImage strip;
    strip.width = image.width;
    strip.height = std::min(kSixelBand, image.height - top);
    strip.palette = image.palette;
    strip.pixels.assign(image.pixels.begin() + static_cast<std::ptrdiff_t>(top * width),
                        image.pixels.begin() + static_cast<std::ptrdiff_t>((top + strip.height) * width));
    append_move(out, origin_row_ + row.row, origin_col_ + row.col);
    out += encode_sixel(strip, top / kSixelBand);
    record_sixel(origin_row_ + row.row, row, next_id_++);
  }
  for (int col = row.col; col < row.col + row.cols; ++col) {
    cell_graphics_[static_cast<std::size_t>(row.row * Display::kCols + col)] = {first, next_id_ - 1};
  }
}

void PixelRenderer::record_sixel(int row, CellRect cells, std::uint32_t id) {
  if (recorded_.size() < kXtermGraphics) {
    recorded_.push_back(RecordedSixel{id, row, cells});
    return;
  }
  const auto highest = std::min_element(recorded_.begin(), recorded_.end(),
                                        [](const RecordedSixel& a, const RecordedSixel& b) { return a.row < b.row; });
  // Of those starting on that row xterm takes the first in its order of
  // slots, which graphics it held before (lifted, or not ours) make
  // unknown: any of them may have gone.
  for (RecordedSixel& graphic : recorded_) {
    if (graphic.row == highest->row) graphic.displaced = true;
  }
  *highest = RecordedSixel{id, row, cells};
}

void PixelRenderer::lift_record(std::string& out) {
  // Two rows (a region's least) at the picture's top, which the whole
  // picture covers next; the rest of the screen stands.
  const int top = origin_row_ + 1;
  out += "\x1b[" + std::to_string(top) + ';' + std::to_string(top + 1) + 'r';
  for (int i = 0; i < terminal_rows_; ++i) out += "\x1b[2S";
  out += "\x1b[r";
  for (RecordedSixel& graphic : recorded_) {
    graphic.row -= 2 * terminal_rows_;
    graphic.cells.row -= 2 * terminal_rows_;
    graphic.displaced = true;
  }
}

bool PixelRenderer::cell_recorded(int row, int col) const {
  const auto [first, last] = cell_graphics_[static_cast<std::size_t>(row * Display::kCols + col)];
  if (first == 0) return false;
  for (std::uint32_t id = first; id <= last; ++id) {
    if (std::none_of(recorded_.begin(), recorded_.end(),
                     [&](const RecordedSixel& r) { return r.id == id && !r.displaced; }))
      return false;
  }
  return true;
}

bool PixelRenderer::record_complete() const {
  for (int row = 0; row < Display::kRows; ++row) {
    for (int col = 0; col < Display::kCols; ++col) {
      if (!cell_recorded(row, col)) return false;
    }
  }
  return true;
}

void PixelRenderer::record_scroll(const Scroll& scroll) {
  // The cells' graphics move with the region's rows; those brought in are
  // sent next.
  const auto owners = cell_graphics_;
  for (int row = scroll.top; row < scroll.top + scroll.rows; ++row) {
    const int from = row + scroll.by;
    for (int col = 0; col < Display::kCols; ++col) {
      cell_graphics_[static_cast<std::size_t>(row * Display::kCols + col)] =
          from >= scroll.top && from < scroll.top + scroll.rows
              ? owners[static_cast<std::size_t>(from * Display::kCols + col)]
              : std::pair<std::uint32_t, std::uint32_t>{0, 0};
    }
  }
  // xterm moves every graphic of its record with the region's rows, those
  // outside it too: only a graphic inside that stays inside is where its
  // pixels are. The others are out of place, and over the cells they now
  // lie on in the record, older graphics count for nothing.
  for (RecordedSixel& graphic : recorded_) {
    graphic.row -= scroll.by;
    const int moved = graphic.cells.row - scroll.by;
    const auto within = [&](int top) {
      return top >= scroll.top && top + graphic.cells.rows <= scroll.top + scroll.rows;
    };
    if (!within(graphic.cells.row) || !within(moved)) graphic.displaced = true;
    graphic.cells.row = moved;
  }
  for (const RecordedSixel& graphic : recorded_) {
    if (!graphic.displaced) continue;
    for (int row = std::max(0, graphic.cells.row);
         row < std::min(Display::kRows, graphic.cells.row + graphic.cells.rows); ++row) {
      for (int col = graphic.cells.col; col < graphic.cells.col + graphic.cells.cols; ++col) {
        auto& owner = cell_graphics_[static_cast<std::size_t>(row * Display::kCols + col)];
        if (owner.first < graphic.id) owner = {0, 0};
      }
    }
  }
}

void PixelRenderer::hide_cursor(std::string& out) {
  // xterm takes a hidden cursor off its cell only when it has read all it
  // was sent, or a part of it, drawing the cell again from its record as
  // that stands then; DECSCUSR takes it off at once, while the record
  // still holds the cell.
  if (cursor_.shown) out += "\x1b[?25l\x1b[3 q";
  cursor_.shown = false;
}

std::optional<Rgb> PixelRenderer::cursor_colour(const Display& display) const {
  if (!cursor_shows(display)) return std::nullopt;
  const Cell& cell =
      display.cells()[static_cast<std::size_t>((display.cursor_row() - 1) * Display::kCols + display.cursor_col() - 1)];
  const Rgb colour = picture_.palette()[cell.attr & 0x0F];
  // xterm draws a cursor of the cell's background colour in its
  // foreground's: pure black and white, a terminal's usual backgrounds, go
  // out a level off.
  if (colour == Rgb{0, 0, 0}) return Rgb{1, 1, 1};
  if (colour == Rgb{255, 255, 255}) return Rgb{254, 254, 254};
  return colour;
}

void PixelRenderer::place_cursor(std::string& out, const Display& display, bool images_sent) {
  const bool shows = cursor_shows(display);
  const int row = display.cursor_row() - 1, col = display.cursor_col() - 1;
  // Its off phase shows the cell as xterm's record holds it: sent again
  // where that lost it (the last row's strips can push each other out: a
  // few tries).
  for (int tries = 0; shows && tries < 3 && !cell_recorded(row, col); ++tries) {
    hide_cursor(out);
    send_rect(out, CellRect{row, col, 1, 1});
    images_sent = true;
  }
  if (!shows) {
    hide_cursor(out);
    return;
  }
  if (!cursor_.styled) out += "\x1b[3 q";  // a blinking underline
  cursor_.styled = true;
  if (images_sent || !cursor_.shown || cursor_.row != row || cursor_.col != col) {
    append_move(out, origin_row_ + row, origin_col_ + col);
  }
  cursor_.row = row;
  cursor_.col = col;
  if (!cursor_.shown) out += "\x1b[?25h";
  cursor_.shown = true;
}

std::optional<PixelRenderer::Scroll> PixelRenderer::worthwhile_scroll(const std::vector<CellRect>& rects,
                                                                      PixelRect changed) const {
  int top = Display::kRows, bottom = -1;
  for (const CellRect& rect : rects) {
    top = std::min(top, rect.row);
    bottom = std::max(bottom, rect.row + rect.rows - 1);
  }
  if (bottom - top + 1 < 3) return std::nullopt;
  // The longest run of changed rows that are rows sent before, moved by the
  // same number of rows.
  const std::size_t row_bytes = static_cast<std::size_t>(picture_.width()) * VgaPicture::kCellHeight;
  const std::uint8_t* now = picture_.pixels().data();
  const std::uint8_t* was = sent_.data();
  int best_by = 0, best_first = 0, best_run = 0;
  for (int by = top - bottom; by <= bottom - top; ++by) {
    int run = 0;
    for (int row = std::max(top, top - by); by != 0 && row <= std::min(bottom, bottom - by); ++row) {
      const bool same = std::memcmp(now + static_cast<std::size_t>(row) * row_bytes,
                                    was + static_cast<std::size_t>(row + by) * row_bytes, row_bytes) == 0;
      run = same ? run + 1 : 0;
      if (run > best_run) {
        best_run = run;
        best_by = by;
        best_first = row - run + 1;
      }
    }
  }
  if (best_run < 2) return std::nullopt;
  // The region: the moved rows and those the move brings in.
  const Scroll scroll{best_by > 0 ? best_first : best_first + best_by, best_run + std::abs(best_by), best_by};
  std::vector<std::uint8_t> after = scrolled(scroll);
  const CellRect brought = brought_rows(scroll);
  copy_rows(after, picture_.pixels(), brought);
  const int cost = brought.rows * brought.cols +
                   cells_of(changed_rects(after, picture_.pixels(), picture_.width() / Display::kCols, changed));
  if (cost >= cells_of(rects)) return std::nullopt;
  return scroll;
}

CellRect PixelRenderer::brought_rows(const Scroll& scroll) {
  return CellRect{scroll.by > 0 ? scroll.top + scroll.rows - scroll.by : scroll.top, 0, std::abs(scroll.by),
                  Display::kCols};
}

std::vector<std::uint8_t> PixelRenderer::scrolled(const Scroll& scroll) const {
  std::vector<std::uint8_t> out = sent_;
  const std::size_t row_bytes = static_cast<std::size_t>(picture_.width()) * VgaPicture::kCellHeight;
  const int kept = scroll.rows - std::abs(scroll.by);
  const int to = scroll.by > 0 ? scroll.top : scroll.top - scroll.by;
  std::memcpy(out.data() + static_cast<std::size_t>(to) * row_bytes,
              sent_.data() + static_cast<std::size_t>(to + scroll.by) * row_bytes,
              static_cast<std::size_t>(kept) * row_bytes);
  return out;
}

bool PixelRenderer::kitty_scrolls_cleanly(const Scroll& scroll) const {
  std::vector<bool> moved;
  const std::vector<Placed> after = kitty_after_scroll(placed_, scroll.top, scroll.rows, scroll.by, &moved);
  const int first = scroll.by > 0 ? scroll.top : scroll.top - scroll.by;
  for (int row = first; row < first + scroll.rows - std::abs(scroll.by); ++row) {
    for (int col = 0; col < Display::kCols; ++col) {
      // The topmost image on the cell: the last placed that covers it.
      bool shows_moved = false;
      for (std::size_t i = after.size(); i-- > 0;) {
        if (after[i].cells.contains(CellRect{row, col, 1, 1})) {
          shows_moved = moved[i];
          break;
        }
      }
      if (!shows_moved) return false;
    }
  }
  return true;
}

void PixelRenderer::send_scrolled(std::string& out, const Scroll& scroll, PixelRect changed) {
  if (mode_ == PixelMode::kitty) delete_animations_within(out, scroll.top, scroll.rows);
  const int top = origin_row_ + scroll.top;
  out += "\x1b[" + std::to_string(top + 1) + ';' + std::to_string(top + scroll.rows) + 'r';
  out += "\x1b[" + std::to_string(std::abs(scroll.by)) + (scroll.by > 0 ? 'S' : 'T');
  out += "\x1b[r";
  sent_ = scrolled(scroll);
  if (mode_ == PixelMode::kitty) {
    placed_ = kitty_after_scroll(placed_, scroll.top, scroll.rows, scroll.by, nullptr);
  } else {
    record_scroll(scroll);
  }
  // The rows it brought in, whole (blank in a sixel terminal, whatever lay
  // under the images in kitty), then what else changed.
  const CellRect brought = brought_rows(scroll);
  send_rect(out, brought);
  copy_rows(sent_, picture_.pixels(), brought);
  send_changes_around(out, changed, scroll);
}

void PixelRenderer::send_changes_around(std::string& out, PixelRect changed, const Scroll& scroll) {
  // Cut at the region's edges, so that no image lies across one: kitty
  // would not move it with the rows inside.
  const int edges[] = {scroll.top, scroll.top + scroll.rows};
  for (CellRect rect : changed_rects(sent_, picture_.pixels(), picture_.width() / Display::kCols, changed)) {
    for (const int edge : edges) {
      if (edge > rect.row && edge < rect.row + rect.rows) {
        send_rect(out, CellRect{rect.row, rect.col, edge - rect.row, rect.cols});
        rect = CellRect{edge, rect.col, rect.row + rect.rows - edge, rect.cols};
      }
    }
    send_rect(out, rect);
  }
}

VgaPhase PixelRenderer::still_phase(std::int64_t now_us, Attention attention) const {
  if (mode_ == PixelMode::kitty) return kitty_animation_ ? kAllLit : shown_phase(now_us, attention);
  return VgaPhase{shown_phase(now_us, attention).blink_lit, false};  // the terminal draws the cursor
}

std::string PixelRenderer::frame(const Display& display, std::int64_t now_us, Attention attention) {
  const VgaPhase phase = still_phase(now_us, attention);
  // The focus counts whole: sixel sends all when it comes back, kitty's
  // cursor runs only while it is here.
  if (unchanged_.holds(display, phase, attention)) return {};
  std::string out;
  bool whole = !sent_valid_;
  if (whole) picture_.invalidate();
  const PixelRect changed = picture_.update(display, phase);
  whole = whole || sent_.size() != picture_.pixels().size();  // text mode to mode 13h or back
  // New DAC colours under the same indices (a fade): every pixel looks new.
  whole = whole || sent_palette_ != picture_.palette();
  // xterm draws an exposed window again from its record, which keeps only
  // the last 16 images: a window back in front mostly takes the focus, and
  // gets the whole picture again, one image.
  whole = whole || (mode_ == PixelMode::sixel && attention.focused && !was_focused_);
  was_focused_ = attention.focused;
  if (mode_ == PixelMode::sixel) {
    // At a new cursor colour xterm draws the whole window again from its
    // record: where that lost images, the whole picture follows. So it waits
    // for a frame that changes nothing else (as the one before a key wait)
    // or sends everything anyway: a page turn's steps send one at most.
    const std::optional<Rgb> colour = cursor_colour(display);
    if (colour && cursor_.colour != colour && (whole || changed.empty())) {
      whole = whole || !record_complete();
      hide_cursor(out);
      static constexpr char kHex[] = "0123456789abcdef";
      const auto hex = [&](int level) { return std::string{kHex[level >> 4], kHex[level & 15]}; };
      out += "\x1b]12;rgb:" + hex(colour->r) + '/' + hex(colour->g) + '/' + hex(colour->b) + "\x1b\\";
      cursor_.colour = colour;
    }
  }
  if (whole || !changed.empty()) {
    hide_cursor(out);
    send_changes(out, whole, changed);
  }
  if (mode_ == PixelMode::sixel) place_cursor(out, display, !out.empty());
  if (mode_ == PixelMode::kitty && kitty_animation_) {
    const AnimationKey key{display.cursor_row(), display.cursor_col(), attention.focused};
    if (whole || !changed.empty() || animation_key_ != key) update_animations(out, display, now_us, attention);
    animation_key_ = key;
  }
  // A frame that sent something may leave more for the next (a cursor
  // colour kept back, a cell the record lost again): only one that sent
  // nothing shows that its inputs need nothing more.
  unchanged_.drawn(out.empty());
  if (out.empty()) return out;
  return "\x1b[?2026h" + out + "\x1b[?2026l";
}

void PixelRenderer::send_changes(std::string& out, bool whole, PixelRect changed) {
  if (!sent_valid_) {
    if (mode_ == PixelMode::kitty && (!placed_.empty() || !animations_.empty())) out += kitty_delete_all();
    placed_.clear();
    animations_.clear();
    cell_graphics_.assign(static_cast<std::size_t>(Display::kRows * Display::kCols), {0, 0});
    out += "\x1b[0m\x1b[2J";  // the cells around the picture, too
  }
  if (whole) {
    if (mode_ == PixelMode::sixel) lift_record(out);
    send_rect(out, kWholeScreen);
  } else {
    const std::vector<CellRect> rects =
        changed_rects(sent_, picture_.pixels(), picture_.width() / Display::kCols, changed);
    std::optional<Scroll> scroll = worthwhile_scroll(rects, changed);
    // xterm moves every image of its record with a region's rows: moved up,
    // those out of place are the first it lets go; moved down they would
    // outstay every new one.
    if (mode_ == PixelMode::sixel && scroll && scroll->by < 0) scroll.reset();
    // A terminal that speaks kitty's protocol but runs no animations is not
    // kitty, and how it moves images with a region's rows is unknown
    // (Konsole 22.12 moves every image on the screen): no scroll there.
    if (mode_ == PixelMode::kitty && !kitty_animation_) scroll.reset();
    if (scroll && (mode_ == PixelMode::sixel || kitty_scrolls_cleanly(*scroll))) {
      send_scrolled(out, *scroll, changed);
    } else if (scroll) {
      // The region's rows as one image wholly inside it, which kitty moves
      // at the next scroll, and the rest.
      const CellRect region{scroll->top, 0, scroll->rows, Display::kCols};
      send_rect(out, region);
      copy_rows(sent_, picture_.pixels(), region);
      send_changes_around(out, changed, *scroll);
    } else {
      for (const CellRect& rect : rects) send_rect(out, rect);
    }
    // Too many lying on top of each other: the whole picture over them, and they go.
    if (placed_.size() > kMaxKittyImages) send_rect(out, kWholeScreen);
  }
  // Only the changed lines differ (a scroll's region lies among them).
  if (whole) {
    sent_ = picture_.pixels();
    sent_palette_ = picture_.palette();
  } else {
    const std::size_t line = static_cast<std::size_t>(picture_.width());
    std::memcpy(sent_.data() + static_cast<std::size_t>(changed.y) * line,
                picture_.pixels().data() + static_cast<std::size_t>(changed.y) * line,
                static_cast<std::size_t>(changed.h) * line);
  }
  sent_valid_ = true;
}

bool PixelRenderer::Animation::same_as(const Animation& other) const {
  if (cells != other.cells || follows != other.follows) return false;
  for (std::size_t look = 0; look < looks.size(); ++look) {
    if (looks[look].pixels != other.looks[look].pixels) return false;
  }
  return true;
}

std::vector<PixelRenderer::AnimationFrame> PixelRenderer::animation_frames(Follows follows, std::int64_t now_us) {
  if (!follows.cursor && !follows.blink) return {};
  // The edges: the cursor's every 8 VGA frames, the blinking cells' alone
  // every 16; 14 or 28 of them make a loop of whole milliseconds.
  const int edges = follows.cursor && follows.blink ? 28 : 14;
  const std::int64_t loop_us =
      std::int64_t{edges} * (follows.cursor ? kVgaCursorFrames : kVgaBlinkFrames) * 1'000'000 / kVgaFramesPerSecond;
  const auto next_edge = [&](std::int64_t at) {
    return follows.cursor ? next_vga_phase_change_us(at) : next_vga_blink_change_us(at);
  };
  const auto look_at = [&](std::int64_t at) {
    const VgaPhase phase = vga_phase_at(at);
    return (follows.cursor && !phase.cursor_lit ? 1 : 0) | (follows.blink && !phase.blink_lit ? 2 : 0);
  };
  // Milliseconds from now, rounded: the gaps add up to the loop exactly.
  const auto ms = [&](std::int64_t at) { return static_cast<int>((at - now_us + 500) / 1000); };
  // From now to the next edge, edge to edge, and from the loop's last edge
  // on to now again (the same look as the first).
  std::vector<AnimationFrame> frames;
  std::int64_t from = now_us;
  for (int edge = 0; edge <= edges; ++edge) {
    const std::int64_t to = edge < edges ? next_edge(from) : now_us + loop_us;
    if (const int gap = ms(to) - ms(from); gap > 0) frames.push_back(AnimationFrame{look_at(from), gap});
    from = to;
  }
  return frames;
}

std::vector<PixelRenderer::Animation> PixelRenderer::wanted_animations(const Display& display, Attention attention) {
  std::vector<Animation> out;
  if (display.in_graphics_mode()) return out;
  const bool blinking = VgaPicture::has_blinking_cells(display);
  const bool cursor = attention.focused && cursor_shows(display);
  if (!blinking && !cursor) return out;
  // picture_ holds every look lit; the others come from phase_picture_.
  std::optional<Animation> cursor_cell;
  if (cursor) {
    const Cell& cell =
        display
            .cells()[static_cast<std::size_t>((display.cursor_row() - 1) * Display::kCols + display.cursor_col() - 1)];
    cursor_cell = Animation{0,
                            CellRect{display.cursor_row() - 1, display.cursor_col() - 1, 1, 1},
                            Follows{true, blinking && (cell.attr & 0x80) != 0},
                            {}};
    cursor_cell->looks[0] = scale_cells(picture_, cursor_cell->cells, cell_);
  }
  if (blinking) {
    phase_picture_.update(display, VgaPhase{false, true});
    const PixelRect all{0, 0, picture_.width(), picture_.height()};
    // A row a group at most: a change of one cell sends its row's group again.
    for (const CellRect& rects :
         changed_rects(picture_.pixels(), phase_picture_.pixels(), picture_.width() / Display::kCols, all)) {
      for (int row = rects.row; row < rects.row + rects.rows; ++row) {
        const CellRect rect{row, rects.col, 1, rects.cols};
        Animation animation{0, rect, Follows{false, true}, {}};
        animation.looks[0] = scale_cells(picture_, rect, cell_);
        animation.looks[2] = scale_cells(phase_picture_, rect, cell_);
        out.push_back(std::move(animation));
      }
    }
    if (cursor_cell && cursor_cell->follows.blink)
      cursor_cell->looks[2] = scale_cells(phase_picture_, cursor_cell->cells, cell_);
  }
  if (cursor_cell) {
    phase_picture_.update(display, VgaPhase{true, false});
    cursor_cell->looks[1] = scale_cells(phase_picture_, cursor_cell->cells, cell_);
    if (cursor_cell->follows.blink) {
      phase_picture_.update(display, VgaPhase{false, false});
      cursor_cell->looks[3] = scale_cells(phase_picture_, cursor_cell->cells, cell_);
    }
    out.push_back(std::move(*cursor_cell));
  }
  return out;
}

void PixelRenderer::update_animations(std::string& out, const Display& display, std::int64_t now_us,
                                      Attention attention) {
  std::vector<Animation> wanted = wanted_animations(display, attention);
  // Those still wanted go on running (they keep the card's phase); the rest go.
  std::erase_if(animations_, [&](const Animation& shown) {
    const auto same = std::find_if(wanted.begin(), wanted.end(), [&](const Animation& w) { return w.same_as(shown); });
    if (same != wanted.end()) {
      wanted.erase(same);
      return false;
    }
    out += kitty_delete(shown.id);
    return true;
  });
  for (Animation& animation : wanted) {
    send_animation(out, animation, now_us);
    animations_.push_back(std::move(animation));
  }
}

void PixelRenderer::send_animation(std::string& out, Animation& animation, std::int64_t now_us) {
  const std::vector<AnimationFrame> frames = animation_frames(animation.follows, now_us);
  animation.id = next_id_++;
  const int width = animation.cells.cols * cell_.width, height = animation.cells.rows * cell_.height;
  append_move(out, origin_row_ + animation.cells.row, origin_col_ + animation.cells.col);
  std::array<int, 4> first_frame{};  // kitty's number of each look's first frame; 0: none yet
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const AnimationFrame& frame = frames[i];
    const auto look = static_cast<std::size_t>(frame.look);
    if (i == 0) {
      out += kitty_show(kitty_payload(animation.looks[look]), width, height, animation.id,
                        animation.follows.cursor ? kCursorLayer : kBlinkLayer);
    } else if (first_frame[look] != 0) {
      out += kitty_frame_copy(animation.id, first_frame[look], frame.gap_ms);
    } else {
      out += kitty_frame(kitty_payload(animation.looks[look]), animation.id, frame.gap_ms);
    }
    if (first_frame[look] == 0) first_frame[look] = static_cast<int>(i) + 1;
  }
  out += kitty_loop(animation.id, frames.front().gap_ms);
}

void PixelRenderer::delete_animations_within(std::string& out, int top, int rows) {
  std::erase_if(animations_, [&](const Animation& animation) {
    if (animation.cells.row < top || animation.cells.row + animation.cells.rows > top + rows) return false;
    out += kitty_delete(animation.id);
    return true;
  });
  animation_key_.reset();
}

std::string PixelRenderer::removal() {
  std::string out;
  if (mode_ == PixelMode::kitty && (!placed_.empty() || !animations_.empty())) out = kitty_delete_all();
  if (cursor_.styled) out += exit_guard::kCursorRestore;
  cursor_ = TerminalCursor{};
  placed_.clear();
  animations_.clear();
  invalidate();
  return out;
}

}  // namespace lumo
