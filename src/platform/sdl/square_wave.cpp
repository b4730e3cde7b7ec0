/*
 * Renders the requested frequency as audio, reading the target once per Fill while pitch, phase
 * and fade level carry over, so the wave runs unbroken across buffers.
 */
#include "platform/sdl/square_wave.h"

#include <algorithm>

namespace platform::sdl {
namespace {
// The correction that rounds a jump at phase 0 over one sample either side.
double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    // At t = 0 this gives -1, so the wave's high level of 1 starts from 0.
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}
}  // namespace

void SquareWave::Fill(std::span<float> out) {
  std::uint32_t target = targetHz_.load();
  if (target * 2u >= static_cast<std::uint32_t>(sampleRate_)) target = 0;
  // A target of 0 leaves the last pitch in place, so the fade-out still has a tone to play.
  if (target != 0) hz_ = target;
  const float step = static_cast<float>(1.0 / (kRampSeconds * sampleRate_));
  const float goal = target != 0 ? 1.0f : 0.0f;
  for (float& sample : out) {
    level_ = level_ < goal ? std::min(goal, level_ + step) : std::max(goal, level_ - step);
    if (level_ == 0.0f) {
      sample = 0.0f;
      phase_ = 0.0;
      continue;
    }
    const double dt = static_cast<double>(hz_) / sampleRate_;
    double value = phase_ < 0.5 ? 1.0 : -1.0;
    value += PolyBlep(phase_, dt);
    // The fall at phase 0.5 is shifted to 0, where PolyBlep expects a jump.
    double half = phase_ + 0.5;
    if (half >= 1.0) half -= 1.0;
    value -= PolyBlep(half, dt);
    sample = static_cast<float>(value) * kVolume * level_;
    phase_ += dt;
    if (phase_ >= 1.0) phase_ -= 1.0;
  }
}

}  // namespace platform::sdl
