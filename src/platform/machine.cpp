#include "platform/machine.h"

#include <cassert>
#include <utility>

#include "platform/errors.h"

namespace platform {
namespace {
Machine* installed = nullptr;
std::uint64_t machinesMade = 0;
}

Machine::Machine(std::unique_ptr<Backend> backend, Config config)
    : backend_(std::move(backend)),
      config_(std::move(config)),
      pending_faults_(config_.faults),
      serial_(++machinesMade) {
  video_.SetMode(config_.adapter);
}

Machine::~Machine() = default;

void Machine::PresentIfChanged() {
  if (video_.changed()) backend_->Present(video_.TakeFrame());
}

void Machine::PresentNow() {
  PresentIfChanged();
  backend_->ShowNow();
}

void Machine::CheckQuit() {
  if (backend_->QuitRequested()) throw QuitRequest();
}

Machine& CurrentMachine() {
  assert(installed != nullptr);
  return *installed;
}

bool HasMachine() { return installed != nullptr; }

MachineScope::MachineScope(Machine& machine) : previous_(installed) { installed = &machine; }
MachineScope::~MachineScope() { installed = previous_; }

}  // namespace platform
