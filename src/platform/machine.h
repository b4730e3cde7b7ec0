#pragma once
// The machine the program runs on: the backend, the display memory, the settings, and
// everything one running program keeps for the whole run (each layer's part: the
// graphics state, the pending I/O status, the installed handlers, the shell's and the
// music's state). main builds one and installs it for the run; a test or a tool builds
// its own, and two can live side by side, each keeping its own parts.

#include <cstdint>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/config.h"
#include "platform/video.h"

namespace platform {

class Machine {
 public:
  Machine(std::unique_ptr<Backend> backend, Config config);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Backend& backend() { return *backend_; }
  VideoMemory& video() { return video_; }
  const Config& config() const { return config_; }
  // The injected file faults still to come (config().faults as the run uses them up).
  std::vector<FaultRule>& pending_faults() { return pendingFaults_; }

  // This machine's part of type Part, made (value-initialised) at first use. Each layer
  // keeps its own part type private to it.
  template <typename Part>
  Part& part();

  // Shows the visible page if it changed since it was last shown.
  void PresentIfChanged();
  // Shows the visible page on the screen now, before a long operation during which
  // nothing looks at the keyboard (a printout).
  void PresentNow();
  // Leaves graphics mode: the display goes away on the way out.
  void CloseDisplay();
  // Throws QuitRequest once the backend reports a request to end.
  void CheckQuit();

 private:
  std::unique_ptr<Backend> backend_;
  Config config_;
  std::vector<FaultRule> pendingFaults_;
  VideoMemory video_;
  std::vector<void*> parts_;                  // by part index; null until made
  std::vector<std::shared_ptr<void>> owned_;  // in the order made, undone in reverse
};

namespace machine_detail {
inline Machine* installed = nullptr;
[[noreturn]] void NoMachineInstalled();
std::size_t NewPartIndex();
template <typename Part>
std::size_t PartIndex() {
  static const std::size_t index = NewPartIndex();
  return index;
}
}  // namespace machine_detail

template <typename Part>
Part& Machine::part() {
  const std::size_t index = machine_detail::PartIndex<Part>();
  if (index < parts_.size() && parts_[index] != nullptr) [[likely]]
    return *static_cast<Part*>(parts_[index]);
  if (index >= parts_.size()) parts_.resize(index + 1, nullptr);
  std::shared_ptr<Part> made = std::make_shared<Part>();
  Part& fresh = *made;
  parts_[index] = made.get();
  owned_.push_back(std::move(made));
  return fresh;
}

// The installed machine. Using a service with none installed is a programming error,
// reported (std::logic_error, naming the mistake) in every build. Inline, since drawing
// asks for it per pixel.
inline Machine& CurrentMachine() {
  if (machine_detail::installed == nullptr) [[unlikely]]
    machine_detail::NoMachineInstalled();
  return *machine_detail::installed;
}
inline bool HasMachine() { return machine_detail::installed != nullptr; }

// Installs a machine for the lifetime of the scope and puts the previous one back.
class MachineScope {
 public:
  explicit MachineScope(Machine& machine);
  ~MachineScope();
  MachineScope(const MachineScope&) = delete;
  MachineScope& operator=(const MachineScope&) = delete;

 private:
  Machine* previous_;
};

}  // namespace platform
