// The reader's own magazine directory (magview --home): made from the
// sample issue the first time, used as it stands afterwards.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/harness/temp_dir.h"
#include "viewer/sample_issue.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(HomeMagazine, IsMadeFromTheSampleOnceAndKeptAfterwards) {
  TempDir temp;
  const fs::path sample = temp.path() / "sample";
  fs::create_directories(sample);
  write(sample / "data.dat", "the issue");
  write(sample / "kvx.com", "the sign-off");
  const fs::path home = temp.path() / "home";
  fs::create_directories(home);

  const HomeMagazine first = home_magazine(home, sample);
  ASSERT_TRUE(first.dir) << first.problem;
  EXPECT_EQ(*first.dir, home / "lumo-magazine");
  EXPECT_EQ(read(*first.dir / "data.dat"), "the issue");
  EXPECT_EQ(read(*first.dir / "kvx.com"), "the sign-off");
  EXPECT_FALSE(fs::exists(*first.dir / "data.dat.part"));

  // What the reader's magazine holds stays: the copies F1-F3 made, the issue.
  write(*first.dir / "bv.exe", "a copied viewer");
  write(sample / "data.dat", "a newer sample");
  const HomeMagazine again = home_magazine(home, std::nullopt);
  ASSERT_TRUE(again.dir) << "no sample is needed once it is made";
  EXPECT_EQ(read(*again.dir / "data.dat"), "the issue");
  EXPECT_TRUE(fs::exists(*again.dir / "bv.exe"));
}

TEST(HomeMagazine, SaysWhyWhenItCannotBeMade) {
  TempDir temp;
  const HomeMagazine no_sample = home_magazine(temp.path(), std::nullopt);
  EXPECT_FALSE(no_sample.dir);
  EXPECT_NE(no_sample.problem.find("no sample issue"), std::string::npos) << no_sample.problem;

  // A sample without its archive: nothing half made is taken for a magazine.
  fs::create_directories(temp.path() / "sample");
  write(temp.path() / "sample" / "kvx.com", "the sign-off");
  const HomeMagazine broken = home_magazine(temp.path(), temp.path() / "sample");
  EXPECT_FALSE(broken.dir);
  EXPECT_NE(broken.problem.find("cannot make"), std::string::npos) << broken.problem;
  EXPECT_FALSE(has_issue_archive(temp.path() / "lumo-magazine"));
  EXPECT_FALSE(fs::exists(temp.path() / "lumo-magazine" / "data.dat.part"));
}

}  // namespace
}  // namespace lumo::test
