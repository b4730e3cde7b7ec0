#pragma once
// A test of logbook-tool run as a program in a scratch folder of its own, with what it
// wrote to stdout and stderr kept there for the test to read. Every test of the tool
// runs it through Run, so that each one meets the tool in the same way.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_dir.h"

namespace testing_support {

// How one run is set up beyond its arguments.
struct ToolRun {
  // Shell words before the program: variable settings ("A=1 B=2") or what prepares
  // the run ("ulimit -n 32 && exec", "setsid -w").
  std::string before = {};
  // Where its standard output goes: a file of the folder, or an absolute path.
  std::string out = ".stdout";
};

class ToolFolderTest : public ::testing::Test {
 protected:
  // The shell command that runs logbook-tool in dir_: standard input /dev/null, stdout
  // to `run.out`, stderr to .stderr. The arguments come last, so that they may redirect
  // a descriptor themselves ("3<file", ">day.prn").
  std::string ToolCommand(const std::string& args, const ToolRun& run = {}) const {
    const std::string limit = limitSeconds_ > 0 ? "timeout " + std::to_string(limitSeconds_) + " " : "";
    return "cd " + dir_.string() + " && " + run.before + " " + limit + std::string(LOGBOOK_BINARY_DIR) +
           "/logbook-tool >" + (dir_ / run.out).string() + " 2>" + (dir_ / ".stderr").string() + " </dev/null " + args;
  }
  // Its exit status; -1 when it did not exit.
  int Run(const std::string& args, const ToolRun& run = {}) {
    return Status(std::system(ToolCommand(args, run).c_str()));
  }
  // Another program in dir_, through sh, its stderr to .stderr.
  int Shell(const std::string& command) {
    return Status(std::system(("cd " + dir_.string() + " && " + command + " 2>.stderr").c_str()));
  }

  std::string Read(const std::filesystem::path& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string Out() { return Read(".stdout"); }
  std::string Err() { return Read(".stderr"); }
  std::vector<std::uint8_t> Bytes(const std::filesystem::path& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void Write(const std::filesystem::path& name, std::string_view text) {
    std::filesystem::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  void Write(const std::filesystem::path& name, const std::vector<std::uint8_t>& bytes) {
    Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  ScratchDir scratch_;
  // Where the tool runs and the names above are read and written (absolute names
  // stand for themselves).
  std::filesystem::path dir_ = scratch_.path();
  // A run that would hang is ended after this long, with status 124; 0: never.
  int limitSeconds_ = 0;

 private:
  static int Status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

}  // namespace testing_support
