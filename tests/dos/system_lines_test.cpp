// Every command line the magazine and the plain-text edition hand to the
// interpreter, as they stand, run in order on an issue directory with the
// effect each is there for.
#include <gtest/gtest.h>

#include <functional>

#include "dos_fixture.h"
#include "platform/programs/program.h"
#include "zip_builder.h"

namespace lumo {
namespace {

using test::ZipEntry;

std::string font_bytes(std::uint8_t fill) { return std::string(4096, static_cast<char>(fill)); }

// The stored names mix capitals and small letters while the command lines use small ones, so each
// step also relies on lookup without regard to case. BVX.EXE is there to be passed over by "bv.*".
// The programs are stubs, which lets later lines run what an earlier line unpacked.
std::string issue_archive() {
  return make_stub("sfx") +
         test::make_zip({
             {"ANSI.COM", make_stub("ansi")},
             {"fon.com", make_stub("fon")},
             {"DK.EXE", make_stub("dk")},
             {"bv.exe", make_stub("dos4gw")},
             {"BV.DAT", "bv data"},
             {"BVX.EXE", "not copied"},
             {"cp.EXE", make_stub("dos4gw")},
             {"CPX.DAT", "cp data"},
             {"dos4gw.exe", make_stub("dos4gw")},
             {"med.fnt", font_bytes(0x5A)},
             {"start1.ans", "\x1b[2J\x1b[1;31mSTART\x1a SAUCE00 hidden"},
             {"artik.ans", "\x1b[1;1H\x1b[44mARTIK"},
             {"end.ans", "\x1b[12;30H\x1b[1;33mTHE END\r\n"},
             {"lumo01.asc", "The plain-text edition.\r\n"},
         });
}

// The check gets the fixture by its base type. That is why the lambdas that need cwd(), a member
// of the derived class, capture this instead.
struct LineCase {
  const char* line;
  std::function<void(test::DosFixture&)> check;
};

class SystemLinesTest : public test::DosFixture {
 protected:
  // The lines share one machine and one directory, so the order of the cases matters: each check
  // sees what all the lines before it left. A failed expectation does not stop the run, and the
  // trace names the line it belongs to.
  void run_all(const std::vector<LineCase>& cases) {
    for (const LineCase& c : cases) {
      SCOPED_TRACE(std::string("line \"") + c.line + "\"");
      run(c.line);
      c.check(*this);
    }
  }
  std::filesystem::path cwd() { return machine().dos.current_directory(); }
};

TEST_F(SystemLinesTest, MagazineFromStartToExit) {
  write_file("data.dat", issue_archive());
  // Without this cell and the font below, "mode co80" would have nothing to clear and its checks
  // would pass on a fresh machine.
  machine().display.put(3, 3, 'j', 0x4E);  // what an earlier program left
  machine().display.load_font("old", std::vector<std::uint8_t>(4096, 1));
  const std::vector<LineCase> cases = {
      {" mode co80",
       [](auto& f) {
         EXPECT_TRUE(f.screen_blank());
         // The colour must be reset along with the character; 0x07 is light grey on black.
         EXPECT_EQ(f.display().at(3, 3).attr, 0x07);
         EXPECT_EQ(f.display().font_name(), "");
         EXPECT_EQ(f.display().cursor_row(), 1);
       }},
      {"md .\\data", [](auto& f) { EXPECT_TRUE(std::filesystem::is_directory(f.root() / "data")); }},
      {"copy data.dat .\\data\\data.exe >nul",
       [](auto& f) {
         EXPECT_EQ(f.read_file("data/data.exe"), f.read_file("data.dat"));
         EXPECT_TRUE(f.screen_blank());
       }},
      {"cd .\\data", [this](auto& f) { EXPECT_EQ(cwd(), f.root() / "data"); }},
      {"data.exe a >nul:",
       [](auto& f) {
         // The archive unpacks into the current directory, which the line before moved to data.
         EXPECT_EQ(f.read_file("data/lumo01.asc"), "The plain-text edition.\r\n");
         EXPECT_TRUE(f.exists("data/ANSI.COM"));
         EXPECT_TRUE(f.screen_blank());
       }},
      {"fon.com med >nul",
       [](auto& f) {
         EXPECT_EQ(f.display().font_name(), "med");
         EXPECT_EQ(f.display().font_glyphs(), std::vector<std::uint8_t>(4096, 0x5A));
         EXPECT_TRUE(f.screen_blank());
       }},
      {"ansi.com /q",
       [](auto& f) {
         EXPECT_TRUE(f.machine().console.driver_loaded());
         EXPECT_TRUE(f.screen_blank());
       }},
      {"type start1.ans",
       [](auto& f) {
         EXPECT_EQ(f.row(1), "START");  // the SAUCE record after 1Ah never shows
         // Red is colour 4 on the PC and bold adds 8, which makes 0x0C.
         EXPECT_EQ(f.display().at(1, 1).attr, 0x0C);
       }},
      {"copy bv.* .. >nul:",
       [](auto& f) {
         // The copies land in the root under the names stored in the archive, not in the case of
         // the typed pattern.
         EXPECT_EQ(f.read_file("bv.exe"), make_stub("dos4gw"));
         EXPECT_EQ(f.read_file("BV.DAT"), "bv data");
         EXPECT_FALSE(f.exists("BVX.EXE"));
       }},
      {"copy cp*.* .. >nul:",
       [](auto& f) {
         EXPECT_TRUE(f.exists("cp.EXE"));
         EXPECT_EQ(f.read_file("CPX.DAT"), "cp data");
       }},
      {"copy dos4gw.exe .. >nul:", [](auto& f) { EXPECT_TRUE(f.exists("dos4gw.exe")); }},
      {"mode co80", [](auto& f) { EXPECT_TRUE(f.screen_blank()); }},
      {" type artik.ans",
       [](auto& f) {
         EXPECT_EQ(f.row(1), "ARTIK");
         // The blue background of artik.ans gives 0x10; the remaining 0x0C is the bright red left
         // by start1.ans.
         EXPECT_EQ(f.display().at(1, 1).attr, 0x1C);  // the driver's attribute survived mode co80
       }},
      {"type end.ans", [](auto& f) { EXPECT_EQ(f.row(12).substr(29), "THE END"); }},
      {"ansi.com /U ",
       [](auto& f) {
         EXPECT_FALSE(f.machine().console.driver_loaded());
         EXPECT_EQ(f.row(12).substr(29), "THE END");  // nothing printed over the art
       }},
      {"cd ..", [this](auto& f) { EXPECT_EQ(cwd(), f.root()); }},
      {"copy .\\data\\dk.exe >nul ", [](auto& f) { EXPECT_EQ(f.read_file("DK.EXE"), make_stub("dk")); }},
      {"dk data >nul:",
       [](auto& f) {
         // The dk that runs is the copy just made in the root. The tree it deletes holds the
         // original, so only the copy is left for the del that follows.
         EXPECT_FALSE(f.exists("data"));
         EXPECT_TRUE(f.exists("DK.EXE"));
       }},
      {"del dk.exe >nul", [](auto& f) { EXPECT_FALSE(f.exists("DK.EXE")); }},
      {"kvx.com",
       [](auto& f) {
         // No kvx.com here: the complaint shows below the art.
         EXPECT_EQ(f.row(13).substr(0, 24), "Bad command or file name");
       }},
  };
  run_all(cases);
  EXPECT_TRUE(machine().command_log.empty());  // the services keep the log, not the interpreter
}

// This route uses no font, driver or art: it unpacks, takes the text and dk.exe out, and clears
// up. The whole run must leave the screen blank.
TEST_F(SystemLinesTest, PlainTextEdition) {
  write_file("data.dat", issue_archive());
  const std::vector<LineCase> cases = {
      {"md .\\data", [](auto& f) { EXPECT_TRUE(f.exists("data")); }},
      {"copy data.dat .\\data\\data.exe >nul", [](auto& f) { EXPECT_TRUE(f.exists("data/data.exe")); }},
      {"cd .\\data", [this](auto& f) { EXPECT_EQ(cwd(), f.root() / "data"); }},
      {"data.exe a >nul:", [](auto& f) { EXPECT_TRUE(f.exists("data/lumo01.asc")); }},
      {"copy lumo01.asc .. >nul:",
       [](auto& f) { EXPECT_EQ(f.read_file("lumo01.asc"), "The plain-text edition.\r\n"); }},
      {"copy dk.exe .. >nul:", [](auto& f) { EXPECT_TRUE(f.exists("DK.EXE")); }},
      {"cd ..", [this](auto& f) { EXPECT_EQ(cwd(), f.root()); }},
      {"dk .\\data  >nul:", [](auto& f) { EXPECT_FALSE(f.exists("data")); }},
      {"del dk.exe >nul:",
       [](auto& f) {
         EXPECT_FALSE(f.exists("DK.EXE"));
         EXPECT_TRUE(f.screen_blank());
       }},
  };
  run_all(cases);
  std::vector<std::string> left;
  // The listing covers files and directories directly in the root, so a forgotten data directory
  // or dk.exe would fail the comparison, as would a file created by the name "nul".
  for (const auto& entry : std::filesystem::directory_iterator(root())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"data.dat", "lumo01.asc"}));
}

// A failed line does not end the sequence. The copy has no source, so the next program call finds
// no data.exe, and both messages go to nul.
TEST_F(SystemLinesTest, WithoutTheArchiveNothingShowsButTheComplaints) {
  run("md .\\data");
  run("copy data.dat .\\data\\data.exe >nul");
  run("cd .\\data");
  run("data.exe a >nul:");
  EXPECT_TRUE(screen_blank());  // the failing copy and program spoke to nul
  // The failed copy must not leave an empty data.exe, nor the redirections a file of their own.
  EXPECT_TRUE(std::filesystem::is_empty(root() / "data"));
  run("cd ..");
  run("md .\\data");
  // This is the first line not sent to nul that fails, so its message takes the top row.
  EXPECT_EQ(row(1), "Directory already exists");
  run("cd .\\nothere");
  EXPECT_EQ(row(2), "Invalid directory");
  // A cd that fails leaves the current directory as it was.
  EXPECT_EQ(cwd(), root());
}

}  // namespace
}  // namespace lumo
