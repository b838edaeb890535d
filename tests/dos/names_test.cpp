// DOS names: 8.3 wildcards as DOS matches them, devices, lookup without
// regard to case, and how the interpreter takes a line apart.
#include <gtest/gtest.h>

#include "dos_fixture.h"
#include "platform/dos/command_line.h"
#include "platform/dos/names.h"

namespace lumo {
namespace {

TEST(WildcardTest, MatchesAsDosDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"bv.*", "BV.EXE", true},     {"bv.*", "bv", true},         {"bv.*", "BVX.EXE", false},
      {"cp*.*", "CP.EXE", true},    {"cp*.*", "cpx.dat", true},   {"cp*.*", "CP", true},
      {"cp*.*", "xcp.exe", false},  {"*.*", "readme", true},      {"*.*", "A.B", true},
      {"*", "noext", true},         {"*", "a.txt", false},        {"?.s3m", "1.S3M", true},
      {"?.s3m", "12.S3M", false},   {"??.s3m", "1.s3m", true},    {"c*x.exe", "cp.exe", true},
      {"*.e*", "cp.EXE", true},     {"DATA.DAT", "data.dat", true}, {"data.dat", "data.da", false},
      {"*.*", ".hidden", false},    {"dos4gw.exe", "DOS4GW.EXE", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos_names::matches(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
  }
}

// Drive, directory, extension and a closing colon do not count, so "C:\NUL.DAT" is still the
// device. The last part of the path decides: "nul\x" is a file called x.
TEST(DeviceTest, NulIsKnownByItsNamePart) {
  for (const char* name : {"nul", "NUL", "nul:", "nul.txt", "x\\nul", "C:\\NUL.DAT"}) {
    EXPECT_TRUE(dos_names::is_nul_device(name)) << name;
  }
  for (const char* name : {"null", "nu", "nul\\x", "anul"}) {
    EXPECT_FALSE(dos_names::is_nul_device(name)) << name;
  }
}

// Blanks around a redirection stay in the text, so "dk.exe >nul " leaves two of them. The target
// ends at a blank or a slash: ">a/b" writes to "a" and hands "/b" back to the command. An input
// redirection is cut out too but sets no output.
TEST(RedirectionTest, IsTakenOutWhereverItStands) {
  struct Case {
    const char* line;
    const char* text;
    const char* output;  // nullptr: none
    bool append;
  };
  const Case cases[] = {
      {"copy data.dat .\\data\\data.exe >nul", "copy data.dat .\\data\\data.exe ", "nul", false},
      {"data.exe a >nul:", "data.exe a ", "nul", false},
      {"copy .\\data\\dk.exe >nul ", "copy .\\data\\dk.exe  ", "nul", false},
      {"dk .\\data  >nul:", "dk .\\data  ", "nul", false},
      {"type x > out.txt", "type x ", "out.txt", false},
      {"type x>>out.txt", "type x", "out.txt", true},
      {">nul type x", " type x", "nul", false},
      {"type x >a/b", "type x /b", "a", false},
      {"type x <in.txt", "type x ", nullptr, false},
      {"type x", "type x", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto line = command_line::take_redirections(c.line);
    EXPECT_EQ(line.text, c.text);
    // Fatal on a mismatch, because the lines below dereference the output.
    ASSERT_EQ(line.output.has_value(), c.output != nullptr);
    if (c.output) {
      EXPECT_EQ(line.output->name, c.output);
      EXPECT_EQ(line.output->append, c.append);
    }
  }
}

// Leading blanks, commas, semicolons and equals signs are skipped. The word runs to the next
// blank, the name stops earlier at a dot or backslash, and the tail is the untouched rest after
// the name. So "cd.." gives the word "cd..", the name "cd" and the tail "..".
TEST(CommandSplitTest, BuiltinsMayStickToTheirArgument) {
  struct Case {
    const char* text;
    const char* word;
    const char* name;
    const char* builtin_tail;
  };
  const Case cases[] = {
      {" mode co80", "mode", "mode", " co80"},
      {"cd..", "cd..", "cd", ".."},
      {"cd\\x", "cd\\x", "cd", "\\x"},
      {",;= type  a", "type", "type", "  a"},
      {"data.exe a ", "data.exe", "data", ".exe a "},
      {"ansi.com /U ", "ansi.com", "ansi", ".com /U "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto command = command_line::split_command(c.text);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->word, c.word);
    EXPECT_EQ(command->name, c.name);
    EXPECT_EQ(command->builtin_tail, c.builtin_tail);
  }
  EXPECT_FALSE(command_line::split_command("  ,; "));
}

using NameLookupTest = test::DosFixture;

TEST_F(NameLookupTest, FindsNamesWithoutRegardToCase) {
  write_file("VII.dat", "v");
  write_file("Sub/File.TXT", "f");
  write_file("1.s3m", "m");
  Dos& dos = machine().dos;
  EXPECT_EQ(dos.existing("vII.DAT"), root() / "VII.dat");
  EXPECT_EQ(dos.existing("1.S3M"), root() / "1.s3m");
  EXPECT_EQ(dos.existing("sub\\file.txt"), root() / "Sub" / "File.TXT");
  // Each step is resolved in turn: into Sub, back to the root, into Sub again.
  EXPECT_EQ(dos.existing(".\\SUB\\..\\sub\\.\\FILE.TXT"), root() / "Sub" / "File.TXT");
  EXPECT_EQ(dos.existing("C:sub\\file.txt"), root() / "Sub" / "File.TXT");
  EXPECT_EQ(dos.existing("C:"), root()) << "a bare drive is the current directory";
  EXPECT_EQ(dos.existing("."), root());
  EXPECT_FALSE(dos.existing("..")) << "the root of drive C: has no parent";
  EXPECT_EQ(dos.existing("\\"), root());
  EXPECT_FALSE(dos.existing("missing.txt"));
  // A file has nothing below it, so a path that goes on past one finds nothing.
  EXPECT_FALSE(dos.existing("vII.DAT\\x"));
  EXPECT_FALSE(dos.existing(""));
  // A new file goes into the existing directory; an existing one is reused.
  EXPECT_EQ(dos.for_creation("SUB\\New.Txt"), root() / "Sub" / "New.Txt");
  EXPECT_EQ(dos.for_creation("vii.DAT"), root() / "VII.dat");
}

// The lookup takes one entry name, not a path. Sub/File.TXT does exist here, yet either separator
// makes the name fail.
TEST_F(NameLookupTest, OnlyEntriesOfTheDirectoryAreFound) {
  write_file("Sub/File.TXT", "f");
  for (const char* name : {".", "..", "Sub/File.TXT", "Sub\\File.TXT", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(dos_names::find_entry(root(), name));
  }
  EXPECT_EQ(dos_names::find_entry(root(), "SUB"), root() / "Sub");
}

}  // namespace
}  // namespace lumo
