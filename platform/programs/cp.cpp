// cp.EXE: the module player. One thread: between two waits it mixes as much
// as the sound device takes (or, silent, as much as the clock has run), then
// draws the state of the tick being heard.
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <thread>

#include "platform/programs/media_programs.h"
#include "platform/programs/module_player.h"
#include "platform/programs/player_screen.h"
#include "platform/sound_out.h"

namespace lumo {

namespace {

constexpr std::size_t kMaxModuleBytes = 64u << 20;

bool is_escape(const Key& key) { return key.ch == 27; }

// What has been mixed, tick by tick, so the screen shows the tick the
// reader hears rather than the one just mixed.
struct MixedTick {
  std::int64_t end_frame = 0;
  PlayerState state;
};

class PlayerLoop {
 public:
  PlayerLoop(ProgramIo& io, ModulePlayer& player, const CpOptions& options, std::string file_name)
      : io_(io), player_(player), options_(options), file_name_(std::move(file_name)) {}

  void run() {
    sound_ = io_.host.open_sound(SoundRequest{options_.device, kSampleRate, options_.latency_us});
    clock_base_us_ = io_.host.now_us();
    shown_ = player_.state();
    std::int64_t next_draw_us = clock_base_us_;
    while (true) {
      const std::int64_t now_us = io_.host.now_us();
      const std::int64_t heard = sound_->audible() ? feed_device() : keep_time(now_us);
      while (!ticks_.empty() && ticks_.front().end_frame <= heard) {
        shown_ = ticks_.front().state;
        ticks_.pop_front();
      }
      if (!ticks_.empty()) shown_ = ticks_.front().state;
      if (song_ended_ && ticks_.empty()) break;
      if (song_ended_ && sound_->audible()) {
        // Some devices never report an empty queue: allow the buffer's length.
        if (end_deadline_us_ == 0) end_deadline_us_ = now_us + 2 * options_.latency_us + 200'000;
        if (now_us >= end_deadline_us_) break;
      }
      if (escape_pressed()) {
        sound_->stop();
        break;
      }
      if (now_us >= next_draw_us) {
        draw();
        next_draw_us = std::max(next_draw_us + options_.frame_interval_us, now_us + 1000);
      }
      wait_until(next_draw_us);
    }
    give_back_keys();
  }

 private:
  bool mix_tick() {
    if (song_ended_ || !player_.play_tick()) {
      song_ended_ = true;
      return false;
    }
    mixed_frames_ += static_cast<std::int64_t>(player_.tick_samples().size() / kOutputChannels);
    ticks_.push_back({mixed_frames_, player_.state()});
    return true;
  }

  // Writes until the device is full; returns the frame being heard.
  std::int64_t feed_device() {
    // Never more than the latency ahead of the clock, for devices that take
    // everything at once (ALSA's "null") and would end the song at once.
    const std::int64_t ahead_frames =
        static_cast<std::int64_t>(options_.latency_us) * kSampleRate / 1'000'000;
    const std::int64_t allowed = keep_pace(io_.host.now_us()) + ahead_frames;
    while (sound_->audible()) {
      if (pending_.empty() || pending_at_ >= pending_.size()) {
        if (mixed_frames_ >= allowed || !mix_tick()) break;
        const auto tick = player_.tick_samples();
        pending_.assign(tick.begin(), tick.end());
        pending_at_ = 0;
      }
      const int frames = sound_->write(std::span(pending_).subspan(pending_at_));
      pending_at_ += static_cast<std::size_t>(frames) * kOutputChannels;
      if (pending_at_ < pending_.size()) break;  // the device is full for now
    }
    if (!sound_->audible()) {  // the device went away: go on by the clock
      clock_base_us_ = io_.host.now_us();
      clock_base_frame_ = heard_frames_;
      return keep_time(clock_base_us_);
    }
    const std::int64_t written = mixed_frames_ - static_cast<std::int64_t>(
                                                     (pending_.size() - pending_at_) / kOutputChannels);
    heard_frames_ = std::max<std::int64_t>(written - sound_->queued_frames(), 0);
    return heard_frames_;
  }

