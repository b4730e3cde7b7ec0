/*
 * Plays tones through an SDL audio device whose callback pulls samples from `wave_` on SDL's audio
 * thread. ToneOn opens the device if needed, then sets the frequency; ToneOff silences the wave
 * and notes the time. The device stays open until Close, or until CloseIfIdle finds two seconds of
 * silence, and a later tone opens it again.
 */
#include "platform/sdl/speaker.h"

#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

namespace platform::sdl {
namespace {

constexpr std::uint64_t kIdleUs = 2'000'000;

}  // namespace

void Speaker::Fill(void* wave, Uint8* stream, int length_bytes) {
  // SDL counts bytes, the wave counts samples: with one channel of 4-byte floats, 2048 bytes are
  // 512 samples.
  static_cast<SquareWave*>(wave)->Fill(
      std::span<float>(reinterpret_cast<float*>(stream), static_cast<std::size_t>(length_bytes) / sizeof(float)));
}

// Opened at the first tone rather than at start-up: most of a session is silent, and
// a machine without sound then costs nothing.
void Speaker::Open() {
  // Each sound system prints its own complaints on a machine without it, so only those
  // that are there are asked.
  if (const char* chosen = std::getenv("SDL_AUDIODRIVER"); chosen == nullptr || *chosen == '\0') {
    auto exists = [](const std::string& path) {
      std::error_code error;
      return std::filesystem::exists(path, error);
    };
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string runtimeDir = runtime ? runtime : "";
    std::string drivers;
    if (!runtimeDir.empty() && exists(runtimeDir + "/pipewire-0")) drivers += "pipewire,";
    if (std::getenv("PULSE_SERVER") || (!runtimeDir.empty() && exists(runtimeDir + "/pulse/native")))
      drivers += "pulseaudio,";
    if (exists("/dev/snd")) drivers += "alsa,";
    if (drivers.empty()) {
      // Never cleared, so later tones return at once instead of searching again.
      failed_ = true;
      return;
    }
    // Drops the trailing comma: "pulseaudio,alsa," becomes "pulseaudio,alsa", tried in that order.
    drivers.pop_back();
    SDL_SetHint(SDL_HINT_AUDIODRIVER, drivers.c_str());
  }
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    failed_ = true;
    return;
  }
  SDL_AudioSpec want{};
  want.freq = wave_.sample_rate();
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = &Speaker::Fill;
  want.userdata = &wave_;
  SDL_AudioSpec have{};
  // With no changes allowed, SDL converts for the device itself, so the callback can count on mono
  // floats at the wave's rate.
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio_ == 0) {
    failed_ = true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  SDL_PauseAudioDevice(audio_, 0);
}

void Speaker::Close() {
  if (audio_ == 0) return;
  SDL_CloseAudioDevice(audio_);
  audio_ = 0;
}

void Speaker::ToneOn(std::uint32_t frequencyHz) {
  if (failed_) return;
  if (audio_ == 0) Open();
  if (audio_ == 0) return;
  wave_.SetFrequency(frequencyHz);
  toneOn_ = true;
}

void Speaker::ToneOff() {
  wave_.SetFrequency(0);
  // Only the first ToneOff after a tone sets the time, so repeated calls don't postpone the close.
  if (toneOn_) toneOffUs_ = clock_.NowUs();
  toneOn_ = false;
}

void Speaker::CloseIfIdle(std::uint64_t nowUs) {
  if (audio_ && !toneOn_ && nowUs - toneOffUs_ >= kIdleUs) Close();
}

std::optional<std::uint64_t> Speaker::NextCloseUs() const {
  if (!audio_ || toneOn_) return std::nullopt;
  return toneOffUs_ + kIdleUs;
}

}  // namespace platform::sdl
