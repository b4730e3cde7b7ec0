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

}  // namespace platform
