/*
 * Builds ZIP archives as byte strings, so tests can cut, corrupt or prefix them without touching
 * the disk. Entries are written in the order given and their names go in unchecked, which is what
 * lets a test store "../x" or an absolute path. The flag for UTF-8 names is set afterwards by
 * patching the finished bytes.
 */
#pragma once
// Builds small ZIP archives in memory with libarchive's writer, hostile
// entries included, for the unpacker's tests.
#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <string_view>
#include <vector>

namespace lumo::test {

struct ZipEntry {
  enum class Kind { file, directory, symlink };
  ZipEntry(std::string entry_name, std::string entry_contents, Kind entry_kind = Kind::file,
           std::string target = "")
      : name(std::move(entry_name)),
        contents(std::move(entry_contents)),
        kind(entry_kind),
        link_target(std::move(target)) {}

  std::string name;
  std::string contents;
  Kind kind = Kind::file;
  std::string link_target;  // for links
};

enum class Compression { deflate, store };

inline std::string make_zip(const std::vector<ZipEntry>& entries,
                            Compression compression = Compression::deflate) {
  // The whole archive has to fit into these 4 MiB (1 << 22 bytes).
  std::vector<char> buffer(1 << 22);
  std::size_t used = 0;
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  if (compression == Compression::store) archive_write_set_options(a, "zip:compression=store");
  // Without this the writer pads the last block, and a test that cuts bytes off the end would
  // remove only padding.
  archive_write_set_bytes_in_last_block(a, 1);
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const ZipEntry& entry : entries) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, entry.name.c_str());
    // A fixed time keeps the bytes the same from run to run.
    archive_entry_set_mtime(e, 820454400, 0);
    switch (entry.kind) {
      case ZipEntry::Kind::file:
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, static_cast<la_int64_t>(entry.contents.size()));
        break;
      case ZipEntry::Kind::directory:
        archive_entry_set_filetype(e, AE_IFDIR);
        archive_entry_set_perm(e, 0755);
        break;
      case ZipEntry::Kind::symlink:
        archive_entry_set_filetype(e, AE_IFLNK);
        archive_entry_set_perm(e, 0777);
        archive_entry_set_symlink(e, entry.link_target.c_str());
        break;
    }
    archive_write_header(a, e);
    if (entry.kind == ZipEntry::Kind::file && !entry.contents.empty()) {
      archive_write_data(a, entry.contents.data(), entry.contents.size());
    }
    archive_entry_free(e);
  }
  // Closing writes the central directory, so the length in used is final only after this call.
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buffer.data(), used);
}

// The same archive with every entry's "name in UTF-8" flag (bit 11 of the
// general purpose flags) set, in the local and the central headers.
inline std::string with_utf8_names(std::string zip) {
  // The flags are two bytes, low byte first. Bit 11 is therefore bit 3 of the second byte, hence
  // the + 1 and 0x08. The search goes by signature alone, so contents holding the same four bytes
  // would be altered as well.
  const auto flag = [&](std::string_view signature, std::size_t flags_at) {
    for (std::size_t at = zip.find(signature); at != std::string::npos; at = zip.find(signature, at + 4)) {
      zip[at + flags_at + 1] = static_cast<char>(zip[at + flags_at + 1] | 0x08);
    }
  };
  flag(std::string_view("PK\x03\x04", 4), 6);
  flag(std::string_view("PK\x01\x02", 4), 8);
  return zip;
}

}  // namespace lumo::test
