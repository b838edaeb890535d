// cp.EXE: the module rendered without a device, its screen on the fake
// clock, how it ends, and where the keys go.
#include <algorithm>
#include <cmath>
#include <memory>
#include <span>

#include "platform/programs/media_programs.h"
#include "platform/programs/module_player.h"
#include "platform/programs/player_screen.h"
#include "tests/media/media_fixture.h"
#include "tests/media/s3m_builder.h"

namespace lumo {
namespace {

// Two orders of 16 rows at speed 3, tempo 125: 2 x 16 x 60 ms = 1.92 s.
constexpr std::int64_t kSongUs = 1'920'000;

// Builds the shared song: both patterns hold four notes in each of rows 0 to 15, pattern 1 an
// octave above pattern 0. Most tests here rest on its exact length and on single notes of it, so a
// change moves the expected times, the golden screen and the damaged-file cases.
std::vector<std::uint8_t> demo_module() {
  test::S3mSong song;
  song.name = "LuMo test tune";
  song.channels = 4;
  song.speed = 3;
  song.orders = {0, 1};
  song.patterns.assign(2, {});
  for (int p = 0; p < 2; ++p) {
    for (int row = 0; row < 16; ++row) {
      for (int c = 0; c < 4; ++c) {
        test::S3mNote n;
        n.row = row;
        n.channel = c;
        // Channel 2 in pattern 0 gets octave 3 + 0 + 0 = 3; its semitone at row 4 is (4 + 6) % 12
        // = 10, an A#.
        n.octave = 3 + c % 2 + p;
        n.semitone = (row + 3 * c) % 12;
        n.instrument = 1 + c % 2;
        // Channel 0 fades from 64 at row 0 to 36 at row 7 and starts again at 64 on row 8; -1
        // leaves the volume out of the other channels' notes.
        n.volume = c == 0 ? 64 - 4 * (row % 8) : -1;
        if (c == 2 && row == 4) {
          n.command = 'D';
          n.info = 0x0F;
        }
        // The builder writes 64 rows per pattern. Without this break both orders would run to
        // their end and the song would last 2 x 64 x 60 ms = 7.68 s.
        if (c == 3 && row == 15) n.command = 'C';  // on to the next order
        song.patterns[static_cast<std::size_t>(p)].push_back(n);
      }
    }
  }
  return test::build_s3m(song);
}

// Renders twice: once with a limit far beyond the song, so that the song's own end stops it, and
// once with a limit inside the song.
TEST(ModulePlayer, RendersTheWholeSongAudiblyWithoutADevice) {
  const RenderResult r = render_module(demo_module(), 60.0);
  ASSERT_EQ(r.problem, "");
  EXPECT_EQ(r.total_ms, 1920);
  // The samples are interleaved, so their number is divided by the channels before the rate. A
  // tick at tempo 125 is 20 ms; the tolerance below is just over one tick.
  const double seconds = static_cast<double>(r.samples.size()) / kOutputChannels / kSampleRate;
  EXPECT_NEAR(seconds, 1.92, 0.021) << "ends with the song, not repeated";
  double energy = 0;
  for (std::int16_t s : r.samples) energy += static_cast<double>(s) * s;
  const double rms = std::sqrt(energy / static_cast<double>(r.samples.size()));
  EXPECT_GT(rms, 1000.0) << "not silent";
  // Sound in both halves of the song, not only at its start.
  const auto half = r.samples.size() / 2;
  // Passes if at least one sample of the second half is not zero.
  EXPECT_NE(std::count(r.samples.begin() + static_cast<std::ptrdiff_t>(half), r.samples.end(), 0),
            static_cast<std::ptrdiff_t>(r.samples.size() - half));

  // Here the limit decides: the result is exactly half a second of frames, not rounded up to a
  // tick or row.
  const RenderResult cut = render_module(demo_module(), 0.5);
  EXPECT_EQ(cut.samples.size(), static_cast<std::size_t>(0.5 * kSampleRate) * kOutputChannels);
}

TEST(ModulePlayer, NamesNotesAndEffectsAsScreamTrackerWritesThem) {
  struct Case {
    std::uint8_t note, effect, param;
    const char* note_text;
    const char* effect_text;
  };
  // Notes count from 1, with twelve to an octave, and 13 is C-0: 61 gives (61 - 1) / 12 = 5
  // remainder 0, which reads C-4. Some parameters change on the way to text: 0x24 of effect 0x08
  // reads 12 in hex, half its value, and effect 0 is blank only while its parameter is 0 too.
  const Case kCases[] = {
      {0, 0, 0, "...", "..."},      {61, 0xA3, 0x06, "C-4", "A06"},
      {62, 0x0A, 0x0F, "C#4", "D0F"}, {13, 0x0D, 0x10, "C-0", "C10"},
      {120, 0xAB, 0x7D, "B-8", "T7D"}, {0x81, 0x0E, 0x41, "^^^", "S31"},
      {73, 0x08, 0x24, "C-5", "X12"}, {59, 0x00, 0x37, "A#3", "J37"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(note_name(c.note), c.note_text);
    EXPECT_EQ(effect_name(c.effect, c.param), c.effect_text);
  }
}

// Checks the loaded pattern data first and then plays a single tick, which is enough to strike the
// four notes of row 0.
TEST(ModulePlayer, ReadsThePatternsAndLightsTheMetersOfStruckNotes) {
  ModulePlayer player;
  ASSERT_EQ(player.load(demo_module()), "");
  EXPECT_EQ(player.state().song_name, "LuMo test tune");
  EXPECT_EQ(player.state().channels, 4);
  // Channel 3, row 5 of pattern 0: A#3, instrument 1, no volume, D0F.
  EXPECT_EQ(player.event(0, 4, 2), (NoteEvent{13 + 3 * 12 + 10, 1, 0, 0x0A, 0x0F}));
  // The arguments are pattern, row and channel, counted from 0. A place outside the song gives an
  // empty event rather than a failure, so a caller may ask for more channels than the song has.
  EXPECT_EQ(player.event(0, 4, 9), NoteEvent{}) << "no such channel";
  EXPECT_EQ(player.event(7, 0, 0), NoteEvent{}) << "no such pattern";
  ASSERT_TRUE(player.play_tick());
  for (int c = 0; c < 4; ++c) EXPECT_GT(player.state().levels[static_cast<std::size_t>(c)], 40);
  // The song has four channels, so the fifth meter must stay dark.
  EXPECT_EQ(player.state().levels[4], 0);
}

// Draws the screen straight from a hand-made view, without a module or a host, and compares only
// the end of the last row. An empty output name stands for silent play.
TEST(PlayerScreen, TheStatusLineNamesWhatTheSoundGoesThrough) {
  const struct {
    std::string output;
    std::string ends_with;
  } cases[] = {
      {"ALSA", " sound: ALSA "},
      {"Web Audio", " sound: Web Audio "},
      {"", " sound: none, playing silently "},
  };
  for (const auto& c : cases) {
    Display display;
    PlayerView view;
    view.file_name = "1.S3M";
    view.sound_output = c.output;
    draw_player_screen(display, view);
    const std::string status = display.row_text(Display::kRows);
    // Must hold before the next line: with a shorter status the unsigned subtraction would wrap
    // round and substr would throw.
    ASSERT_GE(status.size(), c.ends_with.size()) << status;
    EXPECT_EQ(status.substr(status.size() - c.ends_with.size()), c.ends_with) << status;
  }
}

using PlayerTest = test::MediaTest;

TEST_F(PlayerTest, ScreenAtOneSecondOnTheFakeClock) {
  write_file("1.S3M", demo_module());
  // A copy is kept because the player goes on after the hook returns and puts row 25 back when it
  // ends.
  Display seen;
  host.set_idle_hook([&](WaitReason reason, std::int64_t) {
    EXPECT_EQ(reason, WaitReason::pause);
    // The hook runs at every wait. The key check keeps a queued Escape from being followed by a
    // second one and by a later picture.
    if (host.now_us() >= 1'000'000 && !keyboard.has_key()) {
      seen = display;
      keyboard.press(keys::kEscape);
    }
  });
  ProgramIo program = io();
  play_module(program, {"1.S3M"}, CpOptions{});  // the headless host's sound is the silent one
  // 1.033 s: order 2 (pattern 1) row 1.
  EXPECT_NE(seen.row_text(3).find("order 02/02"), std::string::npos) << seen.row_text(3);
  // Compares the whole screen with the stored one, so a change of layout or of the demo song needs
  // a new golden file.
  test::expect_golden("cp_one_second.txt", seen.dump());
}

// What a device of the host heard, and how it was asked for.
struct Heard {
  SoundRequest request;
  // Interleaved, as they were written. They are kept outside the device because the player's side
  // owns that object, while the test reads them after play has ended.
  std::vector<std::int16_t> samples;
  int stops = 0;
};

// A sound device on the fake clock: it takes all that is written and plays
// it as the clock runs; with a limit it goes away, as one unplugged, once
// that many frames came.
class DeviceOnTheFakeClock final : public SoundOut {
 public:
  // Holds references to the host and to the record, so both must outlive the device. The clock is
  // read here, and played time counts from the opening of the device, not from zero.
  DeviceOnTheFakeClock(Host& clock, Heard& heard, std::int64_t frames_until_gone)
      : clock_(clock), heard_(heard), frames_until_gone_(frames_until_gone), start_us_(clock.now_us()) {}
  bool audible() const override { return !gone_; }
  const char* name() const override { return "test device"; }
  // Takes a block whole or not at all. The block that reaches the limit is still stored and
  // reported as written; from the next call on the answer is 0 frames and audible() is false.
  int write(std::span<const std::int16_t> interleaved) override {
    if (gone_) return 0;
    heard_.samples.insert(heard_.samples.end(), interleaved.begin(), interleaved.end());
    // A negative limit never matches, which makes a device that stays to the end.
    if (frames_until_gone_ >= 0 && written_frames() >= frames_until_gone_) gone_ = true;
    return static_cast<int>(interleaved.size() / kOutputChannels);
  }
  // What is left to play is what was written less what the clock has played since the opening:
  // after 500,000 us half a second of frames is gone. The floor of 0 covers a clock that has run
  // past the last frame written.
  int queued_frames() override {
    const std::int64_t played = (clock_.now_us() - start_us_) * kSampleRate / 1'000'000;
    return static_cast<int>(std::max<std::int64_t>(written_frames() - played, 0));
  }
  void stop() override { ++heard_.stops; }

 private:
  // Worked out from the record itself, so there is no second counter to keep in step.
  std::int64_t written_frames() const { return static_cast<std::int64_t>(heard_.samples.size() / kOutputChannels); }

  Host& clock_;
  Heard& heard_;
  std::int64_t frames_until_gone_;
  std::int64_t start_us_;
  bool gone_ = false;
};

// Runs the song with a device that stays and with one that goes away after a quarter of a second.
// Both must show the same place in the song at the same clock time; only the status line and the
// amount heard differ.
TEST_F(PlayerTest, PlaysThroughTheHostsSoundAndGoesOnByTheClockWhenItGoesAway) {
  write_file("1.S3M", demo_module());
  // The rendering without a device serves as the reference for what the device should hear.
  const RenderResult whole = render_module(demo_module(), 60.0);
  ASSERT_EQ(whole.problem, "");
  struct Case {
    const char* what;
    std::int64_t frames_until_gone;  // -1: never
    const char* status_ends_with;
  };
  const Case kCases[] = {
      {"a device", -1, " sound: test device "},
      {"a device gone after 0.25 s", kSampleRate / 4, " sound: none, playing silently "},
  };
  for (const Case& c : kCases) {
    // A new host starts its clock at zero and has no hooks, so the display and keyboard must be
    // attached again before anything runs.
    host = HeadlessHost{};
    host.attach(display, keyboard);
    Heard heard;
    // Called when the player asks for sound; the request is noted here and checked after play.
    host.set_sound([&](const SoundRequest& request) {
      heard.request = request;
      return std::make_unique<DeviceOnTheFakeClock>(host, heard, c.frames_until_gone);
    });
    Display seen;
    host.set_idle_hook([&](WaitReason, std::int64_t) {
      if (host.now_us() >= 1'000'000 && !keyboard.has_key()) {
        seen = display;
        keyboard.press(keys::kEscape);
      }
    });
    ProgramIo program = io();
    play_module(program, {"1.S3M"}, CpOptions{});

    EXPECT_EQ(heard.request.device, "default") << c.what;
    EXPECT_EQ(heard.request.sample_rate, kSampleRate) << c.what;
    EXPECT_EQ(heard.request.latency_us, CpOptions{}.latency_us) << c.what;
    // The clock rules either way: at 1.033 s order 2 is playing.
    EXPECT_NE(seen.row_text(3).find("order 02/02"), std::string::npos) << c.what << ": " << seen.row_text(3);
    const std::string status = seen.row_text(Display::kRows);
    EXPECT_TRUE(status.ends_with(c.status_ends_with)) << c.what << ": " << status;
    // What the device got is the song from its start, mixed as without one.
    ASSERT_LE(heard.samples.size(), whole.samples.size()) << c.what;
    // This form of std::equal does not know where the second range ends, so the size check above
    // has to come first.
    EXPECT_TRUE(std::equal(heard.samples.begin(), heard.samples.end(), whole.samples.begin())) << c.what;
    const std::int64_t heard_frames = static_cast<std::int64_t>(heard.samples.size() / kOutputChannels);
    if (c.frames_until_gone < 0) {
      EXPECT_GE(heard_frames, kSampleRate) << c.what << ": fed as far as the clock ran";
    } else {
      // The device takes its last block whole, so it may hear a little more than its limit, but
      // less than a tenth of a second more.
      EXPECT_GE(heard_frames, c.frames_until_gone) << c.what;
      EXPECT_LT(heard_frames, c.frames_until_gone + kSampleRate / 10) << c.what << ": nothing written once gone";
    }
    // The count is one in both cases, also for the device that had already gone.
    EXPECT_EQ(heard.stops, 1) << c.what << ": Escape stops the sound at once";
  }
}

TEST_F(PlayerTest, EndsOnEscapeOrAtTheSongsEnd) {
  struct Case {
    const char* what;
    std::int64_t escape_at_us;  // -1: never
    // The clock must stand between these two times when play_module returns. The escape case
    // allows 40 ms from the key to the end, the other 60 ms past the song.
    std::int64_t ends_from_us, ends_by_us;
  };
  const Case kCases[] = {
      {"escape", 500'000, 500'000, 540'000},
      {"song end", -1, kSongUs, kSongUs + 60'000},
  };
  for (const Case& c : kCases) {
    write_file("1.S3M", demo_module());
    // Fills the screen with a pattern, so that the check of row 25 can tell a row put back from a
    // blank one.
    fill_screen('x', 0x1E);
    host = HeadlessHost{};
    host.attach(display, keyboard);
    // The player takes Escape out of the queue, so an empty queue cannot show that it was already
    // pressed; this flag can.
    bool pressed = false;
    host.set_idle_hook([&](WaitReason, std::int64_t) {
      if (c.escape_at_us >= 0 && !pressed && host.now_us() >= c.escape_at_us) {
        keyboard.press(keys::kEscape);
        pressed = true;
      }
    });
    ProgramIo program = io();
    play_module(program, {"1.S3M"}, CpOptions{});
    EXPECT_GE(host.now_us(), c.ends_from_us) << c.what;
    EXPECT_LE(host.now_us(), c.ends_by_us) << c.what;
    EXPECT_NE(display.row_text(1).find("cp.EXE  module player"), std::string::npos)
        << c.what << ": the player's screen stays";
    EXPECT_EQ(display.row_text(25), std::string(80, 'x')) << c.what << ": row 25 is put back";
    EXPECT_FALSE(keyboard.has_key()) << c.what;
  }
}

// Puts F1, 'a' and Escape in the queue, and expects Escape to be found behind the other two while
// those stay for whoever reads next.
TEST_F(PlayerTest, KeysDuringPlayGoToThePlayerWhichTakesOnlyEscape) {
  write_file("1.S3M", demo_module());
  // As while the interpreter runs a command: F1 is an ordinary key then,
  // even with its hot key suspended after a visit of the extraction screen.
  keyboard.set_command_running(true);
  keyboard.set_hot_key_state(1, HotKeyState::suspended);
  int step = 0;
  // At most one key goes in per wait, from 0.3 s on, so the player has a chance to look at the
  // queue between them.
  host.set_idle_hook([&](WaitReason, std::int64_t) {
    if (host.now_us() < 300'000) return;
    if (step == 0) keyboard.press(keys::function(1));
    if (step == 1) keyboard.press(keys::printable('a'));
    if (step == 2) keyboard.press(keys::kEscape);
    ++step;
  });
  ProgramIo program = io();
  play_module(program, {"1.S3M"}, CpOptions{});
  EXPECT_LT(host.now_us(), 500'000);
  EXPECT_FALSE(keyboard.remembered(1)) << "the hot-key trap saw nothing";
  // Order counts as well as number: the two keys must come out as they were typed.
  ASSERT_EQ(keyboard.size(), 2u);
  EXPECT_EQ(keyboard.take(), keys::function(1));
  EXPECT_EQ(keyboard.take(), keys::printable('a'));
}

TEST_F(PlayerTest, BrokenOrMissingModulesGiveAMessageAndAKeyWait) {
  const std::vector<std::uint8_t> module = demo_module();
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;  // empty: no file
    std::string message;
  };
  // The demo module is 976 bytes long, with its samples last. Twenty bytes less leaves 44 of the
  // second sample's 64; a third is 325 bytes, which ends inside the first pattern, as that begins
  // at byte 272.
  const Case kCases[] = {
      {"cut in the samples",
       {module.begin(), module.end() - 20},
       "cp.EXE: cannot play 1.S3M: the module is damaged or incomplete.\r\n"},
      {"cut in the patterns",
       {module.begin(), module.begin() + static_cast<std::ptrdiff_t>(module.size() / 3)},
       "cp.EXE: cannot play 1.S3M: the module is damaged or incomplete.\r\n"},
      {"no module", std::vector<std::uint8_t>(300, 'z'),
       "cp.EXE: cannot play 1.S3M: not a module this player knows.\r\n"},
      {"missing", {}, "cp.EXE: cannot find 1.S3M.\r\n"},
  };
  for (const Case& c : kCases) {
    // The file of the case before must go, or the missing case would find it.
    std::filesystem::remove(directory / "1.S3M");
    if (!c.bytes.empty()) write_file("1.S3M", c.bytes);
    out.text.clear();
    int key_waits = 0;
    host.set_idle_hook([&](WaitReason reason, std::int64_t) {
      // A pause here would mean that the player had begun to play.
      EXPECT_EQ(reason, WaitReason::key) << c.what;
      ++key_waits;
      // Ends the wait; without a key the program could not return.
      keyboard.press(keys::kEnter);
    });
    ProgramIo program = io();
    play_module(program, {"1.S3M"}, CpOptions{});
    EXPECT_EQ(out.text, c.message + "Press any key.\r\n") << c.what;
    EXPECT_EQ(key_waits, 1) << c.what;
    EXPECT_FALSE(keyboard.has_key()) << c.what;
  }
}

}  // namespace
}  // namespace lumo
