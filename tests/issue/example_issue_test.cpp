// The author's path of docs/issue.md: the sample issue taken apart, the
// plain files of docs/example-issue/ laid over it, checked by issuecheck,
// packed by mkissue, and read by the viewer.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/harness/shell.h"
#include "tests/viewer/viewer_run.h"

namespace lumo::test {
namespace {

// One pass through the whole chain, each stage working on the output of the one before: a stage
// whose result the next cannot do without is an ASSERT, the rest are EXPECTs.
TEST(ExampleIssue, PacksChecksAndReadsInTheViewer) {
  LUMO_NEED_MAGAZINE();
  for (const char* tool : {"mkissue", "issuecheck"}) {
    if (!fs::exists(build_dir() / tool)) GTEST_SKIP() << "needs build/" << tool;
  }
  if (run_shell("command -v unzip").exit_code != 0) GTEST_SKIP() << "needs unzip";
  TempDir work;
  const fs::path issue = work.path() / "my-issue";
  const fs::path magazine = work.path() / "my-magazine";
  const auto q = [](const fs::path& path) { return shell_quote(path.string()); };
  const std::string steps =
      "mkdir -p " + q(issue) + " " + q(magazine) + " && unzip -q " + q(magazine_dir() / "data.dat") + " -d " +
      q(issue) + " && cp " + q(source_dir() / "docs" / "example-issue") + "/* " + q(issue) + "/";
  ASSERT_EQ(run_shell(steps + " 2>&1").exit_code, 0);

  const ShellRun check = run_shell(q(build_dir() / "issuecheck") + " --require-fonts " + q(issue));
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_NE(check.output.find("issuecheck: 0 fault(s), 0 warning(s)"), std::string::npos) << check.output;
  // Standard error is merged in because the last check of this test searches pack.output for a
  // notice.
  const ShellRun pack = run_shell(q(build_dir() / "mkissue") + " " + q(magazine / "data.dat") + " " + q(issue) + " 2>&1");
  ASSERT_EQ(pack.exit_code, 0) << pack.output;

  // The viewer gets copies in its own directory, so what it does there cannot touch my-magazine,
  // where the text edition is made later.
  ViewerRun run(false);
  fs::copy_file(magazine / "data.dat", run.dir.path() / "data.dat");
  fs::copy_file(magazine_dir() / "kvx.com", run.dir.path() / "kvx.com");
  // These calls only queue steps; run_magview_script() below plays them. Each step checks the
  // screen reached by the previous key, then presses the key that leads to the next.
  run.then_press(keys::kEnter);  // the font chooser
  run.then([](ViewerRun& r) {
    EXPECT_NE(r.row(5).find("an issue of your own making"), std::string::npos) << r.row(5);
    EXPECT_NE(r.row(8).find("Welcome"), std::string::npos);
    EXPECT_NE(r.row(10).find("Make an Issue"), std::string::npos);
    EXPECT_NE(r.row(19).find("what this example issue is"), std::string::npos);
    r.press(keys::kEnter);
  });
  run.then([](ViewerRun& r) {
    // The heading is 28 characters long, hence the 28; a change to its wording has to change both.
    EXPECT_EQ(r.row(7, 1, 28), "WELCOME TO THE EXAMPLE ISSUE");
    r.press(keys::kEnter);  // back to the menu
  });
  run.then([](ViewerRun& r) {
    // The count depends on where Articles stands in the example's first menu, so it must follow if
    // rows are added or moved.
    for (int i = 0; i < 4; ++i) r.press(keys::kDown);  // Articles, the list in mag3.dat
    r.press(keys::kEnter);
  });
  run.then([](ViewerRun& r) {
    EXPECT_NE(r.row(8).find("Dear Diary"), std::string::npos);
    r.press(keys::kEnter);
  });
  run.then([](ViewerRun& r) { EXPECT_NE(r.display().text().find("DEAR DIARY"), std::string::npos); });
  EXPECT_TRUE(run.run_magview_script());
  // Steps still queued would mean the viewer ended before their checks ran, which would otherwise
  // go unnoticed.
  EXPECT_EQ(run.script.size(), 0u);

  // The plain-text edition is the example's own: its menus and articles.
  const ShellRun edition =
      run_shell("cd " + q(magazine) + " && " + q(build_dir() / "textedition") + " </dev/null 2>&1");
  ASSERT_EQ(edition.exit_code, 0) << edition.output;
  std::ifstream in(magazine / "lumo01.asc", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  for (const char* own : {"Make an Issue", "Dear Diary", "WELCOME TO THE EXAMPLE ISSUE", "DEAR DIARY"}) {
    EXPECT_NE(text.find(own), std::string::npos) << own;
  }
  // Finding the example's texts does not prove that the sample's were replaced, so the old
  // editorial must also be absent.
  EXPECT_EQ(text.find("the very first issue of THE LUMO MAGAZINE"), std::string::npos)
      << "the sample's editorial, which the example's I.dat replaced";
  EXPECT_NE(pack.output.find("lumo01.asc left out"), std::string::npos) << "the sample's edition was packed";
}

}  // namespace
}  // namespace lumo::test
