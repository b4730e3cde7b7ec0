// logbook-tool: the log book's companion on the command line.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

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
  for (const auto& command : tool::Commands()) std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
  std::fprintf(out, "\nEvery command takes --help.\n");
}

namespace {

// Help as the commands always gave it: the usage line first, then what the command does,
// then its arguments and options one by one.
class ToolFormatter : public CLI::Formatter {
 public:
  explicit ToolFormatter(const char* usage) : usage_(usage) {}
  std::string make_usage(const CLI::App* app, std::string name) const override {
    if (usage_) return usage_;
    std::string usage = "usage: " + name;
    for (const CLI::Option* option : app->get_options()) {
      if (!option->get_positional()) continue;
      std::string word = option->get_name(true) + (option->get_expected_max() > 1 ? "..." : "");
      usage += " " + (option->get_required() ? word : "[" + word + "]");
    }
    for (const CLI::Option* option : app->get_options()) {
      if (option->get_positional() || option->get_lnames().empty() || option->get_lnames()[0] == "help") continue;
      std::string word = "--" + option->get_lnames()[0];
      if (!option->get_type_name().empty()) word += " " + option->get_type_name();
      usage += " " + (option->get_required() ? word : "[" + word + "]");
    }
    return usage + "\n";
  }
  // The option's value is named in its usage; a positional needs no more than its name.
  std::string make_option_opts(const CLI::Option* option) const override {
    return option->get_positional() || option->get_type_name().empty() ? "" : " " + option->get_type_name();
  }
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    return make_usage(app, name) + "\n" + app->get_footer() + make_positionals(app) + make_groups(app, mode);
  }

 private:
  const char* usage_;
};

int RunDefined(const tool::Command& command, int argc, char** argv) {
  CLI::App app(command.summary, std::string("logbook-tool ") + command.name);
  app.formatter(std::make_shared<ToolFormatter>(command.usage));
  app.get_formatter()->column_width(24);
  app.set_help_flag("-h,--help", "show this help");
  app.allow_extras();
  const std::function<int()> run = command.define(app);
  std::string error;
  try {
    // The command's name stands where a program's name would.
    app.parse(argc - 1, argv + 1);
    if (const std::vector<std::string> extra = app.remaining(); !extra.empty())
      error =
          extra[0].size() > 1 && extra[0][0] == '-' ? "unknown option " + extra[0] : "too many arguments: " + extra[0];
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::ParseError& failure) {
    error = failure.what();
  }
  if (!error.empty()) {
    std::fprintf(stderr, "logbook-tool %s: %s\n\n%s", command.name, error.c_str(), app.help().c_str());
    return 2;
  }
  try {
    return run();
  } catch (const tool::UsageError& failure) {
    std::fprintf(stderr, "logbook-tool %s: %s\n\n%s", command.name, failure.what(), app.help().c_str());
    return 2;
  } catch (const std::bad_alloc&) {
    // Every file is written whole under a temporary name and renamed, or not at all,
    // so a command stopped half-way leaves no file cut short.
    std::fprintf(stderr, "logbook-tool %s: not enough memory; stopped\n", command.name);
    return 1;
  }
}

}  // namespace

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
      return RunDefined(command, argc, argv);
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
