// Packs an issue into its archive:
//   mkissue OUTPUT.dat DIR [DIR ...]
// Every regular file directly inside the directories goes in, sorted by
// name (byte order), behind the self-extracting stub "sfx", and lumo01.asc,
// the plain-text edition made from the issue's own menus and articles. Two
// files whose names differ only in case are refused: DOS would see one
// file. A folder that is missing or empty is refused: a mistyped name must
// not make an empty issue.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "issue/lib/edition.h"
#include "issue/lib/zip_writer.h"
#include "platform/programs/program.h"

namespace lumo::issue {
namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return bytes.str();
}

constexpr char kEdition[] = "LUMO01.ASC";

int run(const std::filesystem::path& output, const std::vector<std::filesystem::path>& dirs) {
  std::map<std::string, std::filesystem::path> by_dos_name;
  for (const auto& dir : dirs) {
    if (!std::filesystem::is_directory(dir)) {
      std::cerr << "mkissue: " << dir.string() << " is no folder: nothing packed\n";
      return 1;
    }
    bool empty = true;
    for (const auto& file : std::filesystem::directory_iterator(dir)) {
      if (!file.is_regular_file()) continue;
      empty = false;
      const std::string name = file.path().filename().string();
      const auto [place, fresh] = by_dos_name.emplace(upper(name), file.path());
      if (!fresh) {
        std::cerr << "mkissue: " << file.path() << " and " << place->second << " are one DOS file\n";
        return 1;
      }
    }
    if (empty) {
      std::cerr << "mkissue: " << dir.string() << " holds no file: nothing packed\n";
      return 1;
    }
  }
  if (const auto old = by_dos_name.find(kEdition); old != by_dos_name.end()) {
    std::cout << "mkissue: " << old->second.string() << " left out: lumo01.asc is made from the menus and articles\n";
    by_dos_name.erase(old);
  }
  const std::string edition = text_edition([&](std::string_view name) -> std::optional<std::string> {
    const auto found = by_dos_name.find(upper(std::string(name)));
    if (found == by_dos_name.end()) return std::nullopt;
    return read_file(found->second);
  });
  std::vector<ZipEntry> entries;
  entries.reserve(by_dos_name.size() + 1);
  for (const auto& [dos_name, path] : by_dos_name) {
    entries.push_back(ZipEntry{path.filename().string(), read_file(path)});
  }
  entries.push_back(ZipEntry{"lumo01.asc", edition});
  std::sort(entries.begin(), entries.end(), [](const ZipEntry& a, const ZipEntry& b) { return a.name < b.name; });
  const std::string stub = make_stub("sfx");
  const std::string archive = write_zip(entries, stub);
  std::filesystem::create_directories(output.parent_path());
  const auto temporary = output.string() + ".part";
  {
    std::ofstream out(temporary, std::ios::binary);
    out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    if (!out) throw std::runtime_error("cannot write " + temporary);
  }
  std::filesystem::rename(temporary, output);
  std::cout << "mkissue: " << entries.size() << " files, " << archive.size() << " bytes in " << output.string() << "\n";
  return 0;
}

}  // namespace
}  // namespace lumo::issue

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: mkissue OUTPUT.dat DIR [DIR ...]\n";
    return 2;
  }
  try {
    return lumo::issue::run(argv[1], std::vector<std::filesystem::path>(argv + 2, argv + argc));
  } catch (const std::exception& failure) {
    std::cerr << "mkissue: " << failure.what() << "\n";
    return 1;
  }
}
