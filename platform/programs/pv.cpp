// pv.exe: Pictureview, the GIF viewer. It sets mode 13h, loads the picture's
// colours into the DAC, shows its pixels, waits for a key (which it takes)
// and sets text mode again before it returns.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/programs/media_programs.h"

namespace lumo {

namespace {

constexpr std::size_t kMaxFileBytes = 32u << 20;
// 16,777,216 pixels at one byte each. The limit is applied to the logical screen and to the first
// frame separately, because each sizes a buffer of its own.
constexpr long kMaxCanvasPixels = 4096L * 4096L;

// The read position giflib advances through the file's bytes, which it does not own. The position
// never passes the end, so the subtraction in read_from_memory cannot wrap around.
struct MemoryReader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

// The callback giflib pulls its input through. Near the end it hands over fewer bytes than wanted,
// which giflib takes as a failed read; that is how a truncated file becomes an error. A negative
// request counts as zero.
int read_from_memory(GifFileType* gif, GifByteType* into, int wanted) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  const std::size_t n =
      std::min(static_cast<std::size_t>(std::max(wanted, 0)), reader->bytes.size() - reader->at);
  std::memcpy(into, reader->bytes.data() + reader->at, n);
  reader->at += n;
  return static_cast<int>(n);
}

// Lets the unique_ptr in decode_gif close the decoder on every return path. The close error is
// dropped, as the outcome is settled by then.
struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// The palette entry that stands for black: a black of the map, else the
// first entry the map leaves free (made black), else the darkest.
std::uint8_t black_of(const ColorMapObject* map, std::array<Rgb, 256>& palette) {
  const int count = map != nullptr ? std::min(map->ColorCount, 256) : 0;
  int darkest = 0;
  for (int i = 0; i < count; ++i) {
    const Rgb c = palette[static_cast<std::size_t>(i)];
    if (c == Rgb{}) return static_cast<std::uint8_t>(i);
    const Rgb d = palette[static_cast<std::size_t>(darkest)];
    if (c.r + c.g + c.b < d.r + d.g + d.b) darkest = i;
  }
  // With a map of 4 colours and no black among them, entry 4 becomes black and is returned. No
  // picture pixel can use that entry, since compose_first_frame skips indices at or above the
  // colour count. Without a map the count is 0 and entry 0 serves.
  if (count < 256) {
    palette[static_cast<std::size_t>(count)] = Rgb{};
    return static_cast<std::uint8_t>(count);
  }
  return static_cast<std::uint8_t>(darkest);
}

// Paints the first frame onto a black canvas the size of the logical screen.
IndexedPicture compose_first_frame(const GifFileType& gif, const std::vector<GifPixelType>& raster, int transparent) {
  const GifImageDesc& desc = gif.Image;
  // A frame's own colour map takes precedence over the global one. With neither, the colour count
  // is 0, every pixel is skipped and the canvas stays black.
  const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif.SColorMap;
  IndexedPicture canvas;
  canvas.width = gif.SWidth;
  canvas.height = gif.SHeight;
  const int colours = map != nullptr ? std::min(map->ColorCount, 256) : 0;
  for (int i = 0; i < colours; ++i) {
    const GifColorType c = map->Colors[i];
    canvas.palette[static_cast<std::size_t>(i)] = {c.Red, c.Green, c.Blue};
  }
  // Must come after the palette is filled, which black_of reads and may change, and before the
  // canvas is filled with the index it returns.
  canvas.black = black_of(map, canvas.palette);
  canvas.pixels.assign(static_cast<std::size_t>(canvas.width) * canvas.height, canvas.black);
  for (int y = 0; y < desc.Height; ++y) {
    const int cy = desc.Top + y;
    if (cy < 0 || cy >= canvas.height) continue;
    for (int x = 0; x < desc.Width; ++x) {
      const int cx = desc.Left + x;
      // A frame may reach beyond the logical screen, and the excess is clipped: at Left 300 on a
      // canvas 320 wide, columns from x = 20 on are dropped.
      if (cx < 0 || cx >= canvas.width) continue;
      const int index = raster[static_cast<std::size_t>(y) * desc.Width + x];
      // Transparent pixels leave the black canvas showing. Without a transparent colour the value
      // is -1, which matches no index.
      if (index == transparent || index >= colours) continue;
      canvas.pixels[static_cast<std::size_t>(cy) * canvas.width + cx] = static_cast<std::uint8_t>(index);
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
  // giflib delivers rows in file order, so y only decides where the next row is stored, not which
  // row is read.
  auto read_row = [&](int y) { return DGifGetLine(gif, raster.data() + static_cast<std::size_t>(y) * width, width) == GIF_OK; };
  if (!gif->Image.Interlace) {
    for (int y = 0; y < height; ++y) {
      if (!read_row(y)) return false;
    }
    return true;
  }
  // For a height of 10 the passes fill rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9:
  // each row exactly once.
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
GifResult decode_gif(std::span<const std::uint8_t> bytes) {
  GifResult result;
  // Declared before the decoder, which keeps a pointer to it, so that it is destroyed after the
  // decoder is closed.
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
  // Kept across the loop because the control block comes as a record before its image; the last
  // valid one before the image counts.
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
      // The first byte of a block is its length and the data follows it. giflib refuses a control
      // block of the wrong length, and the earlier transparent value then stands.
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr &&
          DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
        transparent = gcb.TransparentColor;
      }
      // The remaining sub-blocks must be read until giflib returns null, or the next record type
      // would be read from the middle of this extension.
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK) return fail(kDamaged);
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) != GIF_OK) return fail(kDamaged);
    const GifImageDesc& desc = gif->Image;
    // Checked before read_raster allocates by these sizes; the frame can be larger than the
    // logical screen checked above.
    if (desc.Width < 1 || desc.Height < 1 || static_cast<long>(desc.Width) * desc.Height > kMaxCanvasPixels) {
      return fail("the picture size is not valid");
    }
    std::vector<GifPixelType> raster;
    if (!read_raster(gif.get(), raster)) return fail(kDamaged);
    result.picture = compose_first_frame(*gif, raster, transparent);
    return result;
  }
}

