// Draws the issue's ANSI screens and writes them as .ans and .cls files:
//   gen_art OUTPUT_DIR
// The intro and closing screens fill the screen; the background covers
// rows 1-5 and 20-24 around the frame; the headers stay in rows 1-5 and
// every .cls redraws the background of those rows.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "issue/lib/block_font.h"
#include "issue/lib/canvas.h"

namespace lumo::issue {
namespace {

constexpr std::uint8_t kLight = 0xB0;   // ░
constexpr std::uint8_t kMedium = 0xB1;  // ▒
constexpr std::uint8_t kDark = 0xB2;    // ▓
constexpr std::uint8_t kDot = 0xFA;     // ·
constexpr std::uint8_t kSmallDot = 0xF9;

// A small fixed generator, so the stars fall in the same places every build.
class Stars {
 public:
  explicit Stars(unsigned seed) : state_(seed) {}
  unsigned next() {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ >> 16) & 0x7FFF;
  }

 private:
  unsigned state_;
};

void starfield(Canvas& canvas, int top, int bottom, unsigned seed) {
  Stars stars(seed);
  for (int r = top; r <= bottom; ++r) {
    for (int c = 1; c <= Canvas::kCols; ++c) {
      if (r == 25 && c == 80) continue;
      const unsigned roll = stars.next() % 100;
      if (roll < 4) {
        canvas.put(r, c, kDot, 8, 0);
      } else if (roll < 6) {
        canvas.put(r, c, kSmallDot, 1, 0);
      } else if (roll < 7) {
        canvas.put(r, c, kDot, 7, 0);
      } else if (roll == 7 && stars.next() % 3 == 0) {
        canvas.put(r, c, '+', 9, 0);
      } else {
        canvas.put(r, c, ' ', 7, 0);
      }
    }
  }
}

// A night skyline standing on `bottom_row`: blue buildings of up to
// `max_half_rows` half rows, lit windows as small dots, roofs as half blocks.
void skyline(Canvas& canvas, int bottom_row, int max_half_rows, unsigned seed) {
  Stars random(seed);
  int col = 1;
  while (col <= Canvas::kCols) {
    const int width = 3 + static_cast<int>(random.next() % 5);
    const int half_rows = 2 + static_cast<int>(random.next() % static_cast<unsigned>(max_half_rows - 1));
    const int full_rows = half_rows / 2;
    for (int c = col; c < col + width && c <= Canvas::kCols; ++c) {
      for (int i = 0; i < full_rows; ++i) {
        const int row = bottom_row - i;
        const bool inner = c > col && c < col + width - 1;
        const unsigned light = random.next() % 7;
        if (inner && light == 0) {
          canvas.put(row, c, kDot, 14, 1);
        } else if (inner && light == 1) {
          canvas.put(row, c, kDot, 6, 1);
        } else {
          canvas.put(row, c, ' ', 7, 1);
        }
      }
      if (half_rows % 2 == 1) canvas.put(bottom_row - full_rows, c, 0xDC, 1, 0);  // ▄ roof
    }
    col += width + static_cast<int>(random.next() % 2);
  }
}

// The background around the frame: stars, a horizon line under row 5,
// and a footer panel in rows 20-24.
Canvas background() {
  Canvas canvas;
  starfield(canvas, 1, 5, 1996);
  starfield(canvas, 20, 24, 101);
  // Fading corner pillars.
  const std::uint8_t fade[3] = {kDark, kMedium, kLight};
  for (int r = 1; r <= 5; ++r) {
    for (int i = 0; i < 3; ++i) {
      canvas.put(r, 1 + i, fade[i], 1, 0);
      canvas.put(r, 80 - i, fade[i], 1, 0);
    }
  }
  for (int r = 20; r <= 24; ++r) {
    for (int i = 0; i < 3; ++i) {
      canvas.put(r, 1 + i, fade[i], 1, 0);
      canvas.put(r, 80 - i, fade[i], 1, 0);
    }
  }
  canvas.text(21, 6, "▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄", 1, 0);
  canvas.fill(22, 6, 22, 75, ' ', 7, 1);
  canvas.text(22, 8, "THE LUMO MAGAZINE", 15, 1);
  canvas.text(22, 26, "■", 9, 1);
  canvas.text(22, 28, "issue #1", 11, 1);
  canvas.text(22, 37, "■", 9, 1);
  canvas.text(22, 39, "january 1996", 11, 1);
  canvas.text(22, 54, "cursor keys + ENTER", 7, 1);
  canvas.text(23, 6, "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀", 1, 0);
  canvas.text(24, 30, "a LuMo production", 8, 0);
  return canvas;
}

// The header area of the background alone: what every .cls puts back.
Canvas header_cleaner(const Canvas& backdrop) {
  Canvas canvas;
  canvas.copy_rows(backdrop, 1, 5);
  return canvas;
}

struct Header {
  const char* word;
  std::vector<int> colours;
  const char* tagline;
  int tag_fg;
};

// A header: the big word in rows 1-4 over the stars, a tagline on row 5.
Canvas header(const Header& look) {
  Canvas canvas;
  BigTextStyle style;
  style.scale_x = 2;
  style.scale_y = 1;
  style.row_colours = look.colours;
  big_text_centred(canvas, 2, look.word, style);
  const std::string tag = std::string("─═ ") + look.tagline + " ═─";
  canvas.text_centred(5, tag, look.tag_fg, 0);
  return canvas;
}

Canvas logo_header() {
  Canvas canvas = header({"LUMO", {15, 15, 11, 11, 3, 9, 1}, "the lumo magazine", 7});
  canvas.text(2, 64, "issue", 8, 0);
  canvas.text(3, 64, "#1", 15, 0);
  canvas.text(4, 64, "jan'96", 11, 0);
  canvas.text(3, 11, "disk", 8, 0);
  canvas.text(4, 11, "mag", 7, 0);
  return canvas;
}

Canvas gigs_header() {
  Canvas canvas = header({"GIGS", {15, 14, 14, 12, 12, 4, 4}, "parties and gigs", 12});
  canvas.put(2, 18, '*', 14, 0, true);
  canvas.put(4, 62, '*', 12, 0, true);
  canvas.text(3, 10, "live!", 14, 0);
  canvas.text(3, 64, "on tour", 12, 0);
  return canvas;
}

// The first screen: the big logo over stars while the machine is measured.
Canvas intro_screen() {
  Canvas canvas;
  starfield(canvas, 1, 24, 7);
  BigTextStyle style;
  style.scale_x = 3;
  style.scale_y = 2;
  style.gap = 1;
  style.row_colours = {15, 15, 15, 11, 11, 11, 11, 3, 3, 3, 9, 9, 1, 1};
  style.shadow = 8;
  big_text_centred(canvas, 5, "LUMO", style);
  canvas.text_centred(11, "T  H  E     L  U  M  O     M  A  G  A  Z  I  N  E", 15, 0);
  canvas.text_centred(13, "────────═════════  ISSUE #1  ═════════────────", 9, 0);
  canvas.text_centred(14, "january 1996", 11, 0);
  canvas.fill(16, 14, 20, 67, ' ', 7, 1);
  canvas.text(16, 14, "▄▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▄", 9, 1);
  canvas.text(20, 14, "▀▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▀", 9, 1);
  canvas.text(17, 17, "code", 8, 1);
  canvas.text(17, 22, "KaRVoNE", 15, 1);
  canvas.text(17, 42, "ansi", 8, 1);
  canvas.text(17, 47, "Pixelle", 15, 1);
  canvas.text(18, 17, "tunes", 8, 1);
  canvas.text(18, 23, "dB Rook", 15, 1);
  canvas.text(18, 42, "words", 8, 1);
  canvas.text(18, 48, "Tarkus & crew", 15, 1);
  canvas.text(19, 17, "fonts", 8, 1);
  canvas.text(19, 23, "the LuMo type foundry", 7, 1);
  canvas.text_centred(21, "the disk magazine from the far end of the modem line", 8, 0);
  skyline(canvas, 24, 5, 77);
  return canvas;
}

// Takes the intro screen away: a quick dissolve from dark shade to black.
std::string intro_wipe() {
  std::string out;
  const std::uint8_t steps[4] = {kDark, kMedium, kLight, ' '};
  const char* colours[4] = {"\x1b[0;34;40m", "\x1b[0;34;40m", "\x1b[0;1;30;40m", "\x1b[0;37;40m"};
  for (int s = 0; s < 4; ++s) {
    out += colours[s];
    for (int r = 1; r <= 24; ++r) {
      out += "\x1b[" + std::to_string(r) + ";1H";
      out += std::string(80, static_cast<char>(steps[s]));
    }
  }
  out += "\x1b[0m\x1b[1;1H";
  return out;
}

// The closing screen, typed just before the magazine cleans up. It keeps to
// rows 1-20 and leaves the cursor on row 21, below itself: kvx.com makes
// four new lines from there and signs off on rows 22-24 without scrolling
// the art away, and a complaint in its place stands below the art.
Canvas closing_screen() {
  Canvas canvas;
  starfield(canvas, 1, 20, 42);
  BigTextStyle style;
  style.scale_x = 3;
  style.scale_y = 2;
  style.row_colours = {15, 15, 13, 13, 13, 12, 12, 12, 5, 5, 4, 4, 4, 4};
  style.shadow = 8;
  big_text_centred(canvas, 2, "KVX", style);
  canvas.text_centred(9, "that was THE LUMO MAGAZINE  ─  issue #1", 15, 0);
  canvas.text_centred(10, "thanks for reading! issue #2 is out when it's done.", 7, 0);
  canvas.fill(12, 10, 17, 71, ' ', 7, 1);
  canvas.text(12, 10, "▄▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▄", 5, 1);
  canvas.text(17, 10, "▀▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▀", 5, 1);
  canvas.text(13, 13, "greetings:", 13, 1);
  canvas.text(13, 24, "Cyberhaze ■ Nullpoint ■ Fnord Inc ■ Kr0mosom", 15, 1);
  canvas.text(14, 24, "Ultraviolet Kids ■ DataWitch ■ Byteriders", 15, 1);
  canvas.text(15, 24, "Moebius Crew ■ Sector Nine ■ all at Byte Fjord", 15, 1);
  canvas.text(16, 13, "write to:", 13, 1);
  canvas.text(16, 24, "The Frozen Byte BBS ─ node 2 ─ ask for Tarkus", 11, 1);
  canvas.text_centred(18, "code KaRVoNE ■ ansi Pixelle ■ tunes dB Rook ■ words Tarkus", 8, 0);
  skyline(canvas, 20, 4, 12);
  return canvas;
}

bool write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::cerr << "gen_art: cannot write " << path << "\n";
    return false;
  }
  return true;
}

