#pragma once
// A backend for key-driven unit tests: keys handed over in order, the tones the speaker
// was asked for, and a hook that looks at the screen each time a key is taken.

#include <deque>
#include <functional>
#include <vector>

#include "platform/errors.h"
#include "support/test_machine.h"

namespace testing_support {

class KeyFeedBackend : public QuietBackend {
 public:
  platform::KeyEvent TakeKey() override {
    if (probe) probe();
    if (keys.empty()) {
      if (quitWhenOut) {
        quit = true;
        throw platform::QuitRequest();
      }
      throw platform::ProgramExit(3, "key script ended");
    }
    platform::KeyEvent key = keys.front();
    keys.pop_front();
    return key;
  }
  void ToneOn(std::uint32_t hz) override { tones.push_back(hz); }
  bool QuitRequested() override { return quit; }

  std::deque<platform::KeyEvent> keys;
  std::vector<std::uint32_t> tones;
  std::function<void()> probe;
  bool quitWhenOut = false;
  bool quit = false;
};

}  // namespace testing_support
