// logbook-tool: the log book's companion on the command line.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"

namespace tool {

static std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}
void Register(const Command& command) { Registry().push_back(command); }
const std::vector<Command>& Commands() { return Registry(); }

}  // namespace tool

static void PrintUsage(std::FILE* out) {
  std::fprintf(out, "usage: logbook-tool COMMAND [ARGS...]\n\nCommands:\n");
  for (const auto& command : tool::Commands())
    std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
  std::fprintf(out, "\nEvery command takes --help.\n");
}

// Output that did not arrive (a full disk under a redirect, /dev/full, a closed
// descriptor) is a failure, whatever the command made of its work.
static int CheckedExit(const char* command, int status) {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error = errno;
    std::fprintf(stderr, "logbook-tool%s%s: cannot write the standard output%s%s\n", command ? " " : "",
                 command ? command : "", error ? ": " : "", error ? std::strerror(error) : "");
    return 1;
  }
  return status;
}

static int Run(int argc, char** argv, const char*& running) {
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  std::string name = argv[1];
  if (name == "--help" || name == "-h") {
    PrintUsage(stdout);
    return 0;
  }
  if (name == "--version") {
    std::printf("logbook-tool %s\n", LOGBOOK_VERSION);
    return 0;
  }
  for (const auto& command : tool::Commands()) {
    if (name == command.name) {
      running = command.name;
      return command.run(std::vector<std::string>(argv + 2, argv + argc));
    }
  }
  std::fprintf(stderr, "logbook-tool: unknown command '%s'\n", name.c_str());
  PrintUsage(stderr);
  return 2;
}

int main(int argc, char** argv) {
  const char* running = nullptr;
  const int status = Run(argc, argv, running);
  return CheckedExit(running, status);
}
