#include "platform/printout.h"

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/console.h"
#include "platform/machine.h"
#include "platform/printer/printout.h"

namespace platform {
namespace fs = std::filesystem;

std::string PrintoutBaseName(int number) {
  std::string digits = std::to_string(number);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return "printout-" + digits;
}

int NextPrintoutNumber(const std::string& directory) {
  int highest = 0;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    std::string_view rest(name);
    if (!rest.starts_with("printout-")) continue;
    rest.remove_prefix(9);
    std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos) continue;
    std::string_view extension = rest.substr(dot);
    if (extension != ".prn" && extension != ".png" && extension != ".pdf") continue;
    int number = 0;
    auto [stop, failed] = std::from_chars(rest.data(), rest.data() + dot, number);
    if (failed == std::errc() && stop == rest.data() + dot && number > highest) highest = number;
  }
  return highest + 1;
}

int FinishPrintout(std::span<const std::uint8_t> bytes, int number) {
  const PrinterSetting& printer = CurrentMachine().config().printer;
  if (printer.kind == PrinterKind::Lp) {
    if (auto failure = printer::SpoolPrintout(bytes, printer.target)) {
      WriteStderr("logbook: the printout did not reach the print queue: " + *failure + "\n");
      return ENXIO;
    }
    return 0;
  }
  if (printer.kind != PrinterKind::Directory) return 0;
  std::error_code error;
  fs::create_directories(printer.target, error);
  if (error) return error.value();
  fs::path path = fs::path(printer.target) / (PrintoutBaseName(number) + ".prn");
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return errno != 0 ? errno : EIO;
  // The raw bytes are kept whatever happens; the pictures of the paper come beside them.
  printer::RenderPrintout(bytes, (fs::path(printer.target) / PrintoutBaseName(number)).string());
  return 0;
}

}  // namespace platform
