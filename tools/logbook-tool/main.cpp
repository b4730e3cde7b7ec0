// logbook-tool: the log book's companion on the command line.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "command.h"

namespace tool {

// The list is a local static, built on the first call. Commands register from namespace-scope
// objects in other files, whose order of construction across files is not fixed, so a plain global
// vector here could be used before it exists.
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
  std::fprintf(out, "  %-10s %s\n", "help", "show this help, or a command's (help COMMAND)");
  std::fprintf(out,
               "\nEvery command takes --help; --help and --version may stand anywhere (a word\n"
               "after -- is none).\n");
}

// Every usage error is told the same way: what is wrong, the usage, where to read more.
static int UsageError(const std::string& who, const std::string& what, const std::string& usage) {
  std::fprintf(stderr, "%s: %s\n%sTry '%s --help' for more.\n", who.c_str(), what.c_str(), usage.c_str(), who.c_str());
  return 2;
}

namespace {

// Help as the commands always gave it: the usage line first, then what the command does,
// then its arguments and options one by one.
class ToolFormatter : public CLI::Formatter {
 public:
  explicit ToolFormatter(const char* usage) : usage_(usage) {}
  // A command's own usage text replaces everything below. Otherwise the line is built from the
  // options: positionals first, then named options, with brackets around what is not required. An
  // optional positional FILE that takes several values comes out as "[FILE...]".
  std::string make_usage(const CLI::App* app, std::string name) const override {
    if (usage_) return usage_;
    std::string usage = "usage: " + name;
    for (const CLI::Option* option : app->get_options()) {
      if (!option->get_positional()) continue;
      std::string word = option->get_name(true) + (option->get_expected_max() > 1 ? "..." : "");
      usage += " " + (option->get_required() ? word : "[" + word + "]");
    }
    for (const CLI::Option* option : app->get_options()) {
      // Options with only a short name are left out of the usage line, and so is help itself.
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
  // The footer holds the command's description and is put before the arguments, not at the end
  // where CLI11 has it by default.
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    return make_usage(app, name) + "\n" + app->get_footer() + make_positionals(app) + make_groups(app, mode);
  }

 private:
  const char* usage_;
};

int RunDefined(const tool::Command& command, int argc, char** argv) {
  CLI::App app(command.summary, std::string("logbook-tool ") + command.name);
  const auto formatter = std::make_shared<ToolFormatter>(command.usage);
  app.formatter(formatter);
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
  const std::string usage = formatter->make_usage(&app, app.get_name());
  if (!error.empty()) return UsageError(app.get_name(), error, usage);
  try {
    return run();
  } catch (const tool::UsageError& failure) {
    return UsageError(app.get_name(), failure.what(), usage);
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
  // Cleared so that an old value is not given as the reason. If an earlier write failed and this
  // flush succeeds, errno stays 0 and the message gives no reason.
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error = errno;
    std::fprintf(stderr, "logbook-tool%s%s: cannot write the standard output%s%s\n", command ? " " : "",
                 command ? command : "", error ? ": " : "", error ? std::strerror(error) : "");
    return 1;
  }
  return status;
}

static const tool::Command* FindCommand(std::string_view name) {
  for (const auto& command : tool::Commands())
    if (name == command.name) return &command;
  return nullptr;
}

static constexpr char kUsageLine[] = "usage: logbook-tool COMMAND [ARGS...]\n";

static int Run(int argc, char** argv, const char*& running) {
  // --help and --version are answered wherever they stand, up to a word "--".
  for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    if (std::string_view(argv[i]) == "--version") {
      std::printf("logbook-tool %s\n", LOGBOOK_VERSION);
      return 0;
    }
  }
  if (argc < 2) return UsageError("logbook-tool", "no command given", kUsageLine);
  const std::string name = argv[1];
  if (name == "help") {
    if (argc == 2 || (argc == 3 && std::string_view(argv[2]).starts_with("-"))) {
      PrintUsage(stdout);
      return 0;
    }
    if (argc == 3) {
      const tool::Command* command = FindCommand(argv[2]);
      if (!command)
        return UsageError("logbook-tool", std::string("unknown command ") + argv[2],
                          "usage: logbook-tool help [COMMAND]\n");
      char help[] = "--help";
      char* asked[] = {argv[0], argv[2], help, nullptr};
      running = command->name;
      return RunDefined(*command, 3, asked);
    }
    // help TEXT OUTPUT built the help file before it had a name of its own.
    std::fprintf(stderr, "logbook-tool: \"help TEXT OUTPUT\" is now \"help-file TEXT OUTPUT\"\n");
    argv[1] = const_cast<char*>("help-file");
    return Run(argc, argv, running);
  }
  if (const tool::Command* command = FindCommand(name)) {
    running = command->name;
    return RunDefined(*command, argc, argv);
  }
  for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    const std::string_view word = argv[i];
    if (word == "--help" || word == "-h") {
      PrintUsage(stdout);
      return 0;
    }
  }
  return UsageError("logbook-tool", (name.starts_with("-") ? "unknown option " : "unknown command ") + name,
                    kUsageLine);
}

int main(int argc, char** argv) {
  const char* running = nullptr;
  const int status = Run(argc, argv, running);
  return CheckedExit(running, status);
}
