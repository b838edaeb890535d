// The leftover check of the data directory over any marker file: a data
// directory is removed only when the marker proves it ours, never with a
// link in it followed, and a refused one is left as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "services/leftovers.h"
#include "services/marked_removal.h"
#include "tests/fuzz/scratch.h"

namespace fs = std::filesystem;

namespace {

void write_file(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// The first byte says which entries stand beside the marker: bit 0 I.dat,
// bit 1 sub/II.dat, bit 2 a link to a file outside, bit 3 data.exe, bit 4 a
// second directory DATA.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const lumo::fuzz::Scratch& scratch = lumo::fuzz::scratch();
  scratch.empty();
  const fs::path& start = scratch.root();
  const fs::path dir = start / "data";
  const fs::path outside = start / "outside.txt";
  const std::uint8_t entries = data[0];
  write_file(outside, "the reader's own");
  fs::create_directory(dir);
  write_file(dir / lumo::kRunMarkerName, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  if (entries & 1) write_file(dir / "I.dat", "items");
  if (entries & 2) {
    fs::create_directory(dir / "sub");
    write_file(dir / "sub" / "II.dat", "more items");
  }
  if (entries & 4) fs::create_symlink(outside, dir / "link.dat");
  if (entries & 8) write_file(dir / "data.exe", "LUMOSTUB sfx\r\n");
  if (entries & 16) fs::create_directory(start / "DATA");

  const auto refusal = lumo::prepare_data_directory(start, "magview");
  std::error_code ec;
  if (!fs::exists(outside, ec)) std::abort();  // never anything outside data
  const bool gone = !fs::exists(fs::symlink_status(dir, ec));
  if (refusal && gone) std::abort();                    // refused, yet removed
  if (!refusal && (!gone || fs::exists(start / "DATA"))) std::abort();  // accepted, yet still there
  if (refusal && (entries & 4) && !fs::is_symlink(dir / "link.dat", ec)) std::abort();
  return 0;
}
