// The issue archive build/magazine/data.dat: every file a part of the
// system types, reads, runs or copies is in it; it unpacks with libarchive,
// with unzip and with the machine's own "data.exe a"; packing is repeatable.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless_host.h"
#include "platform/machine.h"
#include "platform/programs/program.h"
#include "tests/harness/paths.h"
#include "tests/harness/session.h"
#include "tests/issue/issue_files.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;

// One file the archive must hold. Lookups go through find_dos_name, so the spelling here need not
// match the stored one in letter case; use appears only in the failure message.
struct NeededFile {
  const char* name;  // as the programs write it
  const char* use;
};

// Every name the viewer and the text edition hand to type, open_input,
// run_command or copy, with the screen that uses it.
constexpr NeededFile kNeeded[] = {
    {"ansi.com", "intro loads the driver, exit unloads it"},
    {"fon.com", "font chooser"},
    {"dk.exe", "exit and textedition remove the data directory"},
    {"start1.ans", "intro"}, {"start1.cls", "intro"}, {"backg.ans", "intro, media_refresh"},
    {"logo.ans", "enter_menu1"}, {"logo.cls", "enter_section2, first pager"},
    {"rep.ans", "first pager, row 9"}, {"rep.cls", "first pager leaving"},
    {"artik.ans", "enter_section2"}, {"artik.cls", "second pager, menu 2 back"},
    {"ansi.ans", "enter_section2, media_refresh"}, {"ansi.cls", "menu 2 back"},
    {"gigs.ans", "second pager, row 9"}, {"end.ans", "exit"},
    {"mag1.dat", "menu 1"}, {"mag2.dat", "menu 2 extras"}, {"mag3.dat", "menu 2 articles"},
    {"I.dat", "menu 1 row 8"}, {"II.dat", "menu 1 row 9"}, {"III.dat", "menu 1 row 10"},
    {"IV.dat", "menu 1 row 11"}, {"vII.DAT", "menu 1 row 14"}, {"artice.dat", "extras row 9"},
    {"arI.dat", "articles row 8"}, {"arII.dat", "articles row 9"}, {"arIII.dat", "articles row 10"},
    {"arIV.dat", "articles row 11"}, {"arV.dat", "articles row 12"}, {"arvI.dat", "articles row 13"},
    {"arVII.dat", "articles row 14"},
    {"bv.exe", "extras row 10"}, {"rv.sac", "extras row 10"},
    {"cp.EXE", "extras rows 11-13"}, {"1.S3M", "extras row 11"}, {"2.S3M", "extras row 12"},
    {"3.S3M", "extras row 13"}, {"dos4gw.exe", "extraction F3"},
    {"pv.exe", "extras row 14"}, {"1.gif", "extras row 14"},
    {"lumo01.asc", "textedition"},
};

// The programs each stub must name.
constexpr struct {
  // The file's name in the archive, and below it the name its stub must resolve to in the
  // machine's program table.
  const char* file;
  const char* program;
} kStubs[] = {{"ansi.com", "ansi"}, {"fon.com", "fon"}, {"dk.exe", "dk"}, {"bv.exe", "bv"},
              {"pv.exe", "pv"},     {"cp.EXE", "cp"},   {"dos4gw.exe", "dos4gw"}};

// Base names of the font files; the tests add ".fnt" to each.
constexpr const char* kFontCodes[] = {"ROM", "scr", "ant", "bro", "san", "cou", "med", "ibm"};

// The program the machine's loader runs for this file, or "".
std::string stub_name(const std::string& bytes) {
  // A null result means the bytes belong to no known program. It becomes "", which equals none of
  // the expected names, so the comparison fails with a readable message.
  const ProgramInfo* program = program_for_stub(bytes);
  return program != nullptr ? std::string(program->name) : "";
}

// Unpacks data.dat anew for each test. A skip or a fatal failure in SetUp keeps the test body from
// running, so the bodies can rely on entries_ being filled.
class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    archive_ = magazine_dir() / "data.dat";
    if (!fs::exists(archive_)) GTEST_SKIP() << "build/magazine/data.dat is not built";
    // entries_ is libarchive's reading of the archive, and the other tests use it as the
    // reference.
    entries_ = unpack_archive(archive_);
    ASSERT_FALSE(entries_.empty()) << "libarchive cannot read " << archive_;
  }
  fs::path archive_;
  std::map<std::string, std::string> entries_;
};

