#pragma once
// The document forms of print and export, called from those commands.

#include <string>
#include <vector>

#include "month_data.h"

namespace tool {

// print with no day: the months of the operands as an A4 PDF (--out FILE.pdf, or the
// standard output). Wrong arguments throw UsageError.
struct PrintDocumentOptions {
  std::vector<std::string> operands;
  std::string from, to;  // YYYY-MM-DD, or empty
  bool allDays = false;
  std::string out;
  bool allSlots = false, thaiDigits = false;
  std::string author;
};
int RunPrintDocument(const PrintDocumentOptions& options);
// export --format html: one HTML page of the files on the standard output.
int RunHtmlExport(const std::vector<std::string>& files, bool allDays, bool allSlots = false, bool thaiDigits = false);

}  // namespace tool
