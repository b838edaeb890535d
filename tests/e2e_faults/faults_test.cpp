// The ways a run can go wrong around the programs, each tried on the real
// programs in a scratch copy of the magazine directory: headless where the
// program's output shows it, in tmux where only a real terminal does. After
// every case nothing outside the magazine directory has changed and no data
// directory is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/headless_host.h"
#include "platform/machine.h"
#include "platform/programs/program.h"
#include "services/issue_unpack.h"
#include "services/leftovers.h"
#include "services/marked_removal.h"
#include "services/runtime.h"
#include "tests/dos/zip_builder.h"
#include "tests/harness/magazine_screens.h"
#include "tests/harness/paths.h"
#include "tests/harness/read_only.h"
#include "tests/harness/shell.h"
#include "tests/harness/snapshot.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/tmux.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void write_file(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// Runs `body` in a child process that then dies of SIGKILL, as a run does
// that is killed with kill -9: nothing of its own clean-up happens.
void in_killed_child(const std::function<void()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    body();
    ::raise(SIGKILL);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// root/ holds the reader's dk.exe and data/, root/mag/ is the magazine.
class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(build_dir() / "magazine" / "data.dat") || !fs::exists(build_dir() / "magview") ||
        !fs::exists(build_dir() / "textedition")) {
      GTEST_SKIP() << "needs build/magview, build/textedition and build/magazine/";
    }
    write_file(root() / "dk.exe", "the reader's own dk.exe");
    write_file(root() / "data" / "letter.txt", "the reader's own data");
    fs::copy(build_dir() / "magazine", mag(), fs::copy_options::recursive);
  }

  fs::path root() const { return temp_.path(); }
  fs::path mag() const { return temp_.path() / "mag"; }
  std::map<std::string, std::string> outside() const {
    auto tree = snapshot(root());
    std::erase_if(tree, [](const auto& entry) { return entry.first.starts_with("mag"); });
    return tree;
  }
  ShellRun textedition() {
    return run_shell("cd " + shell_quote(mag().string()) + " && " +
                     shell_quote((build_dir() / "textedition").string()) + " 2>&1 </dev/null");
  }
  std::unique_ptr<TmuxSession> magview_in_tmux(const std::string& command) {
    TmuxSession::Options options;
    options.command = command;
    options.working_dir = mag();
    options.environment = {"TERM=tmux-256color"};
    return std::make_unique<TmuxSession>(options);
  }
  std::string magview() const { return shell_quote((build_dir() / "magview").string()); }

  TempDir temp_;
};

TEST_F(Faults, AReadOnlyStartDirectoryStopsTexteditionChangingNothing) {
  const ReadOnly read_only(mag());
  if (!read_only.works()) GTEST_SKIP() << "this file system lets anything be created";
  const auto before = snapshot(root());

  const ShellRun run = textedition();
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("cannot make its data directory"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("was created"), std::string::npos) << run.output;
  EXPECT_EQ(snapshot(root()), before);
}

// magview says so on the terminal it was given, and ends.
TEST_F(Faults, AReadOnlyStartDirectoryStopsMagviewChangingNothing) {
  LUMO_SKIP_WITHOUT_TMUX();
  const ReadOnly read_only(mag());
  if (!read_only.works()) GTEST_SKIP() << "this file system lets anything be created";
  const auto before = snapshot(root());

  auto tmux = magview_in_tmux(magview());
  EXPECT_EQ(tmux->wait_for_exit(), 1) << tmux->capture_text();
  EXPECT_NE(tmux->capture_text().find("cannot make its data directory"), std::string::npos)
      << tmux->capture_text();
  tmux->kill();
  EXPECT_EQ(snapshot(root()), before);
}

