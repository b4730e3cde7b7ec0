#pragma once
// State a service keeps for the machine it serves: it lives in the installed machine,
// so each machine has its own, made afresh with the machine, and nothing carries over
// from one run (or test) to the next.

#include "platform/machine.h"

namespace platform {

template <typename State>
class PerMachine {
 public:
  State& Get() { return CurrentMachine().part<State>(); }
};

}  // namespace platform
