// issuecheck on the built issue (clean) and on small bad fixtures: a copy of
// the issue with one file broken, each expected to give one named fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "tests/harness/paths.h"
#include "tests/harness/session.h"
#include "tests/issue/issue_files.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;

// Runs build/issuecheck on one folder. The options go into the shell line as they stand, before
// the folder, so a caller that passes a path there must put it through shell_quote first. The
// tests rely on three exit codes: 0 for no fault, 1 for faults found, 2 for a folder that cannot
// be checked.
ToolRun check(const fs::path& folder, const std::string& options = "") {
  return run_tool(shell_quote((build_dir() / "issuecheck").string()) + " " + options + " " +
                  shell_quote(folder.string()));
}

std::string list_with(const std::string& description_3) {
  std::string out;
  for (int i = 1; i <= 8; ++i) out += "Entry " + std::to_string(i) + "\r\n";
  for (int i = 1; i <= 8; ++i) out += (i == 3 ? description_3 : "note " + std::to_string(i)) + "\r\n";
  return out;
}

// One item fewer than the sixteen a list holds. The padding case also uses it as the text of an
// article that runs on to a second page.
std::string fifteen_items() {
  std::string out;
  for (int i = 1; i <= 15; ++i) out += "item " + std::to_string(i) + "\r\n";
  return out;
}

// Nine lines of text, CR LF, nothing after.
std::string nine_lines() {
  std::string out;
  // Nine items stay one below a page of ten, so the text is too short for an article whatever its
  // content.
  for (int i = 1; i <= 9; ++i) out += "line " + std::to_string(i) + "\r\n";
  return out;
}

// Works on its own copy and drops each CR wherever it stands, so CR LF becomes a bare LF and the
// line count stays the same.
std::string lf_ends(std::string text) {
  std::erase(text, '\r');
  return text;
}

// One way to break the issue. The spoil function gets a folder with a full copy of the issue and
// may remove, replace or extend files in it.
struct BadCase {
  // More than a label for the trace: a name containing "font" makes the test pass --require-fonts,
  // so renaming a case can change how it runs.
  const char* name;
  std::function<void(const fs::path&)> spoil;
  const char* expected;  // a piece of the fault line, "FILE:LINE: fault: ..."
};