// A disk that fills during the start: the reason names the disk, not the
// archive (a reader told it is damaged may delete a good data.dat), and the
// small disk holds nothing more afterwards. The disk is a tmpfs of its own
// in a mount namespace of its own, which goes with the run.
TEST_F(Faults, AFullDiskIsNamedAsTheCause) {
  struct Case {
    const char* what;
    int kib;
    const char* reason;
  };
  // data.dat is about 136 KiB and unpacks to about 290 KiB.
  const Case cases[] = {
      {"no room for the copy of data.dat", 200, "the disk is full: there is no room for the copy of data.dat"},
      {"full during the unpack", 400, "data.dat could not be unpacked: the disk is full"},
  };
  const fs::path disk = root() / "small";
  fs::create_directory(disk);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string script =
        "mount -t tmpfs -o size=" + std::to_string(c.kib) + "k lumo-small " + shell_quote(disk.string()) +
        " || exit 99; cp " + shell_quote((mag() / "data.dat").string()) + " " + shell_quote(disk.string()) + " && cd " +
        shell_quote(disk.string()) + " && " + shell_quote((build_dir() / "textedition").string()) +
        " 2>&1 </dev/null; code=$?; echo; ls -A; exit $code";
    const ShellRun run = run_shell("unshare -m sh -c " + shell_quote(script) + " 2>&1");
    if (run.exit_code == 99) GTEST_SKIP() << "no mount of a small disk here: " << run.output;
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("damaged"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("File : lumo01.asc was not created"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.substr(run.output.rfind("\n\n") + 2), "data.dat\n") << "left on the disk";
  }
}

// Reasons that name the cause: a data.dat that leads out of the magazine
// directory, a path no system call takes.
TEST_F(Faults, AStartThatCannotReadTheIssueSaysWhy) {
  write_file(root() / "elsewhere" / "data.dat", snapshot(mag())["data.dat"]);
  fs::remove(mag() / "data.dat");
  fs::create_symlink(root() / "elsewhere" / "data.dat", mag() / "data.dat");
  const ShellRun linked = textedition();
  EXPECT_EQ(linked.exit_code, 1) << linked.output;
  EXPECT_NE(linked.output.find((mag() / "data.dat").string() + " is a link to a file outside " + mag().string()),
            std::string::npos)
      << linked.output;

  // Made a part at a time: no single call takes the whole path (bash's cd
  // then goes on relative, dash's does not).
  fs::path deep = mag();
  std::string cd = "cd " + shell_quote(mag().string());
  const std::string part(200, 'd');
  while (deep.native().size() <= PATH_MAX) {
    deep /= part;
    cd += " && mkdir -p " + part + " && cd " + part;
  }
  for (const char* program : {"magview", "textedition"}) {
    SCOPED_TRACE(program);
    const ShellRun run = run_shell(
        "bash -c " + shell_quote(cd + " && cp " + shell_quote((root() / "elsewhere" / "data.dat").string()) + " . && " +
                                 shell_quote((build_dir() / program).string()) + " 2>&1 </dev/null"));
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find("longer than the " + std::to_string(PATH_MAX) + " bytes (PATH_MAX)"), std::string::npos)
        << run.output;
  }
  run_shell("rm -rf " + shell_quote((mag() / part).string()));
}

