#pragma once
// A ZIP archive writer for the issue archive: fixed timestamps and the
// entries in the order given, so the same files give the same bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace lumo::issue {

struct ZipEntry {
  std::string name;   // as stored: the DOS name the viewer asks for
  std::string bytes;  // the file's contents
};

// The archive, placed after `prefix` (the self-extracting stub): every
// offset in the headers counts from the start of the whole file, as
// "zip -A" leaves them, so unzip and libarchive read it with the prefix on.
std::string write_zip(const std::vector<ZipEntry>& entries, const std::string& prefix);

std::uint32_t crc32_of(const std::string& bytes);

}  // namespace lumo::issue
