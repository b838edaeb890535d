// bv.exe: BLOODVIEW, the viewer for the issue's .sac pictures. It draws the
// picture and returns at once; whoever started it holds it on the screen.
#include <string_view>

#include "platform/programs/media_programs.h"

namespace lumo {

namespace {

constexpr std::string_view kMagic = "SAC1";
constexpr int kMaxSide = 1024;
// Four bytes of magic, then width and height in two bytes each; the pixels follow, one byte each.
constexpr std::size_t kHeaderBytes = 8;

int read_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  // Low byte first: 0x40 0x01 reads as 0x0140, or 320. The caller must have checked that at + 1
  // lies within the bytes.
  return bytes[at] | bytes[at + 1] << 8;
}

}  // namespace

PictureResult decode_sac(std::span<const std::uint8_t> bytes) {
  PictureResult result;
  if (bytes.size() < kHeaderBytes ||
      std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) != kMagic) {
    result.problem = "not a SAC picture";
    return result;
  }
  const int width = read_u16(bytes, 4);
  const int height = read_u16(bytes, 6);
  // Checked before the pixels are counted, so a header cannot ask for more than 1024 * 1024 of
  // them.
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    result.problem = "the picture size is not valid";
    return result;
  }
  const std::size_t count = static_cast<std::size_t>(width) * height;
  // Bytes beyond the last pixel are accepted and ignored.
  if (bytes.size() < kHeaderBytes + count) {
    result.problem = "the picture is incomplete";
    return result;
  }
  result.picture.width = width;
  result.picture.height = height;
  result.picture.pixels.reserve(count);
  const auto& palette = vga_palette();
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t index = bytes[kHeaderBytes + i];
    if (index > 15) {
      // Drops the pixels decoded so far, so a result with a problem never carries part of a
      // picture.
      result = PictureResult{};
      result.problem = "a pixel has a colour above 15";
      return result;
    }
    result.picture.pixels.push_back(palette[index]);
  }
  return result;
}

void view_sac(ProgramIo& io, const std::vector<std::string>& args) {
  if (args.empty()) {
    print_line(io, "BLOODVIEW: usage: bv.exe FILE.SAC");
    return;
  }
  constexpr std::size_t kMaxBytes = kHeaderBytes + std::size_t{kMaxSide} * kMaxSide;
  // The largest valid picture takes 8 + 1048576 bytes; the limit leaves 1024 more for trailing
  // bytes, which decode_sac ignores.
  const FileBytes file = read_program_file(io, args[0], kMaxBytes + 1024);
  if (file.problem != FileProblem::none) {
    print_line(io, "BLOODVIEW: " + file_problem_text(file.problem, args[0]) + ".");
    return;
  }
  const PictureResult decoded = decode_sac(file.bytes);
  // An empty problem is decode_sac's only sign of success, so it is tested before the picture is
  // used.
  if (!decoded.problem.empty()) {
    print_line(io, "BLOODVIEW: cannot show " + args[0] + ": " + decoded.problem + ".");
    return;
  }
  draw_half_blocks(io.display, decoded.picture);
  io.host.present();
}

void run_bv(ProgramCall& call) {
  ProgramIo io = program_io(call);
  view_sac(io, call.args);
}

}  // namespace lumo
