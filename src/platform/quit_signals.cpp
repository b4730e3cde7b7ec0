#include "platform/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

namespace platform {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
std::atomic<bool> signalled{false};
// A lock taken in the handler could be one the interrupted thread already holds.
static_assert(std::atomic<bool>::is_always_lock_free);

// Written by the handler, read end watched by the waits.
int wakePipe[2] = {-1, -1};

extern "C" void OnQuitSignal(int) {
  signalled.store(true);
  if (wakePipe[1] >= 0) {
    // The interrupted code may still have to read its own errno.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t written = write(wakePipe[1], &byte, 1);
    errno = saved;
  }
}

std::atomic<int> decidedExitCode{0};
std::atomic<bool> lastStepBegun{false};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnLastStepOver(int) { EndNow(); }

}  // namespace

void InstallQuitSignals() {
  // A repeated call keeps the first pipe. As it is non-blocking, a full pipe drops the byte rather
  // than hang the handler.
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe[0] = wakePipe[1] = -1;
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

int QuitWakeFd() { return wakePipe[0]; }

void DecideExitCode(int code) { decidedExitCode.store(code); }

void BeginLastStep() {
  if (lastStepBegun.exchange(true)) return;
  // A thread of its own, so that neither a blocked signal nor a call that waits on a
  // dead peer in the main thread can hold it up.
  try {
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(kLastStepMs));
      EndNow();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the timer's signal does the same.
    struct sigaction over {};
    over.sa_handler = OnLastStepOver;
    sigemptyset(&over.sa_mask);
    sigaction(SIGALRM, &over, nullptr);
    alarm((kLastStepMs + 999) / 1000);
  }
}

bool LastStepBegun() { return lastStepBegun.load(); }

void EndNow() { _exit(decidedExitCode.load()); }

}  // namespace platform
