// pv.exe: Pictureview, the GIF viewer. It shows the picture in half blocks,
// waits for a key (which it takes) and returns.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/programs/media_programs.h"

namespace lumo {

namespace {

constexpr std::size_t kMaxFileBytes = 32u << 20;
constexpr long kMaxCanvasPixels = 4096L * 4096L;

struct MemoryReader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

int read_from_memory(GifFileType* gif, GifByteType* into, int wanted) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  const std::size_t n =
      std::min(static_cast<std::size_t>(std::max(wanted, 0)), reader->bytes.size() - reader->at);
  std::memcpy(into, reader->bytes.data() + reader->at, n);
  reader->at += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// Paints the first frame onto a black canvas the size of the logical screen.
Picture compose_first_frame(const GifFileType& gif, const std::vector<GifPixelType>& raster, int transparent) {
  const GifImageDesc& desc = gif.Image;
  const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif.SColorMap;
  Picture canvas;
  canvas.width = gif.SWidth;
  canvas.height = gif.SHeight;
  canvas.pixels.assign(static_cast<std::size_t>(canvas.width) * canvas.height, Rgb{});
  for (int y = 0; y < desc.Height; ++y) {
    const int cy = desc.Top + y;
    if (cy < 0 || cy >= canvas.height) continue;
    for (int x = 0; x < desc.Width; ++x) {
      const int cx = desc.Left + x;
      if (cx < 0 || cx >= canvas.width) continue;
      const int index = raster[static_cast<std::size_t>(y) * desc.Width + x];
      if (index == transparent || map == nullptr || index >= map->ColorCount) continue;
      const GifColorType c = map->Colors[index];
      canvas.pixels[static_cast<std::size_t>(cy) * canvas.width + cx] = {c.Red, c.Green, c.Blue};
    }
  }
  return canvas;
}

// The rows of the current image in picture order (interlaced ones arrive
// in four passes); false when the data ends early or is damaged.
bool read_raster(GifFileType* gif, std::vector<GifPixelType>& raster) {
  const int width = gif->Image.Width;
  const int height = gif->Image.Height;
  raster.assign(static_cast<std::size_t>(width) * height, 0);
  auto read_row = [&](int y) { return DGifGetLine(gif, raster.data() + static_cast<std::size_t>(y) * width, width) == GIF_OK; };
  if (!gif->Image.Interlace) {
    for (int y = 0; y < height; ++y) {
      if (!read_row(y)) return false;
    }
    return true;
  }
  constexpr int kStart[] = {0, 4, 2, 1};
  constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < height; y += kStep[pass]) {
      if (!read_row(y)) return false;
    }
  }
  return true;
}

}  // namespace

// Reads records only up to the first image: later frames are never decoded,
// so no frame of an animation can ask for more memory than the first.
PictureResult decode_gif(std::span<const std::uint8_t> bytes) {
  PictureResult result;
  MemoryReader reader{bytes};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, read_from_memory, &error));
  if (!gif) {
    result.problem = "not a GIF picture";
    return result;
  }
  auto fail = [&](const char* problem) {
    result.problem = problem;
    return result;
  };
  if (gif->SWidth < 1 || gif->SHeight < 1 ||
      static_cast<long>(gif->SWidth) * gif->SHeight > kMaxCanvasPixels) {
    return fail("the picture size is not valid");
  }
  constexpr const char* kDamaged = "the picture data is damaged or incomplete";
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) != GIF_OK) return fail(kDamaged);
    if (type == TERMINATE_RECORD_TYPE) return fail("the file holds no picture");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) != GIF_OK) return fail(kDamaged);
      GraphicsControlBlock gcb;
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr &&
          DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
        transparent = gcb.TransparentColor;
      }
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK) return fail(kDamaged);
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) != GIF_OK) return fail(kDamaged);
    const GifImageDesc& desc = gif->Image;
    if (desc.Width < 1 || desc.Height < 1 || static_cast<long>(desc.Width) * desc.Height > kMaxCanvasPixels) {
      return fail("the picture size is not valid");
    }
    std::vector<GifPixelType> raster;
    if (!read_raster(gif.get(), raster)) return fail(kDamaged);
    result.picture = compose_first_frame(*gif, raster, transparent);
    return result;
  }
}

void view_gif(ProgramIo& io, const std::vector<std::string>& args) {
  if (args.empty()) {
    print_line(io, "Pictureview: usage: pv.exe FILE.GIF");
    return;
  }
  const FileBytes file = read_program_file(io, args[0], kMaxFileBytes);
  std::string problem;
  PictureResult decoded;
  if (file.problem != FileProblem::none) {
    problem = file_problem_text(file.problem, args[0]);
  } else {
    decoded = decode_gif(file.bytes);
    if (!decoded.problem.empty()) problem = "cannot show " + args[0] + ": " + decoded.problem;
  }
  if (!problem.empty()) {
    complain_and_wait(io, "Pictureview: " + problem + ".");
    return;
  }
  const BottomRowKeeper bottom_row(io.display);
  draw_half_blocks(io.display, decoded.picture);
  wait_and_take_key(io);
  bottom_row.restore();
}

void run_pv(ProgramCall& call) {
  ProgramIo io = program_io(call);
  view_gif(io, call.args);
}

}  // namespace lumo
