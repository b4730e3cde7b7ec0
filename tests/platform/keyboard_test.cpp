/*
 * Checks how the keyboard services turn scripted keys into what a DOS program reads: one byte at a
 * time through ReadKey, or both bytes at once through ReadBiosKeyEvent. The half-read key and the
 * break check belong to the installed machine, so each test starts with a new one.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include "gfx/graph/graph.h"
#include "platform/errors.h"
#include "support/scripted_machine.h"

namespace platform {
namespace {

using testing_support::ScriptedMachine;

TEST(Keyboard, ReadKeyGivesZeroThenTheScanCodeOfAnExtendedKey) {
  ScriptedMachine m("<F1>a<Alt+X>");
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyPressed());  // the scan code is still to come
  EXPECT_EQ(ReadKey(), 59);
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 0x2D);
}

TEST(Keyboard, BiosReadGivesBothBytesAtOnce) {
  ScriptedMachine m("<Up>w");
  EXPECT_EQ(ReadBiosKeyEvent(), (KeyEvent{0, 0x48}));
  EXPECT_EQ(ReadBiosKeyEvent(), (KeyEvent{'w', 0x11}));
}

TEST(Keyboard, CtrlBreakIsTheKey3OnceTheCheckIsOff) {
  {
    ScriptedMachine m("<CtrlBreak>");
    SetBreakCheck(false);
    EXPECT_EQ(ReadKey(), 3);
  }
  ScriptedMachine m("<CtrlBreak>");  // a new machine starts with the check on
  EXPECT_THROW(ReadKey(), ProgramExit);
}

TEST(Keyboard, NoPendingScanCodeCarriesOverToTheNextMachine) {
  {
    ScriptedMachine m("<F2>");
    // Only the 0 of F2 is read; its scan code is left pending when this machine goes away.
    EXPECT_EQ(ReadKey(), 0);
  }
  ScriptedMachine m("b");
  EXPECT_EQ(ReadKey(), 'b');
}

TEST(Keyboard, EveryLookShowsWhatWasDrawn) {
  ScriptedMachine m("a");
  graph::InitGraph(graph::kVga, 0);
  graph::PutPixel(1, 1, 4);
  EXPECT_TRUE(m.machine().video().changed());
  // The poll itself brings the screen up to date, which clears the changed flag; its result does
  // not matter here.
  KeyPressed();
  EXPECT_FALSE(m.machine().video().changed());
}

}  // namespace
}  // namespace platform
