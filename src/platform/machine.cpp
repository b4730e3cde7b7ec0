#include "platform/machine.h"

#include <stdexcept>
#include <utility>

#include "platform/errors.h"

namespace platform {
namespace {
Machine* installed = nullptr;
}

Machine::Machine(std::unique_ptr<Backend> backend, Config config)
    : backend_(std::move(backend)),
      config_(std::move(config)),
      pending_faults_(config_.faults) {
  video_.SetMode(config_.adapter);
}

Machine::~Machine() {
  // A part made later may lean on one made earlier.
  while (!owned_.empty()) owned_.pop_back();
}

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
  if (installed == nullptr) {
    throw std::logic_error("no machine is installed: build a platform::Machine and install it with a MachineScope "
                           "before using the services of the platform, the graphics or the program");
  }
  return *installed;
}

namespace machine_detail {
std::size_t NewPartIndex() {
  static std::size_t next = 0;
  return next++;
}
}  // namespace machine_detail

bool HasMachine() { return installed != nullptr; }

MachineScope::MachineScope(Machine& machine) : previous_(installed) { installed = &machine; }
MachineScope::~MachineScope() { installed = previous_; }

}  // namespace platform
