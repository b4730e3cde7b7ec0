#include "platform/printer/output.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/posix_io.h"

extern char** environ;

namespace platform::printer {
namespace {

// Ribbon ink: a dark grey rather than black.
constexpr int kInkGrey = 34;
constexpr double kPointsPerMm = 72.0 / 25.4;

// cairo, with the libraries it brings (pixman, freetype, fontconfig), is loaded at the
// first PDF rather than linked: a session that prints nothing then never maps it.
struct Cairo {
  decltype(&cairo_pdf_surface_create_for_stream) pdf_surface_create_for_stream = nullptr;
  decltype(&cairo_image_surface_create_for_data) image_surface_create_for_data = nullptr;
  decltype(&cairo_surface_finish) surface_finish = nullptr;
  decltype(&cairo_surface_status) surface_status = nullptr;
  decltype(&cairo_surface_destroy) surface_destroy = nullptr;
  decltype(&cairo_create) create = nullptr;
  decltype(&cairo_scale) scale = nullptr;
  decltype(&cairo_set_source_rgb) set_source_rgb = nullptr;
  decltype(&cairo_mask_surface) mask_surface = nullptr;
  decltype(&cairo_show_page) show_page = nullptr;
  decltype(&cairo_status) status = nullptr;
  decltype(&cairo_destroy) destroy = nullptr;
  decltype(&cairo_status_to_string) status_to_string = nullptr;
  std::string failure;  // why it could not be loaded, or empty
};

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

const Cairo& LoadedCairo() {
  static const Cairo cairo = [] {
    Cairo c;
    // Kept for the rest of the process: later printouts use it again.
    void* library = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* why = dlerror();
      c.failure = std::string("cairo cannot be loaded: ") + (why ? why : "libcairo.so.2");
      return c;
    }
    const bool found =
        Find(library, "cairo_pdf_surface_create_for_stream", c.pdf_surface_create_for_stream) &&
        Find(library, "cairo_image_surface_create_for_data", c.image_surface_create_for_data) &&
        Find(library, "cairo_surface_finish", c.surface_finish) &&
        Find(library, "cairo_surface_status", c.surface_status) &&
        Find(library, "cairo_surface_destroy", c.surface_destroy) && Find(library, "cairo_create", c.create) &&
        Find(library, "cairo_scale", c.scale) && Find(library, "cairo_set_source_rgb", c.set_source_rgb) &&
        Find(library, "cairo_mask_surface", c.mask_surface) && Find(library, "cairo_show_page", c.show_page) &&
        Find(library, "cairo_status", c.status) && Find(library, "cairo_destroy", c.destroy) &&
        Find(library, "cairo_status_to_string", c.status_to_string);
    if (!found) c.failure = "libcairo.so.2 lacks the PDF writer";
    return c;
  }();
  return cairo;
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { LoadedCairo().surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Where cairo's PDF goes: the file's descriptor, and the first failure met.
struct PdfSink {
  int fd = -1;
  int error = 0;
};

cairo_status_t WritePdfBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<PdfSink*>(closure);
  while (length > 0) {
    const ssize_t n = write(sink->fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      sink->error = n < 0 ? errno : ENOSPC;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    data += n;
    length -= static_cast<unsigned int>(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

int OpenForWriting(const std::string& path, Creation creation) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (creation == Creation::NewOnly ? O_EXCL | O_NOFOLLOW : O_TRUNC);
  return posix::Open(path, flags);
}

std::optional<std::string> WritePng(const Paper& paper, const std::string& path, Creation creation) {
  // libpng's fast setting rather than cairo's writer: a mostly blank sheet compresses
  // as well either way, and five times sooner.
  std::array<std::uint8_t, 256> brightness{};
  for (int ink = 0; ink < 256; ++ink) brightness[ink] = static_cast<std::uint8_t>(255 - ink * (255 - kInkGrey) / 255);
  std::vector<std::uint8_t> grey(paper.ink().size());
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = brightness[paper.ink()[i]];
  const int fd = OpenForWriting(path, creation);
  if (fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
  std::FILE* file = fdopen(fd, "wb");
  if (!file) {
    const int error = errno;
    close(fd);
    unlink(path.c_str());
    return "cannot write " + path + ": " + std::strerror(error);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(paper.width_px());
  image.height = static_cast<png_uint_32>(paper.height_px());
  image.format = PNG_FORMAT_GRAY;
  image.flags = PNG_IMAGE_FLAG_FAST;
  const bool written = png_image_write_to_stdio(&image, file, 0, grey.data(), paper.stride_bytes(), nullptr);
  std::string message = written ? "" : image.message;
  png_image_free(&image);
  errno = 0;
  if (std::fclose(file) != 0 && written) message = std::strerror(errno != 0 ? errno : EIO);
  if (message.empty()) return std::nullopt;
  unlink(path.c_str());  // what was made here is ours: no half picture is left
  return "cannot write " + path + ": " + message;
}

std::optional<std::string> WritePdf(const Paper& paper, const std::string& path, Creation creation) {
  const Cairo& cairo = LoadedCairo();
  if (!cairo.failure.empty()) return "cannot write " + path + ": " + cairo.failure;
  PdfSink sink;
  sink.fd = OpenForWriting(path, creation);
  if (sink.fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
  Surface pdf(cairo.pdf_surface_create_for_stream(WritePdfBytes, &sink, kPaperWidthMm * kPointsPerMm,
                                                  kPaperHeightMm * kPointsPerMm));
  cairo_t* cr = cairo.create(pdf.get());
  if (std::optional<PixelBox> box = paper.inked()) {
    // Only the inked part goes into the file, placed where it lies on the sheet; the
    // rest of the page is bare paper anyway.
    int x0 = box->x0 & ~3;  // cairo wants rows that start on a word
    // cairo only reads a surface used as a mask.
    auto* data =
        const_cast<unsigned char*>(paper.ink().data()) + static_cast<std::size_t>(box->y0) * paper.stride_bytes() + x0;
    Surface ink(cairo.image_surface_create_for_data(data, CAIRO_FORMAT_A8, box->x1 - x0, box->y1 - box->y0,
                                                    paper.stride_bytes()));
    cairo.scale(cr, 72.0 / kRenderDpi, 72.0 / kRenderDpi);
    cairo.set_source_rgb(cr, kInkGrey / 255.0, kInkGrey / 255.0, kInkGrey / 255.0);
    cairo.mask_surface(cr, ink.get(), x0, box->y0);
  }
  cairo.show_page(cr);
  cairo_status_t status = cairo.status(cr);
  cairo.destroy(cr);
  cairo.surface_finish(pdf.get());
  if (status == CAIRO_STATUS_SUCCESS) status = cairo.surface_status(pdf.get());
  std::string message;
  if (sink.error != 0) {
    message = std::strerror(sink.error);
  } else if (status != CAIRO_STATUS_SUCCESS) {
    message = cairo.status_to_string(status);
  }
  if (close(sink.fd) != 0 && message.empty()) message = std::strerror(errno);
  if (message.empty()) return std::nullopt;
  unlink(path.c_str());
  return "cannot write " + path + ": " + message;
}

namespace {

// A program found on PATH, run to its end with its standard output and error caught
// together (the first 4 KiB); stdin is /dev/null.
struct Finished {
  std::optional<std::string> notRun;  // why it could not be started or waited for
  int exitStatus = -1;                // -1: stopped by a signal
  int signal = 0;
  std::string output;
};

Finished RunCaptured(std::vector<std::string> args, bool c_locale) {
  Finished result;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // What lpstat says is read here, so it must say it in the one language it is read in.
  std::vector<std::string> env;
  if (c_locale) {
    for (char** e = environ; *e; ++e) {
      std::string_view entry = *e;
      if (!entry.starts_with("LC_") && !entry.starts_with("LANG=") && !entry.starts_with("LANGUAGE="))
        env.emplace_back(entry);
    }
    env.emplace_back("LC_ALL=C");
  }
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int outPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) {
    result.notRun = args[0] + ": cannot make a pipe: " + std::strerror(errno);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDERR_FILENO);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), c_locale ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  if (spawned != 0) {
    close(outPipe[0]);
    result.notRun = args[0] + " cannot be started: " + std::strerror(spawned);
    return result;
  }
  std::array<char, 512> chunk{};
  for (;;) {
    ssize_t n = read(outPipe[0], chunk.data(), chunk.size());
    if (n > 0) {
      if (result.output.size() < 4096) result.output.append(chunk.data(), static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(outPipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.notRun = args[0] + ": " + std::strerror(errno);
      return result;
    }
  }
  if (WIFEXITED(status))
    result.exitStatus = WEXITSTATUS(status);
  else
    result.signal = WTERMSIG(status);
  return result;
}

// The output as one line: runs of blanks and line breaks each become one blank.
std::string OneLine(std::string_view text) {
  std::string line;
  for (char c : text) {
    const bool blank = c == '\n' || c == '\r' || c == '\t' || c == ' ';
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string WhyItFailed(const std::string& program, const Finished& run) {
  std::string failure = run.exitStatus >= 0 ? program + " ended with status " + std::to_string(run.exitStatus)
                                            : program + " was stopped by signal " + std::to_string(run.signal);
  std::string said = OneLine(run.output);
  return said.empty() ? failure : failure + ": " + said;
}

bool OnPath(const std::string& program) {
  const char* path = getenv("PATH");
  std::string_view rest = path ? path : "/usr/bin:/bin";
  for (;;) {
    const std::size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    if (dir.empty()) dir = ".";
    std::string candidate(dir);
    candidate += '/';
    candidate += program;
    struct stat info {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace

std::optional<std::string> SendToPrintQueue(const std::string& pdf_path, const std::string& queue,
                                            const std::string& title) {
  // A file name that starts with '-' would be read as an option.
  std::vector<std::string> args = {"lp"};
  if (!queue.empty()) args.insert(args.end(), {"-d", queue});
  if (!title.empty()) args.insert(args.end(), {"-t", title});
  args.push_back(pdf_path.starts_with('-') ? "./" + pdf_path : pdf_path);
  const Finished run = RunCaptured(std::move(args), false);
  if (run.notRun) return run.notRun;
  if (run.exitStatus == 0) return std::nullopt;
  return WhyItFailed("lp", run);
}

std::optional<std::string> PrintQueueProblem(const std::string& queue) {
  if (!OnPath("lp")) return "lp is not installed";
  // Without lpstat there is no one to ask; lp itself will tell.
  if (!OnPath("lpstat")) return std::nullopt;
  std::string destination = queue;
  if (destination.empty()) {
    const Finished run = RunCaptured({"lpstat", "-d"}, true);
    if (run.notRun) return std::nullopt;
    if (run.exitStatus != 0) return WhyItFailed("lpstat -d", run);
    constexpr std::string_view kDefault = "system default destination: ";
    const std::string said = OneLine(run.output);
    const std::size_t at = said.find(kDefault);
    if (at == std::string::npos) return "no default print queue (lpstat -d: " + said + ")";
    destination = said.substr(at + kDefault.size());
    destination = destination.substr(0, destination.find(' '));
  }
  const Finished run = RunCaptured({"lpstat", "-a", destination}, true);
  if (run.notRun) return std::nullopt;
  if (run.exitStatus != 0) return WhyItFailed("lpstat -a " + destination, run);
  const std::string said = OneLine(run.output);
  if (said.find(destination + " accepting") == std::string::npos)
    return "the print queue " + destination + " does not take jobs (lpstat -a: " + said + ")";
  return std::nullopt;
}

void NotifyDesktop(const std::string& summary, const std::string& body) {
  // Notices already shown are reaped here rather than waited for: a desktop without a
  // notification service may keep notify-send for a while, and the log book goes on.
  static std::vector<pid_t> running;
  std::erase_if(running, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
  // Without a session bus there is no service to show it, and asking would start a bus.
  const char* bus = getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (!(bus && *bus) && !(runtime && *runtime && access((std::string(runtime) + "/bus").c_str(), F_OK) == 0)) return;
  // The desktop entry's name lets the notification service show the log book's own
  // name and icon, and group its notices.
  std::vector<std::string> args = {
      "notify-send", "--app-name=logbook", "--icon=logbook", "--hint=string:desktop-entry:logbook", "--", summary,
      body};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // No notify-send, no notice: nothing else depends on it.
  if (posix_spawnp(&pid, "notify-send", &actions, nullptr, argv.data(), environ) == 0) running.push_back(pid);
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace platform::printer
