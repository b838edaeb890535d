// Composes the issue's three modules:
//   gen_music OUTPUT_DIR
// 1.S3M "Ice Drift" (slow chip tune, A minor), 2.S3M "Overdrive" (fast,
// E minor), 3.S3M "Lazy Sun" (a swung shuffle, D major). Every instrument
// is synthesised here; every row has at least one note.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "issue/tools/music.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: gen_music OUTPUT_DIR\n";
    return 2;
  }
  const std::filesystem::path out_dir = argv[1];
  std::filesystem::create_directories(out_dir);
  try {
    const struct {
      const char* file;
      lumo::issue::S3mSong song;
    } songs[] = {
        {"1.S3M", lumo::issue::ice_drift()},
        {"2.S3M", lumo::issue::overdrive()},
        {"3.S3M", lumo::issue::lazy_sun()},
    };
    for (const auto& [file, song] : songs) {
      const std::string bytes = lumo::issue::write_s3m(song);
      std::ofstream out(out_dir / file, std::ios::binary);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!out) {
        std::cerr << "gen_music: cannot write " << file << "\n";
        return 1;
      }
    }
  } catch (const std::exception& failure) {
    std::cerr << "gen_music: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