const BadCase kCases[] = {
    {"missing article", [](const fs::path& d) { fs::remove(d / "arII.dat"); }, "arII.dat:0: fault: missing"},
    {"missing art in any case", [](const fs::path& d) { fs::remove(d / "gigs.ans"); }, "gigs.ans:0: fault: missing"},
    {"copy pattern finds nothing",
     [](const fs::path& d) {
       // Both files have to go: either one left behind would still match pv.* and the copy would
       // find something.
       fs::remove(d / "pv.exe");
       fs::remove(d / "pv.doc");
     },
     "pv.*:0: fault: the extraction screen's copy finds nothing"},
    {"stub of the wrong program", [](const fs::path& d) { write_bytes(d / "dk.exe", "LUMOSTUB ansi\r\nx\x1a"); },
     "dk.exe:1: fault: the stub names \"ansi\""},
    {"stub without its end of text", [](const fs::path& d) { write_bytes(d / "dk.exe", "LUMOSTUB dk\r\nx"); },
     "dk.exe:1: fault: not a stub file: it would not run"},
    {"list with fifteen items", [](const fs::path& d) { write_bytes(d / "mag2.dat", fifteen_items()); },
     "mag2.dat:15: fault: only 15 items"},
    {"description over 39", [](const fs::path& d) { write_bytes(d / "mag3.dat", list_with(std::string(40, 'd'))); },
     "mag3.dat:11: fault: description of 40 characters"},
    {"comma in a list line", [](const fs::path& d) { write_bytes(d / "mag1.dat", list_with("one, two")); },
     "mag1.dat:11: fault: a comma outside quotes"},
    {"comma mid-sentence",
     [](const fs::path& d) { write_bytes(d / "IV.dat", "first line\r\nwe came, and we saw\r\nlast\r\n\r\n"); },
     "IV.dat:2: fault: a comma splits the line mid-sentence"},
    {"line over 80", [](const fs::path& d) { write_bytes(d / "arV.dat", "x\r\n" + std::string(81, 'w') + "\r\n\r\n"); },
     "arV.dat:2: fault: 81 characters"},
    {"blanks after the last item", [](const fs::path& d) { write_bytes(d / "I.dat", "one\r\ntwo\r\n   "); },
     "I.dat:2: fault: blanks after the last item"},
    {"empty article", [](const fs::path& d) { write_bytes(d / "arvI.dat", ""); }, "arvI.dat:1: fault: no item"},
    {"text after a closing quote", [](const fs::path& d) { write_bytes(d / "III.dat", "\"a, b\" c\r\nd\r\n\r\n"); },
     "III.dat:1: fault: text after the closing quote"},
    {"header in the frame", [](const fs::path& d) { write_bytes(d / "rep.ans", "\x1b[10;5Hxx\x1b[1;1H"); },
     "rep.ans:1: fault: 2 cell(s) outside its rows, the first at row 10 column 5"},
    {"art that scrolls", [](const fs::path& d) { write_bytes(d / "end.ans", "\x1b[25;80Hx\x1b[1;1H"); },
     "end.ans:1: fault: the screen scrolls"},
    {"art with line feeds that scroll", [](const fs::path& d) { write_bytes(d / "start1.ans", std::string(25, '\n')); },
     "start1.ans:25: fault: the screen scrolls"},
    {"background on the description row",
     [](const fs::path& d) { write_bytes(d / "backg.ans", "\x1b[19;30H*\x1b[1;1H" + read_bytes(d / "backg.ans")); },
     "backg.ans:1: fault: typed through the ANSI driver, it writes row 19 column 30"},
    {"cls that leaves the header", [](const fs::path& d) { write_bytes(d / "logo.cls", "\x1b[0m\x1b[1;1H"); },
     "logo.cls:1: fault: after logo.ans it leaves"},
    {"closing art without room for the sign-off",
     [](const fs::path& d) { write_bytes(d / "end.ans", "\x1b[22;1Hthe end\x1b[23;1H"); },
     "end.ans:1: fault: ends with the cursor on row 23: kvx.com's sign-off scrolls the closing art"},
    {"closing art below its cursor",
     [](const fs::path& d) { write_bytes(d / "end.ans", "\x1b[22;1Hthe end\x1b[10;1H"); },
     "end.ans:1: fault: leaves the cursor inside itself: it draws on row 22 column 1"},
    {"closing art that leaves the cursor on its last row",
     [](const fs::path& d) { write_bytes(d / "end.ans", "\x1b[20;40Hthe end\x1b[20;1H"); },
     "end.ans:1: fault: leaves the cursor inside itself: it draws on row 20 column 40"},
    {"an article one page short: 9 lines where the pager needs 11",
     [](const fs::path& d) { write_bytes(d / "arIV.dat", nine_lines()); },
     "arIV.dat:9: fault: 9 lines, 9 items: the last page leaves at once, unread; an article holds ten items a "
     "page and one more"},
    {"text on a second page without its padding",
     [](const fs::path& d) { write_bytes(d / "arIV.dat", fifteen_items() + "\r\n\r\n"); },
     "arIV.dat:17: fault: 17 lines, 17 items: the last page leaves at once, unread; an article holds ten items a "
     "page and one more (the text, an empty line, the end mark, empty lines up to a full page, one last empty "
     "line): here 21, 4 more empty lines"},
    {"LF line ends in a list", [](const fs::path& d) { write_bytes(d / "mag2.dat", lf_ends(list_with("n"))); },
     "mag2.dat:1: fault: LF line ends"},
    {"UTF-8 in an article",
     [](const fs::path& d) { write_bytes(d / "arV.dat", "plain\r\nna\xC3\xAFve\r\n" + nine_lines()); },
     "arV.dat:2: fault: UTF-8 text where code page 437 is expected"},
    {"fonts required but missing", [](const fs::path&) {}, "ROM.fnt:0: fault: missing"},
    {"a font of the wrong size", [](const fs::path& d) { write_bytes(d / "med.fnt", std::string(4000, '\0')); },
     "med.fnt:0: fault: a font is 4096 bytes"},
};

