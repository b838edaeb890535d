// Text files on channels: opening, reading items, the end, positions,
// closing, and their failures.
#include <gtest/gtest.h>

#include "tests/harness/session.h"
#include "tests/services/failure_helpers.h"

namespace lumo {
namespace {

using test::failure_of;

class FilesTest : public ::testing::Test {
 protected:
  FilesTest() {
    // Covers the ways an item can end: a comma, a line end, a closing quote with a comma inside
    // the quotes, and blanks before the line end. The last line holds only blanks.
    s.write_file("mag1.dat", "one,two\r\n\"three, four\"\r\nfive   \r\n   ");
    s.write_file("sub/list.dat", "a\r\n");
    s.write_file("sub/inner/keep.txt", "x");
  }
  test::Session s;
  // Must stay below the session, as members are initialised in the order they are declared.
  Runtime& rt = s.runtime;
};

TEST_F(FilesTest, ReadsItemsUpToTrailingBlanks) {
  rt.open_input("mag1.dat", 1);
  EXPECT_EQ(rt.file_position(1), 1);
  EXPECT_EQ(rt.read_item(1), "one");
  // Positions count bytes from 1, and the comma is consumed with its item: "one," takes bytes 1 to
  // 4.
  EXPECT_EQ(rt.file_position(1), 5);
  EXPECT_EQ(rt.read_item(1), "two");
  EXPECT_EQ(rt.read_item(1), "three, four");
  EXPECT_EQ(rt.read_item(1), "five");
  // Blanks after the last item: not at the end, yet nothing to read.
  EXPECT_FALSE(rt.at_end(1));
  EXPECT_EQ(failure_of([&] { rt.read_item(1); }), failure_text::kInputPastEnd);
}

TEST_F(FilesTest, AtEndReadsNothing) {
  // The literal is split because a hex escape takes every hex digit that follows; the "af" of
  // "after" would become part of it.
  s.write_file("short.dat", "a\r\nb\x1A" "after");
  rt.open_input("short.dat", 7);
  const std::int64_t before = rt.file_position(7);
  EXPECT_FALSE(rt.at_end(7));
  // Asking for the end must not move the position, or the next read would lose data.
  EXPECT_EQ(rt.file_position(7), before);
  EXPECT_EQ(rt.read_item(7), "a");
  EXPECT_EQ(rt.read_item(7), "b");
  EXPECT_TRUE(rt.at_end(7));  // 1Ah is next
  // The bytes a, CR, LF and b come first, so the 1Ah is byte 5. The position stays on it and the
  // text behind it is not read.
  EXPECT_EQ(rt.file_position(7), 5);
  EXPECT_EQ(failure_of([&] { rt.read_item(7); }), failure_text::kInputPastEnd);
}

TEST_F(FilesTest, SeekPositionRereads) {
  rt.open_input("mag1.dat", 1);
  rt.read_item(1);
  rt.read_item(1);
  const std::int64_t third = rt.file_position(1);
  EXPECT_EQ(rt.read_item(1), "three, four");
  rt.seek_position(1, third);
  EXPECT_EQ(rt.read_item(1), "three, four");
  rt.seek_position(1, 1);
  EXPECT_EQ(rt.read_item(1), "one");
  rt.seek_position(1, 3);  // inside an item: reading starts there
  EXPECT_EQ(rt.read_item(1), "e");
  // A position beyond the file is accepted and reported back as given, while anything below 1 is
  // refused.
  rt.seek_position(1, 1000);  // past the end: at the end
  EXPECT_EQ(rt.file_position(1), 1000);
  EXPECT_TRUE(rt.at_end(1));
  EXPECT_EQ(failure_of([&] { rt.read_item(1); }), failure_text::kInputPastEnd);
  EXPECT_EQ(failure_of([&] { rt.seek_position(1, 0); }), failure_text::kIllegalCall);
  EXPECT_EQ(failure_of([&] { rt.seek_position(1, -5); }), failure_text::kIllegalCall);
  // The two refused seeks left the position as it was.
  EXPECT_EQ(rt.file_position(1), 1000);
}

TEST_F(FilesTest, OpenFailures) {
  struct Case {
    const char* name;
    int channel;
    const char* message;
  };
  // A missing directory anywhere in the path gives a different message from a missing file at its
  // end. The last three cases name a file that exists, so only the channel can be at fault: 1 to
  // 255 are allowed.
  const Case kCases[] = {
      {"missing.dat", 1, failure_text::kFileNotFound},
      {"sub\\missing.dat", 1, failure_text::kFileNotFound},
      {"nodir\\list.dat", 1, failure_text::kPathNotFound},
      {"sub\\nodir\\list.dat", 1, failure_text::kPathNotFound},
      {"sub", 1, failure_text::kFileNotFound},  // a directory is no file to read
      {"", 1, failure_text::kFileNotFound},
      {"mag1.dat", 0, failure_text::kIllegalCall},
      {"mag1.dat", 256, failure_text::kIllegalCall},
      {"mag1.dat", -1, failure_text::kIllegalCall},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(failure_of([&] { rt.open_input(c.name, c.channel); }), c.message)
        << c.name << " #" << c.channel;
  }
}

TEST_F(FilesTest, NamesAreDosNames) {
  rt.open_input("MAG1.DAT", 1);
  EXPECT_EQ(rt.read_item(1), "one");
  rt.open_input("SUB\\List.dat", 255);
  EXPECT_EQ(rt.read_item(255), "a");
}

TEST_F(FilesTest, AnOpenChannelCannotBeOpenedAgain) {
  rt.open_input("mag1.dat", 1);
  // The second name is a different file that exists, so it is the channel in use that causes the
  // failure.
  EXPECT_EQ(failure_of([&] { rt.open_input("sub\\list.dat", 1); }),
            failure_text::kFileAlreadyOpen);
  EXPECT_EQ(rt.read_item(1), "one");  // the first file stays open
}

TEST_F(FilesTest, ChannelsNotOpen) {
  rt.open_input("mag1.dat", 1);
  // Everything but the channel is valid in these calls; the seek goes to position 1 for that
  // reason.
  const std::function<void(int)> kCalls[] = {
      [&](int ch) { rt.read_item(ch); },
      [&](int ch) { rt.at_end(ch); },
      [&](int ch) { rt.file_position(ch); },
      [&](int ch) { rt.seek_position(ch, 1); },
  };
  for (const auto& call : kCalls) {
    // Channel 2 is allowed but not open, 0 and 256 are out of range. All three fail alike here,
    // whereas open_input reports an illegal call for the last two.
    for (const int channel : {2, 0, 256}) {
      EXPECT_EQ(failure_of([&] { call(channel); }), failure_text::kBadFileNumber) << channel;
    }
  }
}

TEST_F(FilesTest, CloseIgnoresChannelsNotOpen) {
  // Closing a channel that is not open throws nothing; an exception would fail the test.
  rt.close_file(3);
  rt.close_file(0);
  rt.open_input("mag1.dat", 1);
  rt.open_input("sub\\list.dat", 2);
  rt.close_file(1);
  EXPECT_EQ(failure_of([&] { rt.read_item(1); }), failure_text::kBadFileNumber);
  EXPECT_EQ(rt.read_item(2), "a");
  rt.close_all();
  EXPECT_EQ(failure_of([&] { rt.at_end(2); }), failure_text::kBadFileNumber);
  // Nothing is open any more, and closing everything again is still no failure.
  rt.close_all();
  rt.open_input("mag1.dat", 1);  // reopened from the start
  EXPECT_EQ(rt.read_item(1), "one");
}

TEST_F(FilesTest, EndProgramClosesChannels) {
  // Opened before the run on the session's own runtime, so the check at the end sees whether
  // end_program closed it.
  rt.open_input("mag1.dat", 1);
  const test::RunResult result = s.run_program([](Runtime& r) { r.end_program(); });
  EXPECT_EQ(result.ending, test::Ending::program_end);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(failure_of([&] { rt.read_item(1); }), failure_text::kBadFileNumber);
}

}  // namespace
}  // namespace lumo
