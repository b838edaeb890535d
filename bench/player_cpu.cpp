// Player CPU: the processor share of cp.EXE while it plays (silent, paced by
// the clock; then through ALSA's "null" device when it opens), with its screen
// rendered for a terminal at every update. Picture time: pv.exe and bv.exe
// from reading the file to the last cell drawn.
//
//   bench_player_cpu [MODULE.S3M [PICTURE.GIF]]   (defaults: generated ones)
#include <gif_lib.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/clocks.h"
#include "platform/display.h"
#include "platform/host_shared/alsa_sound.h"
#include "platform/keyboard.h"
#include "platform/programs/media_programs.h"
#include "platform/programs/module_player.h"
#include "platform/terminal/renderer.h"
#include "tests/media/s3m_builder.h"

namespace {

using bench::cpu_us;
using bench::monotonic_us;

// Real time; every present renders the changed cells as a terminal gets
// them. After the run's length it presses Escape, or a key when asked for one.
class BenchHost : public lumo::Host {
 public:
  // sound: ALSA for the player, else the silent sound.
  explicit BenchHost(std::int64_t length_us, bool sound = false) : length_us_(length_us), sound_(sound) {}
  // The host only borrows both objects. present() and wait() dereference these pointers unchecked,
  // so attach must run first, and the display and keyboard must outlive the host. Both measure
  // functions declare them before the host for that reason.
  void attach(lumo::Display& display, lumo::Keyboard& keyboard) override {
    display_ = &display;
    keyboard_ = &keyboard;
  }
  void present() override { bytes_ += renderer_.frame(*display_, true).size(); }
  // Sleeps first and renders after, so the terminal sees the display as it stands at the due time.
  void frame(std::int64_t due_us) override {
    bench::sleep_until_us(due_us);
    present();
  }
  // Renders before looking at the reason, so whatever was drawn last is counted even when the wait
  // ends at once. A key wait is answered immediately with Space and ignores the run's length.
  void wait(std::int64_t deadline_us, lumo::WaitReason reason) override {
    present();
    if (reason == lumo::WaitReason::key) {
      keyboard_->press(lumo::keys::kSpace);
      return;
    }
    // The length is checked only on entering a wait, so a run can overshoot by one wait. With
    // 5,000,000 us, a wait entered at 4,990,000 still sleeps to its deadline, and the next one
    // presses Escape instead of sleeping.
    if (monotonic_us() - start_us_ >= length_us_) {
      keyboard_->press(lumo::keys::kEscape);
      return;
    }
    bench::sleep_until_us(deadline_us);
  }
  std::int64_t now_us() override { return monotonic_us(); }
  double clock_seconds() override { return 0; }
  void beep() override {}
  std::unique_ptr<lumo::SoundOut> open_sound(const lumo::SoundRequest& request) override {
    return sound_ ? lumo::open_alsa_sound(request) : lumo::silent_sound();
  }
  // Starts the run's length afresh, so setup after construction does not shorten it. The byte
  // count is left as it is.
  void restart() { start_us_ = monotonic_us(); }
  std::size_t terminal_bytes() const { return bytes_; }

