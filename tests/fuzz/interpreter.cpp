// The command interpreter, its built-ins and the outside programs, over any
// command lines (one a line), in a drive C: of a few small files. Beside
// drive C: stands a tree that plays the reader's own files (a dk.exe and a
// data directory in the parent, as the magazine directory may have), and
// drive C: holds a link to it: whatever the lines do, that tree stays as
// it was, nothing appears beside drive C:, and no DOS name resolves to a
// host file outside it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <system_error>

#include "issue/lib/zip_writer.h"
#include "platform/dos/command_line.h"
#include "platform/headless_host.h"
#include "platform/machine.h"
#include "platform/programs/program.h"
#include "tests/fuzz/scratch.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxLines = 16;

void write_file(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry below dir (links not followed) with its contents.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it); it.increment(ec)) {
    const std::string name = fs::relative(it->path(), dir, ec).string();
    files[name] = fs::is_regular_file(it->symlink_status(ec)) ? read_file(it->path()) : "(dir)";
  }
  return files;
}

struct Place {
  fs::path drive;    // drive C:
  fs::path outside;  // the reader's own files
};

const Place& place() {
  static const Place p = [] {
    const fs::path root = lumo::fuzz::scratch().root();
    Place made{root / "magazine", root / "reader"};
    fs::create_directories(made.outside / "data");
    write_file(made.outside / "dk.exe", lumo::make_stub("dk"));
    write_file(made.outside / "data" / "I.dat", "\"the reader's\",\"own\"\r\n");
    write_file(made.outside / "notes.txt", "keep me");
    return made;
  }();
  return p;
}

// Drive C: as the magazine directory looks while a program runs, in small.
void fill_drive(const fs::path& c) {
  fs::create_directories(c / "sub");
  for (const auto& [file, program] : std::initializer_list<std::pair<const char*, const char*>>{
           {"ansi.com", "ansi"}, {"fon.com", "fon"}, {"dk.exe", "dk"}, {"bv.exe", "bv"},
           {"pv.exe", "pv"}, {"cp.EXE", "cp"}, {"dos4gw.exe", "dos4gw"}, {"kvx.com", "kvx"}}) {
    write_file(c / file, lumo::make_stub(program));
  }
  write_file(c / "data.dat", lumo::issue::write_zip({{"I.dat", "\"one\",\"two\"\r\n"},
                                                     {"sub/rv.sac", std::string("SAC1\x02\x00\x01\x00\x01\x0f", 10)}},
                                                    lumo::make_stub("sfx")));
  write_file(c / "I.dat", "\"Articles\",\"arI.dat\"\r\n");
  write_file(c / "start1.ans", "\x1b[2J\x1b[1;33mLUMO\x1b[0m\r\n\x1b[5;10H\x1b[s\x1b[u");
  write_file(c / "rv.sac", std::string("SAC1\x02\x00\x01\x00\x01\x0f", 10));
  write_file(c / "1.gif", "GIF89a");
  write_file(c / "1.S3M", std::string(96, '\0'));
  write_file(c / "med.fnt", std::string(4096, '\x18'));
  write_file(c / "sub" / "File.TXT", "below");
  fs::create_directory_symlink(fs::path("..") / place().outside.filename(), c / "reader");
}

bool below(const fs::path& path, const fs::path& root) {
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(path, ec);
  if (ec) return false;
  const fs::path relative = real.lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Place& p = place();
  std::error_code ec;
  fs::remove_all(p.drive, ec);
  fill_drive(p.drive);
  static const auto reader_files = snapshot(p.outside);
  const fs::path real_drive = fs::canonical(p.drive);

  lumo::HeadlessHost host;
  lumo::Machine machine(host, p.drive);
  // Nothing runs unless drive C: is rooted where it was asked to be.
  if (machine.dos.root() != p.drive || machine.dos.existing("..") || machine.dos.existing("\\reader\\notes.txt")) {
    std::abort();
  }
  // Whatever waits for a key gets Escape, and so does every 64th pause: a
  // picture goes, a player stops. The other pauses let the clock move on.
  int pauses = 0;
  host.set_idle_hook([&](lumo::WaitReason reason, std::int64_t) {
    if (reason == lumo::WaitReason::key || ++pauses % 64 == 0) machine.keyboard.press(lumo::keys::kEscape);
  });

  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (std::size_t n = 0; n < kMaxLines && !input.empty(); ++n) {
    const std::size_t end = std::min(input.find('\n'), input.size());
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(std::min(end + 1, input.size()));
    machine.dos.run(line);
    if (!below(machine.dos.current_directory(), real_drive)) std::abort();
    for (const std::string& name : lumo::command_line::split_arguments(line)) {
      const auto found = machine.dos.existing(name);
      const auto created = machine.dos.for_creation(name);
      if ((found && !below(*found, real_drive)) || (created && !below(*created, real_drive))) {
        std::fprintf(stderr, "in %s the DOS name \"%s\" reached %s / %s (root %s)\n",
                     machine.dos.current_directory().c_str(), name.c_str(),
                     found ? found->c_str() : "-", created ? created->c_str() : "-", machine.dos.root().c_str());
        std::abort();  // a DOS name reached outside drive C:
      }
    }
  }
  if (snapshot(p.outside) != reader_files) std::abort();  // the reader's files were touched
  std::size_t beside = 0;
  for (const auto& entry : fs::directory_iterator(lumo::fuzz::scratch().root())) {
    (void)entry;
    ++beside;
  }
  if (beside != 2) std::abort();  // something appeared beside drive C:
  return 0;
}
