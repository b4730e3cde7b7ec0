/*
 * Ties a backend to its settings and video state, and tracks which machine is installed. Pictures
 * reach the backend only after a change, and a request to quit becomes an exception.
 */
#include "platform/machine.h"

#include <stdexcept>
#include <utility>

#include "platform/errors.h"

namespace platform {
// The faults are read from config_ because the parameter has been moved from; config_ must
// therefore be declared before pendingFaults_.
Machine::Machine(std::unique_ptr<Backend> backend, Config config)
    : backend_(std::move(backend)), config_(std::move(config)), pendingFaults_(config_.faults) {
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

void Machine::CloseDisplay() { backend_->CloseDisplay(); }

void Machine::CheckQuit() {
  if (backend_->QuitRequested()) throw QuitRequest();
}

namespace machine_detail {
void NoMachineInstalled() {
  throw std::logic_error(
      "no machine is installed: build a platform::Machine and install it with a MachineScope "
      "before using the services of the platform, the graphics or the program");
}

std::size_t NewPartIndex() {
  static std::size_t next = 0;
  return next++;
}
}  // namespace machine_detail

MachineScope::MachineScope(Machine& machine) : previous_(machine_detail::installed) {
  machine_detail::installed = &machine;
}
// Puts back the machine that was installed before, so scopes can nest if they end in reverse
// order.
MachineScope::~MachineScope() { machine_detail::installed = previous_; }

}  // namespace platform