 private:
  std::int64_t length_us_;
  bool sound_;
  std::int64_t start_us_ = monotonic_us();
  lumo::Display* display_ = nullptr;
  lumo::Keyboard* keyboard_ = nullptr;
  lumo::Renderer renderer_;
  std::size_t bytes_ = 0;
};

// Drops the programs' text output, so writing it adds nothing to the figures.
class NoOutput : public lumo::Output {
 public:
  void write(std::string_view) override {}
};

// Eight channels, a note on every row of every channel, 64 rows, 4 orders.
std::vector<std::uint8_t> busy_module() {
  lumo::test::S3mSong song;
  song.name = "bench";
  song.channels = 8;
  song.orders = {0, 1, 0, 1};
  // Two empty patterns, which the order list plays twice each. The loops below put 64 x 8 = 512
  // notes in each.
  song.patterns.assign(2, {});
  for (int p = 0; p < 2; ++p)
    for (int row = 0; row < 64; ++row)
      for (int c = 0; c < 8; ++c) {
        lumo::test::S3mNote n;
        n.row = row;
        n.channel = c;
        n.octave = 2 + c % 4;
        // Spreads the pitches within one octave: row 3, channel 2, pattern 1 gives 15 + 14 + 1 =
        // 30, and 30 % 12 = 6.
        n.semitone = (row * 5 + c * 7 + p) % 12;
        n.instrument = 1 + c % 2;
        // Cycles through 40, 48 and 56, within the format's maximum of 64.
        n.volume = 40 + (row % 3) * 8;
        song.patterns[static_cast<std::size_t>(p)].push_back(n);
      }
  return lumo::test::build_s3m(song);
}

// The library's write callback: UserData is the pointer handed to EGifOpen. It must return the
// full length, since a smaller count means a failed write.
int write_to_vector(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

std::vector<std::uint8_t> busy_gif(int width, int height) {
  std::vector<std::uint8_t> bytes;
  int error = 0;
  // The encoder keeps the address of bytes, so the vector must stay in place until EGifCloseFile.
  GifFileType* gif = EGifOpen(&bytes, write_to_vector, &error);
  std::vector<GifColorType> colours(256);
  for (int i = 0; i < 256; ++i) {
    // Entry 100 becomes (100, 155, 188), as 700 & 255 = 188. The red part alone makes all 256
    // entries distinct.
    colours[static_cast<std::size_t>(i)] = {static_cast<GifByteType>(i),
                                            static_cast<GifByteType>(255 - i),
                                            static_cast<GifByteType>((i * 7) & 255)};
  }
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
  std::vector<GifPixelType> line(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    // Neighbouring pixels in a row always differ, as x and x + 1 differ in the lowest bit; x = 5,
    // y = 3 gives 6.
    for (int x = 0; x < width; ++x) line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>((x ^ y) & 255);
    EGifPutLine(gif, line.data(), width);
  }
  // Closing writes the end of the stream through the callback, so it must come before bytes is
  // returned.
  EGifCloseFile(gif, &error);
  // The library made its own copy of the map for the screen, so this one is still ours to free.
  GifFreeMapObject(map);
  return bytes;
}

// A path that cannot be opened yields an empty vector, not an error.
std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // The temporary stream closes at the end of this statement, so the file is complete when the
  // function returns.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

lumo::ProgramIo io_for(lumo::Display& display, lumo::Keyboard& keyboard, lumo::Host& host,
                       lumo::Output& out, const std::filesystem::path& dir) {
  // The lookup captures dir by value, so it does not depend on the caller's path. A name with no
  // file in dir gives nullopt.
  return lumo::ProgramIo{display, keyboard, host, out,
                         [dir](std::string_view name) -> std::optional<std::filesystem::path> {
                           const auto path = dir / std::string(name);
                           if (std::filesystem::exists(path)) return path;
                           return std::nullopt;
                         }};
}

// Plays the module for about five seconds and prints the cost. Rendering runs in this process, so
// its processor time is part of the share.
void measure_player(const std::filesystem::path& dir, bool device, const char* what) {
  constexpr std::int64_t kLengthUs = 5'000'000;
  lumo::Display display;
  lumo::Keyboard keyboard;
  BenchHost host(kLengthUs, device);
  host.attach(display, keyboard);
  NoOutput out;
  lumo::ProgramIo io = io_for(display, keyboard, host, out, dir);
  lumo::CpOptions options;
  // Matters only when device is true; otherwise the host's open_sound ignores the request and
  // returns the silent sound.
  options.device = "null";
  host.restart();
  const std::int64_t wall_start = monotonic_us();
  const std::int64_t cpu_start = cpu_us();
  lumo::play_module(io, {"bench.s3m"}, options);
  const std::int64_t wall = monotonic_us() - wall_start;
  const std::int64_t cpu = cpu_us() - cpu_start;
  // Opens the device once more to learn whether it is audible, after both clocks were read so that
  // the probe stays out of the figures.
  const bool device_opened =
      !device ||
      lumo::open_alsa_sound(lumo::SoundRequest{options.device, lumo::kSampleRate, options.latency_us})->audible();
  std::printf("player, %s: %.2f s played, processor %.1f ms = %.2f%% of one core, "
              "%zu terminal bytes (%.1f KB/s)%s\n",
              what, static_cast<double>(wall) / 1e6, static_cast<double>(cpu) / 1e3,
              100.0 * static_cast<double>(cpu) / static_cast<double>(wall), host.terminal_bytes(),
              static_cast<double>(host.terminal_bytes()) / 1024.0 / (static_cast<double>(wall) / 1e6),
              device_opened ? "" : "  [the null device did not open: silent]");
}

void measure_picture(const std::filesystem::path& dir, const char* file, const char* what,
                     bool gif) {
  constexpr int kRuns = 20;
  lumo::Display display;
  lumo::Keyboard keyboard;
  // Length 0: a wait for another reason than a key gets Escape at once, so no wait sleeps and the
  // time is the viewer's own work.
  BenchHost host(0);
  host.attach(display, keyboard);
  NoOutput out;
  lumo::ProgramIo io = io_for(display, keyboard, host, out, dir);
  std::int64_t worst = 0;
  std::int64_t total = 0;
  for (int i = 0; i < kRuns; ++i) {
    const std::int64_t start = monotonic_us();
    // pv.exe waits for a key after drawing; the bench host presses one at once.
    if (gif) lumo::view_gif(io, {file}); else lumo::view_sac(io, {file});
    // Includes finding and reading the file and, through the host's wait, rendering the picture
    // for the terminal.
    const std::int64_t took = monotonic_us() - start;
    worst = std::max(worst, took);
    total += took;
  }
  std::printf("picture, %s: %.2f ms on average, %.2f ms at worst (%d runs)\n", what,
              static_cast<double>(total) / kRuns / 1e3, static_cast<double>(worst) / 1e3, kRuns);
}

}  // namespace

int main(int argc, char** argv) {
  // The process number keeps two benchmarks running at once out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("lumo-bench-player-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  write_file(dir / "bench.s3m", argc > 1 ? read_file(argv[1]) : busy_module());
  write_file(dir / "pic.gif", argc > 2 ? read_file(argv[2]) : busy_gif(320, 200));
  write_file(dir / "big.gif", busy_gif(1024, 1024));
  // The header carries width 160 and height 100, low byte first. One byte per pixel follows,
  // 16,008 bytes in all; as 160 is a multiple of 16, every row is the same.
  std::vector<std::uint8_t> sac{'S', 'A', 'C', '1', 160, 0, 100, 0};
  for (int i = 0; i < 160 * 100; ++i) sac.push_back(static_cast<std::uint8_t>(i % 16));
  write_file(dir / "pic.sac", sac);

  measure_player(dir, false, "no device (silent, paced by the clock)");
  measure_player(dir, true, "ALSA \"null\" device");
  measure_picture(dir, "pic.gif", argc > 2 ? "pv.exe, the given GIF" : "pv.exe, 320x200 GIF", true);
  measure_picture(dir, "big.gif", "pv.exe, 1024x1024 GIF", true);
  measure_picture(dir, "pic.sac", "bv.exe, 160x100 .sac", false);
  // Only after the last measurement, since each run reads its file from here again.
  std::filesystem::remove_all(dir);
  return 0;
}
