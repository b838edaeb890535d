// fon.com CODE: loads the screen font CODE.fnt from the current directory:
// 4096 bytes, the glyph of byte b at offset b*16, 16 rows of 8 pixels, bit 7
// the leftmost. A missing file or a wrong size changes nothing.
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "platform/dos/names.h"
#include "platform/dos/outputs.h"
#include "platform/machine.h"
#include "platform/programs/program.h"

namespace lumo {

namespace {

constexpr std::uintmax_t kFontBytes = 256 * Display::kGlyphBytes;

// A code is a plain DOS name part: it must not reach outside the directory.
bool plain_code(std::string_view code) {
  if (code.empty() || code.size() > 8) return false;
  for (const char c : code) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

void run_fon(ProgramCall& call) {
  if (call.args.empty() || !plain_code(call.args[0])) {
    say(call.out, "usage: fon.com CODE (loads CODE.fnt)");
    return;
  }
  const std::string& code = call.args[0];
  const auto file = call.machine.dos.existing(code + ".fnt");
  std::error_code ec;
  if (!file || !std::filesystem::is_regular_file(*file, ec) ||
      std::filesystem::file_size(*file, ec) != kFontBytes) {
    say(call.out, "fon.com: no font " + dos_names::upper(code) + ".FNT of 4096 bytes here");
    return;
  }
  std::ifstream in(*file, std::ios::binary);
  std::vector<std::uint8_t> glyphs(kFontBytes);
  in.read(reinterpret_cast<char*>(glyphs.data()), static_cast<std::streamsize>(glyphs.size()));
  if (static_cast<std::uintmax_t>(in.gcount()) != kFontBytes) {
    say(call.out, "fon.com: cannot read " + dos_names::upper(code) + ".FNT");
    return;
  }
  call.machine.display.load_font(code, std::move(glyphs));
  say(call.out, "Font " + dos_names::upper(code) + " loaded");
}

}  // namespace lumo
