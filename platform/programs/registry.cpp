// Every outside program of the machine, one row each, each in a file of
// its own under platform/programs/.
#include <algorithm>

#include "platform/programs/media_programs.h"
#include "platform/programs/program.h"

namespace lumo {

// Declared here so the table can take their addresses; each must keep the ProgramEntry signature.
void run_sfx(ProgramCall& call);
void run_ansi(ProgramCall& call);
void run_fon(ProgramCall& call);
void run_dk(ProgramCall& call);
void run_dos4gw(ProgramCall& call);

namespace {

constexpr std::string_view kEndOfLine = "\r\n";
constexpr char kEndOfText = '\x1a';

}  // namespace

// The table is built on the first call and never changes afterwards, so the pointers find_program
// returns into it stay valid. A program without a row here cannot be started: its stub names
// nothing that is registered.
const std::vector<ProgramInfo>& all_programs() {
  static const std::vector<ProgramInfo> kPrograms = {
      {"sfx", run_sfx, "The issue archive: run as data.exe a, it unpacks the issue here."},
      {"ansi", run_ansi, "The resident ANSI driver: /q loads it quietly, /U unloads it."},
      {"fon", run_fon, "Screen font loader: fon.com CODE loads CODE.fnt (4096 bytes)."},
      {"dk", run_dk, "Removes a directory below this one with everything in it: dk.exe NAME."},
      {"dos4gw", run_dos4gw, "The protected-mode run-time the player was built with."},
      {"bv", run_bv, "BLOODVIEW: bv.exe FILE.SAC shows a .sac picture and returns at once."},
      {"pv", run_pv, "Pictureview: pv.exe FILE.GIF shows a GIF picture until a key is pressed."},
      {"cp", run_cp, "The module player: cp.EXE FILE.S3M plays a module; Escape stops it."},
      {"kvx", run_kvx, "kvx.com: LuMo's sign-off."},
  };
  return kPrograms;
}

const ProgramInfo* find_program(std::string_view name) {
  const auto& programs = all_programs();
  // Names are compared exactly, case included: "pv" is found, "PV" is not.
  const auto found = std::find_if(programs.begin(), programs.end(),
                                  [&](const ProgramInfo& p) { return p.name == name; });
  return found == programs.end() ? nullptr : &*found;
}

// "LUMOSTUB pv", CR LF, some text and 1Ah yields the name "pv", which is then looked up. Bytes
// after the 1Ah are not examined, so data.exe can carry its ZIP payload there.
const ProgramInfo* program_for_stub(std::string_view contents) {
  if (!contents.starts_with(kStubMagic)) return nullptr;
  contents.remove_prefix(kStubMagic.size());
  const std::size_t line_end = contents.find(kEndOfLine);
  if (line_end == std::string_view::npos) return nullptr;
  // The text for people ends with 1Ah; a file without it is no stub.
  if (contents.find(kEndOfText, line_end) == std::string_view::npos) return nullptr;
  return find_program(contents.substr(0, line_end));
}

// Writes the layout program_for_stub reads, so the two must change together. An unregistered name
// such as "foo" still gets a complete stub, only without a summary, and reading that one back
// gives nullptr.
std::string make_stub(std::string_view name) {
  const ProgramInfo* program = find_program(name);
  std::string stub(kStubMagic);
  stub += name;
  stub += kEndOfLine;
  stub += "A program of the emulated PC of THE LUMO MAGAZINE";
  if (program != nullptr) {
    stub += ": ";
    stub += program->summary;
  }
  stub += kEndOfLine;
  stub += kEndOfText;
  return stub;
}

}  // namespace lumo
