#pragma once
// The ways a run ends early. They are exceptions because each of them ends the
// program: main catches them, closes the display and reports.

#include <stdexcept>
#include <string>

namespace platform {

// A failed checked file operation: the run-time error report, exit code = `code`
// (a DOS error number, or the run-time's own 100/101).
class RunTimeError : public std::runtime_error {
 public:
  RunTimeError(int code, std::string file_name);
  int code() const { return code_; }
  const std::string& file_name() const { return fileName_; }
  // What was saved of the user's work before the run ends (a line for stderr after the
  // report, and a short summary for a desktop notice); empty when nothing was at stake.
  const std::string& kept() const { return kept_; }
  const std::string& kept_summary() const { return keptSummary_; }
  void set_kept(std::string summary, std::string line) {
    keptSummary_ = std::move(summary);
    kept_ = std::move(line);
  }

 private:
  int code_;
  std::string fileName_;
  std::string kept_;
  std::string keptSummary_;
};

// The window was closed or the process was asked to end. Screens that hold typed
// text catch it, keep the text, and rethrow.
class QuitRequest : public std::runtime_error {
 public:
  QuitRequest() : std::runtime_error("quit requested") {}
};

// Any other end of the run with a fixed exit code and an optional line for stderr
// (the headless key script ending, a bad setting).
class ProgramExit : public std::runtime_error {
 public:
  ProgramExit(int exit_code, std::string message) : std::runtime_error(message), exitCode_(exit_code) {}
  int exit_code() const { return exitCode_; }

 private:
  int exitCode_;
};

// Meaning of a DOS or run-time error number, for the report ("file not found").
const char* DosErrorMeaning(int code);

// The one-line report of a run-time error: "Runtime error 2: file not found (TITLE6.FIG)".
std::string FormatRunTimeReport(const RunTimeError& error);

}  // namespace platform