  std::int64_t keep_pace(std::int64_t now_us) const {
    return clock_base_frame_ + (now_us - clock_base_us_) * kSampleRate / 1'000'000;
  }

  // Silent: mixes as far as the clock has run; returns the frame "heard".
  std::int64_t keep_time(std::int64_t now_us) {
    heard_frames_ = keep_pace(now_us);
    while (mixed_frames_ < heard_frames_ && mix_tick()) {
    }
    return heard_frames_;
  }

  // With a device open the device's clock rules: a host whose clock is not
  // the real one (dosrun, headless) would otherwise spin while it plays.
  void wait_until(std::int64_t deadline_us) {
    const std::int64_t wanted_us = deadline_us - io_.host.now_us();
    const auto real_start = std::chrono::steady_clock::now();
    io_.host.wait(deadline_us, WaitReason::pause);
    if (!sound_->audible() || io_.keyboard.has_key() || wanted_us <= 0) return;
    const auto real_us = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - real_start)
                             .count();
    if (real_us < wanted_us / 2) {
      std::this_thread::sleep_for(std::chrono::microseconds(wanted_us - real_us));
    }
  }

  bool escape_pressed() {
    while (auto key = io_.keyboard.take()) {
      if (is_escape(*key)) return true;
      held_keys_.push_back(*key);
    }
    return false;
  }

  // Keys other than Escape belong to whoever reads the keyboard next.
  void give_back_keys() {
    std::deque<Key> later;
    while (auto key = io_.keyboard.take()) later.push_back(*key);
    for (const Key& key : held_keys_) io_.keyboard.press(key);
    for (const Key& key : later) io_.keyboard.press(key);
  }

  void draw() {
    PlayerView view;
    view.file_name = file_name_;
    view.state = shown_;
    view.sound_output = sound_->audible() ? sound_->name() : "";
    view.events = [this](int pattern, int row, int channel) {
      return player_.event(pattern, row, channel);
    };
    draw_player_screen(io_.display, view);
  }

  ProgramIo& io_;
  ModulePlayer& player_;
  const CpOptions& options_;
  std::string file_name_;
  std::unique_ptr<SoundOut> sound_;
  std::deque<MixedTick> ticks_;
  std::vector<std::int16_t> pending_;
  std::size_t pending_at_ = 0;
  std::int64_t mixed_frames_ = 0;
  std::int64_t heard_frames_ = 0;
  std::int64_t clock_base_us_ = 0;
  std::int64_t clock_base_frame_ = 0;
  bool song_ended_ = false;
  std::int64_t end_deadline_us_ = 0;
  PlayerState shown_;
  std::vector<Key> held_keys_;
};

void complain(ProgramIo& io, const std::string& text) { complain_and_wait(io, "cp.EXE: " + text + "."); }

}  // namespace

void play_module(ProgramIo& io, const std::vector<std::string>& args, const CpOptions& options) {
  if (args.empty()) {
    print_line(io, "cp.EXE: usage: cp.EXE FILE.S3M");
    return;
  }
  const FileBytes file = read_program_file(io, args[0], kMaxModuleBytes);
  if (file.problem != FileProblem::none) {
    complain(io, file_problem_text(file.problem, args[0]));
    return;
  }
  ModulePlayer player;
  if (const std::string problem = player.load(file.bytes); !problem.empty()) {
    complain(io, "cannot play " + args[0] + ": " + problem);
    return;
  }
  const BottomRowKeeper bottom_row(io.display);
  PlayerLoop(io, player, options, args[0]).run();
  bottom_row.restore();
}

void run_cp(ProgramCall& call) {
  ProgramIo io = program_io(call);
  play_module(io, call.args, CpOptions{});
}

}  // namespace lumo
