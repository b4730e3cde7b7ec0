#pragma once
// logbook-tool's subcommands. Each lives in a file of its own and registers itself
// with a static Registration, so adding one edits nothing else:
//
//   std::function<int()> DefineFrob(CLI::App& app) {
//     auto options = std::make_shared<FrobOptions>();
//     app.add_option("FILE.DTA", options->files, "the month files")->required();
//     app.add_flag("--all-days", options->allDays, "days without entries too");
//     app.footer(kDetails);  // what the command does, for --help
//     return [options] { return Frob(*options); };
//   }
//   const tool::Registration kRegistration("frob", "one line for the overview", DefineFrob);
//
// The arguments are parsed with CLI11 from that one definition, which also gives the
// command's --help; a usage error ends the run with status 2 before the command runs.
// A command whose forms one usage line cannot show gives its own usage lines; one that
// finds a usage error only once it runs throws UsageError, which ends the same way.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tool {

// Declares a command's arguments and options on `app` and returns what runs once they
// are parsed, giving the exit status.
using Define = std::function<int()> (*)(CLI::App& app);

struct Command {
  const char* name;
  const char* summary;  // one line for the overview
  Define define = nullptr;
  const char* usage = nullptr;  // "usage: logbook-tool ..." lines, when not made from the definition
};

// Wrong arguments found while the command runs: told with the command's help, status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void Register(const Command& command);
const std::vector<Command>& Commands();

struct Registration {
  Registration(const char* name, const char* summary, Define define, const char* usage = nullptr) {
    Register({name, summary, define, usage});
  }
};

}  // namespace tool
