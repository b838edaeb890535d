/*
 * Builds the whole archive in memory, with each entry deflated, or stored when deflate gains
 * nothing. write_zip appends a local header, name and data per entry to the output while a
 * separate string collects the matching directory records. That string goes in after the last
 * entry, followed by the end record that points back to it. Failures are thrown as
 * std::runtime_error, so no partial archive is returned.
 */
#include "issue/lib/zip_writer.h"

#include <zlib.h>

#include <array>
#include <stdexcept>

namespace lumo::issue {
namespace {

// 1 January 1996, 00:00: the date every entry carries (DOS date and time).
constexpr std::uint16_t kDosTime = 0;
// Year since 1980 from bit 9, month from bit 5, day in the low bits: 16 * 512 + 32 + 1 = 8225, or
// 0x2021.
constexpr std::uint16_t kDosDate = ((1996 - 1980) << 9) | (1 << 5) | 1;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflate = 8;

// Low byte first, as ZIP wants: put32 of 0x04034b50 comes out as 50 4B 03 04, which starts with
// "PK".
void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

std::string deflate_raw(const std::string& bytes) {
  z_stream stream{};
  // Negative window bits give a bare deflate stream; ZIP entries carry no zlib header or checksum.
  if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib: deflateInit2 failed");
  }
  // deflateBound leaves enough room for the single Z_FINISH call below to complete.
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  // Freed before the result is checked, so the throw doesn't leak zlib's state.
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("zlib: deflate did not finish");
  return out;
}

struct Packed {
  std::uint16_t method = kMethodStored;
  std::uint32_t crc = 0;
  std::string data;
};

Packed pack(const std::string& bytes) {
  Packed packed;
  packed.crc = crc32_of(bytes);
  std::string deflated = deflate_raw(bytes);
  // A tie is stored. An empty file is too, since even an empty deflate stream takes bytes.
  if (deflated.size() < bytes.size()) {
    packed.method = kMethodDeflate;
    packed.data = std::move(deflated);
  } else {
    packed.data = bytes;
  }
  return packed;
}

// The run of fields that local header and directory record share, so the two can't disagree. Their
// order is fixed by the format.
void put_common(std::string& out, const ZipEntry& entry, const Packed& packed) {
  put16(out, 20);  // version needed: 2.0
  put16(out, 0);   // flags
  put16(out, packed.method);
  put16(out, kDosTime);
  put16(out, kDosDate);
  put32(out, packed.crc);
  put32(out, static_cast<std::uint32_t>(packed.data.size()));
  put32(out, static_cast<std::uint32_t>(entry.bytes.size()));
  put16(out, static_cast<std::uint32_t>(entry.name.size()));
  put16(out, 0);  // extra field length
}

}  // namespace

std::uint32_t crc32_of(const std::string& bytes) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::string write_zip(const std::vector<ZipEntry>& entries, const std::string& prefix) {
  if (entries.size() > 0xFFFF) throw std::runtime_error("too many files for a ZIP archive");
  std::string out = prefix;
  std::string directory;
  for (const ZipEntry& entry : entries) {
    if (entry.name.empty() || entry.name.size() > 0xFFFF) {
      throw std::runtime_error("bad file name for a ZIP entry");
    }
    const Packed packed = pack(entry.bytes);
    // Taken before the header is written, and counts the prefix already in `out`.
    const auto local_offset = static_cast<std::uint32_t>(out.size());
    put32(out, 0x04034b50);
    put_common(out, entry, packed);
    out += entry.name;
    out += packed.data;

    put32(directory, 0x02014b50);
    put16(directory, 20);  // made by: MS-DOS, 2.0
    put_common(directory, entry, packed);
    put16(directory, 0);   // comment length
    put16(directory, 0);   // disk number
    put16(directory, 0);   // internal attributes
    put32(directory, 0x20);  // external attributes: the DOS archive bit
    put32(directory, local_offset);
    directory += entry.name;
  }
  const auto directory_offset = static_cast<std::uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directory_offset);
  put16(out, 0);  // comment length
  // No offset exceeds the final size, so this also rejects an archive whose offsets were cut to 32
  // bits above.
  if (out.size() > 0xFFFFFFFFull) throw std::runtime_error("archive over 4 GB");
  return out;
}

}  // namespace lumo::issue
