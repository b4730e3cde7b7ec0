#pragma once
// The PC speaker's square wave, band-limited at the edges (PolyBLEP) and faded in and
// out over a few milliseconds so a tone starts and stops without a click.

#include <atomic>
#include <cstdint>
#include <span>

namespace platform::sdl {

class SquareWave {
 public:
  static constexpr float kVolume = 0.2f;
  static constexpr double kRampSeconds = 0.004;

  explicit SquareWave(int sample_rate) : sampleRate_(sample_rate) {}

  // 0 silences; frequencies the sample rate cannot carry are silent too. Any thread.
  void SetFrequency(std::uint32_t frequencyHz) { targetHz_.store(frequencyHz); }
  // The next samples (the audio thread).
  void Fill(std::span<float> out);
  int sample_rate() const { return sampleRate_; }

 private:
  int sampleRate_;
  std::atomic<std::uint32_t> targetHz_{0};
  std::uint32_t hz_ = 0;
  double phase_ = 0;  // 0..1 within a period; high for the first half
  float level_ = 0;   // the fade, 0..1
};

}  // namespace platform::sdl
