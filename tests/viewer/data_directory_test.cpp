// A directory named data that stands in the starting directory is left
// exactly as it is, unless it is provably a leftover of a run of ours.
#include "services/issue_unpack.h"
#include "services/leftovers.h"
#include "services/marked_removal.h"
#include "services/run_marker.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/programs/program.h"
#include "tests/dos/zip_builder.h"
#include "tests/viewer/viewer_run.h"

namespace lumo::test {
namespace {

void write_file(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// A process id that belonged to a process that has ended.
long dead_pid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

void write_marker(const fs::path& dir, long pid,
                  const std::vector<std::pair<std::string, int>>& files) {
  std::string text = "LUMO RUN MARKER 1\npid " + std::to_string(pid) + "\n";
  for (const auto& [name, size] : files) text += "file " + std::to_string(size) + " " + name + "\n";
  write_file(dir / std::string(kRunMarkerName), text);
}

void write_marker(const fs::path& dir, const ProcessIdentity& owner) {
  std::string text = "LUMO RUN MARKER 1\npid " + std::to_string(owner.pid) + "\n";
  if (owner.start_ticks) text += "start " + std::to_string(*owner.start_ticks) + "\n";
  if (!owner.boot_id.empty()) text += "boot " + owner.boot_id + "\n";
  write_file(dir / std::string(kRunMarkerName), text);
}

// A process id is not enough: the id is reused (after a reboot, or by
// another PID namespace, where a killed run was process 1), and a run killed
// a moment ago may linger as a zombie. Only a live process with the
// recorded start time on the recorded boot still owns its directory.
TEST(DataDirectory, AMarkerCountsAsLiveOnlyForTheSameProcessOnTheSameBoot) {
  const ProcessIdentity parent = identity_of(::getppid()).value();
  ASSERT_TRUE(parent.start_ticks.has_value());
  ASSERT_FALSE(parent.boot_id.empty());
  ProcessIdentity other_start = parent;
  *other_start.start_ticks += 1;
  ProcessIdentity other_boot = parent;
  other_boot.boot_id = "00000000-0000-4000-8000-000000000000";
  ProcessIdentity init_of_a_container = parent;
  init_of_a_container.pid = 1;
  *init_of_a_container.start_ticks = identity_of(1).value().start_ticks.value() + 12345;
  // A child that has ended but is not yet reaped.
  const pid_t zombie = ::fork();
  if (zombie == 0) {
    ::pause();
    ::_exit(0);
  }
  const ProcessIdentity ended = identity_of(zombie).value();
  ::kill(zombie, SIGKILL);
  for (;;) {
    std::ifstream stat("/proc/" + std::to_string(zombie) + "/stat");
    std::string line;
    std::getline(stat, line);
    if (line.find(") Z ") != std::string::npos) break;
    ::usleep(1000);
  }
  struct Case {
    const char* what;
    ProcessIdentity owner;
    bool live;
  };
  const Case kCases[] = {
      {"the run itself, still going", parent, true},
      {"the same id, started at another time", other_start, false},
      {"the same process on another boot", other_boot, false},
      {"process 1 of a namespace, now another process 1", init_of_a_container, false},
      {"a zombie of the killed run", ended, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(still_running(c.owner), c.live);
    ViewerRun run(false);
    const fs::path data = run.dir.path() / "data";
    fs::create_directory(data);
    write_marker(data, c.owner);
    const auto refusal = prepare_data_directory(run.dir.path(), "magview");
    EXPECT_EQ(refusal.has_value(), c.live) << refusal.value_or("");
    EXPECT_EQ(fs::exists(data), c.live);
  }
  ::waitpid(zombie, nullptr, 0);
}

// The marker lists what the unpack writes, one name a line: an entry whose
// name holds a line feed would list a name of the archive's choosing as
// ours, for a later start to remove. The unpack refuses it, and the marker
// leaves it out.
TEST(DataDirectory, TheMarkerListsNoNameTheUnpackRefuses) {
  ViewerRun run(false);
  write_file(run.dir.path() / "data.dat",
             make_stub("sfx") + make_zip({{"x\nfile 999 letter.txt", "crafted"}, {"ok.txt", "fine"}}));
  fs::create_directory(run.dir.path() / "data");
  ASSERT_EQ(run.rt.data_directory().claim(run.dir.path()), DataDirectory::Claim::claimed);
  const auto marker = read_marker(run.dir.path() / "data");
  ASSERT_TRUE(marker.has_value());
  std::vector<std::string> listed;
  for (const auto& [name, size] : marker->files) listed.push_back(name);
  EXPECT_EQ(listed, (std::vector<std::string>{"data.exe", "ok.txt"}));
}

// Two runs started together both find no data directory, and both run md:
// one makes it. Of two that find it fresh and empty, one alone claims it
// (its marker is made exclusively); the other says that another run has
// just started there, not that the directory is read-only or full, and
// leaves the other run's directory alone.
TEST(DataDirectory, OfTwoRunsStartedTogetherOneClaimsAndTheOtherSaysWhy) {
  ViewerRun run(false);
  const fs::path data = run.dir.path() / "data";
  fs::create_directory(data);
  DataDirectory first;
  ASSERT_EQ(first.claim(run.dir.path()), DataDirectory::Claim::claimed);
  EXPECT_EQ(run.rt.data_directory().claim(run.dir.path()), DataDirectory::Claim::taken);
  const auto marker_before = snapshot(run.dir.path());
  try {
    unpack_issue(run.rt, "magview");
    ADD_FAILURE() << "the second run went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 1);
  }
  const std::string text = run.display().text();
  EXPECT_NE(text.find("Another run of the magazine has just started there"), std::string::npos) << text;
  EXPECT_EQ(text.find("read-only"), std::string::npos) << text;
  EXPECT_EQ(run.commands(), (std::vector<std::string>{"md .\\data"}));
  EXPECT_EQ(snapshot(run.dir.path()), marker_before);
  EXPECT_TRUE(first.owns(data));
}

TEST(DataDirectory, AReadersDirectoryIsRefusedAndLeftExactlyAsItWas) {
  struct Case {
    std::string name;
    bool as_file;
  };
  const Case kCases[] = {{"data", false}, {"DATA", false}, {"Data", false}, {"data", true}};
  for (const Case& c : kCases) {
    ViewerRun run(false);
    const fs::path found = run.dir.path() / c.name;
    if (c.as_file) {
      write_file(found, "my notes");
    } else {
      write_file(found / "letter.txt", "dear reader");
      write_file(found / "sub" / "data.exe", "not ours");
    }
    const auto before = snapshot(run.dir.path());
    SCOPED_TRACE(c.name + (c.as_file ? " (a file)" : ""));
    const auto message = prepare_data_directory(run.dir.path(), "magview");
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find(found.string()), std::string::npos) << *message;
    EXPECT_NE(message->find("Move or rename"), std::string::npos) << *message;
    try {
      refuse_foreign_data_directory(run.rt, "magview");
      ADD_FAILURE() << "the program went on";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 1);
    }
    EXPECT_NE(run.display().text().find("cannot start"), std::string::npos);
    EXPECT_TRUE(run.commands().empty());
    EXPECT_EQ(snapshot(run.dir.path()), before);
  }
}

TEST(DataDirectory, ALeftoverOfAnEndedRunIsRemoved) {
  ViewerRun run(false);
  const fs::path data = run.dir.path() / "data";
  write_file(data / "data.exe", "12345");  // cut short by the interrupt
  write_file(data / "mag1.dat", "abc");
  write_marker(data, dead_pid(), {{"data.exe", 10}, {"mag1.dat", 3}, {"logo.ans", 7}});
  EXPECT_FALSE(prepare_data_directory(run.dir.path(), "magview").has_value());
  EXPECT_FALSE(fs::exists(data));
}

// A leftover "DATA" beside a reader's "data": neither is touched, whichever
// the directory lists first, or the run would unpack into the reader's.
TEST(DataDirectory, ALeftoverBesideAReadersDirectoryOfAnotherCaseIsNotRemoved) {
  ViewerRun run(false);
  const fs::path leftover = run.dir.path() / "DATA";
  write_file(leftover / "mag1.dat", "abc");
  write_marker(leftover, dead_pid(), {{"mag1.dat", 3}});
  write_file(run.dir.path() / "data" / "letter.txt", "the reader's");
  const auto before = snapshot(run.dir.path());
  const auto refusal = prepare_data_directory(run.dir.path(), "magview");
  ASSERT_TRUE(refusal.has_value());
  EXPECT_NE(refusal->find("/data"), std::string::npos) << *refusal;
  EXPECT_EQ(snapshot(run.dir.path()), before);
}

TEST(DataDirectory, ALeftoverIsKeptWhenItIsNotProvablyOurs) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  const Case kCases[] = {
      {"a file the run did not put there",
       [](const fs::path& data) {
         write_file(data / "mag1.dat", "abc");
         write_file(data / "mine.txt", "mine");
         write_marker(data, dead_pid(), {{"mag1.dat", 3}});
       }},
      {"a file larger than the run's",
       [](const fs::path& data) {
         write_file(data / "mag1.dat", "abcdef");
         write_marker(data, dead_pid(), {{"mag1.dat", 3}});
       }},
      {"the run still going",
       [](const fs::path& data) {
         write_file(data / "mag1.dat", "abc");
         write_marker(data, static_cast<long>(::getppid()), {{"mag1.dat", 3}});
       }},
      {"a marker of another kind",
       [](const fs::path& data) {
         write_file(data / std::string(kRunMarkerName), "hello\npid 1\n");
       }},
      {"a link inside",
       [](const fs::path& data) {
         write_marker(data, dead_pid(), {{"mag1.dat", 3}});
         fs::create_symlink("/etc/hostname", data / "mag1.dat");
       }},
  };
  for (const Case& c : kCases) {
    ViewerRun run(false);
    const fs::path data = run.dir.path() / "data";
    fs::create_directory(data);
    c.make(data);
    const auto before = snapshot(run.dir.path());
    EXPECT_TRUE(prepare_data_directory(run.dir.path(), "textedition").has_value()) << c.what;
    EXPECT_EQ(snapshot(run.dir.path()), before) << c.what;
  }
}

TEST(DataDirectory, OnlyAnEmptyFreshDirectoryIsMarkedAndOnlyOurOwnIsRemoved) {
  ViewerRun run(false);
  const fs::path data = run.dir.path() / "data";
  write_file(data / "letter.txt", "dear reader");
  DataDirectory& own = run.rt.data_directory();
  EXPECT_EQ(own.claim(run.dir.path()), DataDirectory::Claim::taken);
  EXPECT_FALSE(fs::exists(data / std::string(kRunMarkerName)));
  EXPECT_TRUE(own.remove()) << "nothing of this run's to remove";
  EXPECT_TRUE(fs::exists(data / "letter.txt"));

  fs::remove_all(data);
  fs::create_directory(data);
  ASSERT_EQ(own.claim(run.dir.path()), DataDirectory::Claim::claimed);
  ASSERT_TRUE(fs::exists(data / std::string(kRunMarkerName)));
  write_file(data / "sub" / "deep" / "x.dat", "x");
  fs::create_symlink(run.dir.path() / "outside.txt", data / "link");
  write_file(run.dir.path() / "outside.txt", "kept");
  EXPECT_TRUE(own.remove());
  EXPECT_FALSE(fs::exists(data));
  EXPECT_TRUE(fs::exists(run.dir.path() / "outside.txt")) << "a link is removed, not followed";
}

// The marker lists what the unpack puts there, so a run cut off after the
// unpack counts as ours.
TEST(DataDirectory, AnUnpackedIssueIsRecognisedAsTheRunsOwn) {
  LUMO_NEED_MAGAZINE();
  ViewerRun run;
  show_title(run.viewer);
  const fs::path data = run.dir.path() / "data";
  ASSERT_TRUE(fs::exists(data / "fon.com"));
  // While the run goes on, a second run in that directory is refused.
  EXPECT_TRUE(prepare_data_directory(run.dir.path(), "magview").has_value());
  ASSERT_TRUE(fs::exists(data / "fon.com"));
  std::ifstream in(data / std::string(kRunMarkerName));
  std::string heading, pid_line, rest;
  std::getline(in, heading);
  std::getline(in, pid_line);
  std::ostringstream files;
  files << in.rdbuf();
  write_file(data / std::string(kRunMarkerName),
             heading + "\npid " + std::to_string(dead_pid()) + "\n" + files.str());
  EXPECT_FALSE(prepare_data_directory(run.dir.path(), "magview").has_value());
  EXPECT_FALSE(fs::exists(data));
}

}  // namespace
}  // namespace lumo::test
