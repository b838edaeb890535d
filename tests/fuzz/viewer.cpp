// magview over a hostile issue: the fuzzer writes the files the archive
// holds (list files, articles, art, modules, pictures, fonts, the programs'
// stubs) and the keys the reader presses. The whole viewer runs on the
// headless host's fake clock, with instant work: it unpacks the archive,
// reads what it holds and reacts to the keys until they run out. Whatever
// the issue holds, the run ends by the program's own way or the script's
// end, and the data directory it made is gone afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless_host.h"
#include "platform/machine.h"
#include "platform/programs/program.h"
#include "services/run_to_end.h"
#include "services/runtime.h"
#include "tests/dos/zip_builder.h"
#include "tests/fuzz/scratch.h"
#include "viewer/flow.h"

namespace fs = std::filesystem;

namespace {

// Far more waits than any issue's menus, pagers and tunes take with a few
// keys: a run still waiting then is cut off as a script that has ended.
constexpr int kMostWaits = 20000;

// The input: records of [name length][name][3-byte length, little-endian]
// [bytes], up to a record with an empty name; the rest are keys, two bytes
// each (character, scan code).
struct HostileIssue {
  std::vector<lumo::test::ZipEntry> files;
  std::vector<lumo::Key> keys;
};

HostileIssue read_issue(const std::uint8_t* data, std::size_t size) {
  HostileIssue issue;
  std::size_t at = 0;
  while (at < size) {
    const std::size_t name_length = data[at++];
    if (name_length == 0 || size - at < name_length + 3) break;
    std::string name(reinterpret_cast<const char*>(data + at), name_length);
    at += name_length;
    std::size_t length = data[at] | (data[at + 1] << 8) | (data[at + 2] << 16);
    at += 3;
    length = std::min(length, size - at);
    issue.files.emplace_back(std::move(name), std::string(reinterpret_cast<const char*>(data + at), length));
    at += length;
  }
  for (; at + 1 < size; at += 2) issue.keys.push_back({data[at], data[at + 1]});
  return issue;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const lumo::fuzz::Scratch& scratch = lumo::fuzz::scratch();
  scratch.empty();
  const HostileIssue issue = read_issue(data, size);
  std::ofstream(scratch.root() / "data.dat", std::ios::binary)
      << lumo::make_stub("sfx") + lumo::test::make_zip(issue.files, lumo::test::Compression::store);
  std::ofstream(scratch.root() / "kvx.com", std::ios::binary) << lumo::make_stub("kvx");

  lumo::HeadlessHost host;
  std::size_t next_key = 0;
  int waits = 0;
  host.set_idle_hook([&](lumo::WaitReason reason, std::int64_t) {
    if (++waits > kMostWaits) throw lumo::ScriptEnded{};
    if (reason == lumo::WaitReason::key && next_key < issue.keys.size()) {
      host.keyboard()->press(issue.keys[next_key++]);
    }
  });
  {
    lumo::Machine machine(host, scratch.root());
    machine.work.set_instant(true);
    lumo::Runtime runtime(machine);
    lumo::Viewer viewer(runtime);
    const lumo::RunEnd end = lumo::run_to_end(runtime.data_directory(), [&] { lumo::run_magview(viewer); });
    // The script's end comes as an exception too; any other is a fault
    // (the program would end with "internal error").
    if (!end.internal_error.empty() && end.internal_error != lumo::ScriptEnded().what()) {
      std::fprintf(stderr, "internal error: %s\n", end.internal_error.c_str());
      std::abort();
    }
  }
  if (fs::exists(scratch.root() / "data")) std::abort();
  return 0;
}
