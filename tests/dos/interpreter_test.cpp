// The interpreter's built-ins, redirection and program loader on a
// temporary directory. Complaint texts are those of MS-DOS's COMMAND.COM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "dos_fixture.h"
#include "platform/programs/program.h"

namespace lumo {
namespace {

using InterpreterTest = test::DosFixture;

TEST_F(InterpreterTest, RedirectionForms) {
  struct Case {
    const char* line;
    const char* screen_row1;  // what shows
    const char* file;         // a file that must hold `contents` afterwards, or nullptr
    const char* contents;
  };
  // The device is known in any case, with a colon, blanks or an extension, and the redirection may
  // come before the command. Complaints are redirected like other output, so a missing file leaves
  // the screen blank too.
  const Case cases[] = {
      {"type x.txt", "hi", nullptr, nullptr},
      {"type x.txt >nul", "", nullptr, nullptr},
      {"type x.txt >nul:", "", nullptr, nullptr},
      {"type x.txt > nul ", "", nullptr, nullptr},
      {"type x.txt >NUL.TXT", "", nullptr, nullptr},
      {">nul type x.txt", "", nullptr, nullptr},
      {"type missing.txt >nul", "", nullptr, nullptr},
      {"type x.txt >con", "hi", nullptr, nullptr},
      {"type x.txt >out.txt", "", "out.txt", "hi"},
      {"type x.txt > OUT.TXT", "", "out.txt", "hi"},
      {"type missing.txt >out.txt", "", "out.txt", "File not found - MISSING.TXT\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    reset();
    write_file("x.txt", "hi");
    // Old contents show that > replaces the file: appending would give "oldhi". The OUT.TXT case
    // must also find this file in spite of its spelling.
    write_file("out.txt", "old");
    run(c.line);
    EXPECT_EQ(row(1), c.screen_row1);
    if (c.file) {
      EXPECT_EQ(read_file(c.file), c.contents);
    }
    EXPECT_FALSE(exists("nul")) << "a device is no file";
    EXPECT_FALSE(exists("NUL.TXT"));
  }
}

TEST_F(InterpreterTest, AppendingRedirection) {
  write_file("x.txt", "hi");
  // The file does not exist yet, so this >> creates it. The name x.txt ends at the > even without
  // a blank, and the second line reaches the same file in capitals, giving "hi" twice.
  run("type x.txt>>log.txt");
  run("type x.txt >> LOG.TXT");
  EXPECT_EQ(read_file("log.txt"), "hihi");
  EXPECT_TRUE(screen_blank());
}

TEST_F(InterpreterTest, ComplaintsAsDosWordsThem) {
  struct Case {
    const char* line;
    const char* row1;
    const char* row2;
  };
  // Where row2 is empty the test also requires that nothing follows the complaint. The copy cases
  // that fail still print a count of 0, and a wildcard copy names the file before its count.
  const Case cases[] = {
      {"md sub", "Directory already exists", ""},
      {"md nothere\\sub", "Unable to create directory", ""},
      {"cd nothere", "Invalid directory", ""},
      {"cd a.txt", "Invalid directory", ""},
      {"copy nothere.txt x", "File not found - NOTHERE.TXT", "        0 File(s) copied"},
      {"copy a.txt A.TXT", "File cannot be copied onto itself", "        0 File(s) copied"},
      {"copy a.txt b.txt", "        1 File(s) copied", ""},
      {"copy *.txt sub", "A.TXT", "        1 File(s) copied"},
      {"del *.xyz", "File not found", ""},
      {"type nothere.ans", "File not found - NOTHERE.ANS", ""},
      {"type *.txt", "Invalid filename or file not found", ""},
      {"frobnicate", "Bad command or file name", ""},
      {"a.txt", "Bad command or file name", ""},
      {"a", "Bad command or file name", ""},
      {"real.com", "Cannot execute REAL.COM: not a program of this machine", ""},
      {"real", "Cannot execute REAL.COM: not a program of this machine", ""},
      {"nameless.exe", "Cannot execute NAMELESS.EXE: not a program of this machine", ""},
      {"run.bat", "Cannot run RUN.BAT: batch files are not run on this machine", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    reset();
    write_file("a.txt", "a");
    write_file("sub/keep", "");
    write_file("real.com", "MZ\x90\x00 LUMOSTUB ansi\r\n\x1a");
    write_file("nameless.exe", "LUMOSTUB format\r\n\x1a");
    // The contents would load the driver if run as a program, as Prog.Com does in
    // ProgramsAreFoundComThenExe, so the refusal has to come from the .bat extension.
    write_file("run.bat", make_stub("ansi"));
    run(c.line);
    EXPECT_EQ(row(1), c.row1);
    EXPECT_EQ(row(2), c.row2);
    EXPECT_FALSE(machine().console.driver_loaded()) << "nothing ran";
  }
}

TEST_F(InterpreterTest, CdMovesTheProgramToo) {
  // Both directories hold an f.txt with different text, so the typed line shows which directory a
  // plain name was looked up in.
  write_file("Sub/f.txt", "in sub");
  write_file("f.txt", "at top");
  run("CD SUB");
  // The result has the host's spelling, Sub, and not the SUB that was typed. Comparing paths is
  // case-sensitive here.
  EXPECT_EQ(machine().dos.current_directory(), root() / "Sub");
  run("type f.txt");
  EXPECT_EQ(row(1), "in sub");
  run("cd..");
  EXPECT_EQ(machine().dos.current_directory(), root());
  run("cd .\\sub\\");
  EXPECT_EQ(machine().dos.current_directory(), root() / "Sub");
  run("cd \\");
  EXPECT_EQ(machine().dos.current_directory(), root()) << "the root of drive C:";
}

TEST_F(InterpreterTest, TypeStopsAtCtrlZ) {
  // The length is given as 20: 6 for "before", 1 for Ctrl-Z and 13 for the rest.
  write_file("art.ans", std::string("before\x1a" "SAUCE00 after", 20));
  run("type art.ans");
  EXPECT_EQ(row(1), "before");
  // Six characters from column 1 leave the cursor in column 7, so neither Ctrl-Z nor anything
  // after it was put on the screen.
  EXPECT_EQ(display().cursor_col(), 7);
}

TEST_F(InterpreterTest, ModeCo80ResetsTheScreenButNotTheDriver) {
  machine().console.load_driver();
  // Leaves the driver with two things to remember: a blue background and a saved cursor position
  // at row 5, column 5.
  machine().console.write("\x1b[44mabc\x1b[5;5H\x1b[s");
  display().load_font("med", std::vector<std::uint8_t>(4096, 1));
  run("mode co80");
  EXPECT_TRUE(screen_blank());
  EXPECT_EQ(display().at(1, 1).attr, 0x07);
  EXPECT_EQ(display().font_name(), "");
  machine().console.write("\x1b[ux");
  // ESC[u returns to the saved 5,5, and x gets background 1 with foreground 7, hence 0x17. The
  // cells were cleared to 0x07, so the colour can only come from the driver's own state.
  EXPECT_EQ(display().at(5, 5), (Cell{'x', 0x17}));
}

TEST_F(InterpreterTest, ProgramsAreFoundComThenExe) {
  write_file("Prog.Com", make_stub("ansi"));
  write_file("PROG.EXE", make_stub("dos4gw"));
  // Without an extension Prog.Com wins over PROG.EXE. The loaded driver proves it, and as that
  // program prints nothing, row 1 is still free for the output of prog.exe.
  run("prog /q");
  EXPECT_TRUE(machine().console.driver_loaded());
  EXPECT_TRUE(screen_blank());
  run("prog.exe");
  EXPECT_EQ(row(1).substr(0, 6), "DOS4GW");
}

TEST_F(InterpreterTest, WildcardCopyAndDelete) {
  write_file("data/BV.EXE", "1");
  write_file("data/bv", "2");
  write_file("data/bvx.exe", "3");
  write_file("data/sub.d/keep", "");
  // The pattern bv.* also takes bv, which has no extension, but not bvx.exe, whose stem is longer.
  // The >nul hides the names and the count, so the blank screen checked below means there was no
  // complaint.
  run("copy data\\bv.* . >nul");
  EXPECT_EQ(read_file("BV.EXE"), "1");
  EXPECT_EQ(read_file("bv"), "2");
  EXPECT_FALSE(exists("bvx.exe"));
  run("del DATA\\*.*");
  EXPECT_FALSE(exists("data/BV.EXE"));
  EXPECT_FALSE(exists("data/bvx.exe"));
  EXPECT_TRUE(exists("data/sub.d/keep")) << "del removes files only";
  EXPECT_TRUE(screen_blank());

  // A bare drive names the current directory.
  run("cd data");
  // The source is the copy made at the top by the first command. It must land in data, the current
  // directory of C:, and not in the root of the drive.
  run("copy ..\\BV.EXE C: >nul");
  EXPECT_EQ(read_file("data/BV.EXE"), "1");
  run("del C:*.exe");
  EXPECT_FALSE(exists("data/BV.EXE"));
  EXPECT_TRUE(screen_blank());
}

TEST_F(InterpreterTest, CopyOverwritesInAnyCaseAndLeavesNoTemporaryFile) {
  write_file("a.txt", "new");
  write_file("up/A.TXT", "old");
  run("copy a.txt up >nul");
  // The existing file is overwritten under its own spelling, so a.txt does not appear beside
  // A.TXT.
  EXPECT_EQ(read_file("up/A.TXT"), "new");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(root() / "up")) ++entries;
  // A second spelling or a leftover temporary file would raise the count.
  EXPECT_EQ(entries, 1);
}

// A run ended by a signal must not leave a copy's temporary file in the
// directory copied into (the reader's, for a copy out of the data
// directory): the signal comes once the copy is done.
TEST_F(InterpreterTest, ASignalDuringACopyComesWhenTheCopyIsDone) {
  // 16 MiB makes a copy last long enough for the parent process to catch its temporary file in the
  // directory.
  const std::string big(16 << 20, 'x');
  write_file("big.bin", big);
  const pid_t child = ::fork();
  if (child == 0) {
    // The child copies until the signal ends it and so does not run on into the parent's checks
    // below.
    for (;;) run("copy big.bin out.bin >nul");
  }
  ASSERT_GT(child, 0);
  auto copying = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(root())) {
      if (entry.path().filename().string().starts_with(".lumo-copy-")) return true;
    }
    return false;
  };
  // A limit of 60 seconds keeps the test from hanging if no temporary file ever appears.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool seen = false;
  while (!(seen = copying()) && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
  // Sent and waited for before seen is checked, so that the endlessly copying child is gone even
  // when the test fails there.
  ASSERT_EQ(::kill(child, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(seen) << "no copy seen under way";
  // The child must die of SIGTERM itself: the signal may be held back during a copy but not
  // swallowed or turned into an ordinary exit.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_FALSE(copying()) << "a temporary file is left";
  if (exists("out.bin")) {
    // An out.bin of any other size would be a copy cut short.
    EXPECT_EQ(std::filesystem::file_size(root() / "out.bin"), big.size());
  }
}

// A host that notes, at each beep, whether the keyboard belonged to a command.
class NotingHost : public HeadlessHost {
 public:
  void beep() override {
    // Noted before the throw, so the value is there in both cases.
    running_at_beep = keyboard()->command_running();
    if (throw_at_beep) throw std::runtime_error("beep");
  }
  bool running_at_beep = false;
  bool throw_at_beep = false;
};

TEST_F(InterpreterTest, KeysGoToTheCommandWhileItRuns) {
  NotingHost host;
  // Declared after host and therefore destroyed before it, as the machine is built on that host.
  // The fixture's own machine has a plain HeadlessHost and would note nothing.
  Machine machine(host, root());
  write_file("bell.txt", "\a");
  machine.dos.run("type bell.txt");
  EXPECT_TRUE(host.running_at_beep);
  EXPECT_FALSE(machine.keyboard.command_running());
  host.throw_at_beep = true;
  // The exception passes through run() to the caller, and the keyboard must still be given back on
  // the way out. Otherwise later keys would go on counting as the command's.
  EXPECT_THROW(machine.dos.run("type bell.txt"), std::runtime_error);
  EXPECT_FALSE(machine.keyboard.command_running());
}

TEST_F(InterpreterTest, InterpreterStartableOnlyForCommandCom) {
  Dos& dos = machine().dos;
  EXPECT_TRUE(dos.interpreter_startable());
  struct Case {
    const char* comspec;
    bool startable;
  };
  // Only the last part of the path decides, in any case: c:\dos\command.com passes although the
  // test's directory is empty. Another name, another extension or an empty value does not.
  const Case cases[] = {{"\\COMMAND.COM", true}, {"C:\\COMMAND.COM", true},
                        {"c:\\dos\\command.com", true}, {"COMMAND.COM", true},
                        {"C:\\4DOS.COM", false}, {"", false}, {"C:\\COMMAND.EXE", false}};
  for (const Case& c : cases) {
    dos.environment()["COMSPEC"] = c.comspec;
    EXPECT_EQ(dos.interpreter_startable(), c.startable) << c.comspec;
  }
}

}  // namespace
}  // namespace lumo
