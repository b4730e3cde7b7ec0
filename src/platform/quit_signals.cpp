#include "platform/quit_signals.h"

#include <signal.h>

#include <atomic>

namespace platform {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
std::atomic<bool> signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnQuitSignal(int) { signalled.store(true); }

}  // namespace

void InstallQuitSignals() {
  struct sigaction onQuit {};
  onQuit.sa_handler = OnQuitSignal;
  onQuit.sa_flags = SA_RESTART;
  sigemptyset(&onQuit.sa_mask);
  for (int signal : kQuitSignals) sigaction(signal, &onQuit, nullptr);
}

void RestoreQuitSignals() {
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  for (int signal : kQuitSignals) sigaction(signal, &plain, nullptr);
}

bool QuitSignalled() { return signalled.load(); }

}  // namespace platform
