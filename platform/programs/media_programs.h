#pragma once
// The picture viewers, module player and closing program.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/programs/halfblock.h"
#include "platform/programs/program.h"
#include "platform/programs/program_io.h"

namespace lumo {

// pv.exe FILE.GIF: shows the picture, waits for a key, returns.
void run_pv(ProgramCall& call);
void view_gif(ProgramIo& io, const std::vector<std::string>& args);

// bv.exe FILE.SAC: shows the picture and returns at once, leaving it shown.
void run_bv(ProgramCall& call);
void view_sac(ProgramIo& io, const std::vector<std::string>& args);

// cp.EXE FILE.S3M: plays the module with its tracker screen until Escape or
// the song's end. Keys other than Escape are left for whoever reads next.
// The sound is the host's (Host::open_sound), silent where it has none.
struct CpOptions {
  std::string device = "default";
  int latency_us = 150'000;
  int frame_interval_us = 33'333;  // screen updates
};
void run_cp(ProgramCall& call);
void play_module(ProgramIo& io, const std::vector<std::string>& args, const CpOptions& options);

// kvx.com: the closing sign-off.
void run_kvx(ProgramCall& call);
void sign_off(ProgramIo& io);

// A decoded picture, or why there is none.
struct PictureResult {
  Picture picture;
  std::string problem;  // empty when the picture is good
};
// A picture of up to 256 colours: each pixel a number into its palette.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // row-major from the top-left corner
  std::array<Rgb, 256> palette{};
  std::uint8_t black = 0;  // the palette's entry for black: transparent pixels, the border
};
struct GifResult {
  IndexedPicture picture;
  std::string problem;  // empty when the picture is good
};
// The first image of a GIF on its logical screen (outside the image and its
// transparent pixels a black of the palette).
GifResult decode_gif(std::span<const std::uint8_t> bytes);

// The picture as mode 13h shows it: on a black 320x200 screen, centred when
// it is smaller, shrunk to fit (every pixel's aspect kept, the nearest pixel
// taken) when it is larger.
std::vector<std::uint8_t> fit_to_mode13h(const IndexedPicture& picture);
// What pv.exe shows: mode 13h set, the palette in the DAC (each component cut
// to 6 bits), the picture fitted.
void show_in_mode13h(Display& display, const IndexedPicture& picture);
// A .sac picture: "SAC1", width and height (uint16 LE, 1-1024), then
// width*height colour indices 0-15, row-major.
PictureResult decode_sac(std::span<const std::uint8_t> bytes);

}  // namespace lumo
