#pragma once
// State a platform service keeps for the machine it serves: started afresh whenever
// another machine is installed, so nothing carries over from one run (or test) to the next.

#include <cstdint>

#include "platform/machine.h"

namespace platform {

template <typename State>
class PerMachine {
 public:
  State& Get() {
    const std::uint64_t serial = CurrentMachine().serial();
    if (serial != serial_) {
      state_ = State{};
      serial_ = serial;
    }
    return state_;
  }

 private:
  std::uint64_t serial_ = 0;
  State state_{};
};

}  // namespace platform