int run(const std::filesystem::path& out_dir) {
  std::filesystem::create_directories(out_dir);
  const Canvas backdrop = background();
  const std::string cleaner = encode_ansi(header_cleaner(backdrop), {1, 1, ""});
  const AnsiOptions header_options{1, 1, ""};
  struct Output {
    const char* name;
    std::string bytes;
  };
  const Output outputs[] = {
      {"start1.ans", encode_ansi(intro_screen(), {24, 1, "LuMo #1 intro"})},
      {"start1.cls", intro_wipe()},
      {"backg.ans", encode_ansi(backdrop, {1, 1, "LuMo #1 background"})},
      {"logo.ans", encode_ansi(logo_header(), header_options)},
      {"rep.ans", encode_ansi(header({"REPORT", {15, 14, 14, 6, 6, 4, 4}, "the scene report", 14}), header_options)},
      {"artik.ans", encode_ansi(header({"ARTICLES", {15, 10, 10, 2, 2, 2, 8}, "the article section", 10}), header_options)},
      {"ansi.ans", encode_ansi(header({"EXTRAS", {15, 13, 13, 5, 5, 5, 1}, "tunes pictures viewers", 13}), header_options)},
      {"gigs.ans", encode_ansi(gigs_header(), header_options)},
      {"logo.cls", cleaner},
      {"rep.cls", cleaner},
      {"artik.cls", cleaner},
      {"ansi.cls", cleaner},
      {"end.ans", encode_ansi(closing_screen(), {21, 1, "LuMo #1 the end"})},
  };
  for (const Output& output : outputs) {
    if (!write_file(out_dir / output.name, output.bytes)) return 1;
  }
  return 0;
}

}  // namespace
}  // namespace lumo::issue

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: gen_art OUTPUT_DIR\n";
    return 2;
  }
  try {
    return lumo::issue::run(argv[1]);
  } catch (const std::exception& failure) {
    std::cerr << "gen_art: " << failure.what() << "\n";
    return 1;
  }
}
