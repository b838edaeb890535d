#pragma once
// A pixel terminal for the tests, written from the protocols' documents,
// not from our encoders: a sixel decoder, a kitty graphics decoder (base64,
// PNG through libpng) and a canvas that takes a renderer's bytes (cursor moves,
// sixel at the cursor, reverse index at the top, kitty images
// placed and deleted, rows scrolled in a region, kitty's animations run on
// the canvas's clock) and shows what the terminal would at a time. Sixel as
// xterm 379 draws it: the screen scrolls up at a band's end once the image
// reaches the last row, and at the image's end when it reaches past it; its
// record of the images (16, a new one past that taking the place of the
// one starting highest) moves with such a scroll and with a scroll
// region's, every image of it (those outside the region too), but not with
// a reverse index. At a new cursor colour xterm draws the screen again from
// the record. The terminal's cursor: DECTCEM, DECSCUSR, OSC 12; the cell it
// leaves drawn again from the record at DECSCUSR, else after the first image
// once hidden (xterm does at the end of a read), else at the end of the
// bytes fed.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_colours.h"
#include "platform/terminal/pixel_image.h"

namespace lumo::test {

// A decoded image: RGB pixels, and whether each was painted (a byte each:
// the tests' canvas reads it for every pixel of every frame, and a packed
// bit costs several times more there).
struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
  std::vector<std::uint8_t> painted;
  // At each band's end ('-'): the image's rows so far as xterm counts them
  // there, which decides whether it scrolls.
  std::vector<int> covered_at_band_ends;
  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The VGA colour within 2 of rgb in each channel (sixel's colours are in
// percent, so a level of 255 is off by one or so), -1 when none is.
int near_vga_colour(Rgb rgb);

// The sixel data between "q" and ST (raster attributes, colour
// definitions in RGB percent, bands); empty with a message on error.
DecodedImage decode_sixel(std::string_view data, std::string& error);
// A kitty payload: base64 of a PNG (f=100), decoded by libpng.
DecodedImage decode_kitty_png(std::string_view base64_payload, std::string& error);

class PixelCanvas {
 public:
  PixelCanvas(int cols, int rows, int cell_width, int cell_height);

  // Applies bytes at the canvas's time; a sequence it does not know is an
  // error (errors()).
  void feed(std::string_view bytes);
  const std::string& errors() const { return errors_; }
  // The canvas's clock, in the microseconds of the program's monotonic
  // clock: what it is fed arrives then, and at() shows that moment.
  void set_time(std::int64_t now_us) { now_us_ = now_us; }

  // What the screen shows at pixel (x, y): the topmost kitty image there
  // (by layer, then by id) in the frame its animation shows now, else the
  // sixel layer, else the background (black).
  Rgb at(int x, int y) const;
  // The checks of a whole picture, here rather than through at() in the
  // tests: they read every pixel of every frame. Where the canvas, from
  // pixel (x0, y0) on, does not show want's pixels as VGA colours
  // (near_vga_colour of the canvas's is want's index): the first `limit`
  // of them, row by row.
  struct Point {
    int x = 0;
    int y = 0;
  };
  std::vector<Point> vga_mismatches(const IndexedImage& want, int x0, int y0, int limit) const;
  // The pixels from (0, 0) on whose colour is off want's there (its
  // palette's) by more than `tolerance` in a channel.
  int colours_unlike(const IndexedImage& want, int tolerance) const;
  int kitty_images() const { return static_cast<int>(kitty_.size()); }
  // Kitty's images whose animation runs.
  int kitty_animations() const;

  // Pixel (x, y) as xterm draws it again from its record of sixel images
  // (the cursor's off phase, an exposed window): the images there, oldest
  // first, over the background.
  Rgb recorded_at(int x, int y) const;
  // The whole window drawn again from the record, as xterm does when it is
  // exposed or the cursor's colour changes.
  void repaint_from_record();

  struct Cursor {
    bool shown = true;
    int row = 0;
    int col = 0;
    int shape = 0;  // DECSCUSR's number; 0: the terminal's own
    bool coloured = false;
    Rgb colour;
  };
  const Cursor& cursor() const { return cursor_; }
  // Sequences that move rows: reverse indexes and scrolls within a region;
  // the reverse indexes alone.
  int row_moves() const { return row_moves_; }
  int reverse_indexes() const { return reverse_indexes_; }

  int width() const { return cols_ * cell_w_; }
  int height() const { return rows_ * cell_h_; }
  // Rows the screen scrolled up, less those it scrolled down.
  int scrolled() const { return scrolled_; }

 private:
  struct Frame {
    DecodedImage image;
    int gap_ms = 0;
  };
  struct Placed {
    int x = 0;
    int y = 0;                  // where the image's top row is, shown or not
    std::vector<Frame> frames;  // the root first
    int shown_top = 0;          // its rows from this one on show ...
    int shown_bottom = 0;       // ... up to this one (clipped by a scroll region)
    int layer = 0;
    bool running = false;  // looping since started_us, from the root
    std::int64_t started_us = 0;
    const DecodedImage& shown_at(std::int64_t now_us) const;
  };
  void feed_sequences(std::string_view bytes);
  void take_cursor_off();  // the cell it was drawn on from the record
  void csi(std::string_view params, char final_byte);
  void osc(std::string_view body);
  void record_sixel(DecodedImage image, int x, int y);
  void dcs(std::string_view body);
  void apc(std::string_view body);
  void kitty_frame(Placed& placed, std::map<char, std::string>& keys, const std::string& payload);
  void kitty_control(Placed& placed, std::map<char, std::string>& keys);
  void compose() const;
  const std::vector<Rgb>& composed() const;  // at now_us_
  // The rectangle [x0, x1) x [y0, y1) of the sixel layer drawn again from
  // the record.
  void paint_from_record(int x0, int y0, int x1, int y1);
  void paint_sixel(const DecodedImage& image, int x, int y);
  void scroll_sixels(int rows);  // up when positive
  // CSI S / T inside the scroll region: sixel pixels move with their rows;
  // kitty moves the images wholly inside the region, clipped at its edges,
  // and leaves the others.
  void scroll_region(int rows);  // up when positive

  int cols_, rows_, cell_w_, cell_h_;
  int row_ = 0;
  int col_ = 0;
  int region_top_ = 0;      // the scroll region's rows, 0-based
  int region_bottom_ = -1;  // inclusive; -1: the last row
  std::vector<Rgb> sixel_layer_;
  std::map<std::uint32_t, Placed> kitty_;  // by id: a higher id lies on top
  std::string kitty_payload_;              // chunks so far
  std::map<char, std::string> kitty_keys_;
  std::string errors_;
  int scrolled_ = 0;
  int row_moves_ = 0;
  int reverse_indexes_ = 0;
  Cursor cursor_;
  // Where xterm drew the cursor at the end of the last bytes.
  bool drawn_ = false;
  int drawn_row_ = 0;
  int drawn_col_ = 0;
  struct Recorded {
    std::uint32_t id = 0;
    int x = 0;
    int y = 0;
    DecodedImage image;
  };
  std::vector<Recorded> record_;            // by slot
  std::vector<std::size_t> record_by_age_;  // its slots, oldest image first
  std::uint32_t next_record_id_ = 1;
  std::int64_t now_us_ = 0;
  mutable std::vector<Rgb> composed_;  // what at() shows, at composed_us_
  mutable std::int64_t composed_us_ = 0;
};

}  // namespace lumo::test
