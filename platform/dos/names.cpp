/*
 * Lays DOS naming rules over host directories. Dos::resolve cuts a name with split_path and looks
 * up its parts one by one with find_entry; for a name with wildcards, find_files uses split_last
 * and matching_entries instead. Wildcards are compared in fixed fields of 8 and 3 characters built
 * by to_fcb, not on the names as written. Errors while reading a directory are not reported: the
 * search ends with what it has found so far.
 */
#include "platform/dos/names.h"

#include <algorithm>
#include <system_error>

namespace lumo::dos_names {

namespace fs = std::filesystem;

namespace {

// Folds ASCII letters alone, whatever the locale; other bytes stay as they are.
char upper_char(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool has_drive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

void fill_field(std::string_view text, char* field, std::size_t width) {
  std::size_t out = 0;
  for (const char c : text) {
    if (out == width) break;
    if (c == '*') {
      while (out < width) field[out++] = '?';
      break;
    }
    field[out++] = upper_char(c);
  }
  while (out < width) field[out++] = ' ';
}

}  // namespace

std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), upper_char);
  return out;
}

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return upper_char(x) == upper_char(y); });
}

// Empty parts vanish: "C:\a\\b\" is absolute with the parts "a" and "b". The drive letter itself
// is not kept, so any letter means the same drive.
DosPath split_path(std::string_view dos_name) {
  DosPath path;
  if (has_drive(dos_name)) {
    path.drive = true;
    dos_name.remove_prefix(2);
  }
  if (!dos_name.empty() && is_separator(dos_name.front())) path.absolute = true;
  std::string part;
  for (const char c : dos_name) {
    if (is_separator(c)) {
      if (!part.empty()) path.parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) path.parts.push_back(std::move(part));
  return path;
}

DirAndName split_last(std::string_view dos_name) {
  std::size_t cut = dos_name.find_last_of("\\/");
  // "c:data" has no separator, so the cut falls on the colon and gives "c:" and "data". The dir
  // part keeps its last character, which lets find_files append an entry's name to it directly.
  if (cut == std::string_view::npos && has_drive(dos_name)) cut = 1;
  if (cut == std::string_view::npos) return {"", std::string(dos_name)};
  return {std::string(dos_name.substr(0, cut + 1)), std::string(dos_name.substr(cut + 1))};
}

bool has_wildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// The first dot divides the name and both fields are cut to size: "readme.text" becomes "README
// TEX". A pattern of "*" leaves the extension blank and so matches just names without one, while
// "*.*" fills all 11 places with '?'.
Fcb to_fcb(std::string_view name) {
  Fcb fcb{};
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  fill_field(base, fcb.data(), 8);
  fill_field(ext, fcb.data() + 8, 3);
  return fcb;
}

bool matches(std::string_view pattern, std::string_view host_name) {
  if (host_name.empty() || host_name.front() == '.') return false;  // no DOS name
  const Fcb want = to_fcb(pattern);
  const Fcb have = to_fcb(host_name);
  for (std::size_t i = 0; i < want.size(); ++i) {
    // A '?' also matches the padding, so "a?" finds "A" as well as "AB".
    if (want[i] != '?' && want[i] != have[i]) return false;
  }
  return true;
}

// Directory and extension do not matter: "C:\data\nul.txt" is the device too.
bool is_nul_device(std::string_view dos_name) {
  std::string name = split_last(dos_name).name;
  if (!name.empty() && name.back() == ':') name.pop_back();
  const std::size_t dot = name.find('.');
  return iequals(std::string_view(name).substr(0, dot), "NUL");
}

bool can_hold(std::string_view stored) {
  return std::all_of(stored.begin(), stored.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

std::optional<fs::path> find_entry(const fs::path& dir, std::string_view name) {
  // "." and ".." are no entries: the exact-name shortcut below would
  // otherwise hand back the directory itself or its parent.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("\\/\0", 3)) != std::string_view::npos) {
    return std::nullopt;
  }
  std::error_code ec;
  const fs::path exact = dir / std::string(name);
  // The exact spelling wins over other cases. symlink_status does not follow links, so a dangling
  // link is returned as well and Dos::inside_root can refuse it.
  if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec) return exact;
  std::optional<fs::path> found;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    // Among names differing in case the smallest in byte order wins, whatever order the host lists
    // them in: "data" finds "DATA" before "Data".
    if (iequals(entry, name) && (!found || entry < found->filename().string())) found = it->path();
  }
  return found;
}

std::vector<fs::path> matching_entries(const fs::path& dir, std::string_view pattern) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (matches(pattern, it->path().filename().string())) found.push_back(it->path());
  }
  // The host lists entries in no fixed order; sorting makes COPY and DEL take them in the same
  // order each time.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace lumo::dos_names
