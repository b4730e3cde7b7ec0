// Entry point: reads the settings, builds the backend they ask for, and runs the program
// on it; every way the run ends comes back here to be reported.

#include <cstdlib>
#include <memory>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/command_line.h"
#include "platform/config.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/errors.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/printing/printing.h"
#include "platform/quit_signals.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/timing.h"
#include "shell/program.h"

namespace {

// Written to the standard error after a wrong argument. The same line opens kUsage, spelt out
// there again, so a change to it belongs in both.
constexpr std::string_view kUsageLine = "usage: logbook [--month MMMYYYY|this] [NUMBER]\n";
// The whole answer to --help, written to the standard output as it stands, line breaks included.
constexpr std::string_view kUsage =
    "usage: logbook [--month MMMYYYY|this] [NUMBER]\n"
    "\n"
    "A log book kept month by month: one file per month in the current directory, ten\n"
    "two-hour slots a day, typed in Thai or Latin script, paged through and printed.\n"
    "\n"
    "NUMBER (0 to 6) slows the tune played at the first menu.\n"
    "--month MMMYYYY (such as JAN2026) or --month this (the current month) opens or\n"
    "creates that month before the first menu, as menu item 3 would.\n"
    "Options may stand anywhere (a word after -- is none); NUMBER is the first other word,\n"
    "and one that is not a whole number counts as 0. --help and --version answer at once.\n"
    "\n"
    "Settings (environment variables, all optional):\n"
    "  LOGBOOK_VIDEO      sdl (a window, the default) or headless (scripted runs)\n"
    "  LOGBOOK_ADAPTER    vga (640 x 350, 16 colours, the default) or herc (720 x 348 monochrome)\n"
    "  LOGBOOK_ASPECT     the window: square (square pixels, the default) or 4:3 (the\n"
    "                     picture's shape on a monitor of its day)\n"
    "  LOGBOOK_PRINTER    dir:PATH (default dir:PRINTOUT), file:PATH, lp, lp:QUEUE, offline, nopaper\n"
    "  LOGBOOK_DATA_DIR   where TITLE6.FIG and HELP.VGA are found when the current directory has none\n"
    "  LOGBOOK_SHOTS      directory for screenshots (default: the current directory)\n"
    "  LOGBOOK_SOUND_LOG  file that receives one line per tone: START_MS HZ DURATION_MS\n"
    "  LOGBOOK_TRACE_PRESENT  the window: file that receives one line per key and per picture\n"
    "                     shown, with the time in microseconds (for measuring)\n"
    "  LOGBOOK_HOME       logbook-launch: the folder to start in (default: ~/LogBook)\n"
    "  LOGBOOK_BACKUP_DIR logbook-launch: the folder of the daily backups (default: backups/ in\n"
    "                     LOGBOOK_HOME); encrypted once `logbook-tool keyring set` keeps a passphrase\n"
    "Headless only:\n"
    "  LOGBOOK_KEYS       the key script to type\n"
    "  LOGBOOK_CLOCK      start of the virtual clock, YYYY-MM-DD HH:MM:SS (default: now)\n"
    "  LOGBOOK_FAULTS     injected file faults, OP:NAME=ERRNO*COUNT@FIRST,...\n"
    "  LOGBOOK_DISK_FREE  free space of the drive, in bytes\n"
    "  LOGBOOK_TEXT       off: every screen without its text (for tests of text and lines)\n"
    "\n"
    "Keys of the window (the program itself ignores them): F11 or Alt+Enter switches\n"
    "between full screen and a window; closing the window ends the program.\n"
    "Data files are looked for in the current directory, then in LOGBOOK_DATA_DIR when it\n"
    "is set, else in share/logbook beside the program's bin folder.\n";

// Returns the exit code of the process: 2 for a setting that cannot be used, 1 when the window
// backend cannot be built, the backend's own code when the headless one gives up, and otherwise
// what the program or the exception that ended it decides.
int Run(const shell::Arguments& arguments) {
  // Comes before the backend is built, so the handlers are in place for the whole of the run.
  platform::InstallQuitSignals();
  platform::Config config;
  try {
    // The settings are looked up through a function, here the environment; getenv gives null for a
    // variable that is not set.
    config = platform::ParseConfig([](const char* name) { return std::getenv(name); });
  } catch (const platform::ConfigError& error) {
    platform::WriteStderr(std::string("logbook: ") + error.what() + "\n");
    return 2;
  }

  std::unique_ptr<platform::Backend> backend;
  if (config.video == platform::VideoKind::Headless) {
    try {
      // The headless backend reports failure by throwing ProgramExit. No machine exists yet, so
      // the code is returned directly and not through `leave`.
      backend = platform::headless::CreateHeadlessBackend(config);
    } catch (const platform::ProgramExit& exit) {
      platform::WriteStderr(std::string(exit.what()) + "\n");
      return exit.exit_code();
    }
  } else {
    std::string error;
    // The window backend reports failure by a null pointer and fills `error` with the reason.
    backend = platform::sdl::CreateSdlBackend(config, error);
    if (!backend) {
      platform::WriteStderr("logbook: " + error + "\n");
      return 1;
    }
  }

  // The machine takes over the backend. `config` is declared earlier and so outlives the machine,
  // and it is still read below to tell a window from a headless run.
  platform::Machine machine(std::move(backend), config);
  // Declared after the machine, so it is destroyed before it on every way out of this function.
  platform::MachineScope scope(machine);
  std::vector<const char*> words;
  // The pointers borrow the strings in `arguments`, which main keeps until Run has returned;
  // copying the words into a local that ends sooner would leave them dangling.
  for (const std::string& word : arguments.words) words.push_back(word.c_str());
  platform::SetCommandLine(static_cast<int>(words.size()), words.data());
  // In a window, the stderr line about a saved printout is out of sight.
  if (config.video == platform::VideoKind::Sdl)
    platform::printing::SetPrintoutNotifier(platform::printing::NotifyDesktop);
  platform::NoSound();  // the speaker starts silent, and the sound log empty
  // Each way out says what it has to say before the display closes: a display that
  // does not let go may end the process there, with the exit code decided here.
  const auto leave = [&machine](int code) {
    platform::DecideExitCode(code);
    machine.CloseDisplay();
    return code;
  };
  try {
    // A normal end hands back the program's own code. The handlers below turn the ways out by
    // exception into a message, where there is one, and a code.
    return shell::RunProgram(arguments.month);
  } catch (const platform::RunTimeError& error) {
    // Whatever was saved of the user's work is already on the disk by now.
    platform::WriteStderr(platform::FormatRunTimeReport(error) + "\n");
    // Empty when there is nothing to say about kept work. In a window the same text also goes to
    // the desktop, with its summary, because the standard error may not be seen there.
    if (!error.kept().empty()) {
      platform::WriteStderr(error.kept() + "\n");
      if (config.video == platform::VideoKind::Sdl)
        platform::printing::NotifyDesktop(error.kept_summary(), error.kept());
    }
    return leave(error.code());
  } catch (const platform::QuitRequest&) {
    // A request to quit counts as a normal end: nothing is written and the code is 0.
    return leave(0);
  } catch (const platform::ProgramExit& exit) {
    // An exit without a message writes nothing, not even an empty line.
    if (*exit.what() != '\0') platform::WriteStderr(std::string(exit.what()) + "\n");
    return leave(exit.exit_code());
  }
}

}  // namespace

// Sorts out the arguments before anything else is set up. Help, version and wrong arguments are
// answered here, without reading the settings or building a backend, so --help works even when a
// setting is wrong.
int main(int argc, char** argv) {
  const shell::Arguments arguments = shell::ReadArguments(argc, argv);
  switch (arguments.action) {
    case shell::Arguments::Action::Help: platform::WriteStdout(kUsage); return 0;
    case shell::Arguments::Action::Version:
      // LOGBOOK_VERSION is appended to a std::string, so it has to be defined as text, not as a
      // number.
      platform::WriteStdout(std::string("logbook ") + LOGBOOK_VERSION + "\n");
      return 0;
    case shell::Arguments::Action::Wrong:
      // Three lines: the reason, the short usage and a pointer to --help. kUsageLine brings its
      // own line break, and is made a string because a string_view cannot be joined with +.
      platform::WriteStderr("logbook: " + arguments.wrong + "\n" + std::string(kUsageLine) +
                            "Try 'logbook --help' for more.\n");
      return 2;
    case shell::Arguments::Action::Run: break;
  }
  return Run(arguments);
}
