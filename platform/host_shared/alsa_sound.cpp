#include "platform/host_shared/alsa_sound.h"

#include <alsa/asoundlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace lumo {

namespace {

void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

// Sound server plugins behind ALSA's "default" may log to stderr on their
// own while the device opens; on the reader's terminal that would land in
// the middle of the screen. Standard error points to /dev/null meanwhile.
class QuietStderr {
 public:
  QuietStderr() {
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd < 0) return;
    saved_fd_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_fd_ >= 0) ::dup2(null_fd, STDERR_FILENO);
    ::close(null_fd);
  }
  ~QuietStderr() {
    if (saved_fd_ < 0) return;
    ::dup2(saved_fd_, STDERR_FILENO);
    ::close(saved_fd_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_fd_ = -1;
};

constexpr int kChannels = 2;

class AlsaSound final : public SoundOut {
 public:
  explicit AlsaSound(snd_pcm_t* pcm) : pcm_(pcm) {}
  ~AlsaSound() override { close(); }
  AlsaSound(const AlsaSound&) = delete;
  AlsaSound& operator=(const AlsaSound&) = delete;

  bool audible() const override { return pcm_ != nullptr; }
  const char* name() const override { return "ALSA"; }

  int write(std::span<const std::int16_t> interleaved) override {
    if (pcm_ == nullptr || interleaved.size() < kChannels) return 0;
    const auto frames = static_cast<snd_pcm_uframes_t>(interleaved.size() / kChannels);
    const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, interleaved.data(), frames);
    if (written >= 0) return static_cast<int>(written);
    if (written != -EAGAIN) recover(static_cast<int>(written));
    return 0;
  }

  int queued_frames() override {
    if (pcm_ == nullptr) return 0;
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm_, &delay) < 0) return 0;
    return delay > 0 ? static_cast<int>(delay) : 0;
  }

  void stop() override {
    if (pcm_ != nullptr) snd_pcm_drop(pcm_);
  }

 private:
  // An underrun (the player was held up) or a suspend: start again quietly;
  // where that fails the device is gone.
  void recover(int error) {
    if (snd_pcm_recover(pcm_, error, 1) < 0) close();
  }

  void close() {
    if (pcm_ == nullptr) return;
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }

  snd_pcm_t* pcm_;
};

}  // namespace

std::unique_ptr<SoundOut> open_alsa_sound(const SoundRequest& request) {
  snd_lib_error_set_handler(quiet_alsa);
  const QuietStderr quiet;
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, request.device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    return silent_sound();
  }
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, kChannels,
                         static_cast<unsigned>(request.sample_rate), 1,
                         static_cast<unsigned>(request.latency_us)) < 0) {
    snd_pcm_close(pcm);
    return silent_sound();
  }
  return std::make_unique<AlsaSound>(pcm);
}

}  // namespace lumo