TEST_F(ArchiveTest, HoldsEveryFileTheProgramsUse) {
  for (const NeededFile& needed : kNeeded) {
    const std::string* contents = find_dos_name(entries_, needed.name);
    // Fatal, because the next line follows the pointer; the first missing file therefore ends the
    // test.
    ASSERT_NE(contents, nullptr) << needed.name << " (" << needed.use << ") is not in data.dat";
    EXPECT_FALSE(contents->empty()) << needed.name << " is empty";
  }
}

TEST_F(ArchiveTest, TheExtractionScreensCopiesTakeProgramAndNotes) {
  // "copy bv.* ..", "copy pv.* ..", "copy cp*.* ..": each program with its notes.
  constexpr struct {
    // Only quoted in the message. The test looks up the file by name and does not run the copy
    // command.
    const char* pattern;
    const char* file;
  } kCopied[] = {{"bv.*", "bv.exe"}, {"bv.*", "bv.doc"}, {"pv.*", "pv.exe"},
                 {"pv.*", "pv.doc"}, {"cp*.*", "cp.EXE"}, {"cp*.*", "cp.doc"}};
  for (const auto& copied : kCopied) {
    EXPECT_NE(find_dos_name(entries_, copied.file), nullptr) << copied.file << " should go out with " << copied.pattern;
  }
}

TEST_F(ArchiveTest, ProgramFilesAreStubsNamingTheirPrograms) {
  // The same file is read in two ways: its first bytes as a program stub here, and as a zip
  // archive in SetUp.
  EXPECT_EQ(stub_name(read_bytes(archive_)), "sfx") << "data.dat must start with the sfx stub";
  for (const auto& stub : kStubs) {
    const std::string* contents = find_dos_name(entries_, stub.file);
    ASSERT_NE(contents, nullptr) << stub.file;
    EXPECT_EQ(stub_name(*contents), stub.program) << stub.file;
  }
  // The viewer's directory needs kvx.com next to data.dat, so it is checked as a file of the
  // magazine directory and must be absent from the entries.
  EXPECT_EQ(find_dos_name(entries_, "kvx.com"), nullptr) << "kvx.com stands beside data.dat, not inside";
  EXPECT_EQ(stub_name(read_bytes(magazine_dir() / "kvx.com")), "kvx");
}

// All or nothing: with no font packed the test skips, but with one to seven of the eight present
// it fails on the first one missing.
TEST_F(ArchiveTest, FontsArePackedWhenTheyAreBuilt) {
  int present = 0;
  // Each comparison adds 0 or 1, so present counts the fonts found.
  for (const char* code : kFontCodes) present += find_dos_name(entries_, std::string(code) + ".fnt") != nullptr;
  if (present == 0) GTEST_SKIP() << "no .fnt file is packed yet (the fonts come through build/issue-extra/)";
  for (const char* code : kFontCodes) {
    const std::string* font = find_dos_name(entries_, std::string(code) + ".fnt");
    ASSERT_NE(font, nullptr) << code << ".fnt is missing";
    EXPECT_EQ(font->size(), 4096u) << code << ".fnt";
  }
}

TEST_F(ArchiveTest, ArchiveHoldsExactlyTheGeneratedFiles) {
  // The walk goes from the generated files to the archive. Files packed from another folder, such
  // as the fonts from build/issue-extra/, are not compared here.
  for (const auto& file : fs::directory_iterator(issue_stage())) {
    const std::string name = file.path().filename().string();
    // An exact lookup, unlike find_dos_name: the archive must keep the letter case of the
    // generated file's name.
    const auto found = entries_.find(name);
    ASSERT_NE(found, entries_.end()) << name << " was generated but not packed";
    EXPECT_EQ(found->second, read_bytes(file.path())) << name << " differs in the archive";
  }
}

// Compares two independent unpackers: what the machine's own command writes to disk must equal,
// byte for byte, what libarchive read.
TEST_F(ArchiveTest, TheMachinesOwnUnpackerYieldsTheSameFiles) {
  TempDir temp;
  // The copy is named data.exe because the command line below runs it under that name. The machine
  // works in temp, which is declared first and so is removed only after the machine is gone.
  fs::copy_file(archive_, temp.path() / "data.exe");
  HeadlessHost host;
  Machine machine(host, temp.path());
  machine.dos.run("data.exe a >nul:");
  for (const auto& [name, contents] : entries_) {
    ASSERT_TRUE(fs::exists(temp.path() / name)) << name << " did not come out of data.exe a";
    EXPECT_EQ(read_bytes(temp.path() / name), contents) << name;
  }
}

