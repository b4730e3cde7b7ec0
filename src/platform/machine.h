#pragma once
// The machine the program runs on: the backend, the display memory and the settings.
// main builds one and installs it for the run; tests install their own. Only the
// platform layer's services reach it.

#include <cstdint>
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
  // Unique for the process, so services can tell a new machine from an old one that
  // happened to live at the same address.
  std::uint64_t serial() const { return serial_; }
  // The injected file faults still to come (config().faults as the run uses them up).
  std::vector<FaultRule>& pending_faults() { return pending_faults_; }

  // Shows the visible page if it changed since it was last shown.
  void PresentIfChanged();
  // Shows the visible page on the screen now, before a long operation during which
  // nothing looks at the keyboard (a printout).
  void PresentNow();
  // Throws QuitRequest once the backend reports a request to end.
  void CheckQuit();

 private:
  std::unique_ptr<Backend> backend_;
  Config config_;
  std::vector<FaultRule> pending_faults_;
  VideoMemory video_;
  std::uint64_t serial_ = 0;
};

// The installed machine; using a service with none installed is a programming error.
Machine& CurrentMachine();
bool HasMachine();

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
