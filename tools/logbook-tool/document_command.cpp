// print without a day, and export --format html: months as a document for people.

#include <unistd.h>

#include <cstdio>

#include "document.h"
#include "document_command.h"
#include "month_data.h"

namespace tool {

namespace {

void Tell(const char* command, const std::vector<std::string>& problems) {
  for (const std::string& problem : problems) std::fprintf(stderr, "logbook-tool %s: %s\n", command, problem.c_str());
}

std::optional<std::string> WriteOut(const std::string& out, std::span<const std::uint8_t> bytes) {
  if (!out.empty()) return WriteFileAtomically(out, bytes);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return "cannot write the standard output";
  return std::nullopt;
}

}  // namespace

int RunPrintDocument(const Arguments& parsed, const char* usage) {
  std::string error = parsed.error;
  DocumentRequest request;
  request.operands = parsed.operands;
  request.allDays = parsed.Has("--all-days");
  for (const char* option : {"--from", "--to"}) {
    if (!error.empty() || !parsed.Has(option)) continue;
    const std::optional<CivilDate> date = ParseIsoDate(parsed.options.at(option));
    if (!date) error = std::string(option) + " takes a date of the Common Era as YYYY-MM-DD";
    (std::string(option) == "--from" ? request.from : request.to) = date;
  }
  if (error.empty() && request.from && request.to && *request.to < *request.from)
    error = "--to is before --from";
  if (error.empty() && request.operands.empty()) error = "give a month file or a folder of them";
  const std::string out = parsed.Has("--out") ? parsed.options.at("--out") : "";
  if (error.empty() && !out.empty()) {
    std::string extension = out.size() >= 4 ? out.substr(out.size() - 4) : "";
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".pdf") error = "a document is written as PDF: --out takes a file ending in .pdf";
  }
  if (error.empty() && out.empty() && isatty(STDOUT_FILENO)) error = "the PDF would go to the terminal; give --out";
  if (!error.empty()) {
    std::fprintf(stderr, "logbook-tool print: %s\n\n%s", error.c_str(), usage);
    return 2;
  }

  Collected collected = CollectDocument(request);
  Tell("print", collected.problems);
  if (!collected.error.empty()) {
    std::fprintf(stderr, "logbook-tool print: %s\n", collected.error.c_str());
    return 1;
  }
  const PdfResult pdf = PdfDocument(collected.document);
  if (!pdf.warning.empty()) std::fprintf(stderr, "logbook-tool print: %s\n", pdf.warning.c_str());
  std::optional<std::string> failure = pdf.error.empty() ? WriteOut(out, pdf.bytes) : pdf.error;
  if (failure) {
    std::fprintf(stderr, "logbook-tool print: %s\n", failure->c_str());
    return 1;
  }
  return collected.problems.empty() ? 0 : 1;
}

int RunHtmlExport(const std::vector<std::string>& files, bool allDays) {
  Collected collected = CollectDocument({files, std::nullopt, std::nullopt, allDays});
  Tell("export", collected.problems);
  if (!collected.error.empty()) {
    std::fprintf(stderr, "logbook-tool export: %s\n", collected.error.c_str());
    return 1;
  }
  const std::string html = HtmlDocument(collected.document);
  if (std::optional<std::string> failure =
          WriteOut("", std::span(reinterpret_cast<const std::uint8_t*>(html.data()), html.size()))) {
    std::fprintf(stderr, "logbook-tool export: %s\n", failure->c_str());
    return 1;
  }
  return collected.problems.empty() ? 0 : 1;
}

}  // namespace tool
