/*
 * Fills buffers from one square wave and checks the samples: silence before a frequency is set, a
 * fade in, the right pitch, then a fade out to exact zero. The Fill calls must run in this order,
 * since each goes on from the state the one before left.
 */
#include "platform/sdl/square_wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using platform::sdl::SquareWave;

TEST(SdlSquareWave, FadesInPlaysThePitchAndFadesOutToSilence) {
  const int rate = 48000;
  SquareWave wave(rate);
  std::vector<float> samples(rate);
  wave.Fill(samples);
  for (float s : samples) ASSERT_EQ(s, 0.0f);

  wave.SetFrequency(440);
  wave.Fill(samples);
  const int ramp = static_cast<int>(SquareWave::kRampSeconds * rate);
  // No click: the first samples are quiet, and full volume comes only after the fade.
  EXPECT_LT(std::fabs(samples[0]), 0.01f);
  for (int i = 0; i < ramp / 2; ++i) ASSERT_LT(std::fabs(samples[i]), SquareWave::kVolume * 0.6f);
  float peak = 0;
  int crossings = 0;
  for (int i = 1; i < rate; ++i) {
    peak = std::max(peak, std::fabs(samples[i]));
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
  }
  // One second holds 440 periods with two sign changes each, 880 in all; the margin of 2 allows
  // for the cut ends.
  EXPECT_NEAR(crossings, 2 * 440, 2);
  EXPECT_GT(peak, SquareWave::kVolume * 0.9f);
  EXPECT_LT(peak, SquareWave::kVolume * 1.2f);

  wave.SetFrequency(0);
  std::vector<float> tail(ramp * 2);
  wave.Fill(tail);
  for (int i = 0; i < ramp / 2; ++i) EXPECT_GT(std::fabs(tail[i]), 0.0f) << "fades, not cut";
  for (int i = ramp + 1; i < ramp * 2; ++i) ASSERT_EQ(tail[i], 0.0f);
}

// 5000 Hz is more than half the rate, 4000 Hz, so samples at 8000 Hz cannot represent it.
TEST(SdlSquareWave, ToneAboveWhatTheRateCarriesIsSilent) {
  SquareWave wave(8000);
  wave.SetFrequency(5000);
  std::vector<float> samples(800);
  wave.Fill(samples);
  for (float s : samples) ASSERT_EQ(s, 0.0f);
}

}  // namespace
