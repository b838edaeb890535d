/*
 * Draws a display as a VGA picture and stores it as a palette PNG through libpng. write_screen_png
 * gets its picture from render_screen, has encode write it under a temporary name, and renames
 * that file to the wanted name only after encode has reported success. encode keeps the C file and
 * libpng's structures in a PngWriter, whose destructor releases them on every return.
 */
#include "platform/png.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <string>
#include <system_error>

#include "platform/pc_colours.h"

namespace lumo {
namespace {

constexpr int kHeightPx = VgaPicture::kHeight;

struct PngWriter {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriter() {
    // libpng accepts a pointer to a null structure here, so this also serves a return before png
    // was created.
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (file != nullptr) std::fclose(file);
  }
};

bool encode(const VgaPicture& picture, const std::string& font_name, const std::filesystem::path& file) {
  PngWriter writer;
  writer.file = std::fopen(file.c_str(), "wb");
  if (writer.file == nullptr) return false;
  writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (writer.png == nullptr) return false;
  writer.info = png_create_info_struct(writer.png);
  if (writer.info == nullptr) return false;
  // Everything with a destructor is made before setjmp: libpng reports a
  // failure by jumping back to it.
  std::array<png_color, 256> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const Rgb colour = picture.palette()[i];
    palette[i] = {colour.r, colour.g, colour.b};
  }
  // The font the screen showed, for a reader of the picture.
  std::string font_text = font_name.empty() ? std::string("ROM") : font_name;
  std::string font_key = "Font";
  png_text text{};
  text.compression = PNG_TEXT_COMPRESSION_NONE;
  text.key = font_key.data();
  text.text = font_text.data();
  // After a jump, writer's fields are still defined because none of them changes between here and
  // the last libpng call.
  if (setjmp(png_jmpbuf(writer.png))) return false;

  png_init_io(writer.png, writer.file);
  // Text mode has 16 colours: 4 bits a pixel, which libpng packs from our
  // one-byte pixels.
  png_set_IHDR(writer.png, writer.info, static_cast<png_uint_32>(picture.width()), kHeightPx,
               picture.graphics() ? 8 : 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // A palette PNG may hold no more colours than its bit depth can index: 16 at 4 bits.
  png_set_PLTE(writer.png, writer.info, palette.data(), picture.graphics() ? 256 : 16);
  png_set_text(writer.png, writer.info, &text, 1);
  png_write_info(writer.png, writer.info);
  png_set_packing(writer.png);
  for (int row = 0; row < kHeightPx; ++row)
    png_write_row(writer.png, picture.pixels().data() + static_cast<std::size_t>(row) * picture.width());
  png_write_end(writer.png, writer.info);
  const bool flushed = std::fflush(writer.file) == 0;
  // Buffered bytes may fail to reach the disk only now, so both results count. The pointer is
  // cleared next, or the destructor would close the file twice.
  const bool closed = std::fclose(writer.file) == 0;
  writer.file = nullptr;
  return flushed && closed;
}

}  // namespace

std::optional<VgaPicture> render_screen(const Display& display, int width_px, VgaPhase phase) {
  if (width_px != 640 && width_px != 720) return std::nullopt;
  // The picture is built from the cell width: 720 gives 9 and 640 gives 8.
  VgaPicture picture(width_px / Display::kCols);
  picture.update(display, phase);
  return picture;
}

bool write_screen_png(const Display& display, const std::filesystem::path& file, int width_px,
                      VgaPhase phase) {
  const std::optional<VgaPicture> picture = render_screen(display, width_px, phase);
  if (!picture) return false;
  std::filesystem::path partial = file;
  // Appends to the whole name, so shot.png becomes shot.png.part in the same directory and the
  // rename stays within one file system.
  partial += ".part";
  std::error_code ignored;
  if (!encode(*picture, display.font_name(), partial)) {
    std::filesystem::remove(partial, ignored);
    return false;
  }
  std::error_code renamed;
  std::filesystem::rename(partial, file, renamed);
  if (renamed) std::filesystem::remove(partial, ignored);
  return !renamed;
}

}  // namespace lumo
