#include "platform/printing/private/numbered_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/posix_io.h"
#include "platform/printing/private/paper_files.h"

namespace platform::printing {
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

std::optional<std::string> FolderProblem(const std::string& directory) {
  // The nearest part of the path that exists decides: a folder there that takes new
  // entries can hold (or make) the rest.
  fs::path at = directory;
  for (;;) {
    struct stat info {};
    if (stat(at.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) return at.string() + " is not a folder";
      if (access(at.c_str(), W_OK | X_OK) != 0) return "cannot write in " + at.string() + ": " + std::strerror(errno);
      return std::nullopt;
    }
    if (errno != ENOENT && errno != ENOTDIR) return "cannot look at " + at.string() + ": " + std::strerror(errno);
    fs::path parent = at.parent_path();
    if (parent.empty() || parent == at) parent = at.is_absolute() ? fs::path("/") : fs::path(".");
    if (parent == at) return "cannot look at " + at.string();
    at = parent;
  }
}

namespace {

// Gives the whole file at `temporary` the name `target` unless that is taken (EEXIST).
// 0 or an errno.
int PlaceUnderName(const std::string& temporary, const std::string& target) {
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  // A file system that cannot promise "no replace" in a rename still refuses a link.
  if (::link(temporary.c_str(), target.c_str()) != 0) return errno;
  ::unlink(temporary.c_str());
  return 0;
}

}  // namespace

SavedPrintout SavePrintout(std::span<const std::uint8_t> bytes, const std::string& directory) {
  SavedPrintout saved;
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) {
    saved.failure = "cannot make the folder " + directory + ": " + error.message();
    return saved;
  }
  // The raw bytes are written whole under a hidden name of their own and only then
  // take their number, so that a full disk leaves no printout cut short behind.
  std::string temporary;
  int fd = -1;
  for (int n = 0; fd < 0 && n < 100; ++n) {
    temporary =
        (fs::path(directory) / (".printout-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".prn")).string();
    fd = OpenForWriting(temporary, Creation::NewOnly);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    saved.failure = "cannot write in " + directory + ": " + std::strerror(errno);
    return saved;
  }
  int failure = posix::WriteAll(fd, bytes);
  if (close(fd) != 0 && failure == 0) failure = errno;
  // Each file of a printout is made new, never through a link nor over a file that is
  // there: a name taken since the number was chosen moves the printout on to the next.
  int number = NextPrintoutNumber(directory);
  for (int tries = 0; failure == 0; ++tries, ++number) {
    saved.basePath = (fs::path(directory) / PrintoutBaseName(number)).string();
    failure = PlaceUnderName(temporary, saved.basePath + ".prn");
    if (failure == 0) break;
    if (failure != EEXIST || tries == 100) break;
    failure = 0;
  }
  if (failure != 0) {
    unlink(temporary.c_str());
    saved.failure = (saved.basePath.empty() ? "cannot write a printout in " + directory
                                            : "cannot write " + saved.basePath + ".prn") +
                    ": " + std::strerror(failure);
    return saved;
  }
  // The raw bytes are the record of the printout; the pictures of the paper come beside them.
  saved.pictureFailures = RenderPrintout(bytes, saved.basePath);
  return saved;
}

}  // namespace platform::printing
