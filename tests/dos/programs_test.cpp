// The outside programs of the archive: the self-extracting issue archive
// against hostile and damaged archives, dk.exe against links, fon.com and
// ansi.com.
#include <gtest/gtest.h>

#include <unistd.h>

#include "dos_fixture.h"
#include "platform/programs/program.h"
#include "zip_builder.h"

namespace lumo {
namespace {

using test::ZipEntry;
namespace fs = std::filesystem;

// Sorted because directory iteration has no fixed order; capitals come before small letters.
// Directories are listed as entries of their own, so one left behind empty shows up as well. The
// iterator does not descend into linked directories by default.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    names.push_back(entry.path().lexically_relative(dir).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The current directory lies one level below the root, so an escape by ".." lands where a test can
// still see it.
class ProgramsTest : public test::DosFixture {
 public:
  void SetUp() override {
    DosFixture::SetUp();
    // Everything happens in "work"; its sibling "outside" must stay untouched.
    write_file("outside/precious.txt", "keep me");
    write_file("work/.keep", "");
    // The file served only to bring the directory into being; the listings must start from an
    // empty one.
    fs::remove(root() / "work/.keep");
    machine().dos.set_current_directory(root() / "work");
  }
  // Stub and archive share one file: data.exe is the program that runs and also the data it
  // unpacks.
  void write_archive(const std::string& zip) { write_file("work/data.exe", make_stub("sfx") + zip); }
};

// Names must reach the disk in their stored case, although DOS lookup ignores it. The archive
// itself stays in the listing, and a successful unpack prints nothing.
TEST_F(ProgramsTest, ArchiveUnpacksEveryFileAsStored) {
  write_archive(test::make_zip({{"START1.ANS", "art"},
                                {"vII.DAT", "article"},
                                {"sub/", "", ZipEntry::Kind::directory},
                                {"sub/Inner.txt", "inner"},
                                {"empty.txt", ""}}));
  run("data.exe a");
  EXPECT_TRUE(screen_blank());
  EXPECT_EQ(read_file("work/START1.ANS"), "art");
  EXPECT_EQ(read_file("work/vII.DAT"), "article");
  EXPECT_EQ(read_file("work/sub/Inner.txt"), "inner");
  EXPECT_EQ(names_in(root() / "work"),
            (std::vector<std::string>{"START1.ANS", "data.exe", "empty.txt", "sub", "sub/Inner.txt",
                                      "vII.DAT"}));
}

TEST_F(ProgramsTest, ArchiveRefusesEntriesThatLeaveTheDirectory) {
  // The process id keeps test runs at the same time from tripping over each other's file.
  const std::string escape_name = "/tmp/lumo-escape-" + std::to_string(::getpid());
  // Each bad entry takes another way out: straight up, down and then up twice, an absolute path, a
  // drive letter, and a link that later entries could be written through. "sub/../../y" ends one
  // level above work, just as "../x" does.
  write_archive(test::make_zip({
      {"../x", "up one"},
      {"sub/../../y", "up again"},
      {escape_name, "absolute"},
      {"C:evil.txt", "drive"},
      {"link", "", ZipEntry::Kind::symlink, "../outside"},
      {"ok.txt", "fine"},
  }));
  run("data.exe a");
  EXPECT_EQ(read_file("work/ok.txt"), "fine");
  // No "sub" here either: a refused entry must not leave the directories of its path behind.
  EXPECT_EQ(names_in(root() / "work"), (std::vector<std::string>{"data.exe", "ok.txt"}));
  EXPECT_FALSE(exists("x"));
  EXPECT_FALSE(exists("y"));
  EXPECT_FALSE(fs::exists(escape_name));
  EXPECT_EQ(names_in(root() / "outside"), (std::vector<std::string>{"precious.txt"}));
  // Each refusal is told, when the output is not sent to nul.
  const std::vector<std::string> told = {row(1), row(2), row(3), row(4), row(5), row(6)};
  EXPECT_EQ(told, (std::vector<std::string>{"data.exe: refused ../x", "data.exe: refused sub/../../y",
                                            "data.exe: refused " + escape_name,
                                            "data.exe: refused C:evil.txt", "data.exe: refused link",
                                            ""}));
}

// Names DOS cannot hold are refused one by one; the archive is not damaged
// for them and the rest unpacks. A line feed in a name would also make the
// run's line-based marker list a name of its choosing.
TEST_F(ProgramsTest, ArchiveRefusesNamesDosCannotHold) {
  // Stored contents stay the plain texts given here, so with_utf8_names cannot meet a header
  // signature inside them.
  const std::string stored = test::make_zip({{"\xc3\xbc.txt", "u umlaut"},
                                             {"a\nfile 9 b.txt", "line feed"},
                                             {"tab\t.txt", "tab"},
                                             {"del\x7f.txt", "delete"},
                                             {"ok.txt", "fine"}},
                                            test::Compression::store);
  for (const bool utf8_flag : {true, false}) {
    SCOPED_TRACE(utf8_flag ? "names flagged UTF-8" : "names without a character set");
    reset();
    write_archive(utf8_flag ? test::with_utf8_names(stored) : stored);
    run("data.exe a");
    EXPECT_EQ(machine().unpack_failure, "");
    EXPECT_EQ(read_file("work/ok.txt"), "fine");
    EXPECT_EQ(names_in(root() / "work"), (std::vector<std::string>{"data.exe", "ok.txt"}));
    const std::vector<std::string> told = {row(1), row(2), row(3), row(4), row(5)};
    // Without the flag the two bytes of the first name are shown as two question marks; with it
    // the message leaves the name out. Control characters are replaced as well, so the line feed
    // cannot break the message over two rows.
    EXPECT_EQ(told, (std::vector<std::string>{utf8_flag ? "data.exe: refused a name that is not in DOS's character set"
                                                        : "data.exe: refused ??.txt",
                                              "data.exe: refused a?file 9 b.txt", "data.exe: refused tab?.txt",
                                              "data.exe: refused del?.txt", ""}));
  }
}

// The marker is there before the unpack and must keep its contents. The name of a temporary file
// is refused at depth too, and its "sub" is not created.
TEST_F(ProgramsTest, ArchiveLeavesTheRunsOwnFilesAlone) {
  write_file("work/.lumo-run", "the run's marker");
  write_archive(test::make_zip({{".lumo-run", "the archive's"},
                                {"sub/.lumo-unpack-abc123", "a fake temporary"},
                                {"ok.txt", "fine"}}));
  run("data.exe a");
  EXPECT_EQ(read_file("work/.lumo-run"), "the run's marker");
  EXPECT_EQ(names_in(root() / "work"), (std::vector<std::string>{".lumo-run", "data.exe", "ok.txt"}));
  EXPECT_EQ(row(1), "data.exe: refused .lumo-run");
  EXPECT_EQ(row(2), "data.exe: refused sub/.lumo-unpack-abc123");
}

// All or nothing: in the corrupt case the first entry is intact and still must not remain once the
// second one fails.
TEST_F(ProgramsTest, DamagedArchiveLeavesNothingBehind) {
  const std::string zip = test::make_zip({{"one.txt", std::string(3000, 'a')},
                                          {"two.txt", std::string(3000, 'b')}},
                                         test::Compression::store);
  struct Case {
    const char* name;
    std::string payload;
  };
  std::string corrupt = zip;
  // Storing without compression makes the run of b's findable in the archive. No name holds such a
  // run, so the hit lies in the contents of two.txt.
  const std::size_t stored_b = corrupt.find(std::string(100, 'b'));
  ASSERT_NE(stored_b, std::string::npos);
  // One changed byte breaks the checksum while sizes and headers still agree, so the damage shows
  // only when the data is read.
  corrupt[stored_b] = 'X';  // the second entry fails its check
  // Cutting 30 bytes takes the 22-byte end record of the ZIP and the last 8 bytes of its central
  // directory, yet leaves both files' data whole.
  const Case cases[] = {
      {"truncated tail", zip.substr(0, zip.size() - 30)},
      {"cut in half", zip.substr(0, zip.size() / 2)},
      {"corrupt data", corrupt},
      {"no archive at all", "just text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    write_archive(c.payload);
    run("data.exe a");
    EXPECT_EQ(names_in(root() / "work"), (std::vector<std::string>{"data.exe"}));
    // Only the common part of the message is compared, since the cause differs from case to case.
    EXPECT_NE(row(1).find("nothing was unpacked"), std::string::npos) << row(1);
  }
}

TEST_F(ProgramsTest, ArchiveWithoutTheArgumentOnlyExplains) {
  write_archive(test::make_zip({{"a.txt", "a"}}));
  run("data.exe");
  EXPECT_FALSE(exists("work/a.txt"));
  EXPECT_FALSE(screen_blank());
}

// The tree holds a link to a directory and one to a file. Both must go as entries while their
// targets keep their contents. The argument in capitals also has to find the lower-case directory.
TEST_F(ProgramsTest, DkRemovesATreeButNeverFollowsALink) {
  write_file("work/data/a.txt", "a");
  write_file("work/data/deep/er/b.txt", "b");
  fs::create_directory_symlink(root() / "outside", root() / "work/data/deep/to_outside");
  fs::create_symlink(root() / "outside/precious.txt", root() / "work/data/file_link");
  write_file("work/dk.exe", make_stub("dk"));
  run("dk DATA >nul:");
  EXPECT_FALSE(exists("work/data"));
  EXPECT_EQ(read_file("outside/precious.txt"), "keep me");
  EXPECT_EQ(names_in(root() / "outside"), (std::vector<std::string>{"precious.txt"}));
}

// Here the argument itself is the link. Its target still exists afterwards, so a link left in
// place would show as existing.
TEST_F(ProgramsTest, DkRemovesALinkItselfOnly) {
  fs::create_directory_symlink(root() / "outside", root() / "work/data");
  write_file("work/dk.exe", make_stub("dk"));
  run("dk data");
  EXPECT_FALSE(exists("work/data"));
  EXPECT_EQ(read_file("outside/precious.txt"), "keep me");
}

// The names cover the directory itself, places above it, the root of the drive, a plain file, a
// missing name and detours. "sub\..\.." starts below the current directory but ends above it, so
// the resolved path must decide, not its first part.
TEST_F(ProgramsTest, DkRefusesWhatIsNotBelowTheCurrentDirectory) {
  write_file("work/dk.exe", make_stub("dk"));
  write_file("work/file.txt", "f");
  write_file("work/sub/x", "x");
  fs::create_directory_symlink(root() / "outside", root() / "work/lnk");
  for (const char* name : {".", "..", "\\", "..\\outside", "sub\\..\\..", "file.txt", ".\\",
                           "lnk\\..", "missing"}) {
    SCOPED_TRACE(name);
    run(std::string("dk ") + name);
    EXPECT_TRUE(exists("work/file.txt"));
    EXPECT_TRUE(exists("work/sub/x"));
    EXPECT_EQ(read_file("outside/precious.txt"), "keep me");
  }
  // A directory reached through a link lies outside the tree.
  write_file("outside/inner/keep", "k");
  run("dk lnk\\inner");
  EXPECT_TRUE(exists("outside/inner/keep"));
}

TEST_F(ProgramsTest, FonLoadsAFontOfTheRightSizeOnly) {
  write_file("work/fon.com", make_stub("fon"));
  std::string glyphs(4096, '\0');
  // A period of 251 does not divide the usual block sizes: byte 0 is 0 and byte 256 is 5. A font
  // with shifted or repeated blocks would therefore not compare equal.
  for (int i = 0; i < 4096; ++i) glyphs[i] = static_cast<char>(i % 251);
  write_file("work/MED.FNT", glyphs);
  write_file("work/bad.fnt", std::string(4095, 'x'));
  // This font has the right size, so only its place outside the current directory can make the
  // loader turn it down.
  write_file("outside.fnt", std::string(4096, 'o'));
  // The argument has no extension, and the file on disk is MED.FNT. The failing lines after it
  // must leave this font loaded.
  run("fon.com med >nul");
  EXPECT_EQ(display().font_name(), "med");
  EXPECT_EQ(display().font_glyphs(), std::vector<std::uint8_t>(glyphs.begin(), glyphs.end()));
  for (const char* line : {"fon.com bad >nul", "fon.com nothere >nul", "fon.com ..\\outside >nul",
                           "fon.com >nul"}) {
    SCOPED_TRACE(line);
    run(line);
    EXPECT_EQ(display().font_name(), "med");
  }
  EXPECT_TRUE(screen_blank());
}

// One machine serves all three runs, so the driver's state carries over between them. Loading with
// /q and unloading print nothing; the bare call loads and also prints.
TEST_F(ProgramsTest, AnsiLoadsAndUnloadsTheDriver) {
  write_file("work/ansi.com", make_stub("ansi"));
  run("ansi.com /q");
  EXPECT_TRUE(machine().console.driver_loaded());
  EXPECT_TRUE(screen_blank());
  run("ansi.com /U ");
  EXPECT_FALSE(machine().console.driver_loaded());
  EXPECT_TRUE(screen_blank());
  run("ansi.com");
  EXPECT_TRUE(machine().console.driver_loaded());
  EXPECT_FALSE(screen_blank());
}

// A stub is the text "LUMOSTUB", a blank, a registered name, CR, LF and 1Ah, right at the start of
// the file. Anything may follow it, as the archive does for sfx, but nothing may stand before it.
TEST(StubTest, OnlyAWellFormedStubOfARegisteredProgramRuns) {
  EXPECT_EQ(program_for_stub(make_stub("dk")), find_program("dk"));
  EXPECT_EQ(program_for_stub(make_stub("sfx") + "PK\x03\x04 payload"), find_program("sfx"));
  EXPECT_EQ(program_for_stub("LUMOSTUB dk\r\nno end of text"), nullptr);
  EXPECT_EQ(program_for_stub("LUMOSTUB rm\r\n\x1a"), nullptr);
  EXPECT_EQ(program_for_stub("LUMOSTUB dk\n\x1a"), nullptr);
  EXPECT_EQ(program_for_stub("MZLUMOSTUB dk\r\n\x1a"), nullptr);
  EXPECT_EQ(program_for_stub(""), nullptr);
  // The names are spelled out because the loop over the table below would still pass if one of
  // them were dropped from it.
  for (const char* name : {"sfx", "ansi", "fon", "dk", "dos4gw", "bv", "pv", "cp", "kvx"}) {
    EXPECT_NE(find_program(name), nullptr) << name;
  }
  // The addresses are compared, so the lookup must return the table's own entry and not an equal
  // one.
  for (const ProgramInfo& program : all_programs()) {
    EXPECT_EQ(program_for_stub(make_stub(program.name)), &program) << program.name;
  }
}

}  // namespace
}  // namespace lumo