TEST_F(ArchiveTest, UnzipTestsTheArchiveClean) {
  // The status is 0 only when the shell found unzip and it ran, so a missing tool skips the test
  // instead of failing it.
  if (std::system("unzip -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "unzip is not installed";
  const ToolRun run = run_tool("unzip -t " + shell_quote(archive_.string()));
  // unzip exits with 1 for mere warnings too, so 0 demands more than readable entries.
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("No errors detected"), std::string::npos) << run.output;
}

// Packs the same sources twice and compares the bytes, which would differ if anything that changes
// between runs, such as the current time, got into the archive. The last check also fails when the
// built data.dat no longer matches its sources.
TEST(MkissueTest, TwoRunsGiveTheSameBytesAsTheBuild) {
  const fs::path mkissue = build_dir() / "mkissue";
  if (!fs::exists(mkissue)) GTEST_SKIP() << "build/mkissue is not built";
  TempDir temp;
  // mkissue takes the output file first, then its source folders.
  const std::string dirs = " " + shell_quote(issue_stage().string()) + " " +
                           shell_quote((build_dir() / "issue-extra").string());
  for (const char* out : {"a.dat", "b.dat"}) {
    const ToolRun run = run_tool(shell_quote(mkissue.string()) + " " + shell_quote((temp.path() / out).string()) + dirs);
    ASSERT_EQ(run.exit_code, 0) << run.output;
  }
  const std::string first = read_bytes(temp.path() / "a.dat");
  EXPECT_EQ(first, read_bytes(temp.path() / "b.dat"));
  EXPECT_EQ(first, read_bytes(magazine_dir() / "data.dat")) << "the build's data.dat is not what mkissue makes";
}

// A source that is not there or holds nothing, or an issue whose menus or
// articles are missing, packs nothing: a mistyped folder is no empty issue.
TEST(MkissueTest, RefusesMissingEmptyAndIncompleteSources) {
  const fs::path mkissue = build_dir() / "mkissue";
  if (!fs::exists(mkissue)) GTEST_SKIP() << "build/mkissue is not built";
  // One refused source folder. The message is checked along with the exit status, so a refusal for
  // some other reason does not pass.
  struct Case {
    const char* what;
    const char* folder;  // given to mkissue, below the scratch directory
    const char* says;    // in the message
  };
  constexpr Case kCases[] = {
      {"a folder that does not exist", "does-not-exist", "does-not-exist is no folder"},
      {"an empty folder", "empty", "empty holds no file"},
      {"an issue without its first menu", "no-menu", "mag1.dat is missing"},
      {"a menu row whose article is missing", "no-article", "III.dat is missing: row 10 of mag1.dat opens it"},
  };
  TempDir temp;
  fs::create_directories(temp.path() / "empty");
  fs::create_directories(temp.path() / "no-menu");
  // One article makes the folder non-empty, so this case gets past the empty-folder refusal and
  // reaches the missing menu.
  write_bytes(temp.path() / "no-menu" / "I.dat", "a\r\n");
  fs::create_directories(temp.path() / "no-article");
  // A complete copy of the generated issue except III.dat, so that this article is the only
  // difference from a folder that packs. Row 10 of menu 1 is the row that opens it, as kNeeded
  // lists too.
  for (const auto& file : fs::directory_iterator(issue_stage())) {
    if (file.path().filename() != "III.dat")
      fs::copy_file(file.path(), temp.path() / "no-article" / file.path().filename());
  }
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The cases share one output path, so a file left behind by one would also show up in those
    // after it.
    const fs::path out = temp.path() / "data.dat";
    const ToolRun run = run_tool(shell_quote(mkissue.string()) + " " + shell_quote(out.string()) + " " +
                                 shell_quote((temp.path() / c.folder).string()));
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST(MkissueTest, RefusesTwoNamesThatAreOneDosFile) {
  const fs::path mkissue = build_dir() / "mkissue";
  if (!fs::exists(mkissue)) GTEST_SKIP() << "build/mkissue is not built";
  TempDir temp;
  fs::create_directories(temp.path() / "one");
  fs::create_directories(temp.path() / "two");
  // The two names differ only in letter case, which DOS ignores. Each has its own folder, so the
  // setup also works on a host file system that ignores case.
  write_bytes(temp.path() / "one" / "I.dat", "a\r\n");
  write_bytes(temp.path() / "two" / "i.DAT", "b\r\n");
  const fs::path out = temp.path() / "data.dat";
  const ToolRun run = run_tool(shell_quote(mkissue.string()) + " " + shell_quote(out.string()) + " " +
                               shell_quote((temp.path() / "one").string()) + " " +
                               shell_quote((temp.path() / "two").string()));
  EXPECT_NE(run.exit_code, 0) << run.output;
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace lumo::test