// The leftovers of runs killed with kill -9 are recognised and removed by
// the next start, which then runs as usual.
TEST_F(Faults, LeftoversOfKilledRunsAreRemovedByTheNextStart) {
  struct Case {
    const char* what;
    std::function<void()> leave;
  };
  const Case cases[] = {
      {"killed during the unpack, temporary files left",
       [&] {
         ASSERT_TRUE(fs::create_directory(mag() / "data"));
         DataDirectory claimed;
         ASSERT_EQ(claimed.claim(mag()), DataDirectory::Claim::claimed);
         fs::copy_file(mag() / "data.dat", mag() / "data" / ".lumo-copy-Ab12Cd");
         write_file(mag() / "data" / ".lumo-unpack-x7Yz9Q", "half of a file");
         write_file(mag() / "data" / "mag1.dat", "the first bytes");
       }},
      {"killed right after md, an empty marked directory",
       [&] {
         ASSERT_TRUE(fs::create_directory(mag() / "data"));
         DataDirectory claimed;
         ASSERT_EQ(claimed.claim(mag()), DataDirectory::Claim::claimed);
       }},
      {"killed after the whole unpack",
       [&] {
         HeadlessHost host;
         Machine machine(host, mag());
         Runtime rt(machine);
         unpack_issue(rt, "textedition");
         ASSERT_TRUE(fs::exists(mag() / "data" / "lumo01.asc"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    in_killed_child(c.leave);
    ASSERT_TRUE(fs::exists(mag() / "data"));
    const auto before = outside();
    const ShellRun run = textedition();
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("File : lumo01.asc was created"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(mag() / "data"));
    EXPECT_TRUE(fs::exists(mag() / "lumo01.asc"));
    EXPECT_EQ(outside(), before);
    fs::remove(mag() / "lumo01.asc");
  }
}

// A leftover whose removal at the start fails halfway (an entry that
// cannot go) keeps its marker, so once the entry can go, the next start
// knows the rest as ours and removes it. The entries go in the order the
// directory lists them, so the blocking one is tried under several names.
TEST_F(Faults, ALeftoverRemovalCutShortIsFinishedByTheNextStart) {
  for (const char* blocking : {"held", "keep", "b1", "zz", "sub", "x7", "mid", "q"}) {
    SCOPED_TRACE(blocking);
    in_killed_child([&] {
      ASSERT_TRUE(fs::create_directory(mag() / "data"));
      DataDirectory claimed;
      ASSERT_EQ(claimed.claim(mag()), DataDirectory::Claim::claimed);
      for (int i = 0; i < 8; ++i) write_file(mag() / "data" / (".lumo-unpack-" + std::to_string(i)), "part");
      write_file(mag() / "data" / blocking / ".lumo-unpack-x", "part");
    });
    {
      const ReadOnly held(mag() / "data" / blocking);
      if (!held.works()) GTEST_SKIP() << "this file system lets anything be removed";
      const auto refusal = prepare_data_directory(mag(), "textedition");
      ASSERT_TRUE(refusal.has_value());
      EXPECT_NE(refusal->find("removing it failed"), std::string::npos) << *refusal;
      EXPECT_TRUE(fs::exists(mag() / "data" / std::string(kRunMarkerName))) << "the marker goes last";
    }
    EXPECT_EQ(prepare_data_directory(mag(), "textedition"), std::nullopt);
    EXPECT_FALSE(fs::exists(mag() / "data"));
  }
}

// An archive holding I.dat and i.dat unpacks both; a run killed afterwards
// leaves a directory the next start still knows as ours.
TEST_F(Faults, NamesDifferingOnlyInCaseAreBothRecorded) {
  write_file(mag() / "data.dat", make_stub("sfx") + make_zip({{"I.dat", "upper case, a longer file"},
                                                               {"i.dat", "lower"}}));
  in_killed_child([&] {
    HeadlessHost host;
    Machine machine(host, mag());
    Runtime rt(machine);
    unpack_issue(rt, "magview");
  });
  ASSERT_TRUE(fs::exists(mag() / "data" / "I.dat"));
  ASSERT_TRUE(fs::exists(mag() / "data" / "i.dat"));
  EXPECT_EQ(prepare_data_directory(mag(), "magview"), std::nullopt);
  EXPECT_FALSE(fs::exists(mag() / "data"));
}

// data.dat swapped for something that is no regular file: the run ends at
// once, unpacks nothing, says why, and leaves nothing behind.
TEST_F(Faults, AnArchiveThatIsNoFileIsNotUnpacked) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(mag() / "data.dat");
    c.make(mag() / "data.dat");
    const ShellRun run = textedition();
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find("File : lumo01.asc was not created"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("textedition: data.dat could not be unpacked"), std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(mag() / "data"));
    EXPECT_FALSE(fs::exists(mag() / "lumo01.asc"));
  }
}

// A run killed between the clean-up's copy of dk.exe and its del leaves
// the copy beside data.dat: the next start names it and leaves it alone.
TEST_F(Faults, ALeftDkCopyIsNamedAndLeftAlone) {
  write_file(mag() / "dk.exe", make_stub("dk"));
  const ShellRun run = textedition();
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find((mag() / "dk.exe").string() + " is a copy of the magazine's dk.exe"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(snapshot(mag())["dk.exe"], make_stub("dk"));
  EXPECT_TRUE(fs::exists(mag() / "lumo01.asc"));
  EXPECT_FALSE(fs::exists(mag() / "data"));
}

// A leftover that is not all ours is kept, and the refusal names the path
// that is not.
TEST_F(Faults, ARefusalNamesThePathToDealWith) {
  in_killed_child([&] {
    ASSERT_TRUE(fs::create_directory(mag() / "data"));
    DataDirectory claimed;
    ASSERT_EQ(claimed.claim(mag()), DataDirectory::Claim::claimed);
  });
  write_file(mag() / "data" / "notes.txt", "the reader wrote this meanwhile");
  const ShellRun run = textedition();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find((mag() / "data" / "notes.txt").string()), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(mag() / "data" / "notes.txt"));
}

class FaultsInATerminal : public Faults {
 protected:
  void SetUp() override {
    LUMO_SKIP_WITHOUT_TMUX();
    Faults::SetUp();
  }
  bool wait_for_chooser(TmuxSession& tmux) {
    return tmux.wait_for_screen([](const TermScreen& s) { return shows_font_chooser(s, "MEDIEVAL"); });
  }
  // Waits until the run's processes are gone and its data directory with them.
  void expect_clean(const std::map<std::string, std::string>& outside_before) {
    EXPECT_FALSE(fs::exists(mag() / "data"));
    EXPECT_FALSE(fs::exists(mag() / "dk.exe"));
    EXPECT_EQ(outside(), outside_before);
  }
};

// An issue that cannot be unpacked is no magazine that ended: magview says
// why below the last picture and ends with exit code 1, as textedition does.
TEST_F(FaultsInATerminal, AnIssueThatCannotBeUnpackedEndsWithExitCode1) {
  const std::string zip = make_zip({{"mag1.dat", std::string(3000, 'a')}});
  struct Case {
    const char* what;
    std::string archive;
    const char* reason;
  };
  const Case cases[] = {
      {"a damaged archive", make_stub("sfx") + zip.substr(0, zip.size() - 30), "the archive is damaged or incomplete"},
      {"no archive at all", "just text", "data.dat is no issue archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(mag() / "data.dat", c.archive);
    const auto before = outside();
    auto tmux = magview_in_tmux(magview());
    ASSERT_TRUE(wait_for_chooser(*tmux)) << tmux->capture_text();
    tmux->send_keys({"Enter"});
    EXPECT_EQ(tmux->wait_for_exit(), 1) << tmux->capture_text();
    EXPECT_NE(tmux->capture_text().find(std::string("magview: data.dat could not be unpacked: ") + c.reason),
              std::string::npos)
        << tmux->capture_text();
    tmux->kill();
    expect_clean(before);
  }
}

// The terminal closes while magview runs from an interactive shell: the
// hang-up comes as POLLHUP and as SIGHUP, during the clean-up too.
TEST_F(FaultsInATerminal, AClosedTerminalLeavesNoDataDirectory) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    const auto before = outside();
    auto tmux = magview_in_tmux("bash --norc --noprofile -i -c " + shell_quote(magview() + "; true"));
    ASSERT_TRUE(wait_for_chooser(*tmux)) << tmux->capture_text();
    ASSERT_TRUE(fs::exists(mag() / "data"));
    tmux->kill();  // the pane's terminal goes; waits until its processes are gone
    expect_clean(before);
  }
}

TEST_F(FaultsInATerminal, SignalsInQuickSuccessionAndDuringTheCleanUp) {
  struct Case {
    const char* what;
    bool at_the_exit;  // sent while the closing art shows, in the clean-up
    int first;
    int second;
  };
  const Case cases[] = {
      {"SIGTERM and SIGINT at once", false, SIGTERM, SIGINT},
      {"SIGHUP twice", false, SIGHUP, SIGHUP},
      {"SIGQUIT and SIGTERM in the clean-up", true, SIGQUIT, SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = outside();
    auto tmux = magview_in_tmux(magview());
    ASSERT_TRUE(wait_for_chooser(*tmux)) << tmux->capture_text();
    if (c.at_the_exit) {
      tmux->send_keys({"Enter"});
      const MenuText menu = read_menu(mag() / "data" / "mag1.dat");
      ASSERT_TRUE(tmux->wait_for_screen([&](const TermScreen& s) { return shows_menu(s, menu, 8); }))
          << tmux->capture_text();
      tmux->send_keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Enter"});
      ASSERT_TRUE(tmux->wait_for_text("that was THE LUMO MAGAZINE")) << tmux->capture_text();
    }
    const int pid = tmux->program_pid();
    ASSERT_GT(pid, 1);
    ::kill(pid, c.first);
    ::kill(pid, c.second);
    const auto status = tmux->wait_for_exit();
    ASSERT_TRUE(status.has_value()) << tmux->capture_text();
    EXPECT_NE(*status, 0);
    EXPECT_EQ(tmux->pane_format("#{alternate_on}"), "0") << "the terminal is the reader's again";
    tmux->kill();
    expect_clean(before);
  }
}

}  // namespace
}  // namespace lumo::test
