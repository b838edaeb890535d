/*
 * Plays a tracker module through libxmp one tick at a time, keeping the mixed samples and a
 * snapshot of the position for a screen to read. load must succeed first; each play_tick then
 * mixes a tick, copies its samples out and lets take_state refresh the snapshot. event reads notes
 * straight from the loaded module, independent of the playing position. The flag loaded_ guards
 * playing, note lookup and teardown, while ended_ stops further mixing. render_module runs the
 * same sequence to collect samples in memory.
 */
#include "platform/programs/module_player.h"

#include <xmp.h>

#include <algorithm>
#include <cstring>

namespace lumo {

namespace {

// A full meter of 64 takes 32 ticks to fall to nothing.
constexpr int kLevelFallPerTick = 2;

xmp_context as_context(void* context) { return static_cast<xmp_context>(context); }

std::string load_problem(int code) {
  // libxmp returns its error codes negated, hence the minus sign.
  switch (-code) {
    case XMP_ERROR_FORMAT: return "not a module this player knows";
    case XMP_ERROR_LOAD: return "the module is damaged or incomplete";
    case XMP_ERROR_DEPACK: return "the module cannot be unpacked";
    default: return "the module cannot be loaded";
  }
}

std::string trimmed_name(const char* name, std::size_t size) {
  // strnlen stops at the array's size, so a name that fills it without a terminating zero is not
  // read past its end.
  std::string text(name, strnlen(name, size));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Lowest byte first: 34 12 reads as 0x1234. Nothing is checked here, so the caller must know that
// at + bytes lies within b.
std::uint32_t read_le(std::span<const std::uint8_t> b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

// libxmp plays an S3M whose samples are cut short as if the missing part
// were silence; a module cut short anywhere is refused here instead.
std::string s3m_problem(std::span<const std::uint8_t> b) {
  constexpr std::size_t kHeader = 0x60;
  constexpr std::size_t kInstrument = 0x50;
  // Anything without the S3M signature passes, leaving libxmp to judge other formats.
  if (b.size() < kHeader || std::memcmp(b.data() + 0x2C, "SCRM", 4) != 0) return "";
  std::string damaged = "the module is damaged or incomplete";
  const std::size_t orders = read_le(b, 0x20, 2);
  const std::size_t instruments = read_le(b, 0x22, 2);
  const std::size_t patterns = read_le(b, 0x24, 2);
  // One byte per order follows the header, then the two-byte pointers, instruments before
  // patterns.
  const std::size_t pointers = kHeader + orders;
  if (pointers + 2 * (instruments + patterns) > b.size()) return damaged;
  for (std::size_t i = 0; i < instruments; ++i) {
    // Pointers count units of 16 bytes, so 0x0010 means offset 256. Zero marks an entry without
    // data and is skipped.
    const std::size_t at = std::size_t{read_le(b, pointers + 2 * i, 2)} * 16;
    if (at == 0) continue;
    if (at + kInstrument > b.size()) return damaged;
    if (b[at] != 1) continue;  // only sample instruments carry data
    // The sample's pointer is 24 bits wide with its high byte stored first, apart from the low 16:
    // 0x01 and 0x0002 give 0x010002 * 16 = 0x100020.
    const std::size_t data = (std::size_t{b[at + 0x0D]} << 16 | read_le(b, at + 0x0E, 2)) * 16;
    // The length counts sample positions, not bytes: 1000 in 16-bit stereo takes 4000 bytes.
    std::size_t length = read_le(b, at + 0x10, 4);
    if ((b[at + 0x1F] & 2) != 0) length *= 2;  // stereo
    if ((b[at + 0x1F] & 4) != 0) length *= 2;  // 16-bit
    if (length > 0 && data + length > b.size()) return damaged;
  }
  for (std::size_t p = 0; p < patterns; ++p) {
    const std::size_t at = std::size_t{read_le(b, pointers + 2 * (instruments + p), 2)} * 16;
    if (at == 0) continue;
    // A pattern starts with its own two-byte length. The first test must come before the second,
    // which reads those two bytes.
    if (at + 2 > b.size() || at + read_le(b, at, 2) > b.size()) return damaged;
  }
  return "";
}

}  // namespace

// Creating the context can fail; the null pointer is kept and load reports it.
ModulePlayer::ModulePlayer() : context_(xmp_create_context()) {}

ModulePlayer::~ModulePlayer() {
  if (context_ == nullptr) return;
  // libxmp wants the reverse of the starting order: end the player, release the module, then free
  // the context.
  if (loaded_) {
    xmp_end_player(as_context(context_));
    xmp_release_module(as_context(context_));
  }
  xmp_free_context(as_context(context_));
}

std::string ModulePlayer::load(std::span<const std::uint8_t> module_bytes, int sample_rate) {
  if (context_ == nullptr) return "the player cannot start";
  if (module_bytes.empty()) return "the file is empty";
  if (std::string problem = s3m_problem(module_bytes); !problem.empty()) return problem;
  const int loaded = xmp_load_module_from_memory(
      as_context(context_), module_bytes.data(), static_cast<long>(module_bytes.size()));
  if (loaded != 0) return load_problem(loaded);
  // Format 0 is libxmp's default, signed 16-bit interleaved stereo, which play_tick relies on. If
  // starting fails the module is released here, because loaded_ is not yet set and the destructor
  // would leave it.
  if (xmp_start_player(as_context(context_), sample_rate, 0) != 0) {
    xmp_release_module(as_context(context_));
    return "the player cannot start";
  }
  loaded_ = true;
  ended_ = false;
  xmp_module_info info;
  xmp_get_module_info(as_context(context_), &info);
  state_ = PlayerState{};
  state_.song_name = trimmed_name(info.mod->name, sizeof info.mod->name);
  state_.format = trimmed_name(info.mod->type, sizeof info.mod->type);
  state_.orders = info.mod->len;
  state_.channels = info.mod->chn;
  state_.speed = info.mod->spd;
  state_.tempo = info.mod->bpm;
  // Asked before the first tick so that the total time can be shown at once.
  xmp_frame_info frame;
  xmp_get_frame_info(as_context(context_), &frame);
  state_.total_ms = frame.total_time;
  return "";
}

bool ModulePlayer::play_tick() {
  // Cleared before any return, so tick_samples is empty whenever this gives false.
  samples_.clear();
  if (!loaded_ || ended_) return false;
  if (xmp_play_frame(as_context(context_)) != 0) {
    ended_ = true;
    return false;
  }
  xmp_frame_info frame;
  xmp_get_frame_info(as_context(context_), &frame);
  // libxmp would repeat the song for ever. The tick that begins the repeat is already mixed but is
  // dropped.
  if (frame.loop_count > 0) {  // the song has come round to its start again
    ended_ = true;
    return false;
  }
  // The buffer belongs to libxmp and is reused for the next tick, so it is copied. buffer_size is
  // in bytes: at 44100 Hz and tempo 125 a tick has 3528 bytes, or 1764 values.
  const auto* data = static_cast<const std::int16_t*>(frame.buffer);
  samples_.assign(data, data + frame.buffer_size / static_cast<int>(sizeof(std::int16_t)));
  take_state();
  return true;
}

void ModulePlayer::take_state() {
  xmp_frame_info frame;
  xmp_get_frame_info(as_context(context_), &frame);
  state_.order = frame.pos;
  state_.pattern = frame.pattern;
  state_.row = frame.row;
  state_.rows = frame.num_rows;
  state_.speed = frame.speed;
  state_.tempo = frame.bpm;
  state_.elapsed_ms = frame.time;
  state_.total_ms = frame.total_time;
  const int shown = std::min(state_.channels, kMaxShownChannels);
  for (int c = 0; c < shown; ++c) {
    const xmp_channel_info& channel = frame.channel_info[c];
    const int volume = std::clamp(static_cast<int>(channel.volume), 0, kFullLevel);
    // Only a row's first tick can strike; otherwise a note would jump back to its peak throughout
    // the row.
    const bool struck = frame.frame == 0 && channel.event.note > 0 && channel.event.note < XMP_KEY_OFF;
    if (struck) {
      peaks_[c] = volume;
    } else if (channel.event.note >= XMP_KEY_OFF && frame.frame == 0) {
      peaks_[c] = 0;
    } else {
      peaks_[c] = std::max(peaks_[c] - kLevelFallPerTick, 0);
    }
    // The current volume caps the falling peak. Struck at 48, a note shows 38 five ticks later, or
    // 20 if its volume has dropped to 20.
    state_.levels[c] = std::min(peaks_[c], volume);
  }
}

NoteEvent ModulePlayer::event(int pattern, int row, int channel) const {
  if (!loaded_) return {};
  xmp_module_info info;
  xmp_get_module_info(as_context(context_), &info);
  const xmp_module& mod = *info.mod;
  if (pattern < 0 || pattern >= mod.pat || channel < 0 || channel >= mod.chn) return {};
  const xmp_pattern* pat = mod.xxp[pattern];
  if (pat == nullptr || row < 0 || row >= pat->rows) return {};
  // Patterns hold no notes themselves: each channel names a track, and tracks can be shared. The
  // track's own row count is checked as well before indexing.
  const int track_index = pat->index[channel];
  if (track_index < 0 || track_index >= mod.trk) return {};
  const xmp_track* track = mod.xxt[track_index];
  if (track == nullptr || row >= track->rows) return {};
  const xmp_event& e = track->event[row];
  return NoteEvent{e.note, e.ins, e.vol, e.fxt, e.fxp};
}

RenderResult render_module(std::span<const std::uint8_t> module_bytes, double max_seconds) {
  RenderResult result;
  ModulePlayer player;
  result.problem = player.load(module_bytes);
  if (!result.problem.empty()) return result;
  result.total_ms = player.state().total_ms;
  // The cast cuts to whole frames before doubling, so the limit never splits a stereo pair: 2
  // seconds are 176400 values.
  const auto max_samples = static_cast<std::size_t>(max_seconds * kSampleRate) * kOutputChannels;
  while (result.samples.size() < max_samples && player.play_tick()) {
    const auto tick = player.tick_samples();
    // The last tick is cut to the room left, so the result does not exceed the limit.
    const std::size_t room = max_samples - result.samples.size();
    result.samples.insert(result.samples.end(), tick.begin(),
                          tick.begin() + static_cast<std::ptrdiff_t>(std::min(room, tick.size())));
  }
  return result;
}

}  // namespace lumo
