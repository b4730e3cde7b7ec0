#pragma once
// The command-line arguments as the run-time gives them: ParamStr(0) is the program.

#include <string>

namespace platform {

void SetCommandLine(int argc, const char* const* argv);
int ParamCount();
// "" for an index beyond ParamCount.
std::string ParamStr(int index);

}  // namespace platform