// The result is always one full screen of palette indices with the picture centred on black. A
// picture whose pixel count does not match its size gives a black screen.
std::vector<std::uint8_t> fit_to_mode13h(const IndexedPicture& picture) {
  constexpr int kW = Display::kGraphicsWidth;
  constexpr int kH = Display::kGraphicsHeight;
  std::vector<std::uint8_t> screen(static_cast<std::size_t>(kW) * kH, picture.black);
  if (picture.width < 1 || picture.height < 1 ||
      picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
    return screen;
  }
  // Shrunk by the one factor that fits both ways, never enlarged.
  int w = picture.width;
  int h = picture.height;
  if (w > kW || h > kH) {
    // Compares the proportions by cross-multiplying, without fractions. For 640x480, 320*480 =
    // 153600 exceeds 200*640 = 128000, so the height sets the scale: h = 200, w = 640*200/480 =
    // 266, and left becomes 27. The lower bound of 1 keeps a very flat or narrow picture from
    // vanishing.
    if (static_cast<std::int64_t>(kW) * picture.height <= static_cast<std::int64_t>(kH) * picture.width) {
      w = kW;
      h = static_cast<int>(std::max<std::int64_t>(1, static_cast<std::int64_t>(picture.height) * kW / picture.width));
    } else {
      h = kH;
      w = static_cast<int>(std::max<std::int64_t>(1, static_cast<std::int64_t>(picture.width) * kH / picture.height));
    }
  }
  const int left = (kW - w) / 2;
  const int top = (kH - h) / 2;
  for (int y = 0; y < h; ++y) {
    // Takes the source row under the middle of each screen row. Shrinking 480 rows to 200 maps y =
    // 0 to row 1 and y = 199 to row 478, so the last row is never passed. At full size it gives y
    // itself.
    const std::int64_t sy = (2 * y + 1) * static_cast<std::int64_t>(picture.height) / (2 * h);
    const std::uint8_t* row = picture.pixels.data() + sy * picture.width;
    std::uint8_t* out = screen.data() + static_cast<std::size_t>(top + y) * kW + left;
    for (int x = 0; x < w; ++x) out[x] = row[(2 * x + 1) * static_cast<std::int64_t>(picture.width) / (2 * w)];
  }
  return screen;
}

void show_in_mode13h(Display& display, const IndexedPicture& picture) {
  // All at once, between two frames: the card shows no half-set mode.
  display.set_video_mode(VideoMode::graphics);
  for (int i = 0; i < 256; ++i) {
    // The DAC holds 6 bits per colour, so the lowest two are dropped: 255 becomes 63.
    const Rgb c = picture.palette[static_cast<std::size_t>(i)];
    display.set_dac(i, DacColour{static_cast<std::uint8_t>(c.r >> 2), static_cast<std::uint8_t>(c.g >> 2),
                                 static_cast<std::uint8_t>(c.b >> 2)});
  }
  display.put_graphics_pixels(fit_to_mode13h(picture));
}

// Reading and decoding finish before the mode changes, so every complaint still appears on the
// text screen. Only a picture that decoded reaches mode 13h, and that path ends by setting text
// mode again.
void view_gif(ProgramIo& io, const std::vector<std::string>& args) {
  if (args.empty()) {
    print_line(io, "Pictureview: usage: pv.exe FILE.GIF");
    return;
  }
  const FileBytes file = read_program_file(io, args[0], kMaxFileBytes);
  std::string problem;
  GifResult decoded;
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
  show_in_mode13h(io.display, decoded.picture);
  wait_and_take_key(io);
  io.display.set_video_mode(VideoMode::text);
}

void run_pv(ProgramCall& call) {
  ProgramIo io = program_io(call);
  view_gif(io, call.args);
}

}  // namespace lumo
