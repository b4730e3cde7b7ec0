#pragma once
// Where the program's data files (the title picture, the help text) are found. They
// belong in the current directory, as on DOS; a copy there always wins, so a user can
// put their own picture beside their month files.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The path to open for data file `name`: a file of that name in the current directory
// (matched without regard to case), else in LOGBOOK_DATA_DIR when that is set, else in
// the first of DefaultDataDirs that has it. When none has it, `name` itself, so that
// opening it fails as a missing file does.
std::string FindDataFile(std::string_view name);

// Where data files are looked for when LOGBOOK_DATA_DIR is not set, in this order:
// share/logbook beside the program's bin/ folder, the data folder of the configured
// install prefix, and the data folder beside a program run from its build tree.
std::vector<std::string> DefaultDataDirs();

}  // namespace platform
