// Turns the issue's text sources into the files the viewer reads:
//   gen_text SOURCE_DIR OUTPUT_DIR
// SOURCE_DIR holds contents.txt (which source each article file is made
// from), the article sources and the three menu sources, all UTF-8 with LF
// line ends. Written: the article and list files (code page 437, CR LF,
// every line that would split at a comma or lose its leading blanks put in
// quotes). mkissue makes lumo01.asc from them, as it does for any issue.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "issue/lib/text_source.h"

namespace lumo::issue {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

int run(const std::filesystem::path& source_dir, const std::filesystem::path& out_dir) {
  std::filesystem::create_directories(out_dir);
  const std::vector<ContentsEntry> contents = parse_contents(read_file(source_dir / "contents.txt"));
  for (const ContentsEntry& entry : contents) {
    const Article article{entry, split_source(read_file(source_dir / entry.source))};
    write_file(out_dir / entry.file, article_file(article, entry.source));
  }
  for (const char* list : {"mag1", "mag2", "mag3"}) {
    const std::string source = std::string(list) + ".txt";
    write_file(out_dir / (std::string(list) + ".dat"), list_file(read_file(source_dir / source), source));
  }
  return 0;
}

}  // namespace
}  // namespace lumo::issue

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: gen_text SOURCE_DIR OUTPUT_DIR\n";
    return 2;
  }
  try {
    return lumo::issue::run(argv[1], argv[2]);
  } catch (const std::exception& failure) {
    std::cerr << "gen_text: " << failure.what() << "\n";
    return 1;
  }
}
