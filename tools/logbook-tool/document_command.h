#pragma once
// The document forms of print and export, called from those commands.

#include <string>
#include <vector>

#include "month_data.h"

namespace tool {

// print with no day: the months of the operands as an A4 PDF (--out FILE.pdf, or the
// standard output), --from/--to and --all-days as parsed.
int RunPrintDocument(const Arguments& parsed, const char* usage);
// export --format html: one HTML page of the files on the standard output.
int RunHtmlExport(const std::vector<std::string>& files, bool allDays);

}  // namespace tool
