#pragma once
// One owner for libarchive's read handles, freed on every way out.
#include <archive.h>

#include <memory>

namespace lumo {

struct ArchiveReadFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReadFree>;

inline ArchiveReader new_archive_reader() { return ArchiveReader(archive_read_new()); }

}  // namespace lumo
