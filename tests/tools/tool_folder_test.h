#pragma once
// A test of logbook-tool run as a program in a scratch folder of its own, with what it
// wrote to stdout and stderr kept there for the test to read.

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

class ToolFolderTest : public ::testing::Test {
 protected:
  // Runs logbook-tool in dir_ through sh (so that "3<file" gives a descriptor); with
  // `noInput`, its standard input is /dev/null.
  int Run(const std::string& args, bool noInput = false) {
    std::string command = "cd " + dir_.string() + " && " + std::string(LOGBOOK_BINARY_DIR) + "/logbook-tool " + args +
                          " >" + (dir_ / ".stdout").string() + " 2>" + (dir_ / ".stderr").string() +
                          (noInput ? " </dev/null" : "");
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
  std::filesystem::path dir_ = scratch_.path();
};

}  // namespace testing_support
