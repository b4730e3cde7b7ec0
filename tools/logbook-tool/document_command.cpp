// print without a day, and export --format html: months as a document for people.

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <tuple>

#include "command.h"
#include "document.h"
#include "document_command.h"
#include "month_data.h"

namespace tool {

namespace {

// Problems go to standard error because standard output may be carrying the document itself.
void Tell(const char* command, const std::vector<std::string>& problems) {
  for (const std::string& problem : problems) std::fprintf(stderr, "logbook-tool %s: %s\n", command, problem.c_str());
}

// An empty `out` selects standard output; any other name is handed to WriteFileAtomically.
Status WriteOut(const std::string& out, std::span<const std::uint8_t> bytes) {
  if (!out.empty()) return WriteFileAtomically(out, bytes);
  // Cleared first, so that a nonzero errno after a failure belongs to this write and not to some
  // earlier call.
  errno = 0;
  // The flush pushes out what stdio still buffers, so a full disk or closed pipe shows up here as
  // a Failure and not at exit.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
    std::string failure = "cannot write the standard output";
    if (errno != 0) failure += std::string(": ") + std::strerror(errno);
    std::clearerr(stdout);  // told here; main need not tell it again
    return Failure{failure};
  }
  return {};
}

// Now, or the moment SOURCE_DATE_EPOCH names, so that a document made twice from the
// same months is the same file.
std::string CreationDate() {
  std::time_t now = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    char* end = nullptr;
    const long long seconds = std::strtoll(epoch, &end, 10);
    // The whole value must be a number from zero up: "1767225600" becomes "2026-01-01T00:00:00Z",
    // while "12x" or "-5" leaves the current time in place.
    if (*end == '\0' && seconds >= 0) now = static_cast<std::time_t>(seconds);
  }
  std::tm utc{};
  // An empty result makes PdfDocument leave the creation date out.
  if (!gmtime_r(&now, &utc)) return "";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace

// Arguments are checked before any month is collected, so a UsageError leaves nothing written. The
// result is 0 only when the PDF was written and no problem was told.
int RunPrintDocument(const PrintDocumentOptions& options) {
  DocumentRequest request;
  request.operands = options.operands;
  request.allDays = options.allDays;
  // The tuples hold pointers, so one loop body parses both texts and stores each date straight
  // into the request.
  for (const auto& [option, text, date] :
       {std::tuple("--from", &options.from, &request.from), std::tuple("--to", &options.to, &request.to)}) {
    if (text->empty()) continue;
    *date = ParseIsoDate(*text);
    if (!*date) throw UsageError(std::string(option) + " takes a date of the Common Era as YYYY-MM-DD");
  }
  // Equal dates pass and give a range of one day.
  if (request.from && request.to && *request.to < *request.from) throw UsageError("--to is before --from");
  const std::string& out = options.out;
  if (!out.empty()) {
    // A name under four bytes gives an empty extension and is refused; "Diary.PDF" passes once
    // lowered.
    std::string extension = out.size() >= 4 ? out.substr(out.size() - 4) : "";
    // tolower is undefined for negative values, which the bytes of a UTF-8 name can be where char
    // is signed.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".pdf") throw UsageError("a document is written as PDF: --out takes a file ending in .pdf");
  }
  if (out.empty() && isatty(STDOUT_FILENO)) throw UsageError("the PDF would go to the terminal; give --out");

  // Problems are told before the status is looked at, as they may explain why there is no
  // document.
  Collected collected = CollectDocument(request);
  Tell("print", collected.problems);
  if (!collected.status.ok()) {
    std::fprintf(stderr, "logbook-tool print: %s\n", collected.status.message().c_str());
    return 1;
  }
  DocumentStyle style;
  style.allSlots = options.allSlots;
  style.thaiDigits = options.thaiDigits;
  style.author = options.author;
  style.created = CreationDate();
  const PdfResult pdf = PdfDocument(collected.document, style);
  // Without a Thai face every Thai word of the document would be lost.
  if (!pdf.warning.empty()) {
    // Returning ahead of WriteOut leaves an existing output file untouched.
    std::fprintf(stderr, "logbook-tool print: %s; nothing was written\n", pdf.warning.c_str());
    return 1;
  }
  // A failed PDF skips the write, and its status takes the same error path as a failed write.
  const Status written = pdf.status.ok() ? WriteOut(out, pdf.bytes) : pdf.status;
  if (!written.ok()) {
    std::fprintf(stderr, "logbook-tool print: %s\n", written.message().c_str());
    return 1;
  }
  // Damaged input still yields a file, but the exit status of 1 lets a script notice it.
  return collected.problems.empty() ? 0 : 1;
}

int RunHtmlExport(const std::vector<std::string>& files, bool allDays, bool allSlots, bool thaiDigits) {
  // Both range ends stay unset, so each operand is taken whole.
  Collected collected = CollectDocument({files, std::nullopt, std::nullopt, allDays});
  Tell("export", collected.problems);
  if (!collected.status.ok()) {
    std::fprintf(stderr, "logbook-tool export: %s\n", collected.status.message().c_str());
    return 1;
  }
  DocumentStyle style;
  style.allSlots = allSlots;
  style.thaiDigits = thaiDigits;
  const std::string html = HtmlDocument(collected.document, style);
  // The span only borrows the bytes of `html`, which must outlive the call.
  if (Status written = WriteOut("", std::span(reinterpret_cast<const std::uint8_t*>(html.data()), html.size()));
      !written.ok()) {
    std::fprintf(stderr, "logbook-tool export: %s\n", written.message().c_str());
    return 1;
  }
  return collected.problems.empty() ? 0 : 1;
}

}  // namespace tool
