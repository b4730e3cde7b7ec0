#pragma once
// logbook-tool's subcommands. Each lives in a file of its own and registers itself
// with a static Registration, so adding one edits nothing else.

#include <string>
#include <vector>

namespace tool {

struct Command {
  const char* name;
  const char* summary;  // one line for the overview
  int (*run)(const std::vector<std::string>& args);  // args after the subcommand name
};

void Register(const Command& command);
const std::vector<Command>& Commands();

struct Registration {
  explicit Registration(const Command& command) { Register(command); }
};

}  // namespace tool
