/*
 * Builds the complete report text once, in the exception's constructor, so that formatting a
 * report later only hands back what() unchanged.
 */
#include "platform/errors.h"

#include <utility>

namespace platform {

// The base class is initialized before the members, so the message still sees the whole name
// before it is moved into fileName_.
RunTimeError::RunTimeError(int code, std::string file_name)
    : std::runtime_error("Runtime error " + std::to_string(code) + ": " + DosErrorMeaning(code) + " (" + file_name +
                         ")"),
      code_(code),
      fileName_(std::move(file_name)) {}

const char* DosErrorMeaning(int code) {
  switch (code) {
    case 2: return "file not found";
    case 3: return "path not found";
    case 4: return "too many open files";
    case 5: return "file access denied";
    case 6: return "invalid file handle";
    case 15: return "invalid drive number";
    case 18: return "no more files";
    case 25: return "seek error";
    case 29: return "write fault";
    case 30: return "read fault";
    case 100: return "read past end of file";
    case 101: return "disk full";
    case 103: return "file not open";
    // An unlisted code still shows its number: 200 reads "Runtime error 200: unknown error
    // (NAME)".
    default: return "unknown error";
  }
}

std::string FormatRunTimeReport(const RunTimeError& error) { return error.what(); }

}  // namespace platform