class IssuecheckTest : public ::testing::Test {
 protected:
  // A tree without the tool or the issue skips these tests instead of failing them. A skip in
  // SetUp also keeps the test body from running. The presence of mag1.dat stands for the whole set
  // of generated files.
  void SetUp() override {
    if (!fs::exists(build_dir() / "issuecheck")) GTEST_SKIP() << "build/issuecheck is not built";
    if (!fs::exists(issue_stage() / "mag1.dat")) GTEST_SKIP() << "the issue files are not built";
  }
};

TEST_F(IssuecheckTest, TheBuiltIssueHasNoFault) {
  // The path is quoted here because check() passes its options on unquoted.
  const ToolRun run = check(issue_stage(), shell_quote((build_dir() / "issue-extra").string()));
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // Looked for apart from the exit code, so a fault that is printed but not counted in the exit
  // code still fails the test.
  EXPECT_EQ(run.output.find(": fault:"), std::string::npos) << run.output;
}

TEST_F(IssuecheckTest, FindsEachFaultWithFileAndLine) {
  for (const BadCase& bad : kCases) {
    SCOPED_TRACE(bad.name);
    // Made anew for each case, so one broken file cannot leak into the next case and the order of
    // the table does not matter.
    TempDir temp;
    // The copy is flat: the iterator does not descend, and copy_file throws on a directory, so the
    // stage must hold plain files.
    for (const auto& file : fs::directory_iterator(issue_stage())) {
      fs::copy_file(file.path(), temp.path() / file.path().filename());
    }
    // Must follow the copy, since cases remove copied files or, as with backg.ans, build the bad
    // file from the good one.
    bad.spoil(temp.path());
    // The staged issue is expected to come without ROM.fnt, so the missing-font case needs no
    // spoiling, just the option.
    const bool fonts = std::string(bad.name).find("font") != std::string::npos;
    const ToolRun run = check(temp.path(), fonts ? "--require-fonts" : "");
    EXPECT_EQ(run.exit_code, 1) << run.output;
    // A piece of the output is enough, because one broken file may give further faults beside the
    // expected one.
    EXPECT_NE(run.output.find(bad.expected), std::string::npos) << "expected \"" << bad.expected << "\" in\n"
                                                                << run.output;
  }
}

TEST_F(IssuecheckTest, NulBytesAfterTheLastItemAreNoFault) {
  // They read as one more, empty, item, which ends the article like any last item.
  TempDir temp;
  for (const auto& file : fs::directory_iterator(issue_stage())) {
    fs::copy_file(file.path(), temp.path() / file.path().filename());
  }
  // The bytes go behind the file's own last line end, so they form an item of their own and leave
  // the real last item unchanged.
  write_bytes(temp.path() / "I.dat", read_bytes(temp.path() / "I.dat") + std::string(32, '\0'));
  const ToolRun run = check(temp.path(), shell_quote((build_dir() / "issue-extra").string()));
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // Stricter than looking for a fault: no line may mention the file at all. The search also hits
  // names with the same ending, such as II.dat and arI.dat.
  EXPECT_EQ(run.output.find("I.dat"), std::string::npos) << run.output;
}

