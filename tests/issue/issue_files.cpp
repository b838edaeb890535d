/*
 * Helpers for the issue tests: they read and write whole files as bytes, unpack an archive into a
 * map from stored name to contents, and look names up in that map as DOS would. An archive that
 * cannot be opened, or an entry whose data cannot be read, gives an empty map, so callers test for
 * emptiness before using it.
 */
#include "tests/issue/issue_files.h"

#include <archive.h>
#include <archive_entry.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "tests/harness/paths.h"

namespace lumo::test {

std::filesystem::path issue_stage() { return build_dir() / "issue" / "files"; }

// A file that cannot be opened reads as "", the same as an empty one.
std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::map<std::string, std::string> unpack_archive(const std::filesystem::path& archive) {
  std::map<std::string, std::string> entries;
  struct archive* reader = archive_read_new();
  // The seekable reader works from the directory at the end of a zip, so the program stub at the
  // front of data.dat does not disturb it.
  archive_read_support_format_zip_seekable(reader);
  if (archive_read_open_filename(reader, archive.c_str(), 65536) != ARCHIVE_OK) {
    archive_read_free(reader);
    return entries;
  }
  archive_entry* entry = nullptr;
  while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
    std::string contents;
    char buffer[65536];
    la_ssize_t got = 0;
    while ((got = archive_read_data(reader, buffer, sizeof buffer)) > 0) contents.append(buffer, static_cast<std::size_t>(got));
    if (got < 0) {
      entries.clear();
      break;
    }
    entries[archive_entry_pathname(entry)] = std::move(contents);
  }
  archive_read_free(reader);
  return entries;
}

// The result points into entries and is valid only while that map lives and keeps the entry. It is
// null when nothing matches.
const std::string* find_dos_name(const std::map<std::string, std::string>& entries, const std::string& name) {
  const auto same = [](const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      // toupper is undefined for negative values other than EOF, hence the casts for bytes above
      // 127.
      if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
  };
  for (const auto& [stored, contents] : entries) {
    if (same(stored, name)) return &contents;
  }
  return nullptr;
}

// The redirection binds to the last command of the line only, so in "a; b" the errors of a are not
// captured.
ToolRun run_tool(const std::string& command_line) { return run_shell(command_line + " 2>&1"); }

}  // namespace lumo::test
