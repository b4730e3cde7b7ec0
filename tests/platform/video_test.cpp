/*
 * Checks how the mode and the background shape a frame's palette, and when video memory reports a
 * picture worth presenting. TakeFrame counts as having shown the picture, so the last test calls
 * it before each step that should raise the mark anew.
 */
#include "platform/video.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(VideoMemory, FramePaletteShowsBackgroundAsColourZero) {
  VideoMemory video;
  video.SetMode(Adapter::Vga);
  video.SetBackground(5);
  VideoFrame frame = video.Frame();
  EXPECT_EQ(frame.palette[0], kEgaPalette[5]);
  EXPECT_EQ(frame.palette[5], kEgaPalette[5]);
  EXPECT_EQ(frame.palette[15], (Rgb{255, 255, 255}));
}

TEST(VideoMemory, HerculesIsBlackAndWhiteWhateverTheBackground) {
  VideoMemory video;
  video.SetMode(Adapter::Hercules);
  video.SetBackground(1);
  VideoFrame frame = video.Frame();
  EXPECT_EQ(frame.width, 720);
  EXPECT_EQ(frame.height, 348);
  EXPECT_EQ(frame.palette[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(frame.palette[1], (Rgb{255, 255, 255}));
}

TEST(VideoMemory, OnlyDrawingOnTheVisiblePageAsksForAPresent) {
  VideoMemory video;
  video.SetMode(Adapter::Vga);
  video.TakeFrame();
  video.Touch(1);
  EXPECT_FALSE(video.changed());
  video.Touch(0);
  EXPECT_TRUE(video.changed());
  video.TakeFrame();
  // Page 1 was touched while hidden, so turning to it must ask for a present without any new
  // drawing.
  video.SetVisualPage(1);
  EXPECT_TRUE(video.changed());
}

}  // namespace
}  // namespace platform