// A file from a Linux editor: the cause comes first, with the fix, and the
// findings it would cause in that file (one item of a whole file, over 80
// characters, a list too short) are not given; quoted text is in the
// terminal's characters.
TEST_F(IssuecheckTest, ALinuxEditorsFileGetsItsCauseFirstAndTheFix) {
  TempDir temp;
  for (const auto& file : fs::directory_iterator(issue_stage())) {
    fs::copy_file(file.path(), temp.path() / file.path().filename());
  }
  write_bytes(temp.path() / "mag1.dat", lf_ends(read_bytes(temp.path() / "mag1.dat")));
  // This file has two causes at once, UTF-8 text and bare LFs. The UTF-8 one is expected as the
  // reported cause, and its fix repairs the line ends in the same pipeline.
  write_bytes(temp.path() / "I.dat", "caf\xC3\xA9 \xE2\x94\x80\n" + lf_ends(nine_lines()));  // café ─
  const std::string extra = shell_quote((build_dir() / "issue-extra").string());
  for (const char* locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    // Built by hand because check() puts the program first and leaves no place for the LC_ALL
    // assignment before it.
    const ToolRun run =
        run_tool(std::string("LC_ALL=") + locale + " " + shell_quote((build_dir() / "issuecheck").string()) + " " +
                 shell_quote(temp.path().string()) + " " + extra);
    EXPECT_EQ(run.exit_code, 1);
    const bool utf8 = std::string(locale) == "C.UTF-8";
    // The bytes C3 A9 of é read as ├⌐ in code page 437, and E2 94 80 as ΓöÇ; in the C locale these
    // become +- and GoC, while é and ─ themselves each become one question mark. The fix writes to
    // a .dos file and then renames it, because redirecting onto the input would empty it before
    // iconv reads it. The sed pattern takes any run of CRs, so a line that already has one does
    // not get a second.
    const std::string first_lines[] = {
        "mag1.dat:1: fault: LF line ends (a Linux editor's): DOS text ends each line with CR LF, and the programs "
        "read LF-ended lines as one; fix: sed -i 's/\\r*$/\\r/' " +
            (temp.path() / "mag1.dat").string(),
        std::string("I.dat:1: fault: UTF-8 text where code page 437 is expected: \"") + (utf8 ? "café ─" : "caf? ?") +
            "\" shows on the PC as \"" + (utf8 ? "caf├⌐ ΓöÇ" : "caf+- GoC") + "\"; fix: iconv -f UTF-8 -t CP437 " +
            (temp.path() / "I.dat").string() + " | sed 's/\\r*$/\\r/' > " + (temp.path() / "I.dat").string() +
            ".dos && mv " + (temp.path() / "I.dat").string() + ".dos " + (temp.path() / "I.dat").string(),
    };
    std::istringstream lines(run.output);
    std::string line;
    // Whole lines are compared, and in this order: the two causes must be the first two lines of
    // the output.
    for (const std::string& want : first_lines) {
      ASSERT_TRUE(std::getline(lines, line));
      EXPECT_EQ(line, want);
    }
    for (const char* name : {"mag1.dat", "I.dat"}) {
      const std::string faults = std::string(name) + ":";
      std::size_t count = 0;
      for (std::size_t at = run.output.find(faults); at != std::string::npos; at = run.output.find(faults, at + 1)) {
        // Counts a match just at the start of a line, since "I.dat:" also occurs inside names such
        // as arI.dat and inside quoted text.
        if (at == 0 || run.output[at - 1] == '\n') ++count;
      }
      EXPECT_EQ(count, 2u) << name << ": the cause and that its other checks wait, nothing else\n" << run.output;
    }
  }
}

TEST_F(IssuecheckTest, RefusesAFolderThatIsNotThere) {
  const ToolRun run = check(build_dir() / "no-such-issue-folder");
  // A folder that cannot be opened gets its own code, so a caller can tell it from an issue with
  // faults, which gives 1.
  EXPECT_EQ(run.exit_code, 2) << run.output;
}

}  // namespace
}  // namespace lumo::test
