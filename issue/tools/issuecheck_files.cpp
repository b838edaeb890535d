// The files the programs name: every one must be in the issue.
#include <string>
#include <vector>

#include "issue/lib/edition.h"
#include "issue/tools/issuecheck.h"
#include "platform/programs/program.h"

namespace lumo::issue {
namespace {

// Looks up every file the viewer and its outside programs name, and adds a finding for each that
// is absent, going on to the end rather than stopping at the first. Programs and fonts are tested
// further: a stub must name the right program and a font must have the exact size. The article,
// list and art names are handed out by functions declared in the header, while the other tables
// serve check_files alone.
struct ProgramFile {
  const char* file;
  const char* program;
};

// Files run as programs, and the program each stub must name.
constexpr ProgramFile kProgramFiles[] = {
    {"ansi.com", "ansi"}, {"fon.com", "fon"},  {"dk.exe", "dk"},         {"bv.exe", "bv"},
    {"pv.exe", "pv"},     {"cp.EXE", "cp"},    {"dos4gw.exe", "dos4gw"},
};

// Data the outside programs are given on their command lines (lumo01.asc,
// which textedition copies, mkissue makes).
const std::vector<std::string> kMediaFiles = {"rv.sac", "1.gif", "1.S3M", "2.S3M", "3.S3M"};

// What the extraction screen's copy lines must find.
const std::vector<std::string> kCopyPatterns = {"bv.*", "pv.*", "cp*.*", "dos4gw.exe"};

// Each code becomes a file name by adding ".fnt"; the mixed case does no harm, as find ignores it.
const std::vector<std::string> kFontCodes = {"ROM", "scr", "ant", "bro", "san", "cou", "med", "ibm"};

// The message in check_files spells this size out, so the two must change together.
constexpr std::size_t kFontBytes = 4096;

// The program the machine's loader would run for this file, or "".
std::string stub_program(const std::string& bytes) {
  // A null result means the bytes are no known stub; it becomes "", which check_files words
  // differently from a wrong name.
  const ProgramInfo* program = program_for_stub(bytes);
  return program != nullptr ? std::string(program->name) : "";
}

void need(const IssueFolder& folder, const std::string& name, const std::string& why, Findings& findings) {
  if (!folder.find(name)) findings.fault(name, 0, "missing: " + why);
}

}  // namespace

const std::vector<std::string>& article_names() {
  // Built on the first call, so it does not depend on the order in which static objects of other
  // files are set up. The returned reference stays valid until the program ends.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const ArticlePlace& place : article_places()) out.emplace_back(place.file);
    return out;
  }();
  return names;
}

const std::vector<std::string>& list_names() {
  static const std::vector<std::string> names = {"mag1.dat", "mag2.dat", "mag3.dat"};
  return names;
}

const std::vector<std::string>& art_names() {
  static const std::vector<std::string> names = {"start1.ans", "start1.cls", "backg.ans", "logo.ans", "logo.cls",
                                                 "rep.ans",    "rep.cls",    "ansi.ans",  "ansi.cls", "artik.ans",
                                                 "artik.cls",  "gigs.ans",   "end.ans"};
  return names;
}

void check_files(const IssueFolder& folder, const CheckOptions& options, Findings& findings) {
  for (const std::string& name : art_names()) need(folder, name, "art typed by the viewer", findings);
  for (const std::string& name : list_names()) need(folder, name, "a menu's list file", findings);
  for (const std::string& name : article_names()) need(folder, name, "an article the pager opens", findings);
  for (const std::string& name : kMediaFiles) need(folder, name, "named on a command line", findings);
  for (const ProgramFile& program : kProgramFiles) {
    const auto path = folder.find(program.file);
    if (!path) {
      findings.fault(program.file, 0, "missing: an outside program the viewer runs");
      continue;
    }
    const std::string named = stub_program(folder.read(*path));
    // The file is found in any case, but the program name must match exactly. A pv.exe holding the
    // stub for bv is reported as naming "bv", not "pv".
    if (named != program.program) {
      findings.fault(program.file, 1,
                     named.empty() ? "not a stub file: it would not run"
                                   : "the stub names \"" + named + "\", not \"" + program.program + "\"");
    }
  }
  for (const std::string& pattern : kCopyPatterns) {
    // One match is enough: bv.exe alone satisfies "bv.*", with no bv.doc needed. A missing
    // dos4gw.exe is reported twice, here and among the programs.
    if (folder.matching(pattern).empty()) findings.fault(pattern, 0, "the extraction screen's copy finds nothing");
  }
  // The test is the other way round from those above: here the file's presence is what gets
  // reported.
  if (folder.find("kvx.com")) {
    findings.warning("kvx.com", 0, "belongs beside data.dat, not in the archive");
  }
  for (const std::string& code : kFontCodes) {
    const std::string name = code + ".fnt";
    const auto path = folder.find(name);
    if (!path) {
      // The option changes only how a missing font is rated; a font of the wrong size is a fault
      // either way.
      if (options.require_fonts) {
        findings.fault(name, 0, "missing: the font chooser loads it with fon.com");
      } else {
        findings.warning(name, 0, "missing: the font chooser loads it with fon.com (fonts not packed yet)");
      }
    } else if (std::filesystem::file_size(*path) != kFontBytes) {
      findings.fault(name, 0, "a font is 4096 bytes; fon.com ignores this one");
    }
  }
}

}  // namespace lumo::issue
