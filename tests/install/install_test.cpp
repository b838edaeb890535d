// `cmake --install` lays out a tree that works on its own: the programs run
// from it, magview started outside a magazine directory names the installed
// sample issue, and the plain-text edition comes out of a copy of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/harness/paths.h"
#include "tests/harness/session.h"
#include "tests/harness/shell.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;

constexpr bool kBuiltWithWindow = LUMO_HAVE_WINDOW;  // the build's -DLUMO_WINDOW

TEST(Install, TheInstalledTreeRunsOnItsOwn) {
  if (!fs::exists(build_dir() / "magazine" / "data.dat") || !fs::exists(build_dir() / "cmake_install.cmake")) {
    GTEST_SKIP() << "build/ is not built";
  }
  TempDir temp;
  const fs::path prefix = temp.path() / "prefix";
  const ShellRun install = run_shell("cmake --install " + shell_quote(build_dir().string()) + " --prefix " +
                                     shell_quote(prefix.string()) + " 2>&1");
  ASSERT_EQ(install.exit_code, 0) << install.output;

  for (const char* file :
       {"bin/magview", "bin/textedition", "bin/dosrun", "share/man/man1/magview.1", "share/man/man1/textedition.1",
        "share/man/man1/dosrun.1", "share/doc/lumo-magazine/README.md", "share/doc/lumo-magazine/docs/issue.md",
        "share/lumo-magazine/magazine/data.dat", "share/lumo-magazine/magazine/kvx.com",
        "share/doc/lumo-magazine/copyright"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  }
  // The launcher and its icon come with the window alone (-DLUMO_WINDOW).
  for (const char* file :
       {"share/applications/lumo-magazine.desktop", "share/icons/hicolor/scalable/apps/lumo-magazine.svg"}) {
    EXPECT_EQ(fs::is_regular_file(prefix / file), kBuiltWithWindow) << file;
  }
  // The launcher starts the window in the reader's own magazine directory,
  // under the icon installed beside it; the copyright file carries the
  // fonts' notices whole.
  const auto text_of = [&](const char* file) {
    std::ifstream in(prefix / file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  if (kBuiltWithWindow) {
    const std::string launcher = text_of("share/applications/lumo-magazine.desktop");
    for (const char* line : {"\nExec=magview --window --home\n", "\nIcon=lumo-magazine\n", "\nTerminal=false\n"}) {
      EXPECT_NE(launcher.find(line), std::string::npos) << line;
    }
  }
  const std::string copyright = text_of("share/doc/lumo-magazine/copyright");
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/", 0), 0u);
  EXPECT_NE(copyright.find(" SIL OPEN FONT LICENSE"), std::string::npos);
  EXPECT_EQ(copyright.find("@FONT_NOTICES@"), std::string::npos) << "the placeholder left";
  std::ifstream page(prefix / "share/man/man1/textedition.1");
  std::stringstream page_text;
  page_text << page.rdbuf();
  EXPECT_NE(page_text.str().find(".TH TEXTEDITION 1"), std::string::npos);
  EXPECT_EQ(page_text.str().find('@'), std::string::npos) << "a placeholder left in the page";

  const std::string bin = (prefix / "bin").string();
  const ShellRun version = run_shell("PATH=" + shell_quote(bin) + ":$PATH magview --version");
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.output.rfind("magview ", 0), 0u) << version.output;

  // Outside a magazine directory: the way to the installed sample issue.
  const fs::path reader = temp.path() / "reader";
  fs::create_directory(reader);
  const ShellRun outside = run_shell("cd " + shell_quote(reader.string()) + " && " +
                                     shell_quote(bin + "/magview") + " </dev/null 2>&1");
  EXPECT_EQ(outside.exit_code, 1);
  const std::string sample = fs::canonical(prefix / "share/lumo-magazine/magazine").string();
  EXPECT_NE(outside.output.find("The sample issue is in " + sample), std::string::npos) << outside.output;

  // The launcher's way where nothing can show the magazine: refused before
  // the reader's magazine directory is made.
  const fs::path home = temp.path() / "home";
  fs::create_directory(home);
  const ShellRun launcher_run = run_shell("env -u DISPLAY -u WAYLAND_DISPLAY HOME=" + shell_quote(home.string()) + " " +
                                          shell_quote(bin + "/magview") + " --home </dev/null 2>&1");
  EXPECT_EQ(launcher_run.exit_code, 1) << launcher_run.output;
  EXPECT_FALSE(fs::exists(home / "lumo-magazine"));
  // The window's library is found from bin/: the refusal is the window's
  // own, not a missing library; a build without the window says so.
  const ShellRun window_run = run_shell("env -u DISPLAY -u WAYLAND_DISPLAY HOME=" + shell_quote(home.string()) + " " +
                                        shell_quote(bin + "/magview") + " --window --home </dev/null 2>&1");
  EXPECT_EQ(window_run.exit_code, 1) << window_run.output;
  EXPECT_NE(window_run.output.find(kBuiltWithWindow ? "shows nothing" : "this build of the magazine has no window"),
            std::string::npos)
      << window_run.output;
  EXPECT_FALSE(fs::exists(home / "lumo-magazine"));

  // The copy it suggests is a magazine directory the programs work in.
  for (const char* name : {"data.dat", "kvx.com"}) fs::copy_file(fs::path(sample) / name, reader / name);
  const ShellRun edition = run_shell("cd " + shell_quote(reader.string()) + " && " +
                                     shell_quote(bin + "/textedition") + " </dev/null");
  EXPECT_EQ(edition.exit_code, 0);
  EXPECT_NE(edition.output.find("File : lumo01.asc was created"), std::string::npos) << edition.output;
  EXPECT_GT(fs::file_size(reader / "lumo01.asc"), 1000u);
  EXPECT_FALSE(fs::exists(reader / "data"));
}

}  // namespace
}  // namespace lumo::test
