// Writes the stub files of the issue's outside programs and the notes that
// travel with the viewers a reader copies out:
//   gen_stubs ARCHIVE_DIR MAGAZINE_DIR
// ARCHIVE_DIR gets the programs the archive carries; MAGAZINE_DIR gets
// kvx.com, which stands beside data.dat.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/programs/program.h"

namespace lumo::issue {
namespace {

struct StubFile {
  const char* file;
  const char* program;
};

constexpr StubFile kArchivePrograms[] = {
    {"ansi.com", "ansi"},
    {"fon.com", "fon"},
    {"dk.exe", "dk"},
    {"bv.exe", "bv"},
    {"pv.exe", "pv"},
    {"cp.EXE", "cp"},
    {"dos4gw.exe", "dos4gw"},
};

constexpr StubFile kMagazinePrograms[] = {
    {"kvx.com", "kvx"},
};

struct NoteFile {
  const char* file;
  const char* text;
};

// The notes go out with "copy bv.*", "copy pv.*" and "copy cp*.*".
constexpr NoteFile kNotes[] = {
    {"bv.doc",
     "BLOODVIEW - the picture viewer of THE LUMO MAGAZINE\r\n"
     "\r\n"
     "Usage:  BV FILE.SAC\r\n"
     "\r\n"
     "Shows a SAC picture (16 colours) and returns at once. Pictures in the\r\n"
     "SAC format: the magic SAC1, width and height as 16-bit numbers, then one\r\n"
     "byte per pixel, colours 0 to 15. Free to copy; greetings to the crew.\r\n"},
    {"pv.doc",
     "PICTUREVIEW - GIF viewer\r\n"
     "\r\n"
     "Usage:  PV FILE.GIF\r\n"
     "\r\n"
     "Shows a GIF picture of up to 320x200 in 256 colours and waits for a key.\r\n"},
    {"cp.doc",
     "CUBIC PLAYER - module player\r\n"
     "\r\n"
     "Usage:  CP FILE.S3M\r\n"
     "\r\n"
     "Plays Scream Tracker 3 modules with a tracker screen. Escape stops the\r\n"
     "song. Needs DOS4GW.EXE in the same directory.\r\n"},
};

bool write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::cerr << "gen_stubs: cannot write " << path << "\n";
    return false;
  }
  return true;
}

int run(const std::filesystem::path& archive_dir, const std::filesystem::path& magazine_dir) {
  std::filesystem::create_directories(archive_dir);
  std::filesystem::create_directories(magazine_dir);
  for (const StubFile& stub : kArchivePrograms) {
    if (!write_file(archive_dir / stub.file, make_stub(stub.program))) return 1;
  }
  for (const StubFile& stub : kMagazinePrograms) {
    if (!write_file(magazine_dir / stub.file, make_stub(stub.program))) return 1;
  }
  for (const NoteFile& note : kNotes) {
    if (!write_file(archive_dir / note.file, note.text)) return 1;
  }
  return 0;
}

}  // namespace
}  // namespace lumo::issue

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: gen_stubs ARCHIVE_DIR MAGAZINE_DIR\n";
    return 2;
  }
  return lumo::issue::run(argv[1], argv[2]);
}
