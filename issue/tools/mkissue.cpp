// Packs an issue into its archive:
//   mkissue OUTPUT.dat DIR [DIR ...]
// Every regular file directly inside the directories goes in, sorted by
// name (byte order), behind the self-extracting stub "sfx". Two files
// whose names differ only in case are refused: DOS would see one file.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/programs/program.h"
#include "issue/lib/zip_writer.h"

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

int run(const std::filesystem::path& output, const std::vector<std::filesystem::path>& dirs) {
  std::map<std::string, std::filesystem::path> by_dos_name;
  for (const auto& dir : dirs) {
    if (!std::filesystem::is_directory(dir)) continue;  // an empty hook folder may not exist
    for (const auto& file : std::filesystem::directory_iterator(dir)) {
      if (!file.is_regular_file()) continue;
      const std::string name = file.path().filename().string();
      const auto [place, fresh] = by_dos_name.emplace(upper(name), file.path());
      if (!fresh) {
        std::cerr << "mkissue: " << file.path() << " and " << place->second << " are one DOS file\n";
        return 1;
      }
    }
  }
  std::vector<ZipEntry> entries;
  entries.reserve(by_dos_name.size());
  for (const auto& [dos_name, path] : by_dos_name) {
    entries.push_back(ZipEntry{path.filename().string(), read_file(path)});
  }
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
