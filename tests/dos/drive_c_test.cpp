// Drive C: is the magazine's directory: no name a command line can give
// reaches a host file outside it.
#include <gtest/gtest.h>

#include <map>

#include "dos_fixture.h"
#include "platform/programs/program.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

// The inherited machine has root() itself as drive C:, which leaves nothing outside to watch.
// make_tree() therefore moves C: down to root/mag, and outside_tree() gives a snapshot of the rest
// to compare before and after a command.
class DriveCTest : public test::DosFixture {
 protected:
  // root/mag is drive C:; root/secret.txt and root/outside/ lie beside it,
  // with links inside C: that lead out of it.
  void make_tree() {
    write_file("secret.txt", "secret");
    write_file("outside/keep.txt", "keep");
    write_file("mag/x.txt", "x\r\n");
    write_file("mag/sub/in.txt", "in sub");
    fs::create_symlink(root() / "secret.txt", root() / "mag/out_link");
    fs::create_directory_symlink(root() / "outside", root() / "mag/out_dir");
    // Its target does not exist, so writing through the link would create created.txt outside C:,
    // which outside_tree() would then list.
    fs::create_symlink(root() / "created.txt", root() / "mag/dangling");
    // A relative target counts from the link's own directory, so this one leads to mag/sub/in.txt
    // and stays inside.
    fs::create_symlink("sub/in.txt", root() / "mag/in_link");
    // Destroys the machine SetUp() made, so take references to the machine or its parts only after
    // this call.
    machine_ = std::make_unique<Machine>(host_, root() / "mag");
  }

  // Every file and link outside C:, with its contents.
  std::map<std::string, std::string> outside_tree() const {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root())) {
      // fs::relative resolves links first: mag/out_link comes out as secret.txt and just stores
      // that file's entry again. The walk itself does not descend into linked directories.
      const std::string name = fs::relative(entry.path(), root()).generic_string();
      // The slash in the prefix keeps a sibling whose name merely begins with mag in the snapshot.
      if (name == "mag" || name.starts_with("mag/")) continue;
      tree[name] = entry.is_regular_file() ? read_file(name) : "(dir)";
    }
    return tree;
  }
};

TEST_F(DriveCTest, NoNameReachesOutside) {
  struct Case {
    const char* line;
    const char* row1;
  };
  // Names come back in capitals but otherwise as typed, dots included. In sub\..\..\secret.txt the
  // first .. only returns to the root of C:, and the second is the one that would leave it.
  const Case cases[] = {
      {"type \\secret.txt", "File not found - \\SECRET.TXT"},
      {"type ..\\secret.txt", "File not found - ..\\SECRET.TXT"},
      {"type \\..\\secret.txt", "File not found - \\..\\SECRET.TXT"},
      {"type c:..\\secret.txt", "File not found - C:..\\SECRET.TXT"},
      {"type sub\\..\\..\\secret.txt", "File not found - SUB\\..\\..\\SECRET.TXT"},
      {"type out_link", "File not found - OUT_LINK"},
      {"type out_dir\\keep.txt", "File not found - OUT_DIR\\KEEP.TXT"},
      {"copy ..\\secret.txt", "File not found - ..\\SECRET.TXT"},
      {"copy out_dir\\*.*", "File not found - OUT_DIR\\*.*"},
      {"copy x.txt ..\\", "File creation error"},
      {"copy x.txt ..\\secret.txt", "File creation error"},
      {"copy x.txt \\..\\secret.txt", "File creation error"},
      {"copy x.txt out_link", "File creation error"},
      {"copy x.txt dangling", "File creation error"},
      {"del ..\\secret.txt", "File not found"},
      {"del out_dir\\*.*", "File not found"},
      {"del out_link", "File not found"},
      {"md ..\\made", "Unable to create directory"},
      {"md \\..\\made", "Unable to create directory"},
      {"md out_dir\\made", "Unable to create directory"},
      {"type x.txt >..\\out.txt", "File creation error"},
      {"type x.txt >dangling", "File creation error"},
      {"type x.txt >out_link", "File creation error"},
      {"cd ..", "Invalid directory"},
      {"cd \\..", "Invalid directory"},
      {"cd out_dir", "Invalid directory"},
      {"dk ..", "dk.exe: no directory .."},
      {"dk out_dir", "dk.exe: no directory OUT_DIR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    reset();
    // Has to follow reset(), which builds a new empty directory and a machine rooted at its top.
    make_tree();
    write_file("mag/dk.exe", make_stub("dk"));
    const auto before = outside_tree();
    run(c.line);
    EXPECT_EQ(row(1), c.row1);
    // Catches a changed or deleted file as well as a new one, such as made, out.txt or
    // created.txt.
    EXPECT_EQ(outside_tree(), before);
    EXPECT_EQ(machine().dos.current_directory(), root() / "mag");
  }
}

TEST_F(DriveCTest, ANameEndsAtANulByte) {
  make_tree();
  using namespace std::string_literals;
  Dos& dos = machine().dos;
  // The s suffix keeps the NUL bytes in the string, where a plain literal would end at the first.
  // The name is four bytes long and so differs from "..", though a host call would read just the
  // two dots.
  EXPECT_FALSE(dos.for_creation("..\0\0"s)) << "the host would take it for the parent";
  EXPECT_EQ(dos.existing("sub\\in.txt\0junk"s), root() / "mag/sub/in.txt");
  // Only new.txt counts. Were the part after the NUL used, its two .. steps would climb out of C:.
  EXPECT_EQ(dos.for_creation("new.txt\0\\..\\..\\x"s), root() / "mag/new.txt");
}

TEST_F(DriveCTest, TheRootIsTheMagazineDirectory) {
  make_tree();
  run("cd sub");
  run("cd");
  // A cd that succeeds prints nothing, so the lines with output fill rows 1 to 4 in turn.
  EXPECT_EQ(row(1), "C:\\SUB");
  run("type \\x.txt");
  EXPECT_EQ(row(2), "x");
  run("cd \\");
  EXPECT_EQ(machine().dos.current_directory(), root() / "mag");
  run("cd");
  EXPECT_EQ(row(3), "C:\\");
  run("type in_link");  // a link that stays inside C: works
  EXPECT_EQ(row(4), "in sub");
  // The directory is kept in resolved form, as mag/sub, without the detour through "..".
  run("cd sub\\..\\sub");
  EXPECT_EQ(machine().dos.current_directory(), root() / "mag/sub");
  // root() is the parent of drive C:, so it is refused and the current directory stays as it was.
  EXPECT_FALSE(machine().dos.set_current_directory(root()));
  EXPECT_EQ(machine().dos.current_directory(), root() / "mag/sub");
}

}  // namespace
}  // namespace lumo
