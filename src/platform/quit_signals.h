#pragma once
// The signals that ask the program to end: SIGTERM, SIGINT, and SIGHUP (the terminal
// the program was started from went away). Each only sets a flag; the backends report
// it as a request to end, which the program meets at its next look at the keyboard, so
// that a pass under way is written back first, as after the window's close button.

namespace platform {

// Installed first thing in main, so that a signal during start-up is kept as well.
// Writes under way are restarted rather than failed by a signal.
void InstallQuitSignals();
// Back to the system's defaults (a second signal while the program ends kills it).
void RestoreQuitSignals();
bool QuitSignalled();
// A descriptor that becomes readable when a quit signal arrives, so that a wait on other
// descriptors (the X connection) wakes at once; -1 when none could be made.
int QuitWakeFd();

// The way out of a window run. Once what the user typed is on disk, nothing left to do
// (closing the window, the sound device, the libraries' own ends) may keep the process
// alive: the last step is bounded, and when it is not over in time the process ends
// with the exit code already decided.
#if defined(__SANITIZE_ADDRESS__)
// Long enough for a sanitizer's report at the end to be written out whole.
inline constexpr int kLastStepMs = 5000;
#else
inline constexpr int kLastStepMs = 800;
#endif
// The exit code the run ends with (0 unless decided otherwise).
void DecideExitCode(int code);
// From here on the process ends within kLastStepMs. Later calls change nothing.
void BeginLastStep();
bool LastStepBegun();
// Ends the process at once with the decided exit code, without any further tidying up.
[[noreturn]] void EndNow();

}  // namespace platform
