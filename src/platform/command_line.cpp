/*
 * Keeps the program's arguments as strings of its own on the current machine; before
 * SetCommandLine runs, the count is 0 and ParamStr gives "".
 */
#include "platform/command_line.h"

#include <vector>

#include "platform/machine.h"

namespace platform {
namespace {
// The program's arguments, given to its machine.
struct CommandLine {
  std::vector<std::string> arguments;
};
std::vector<std::string>& Arguments() { return CurrentMachine().part<CommandLine>().arguments; }
}  // namespace

void SetCommandLine(int argc, const char* const* argv) { Arguments().assign(argv, argv + (argc > 0 ? argc : 0)); }

// The program's entry is left out: three stored strings give 2.
int ParamCount() { return Arguments().empty() ? 0 : static_cast<int>(Arguments().size()) - 1; }

std::string ParamStr(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= Arguments().size()) return "";
  return Arguments()[static_cast<std::size_t>(index)];
}

}  // namespace platform
