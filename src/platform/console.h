#pragma once
// The text screen: the standard output and error of the process.

#include <string_view>

namespace platform {

void WriteStdout(std::string_view text);
void WriteStderr(std::string_view text);
// Clears the text screen before graphics mode (nothing to do in a window).
void ClearTextScreen();

}  // namespace platform
