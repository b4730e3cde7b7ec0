#include "platform/quit_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <optional>

namespace platform {
namespace {

// Runs `way_out` in a child process and returns its exit status, or nothing when it
// is still running after 30 s (it is killed then).
template <typename WayOut>
std::optional<int> ExitStatusOf(WayOut way_out) {
  const pid_t child = fork();
  if (child == 0) {
    way_out();
    _exit(100);
  }
  for (int i = 0; i < 3000; ++i) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    timespec step{0, 10'000'000};
    nanosleep(&step, nullptr);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return std::nullopt;
}

// A way out stuck for good (a display, a sound device or a child that never answers) is
// ended by the last step with the exit code decided before it, also one decided while
// it runs, and also with every signal blocked in the stuck thread.
TEST(LastStep, EndsAStuckWayOutWithTheDecidedCode) {
  EXPECT_EQ(ExitStatusOf([] {
              DecideExitCode(5);
              BeginLastStep();
              for (;;) pause();
            }),
            5);
  EXPECT_EQ(ExitStatusOf([] {
              BeginLastStep();
              DecideExitCode(101);
              BeginLastStep();
              sigset_t all;
              sigfillset(&all);
              sigprocmask(SIG_BLOCK, &all, nullptr);
              for (;;) pause();
            }),
            101);
}

// A way out that finishes in time keeps its own ending.
TEST(LastStep, LeavesAWayOutThatFinishesAlone) {
  EXPECT_EQ(ExitStatusOf([] {
              DecideExitCode(5);
              BeginLastStep();
              exit(3);
            }),
            3);
}

}  // namespace
}  // namespace platform
