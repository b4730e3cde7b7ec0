/*
 * Hands printouts to the print system by running lp, and asks lpstat beforehand whether a queue
 * takes jobs. SpoolPrintout draws the bytes into a temporary PDF, gives it to SendToPrintQueue and
 * removes it. Each program goes through RunCaptured, which blocks until the program has ended, and
 * WhyItFailed turns a bad ending into one line of text. The outward functions return nothing on
 * success, or the reason for the failure.
 */
#include "platform/printing/private/print_queue.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "platform/printing/private/escp.h"
#include "platform/printing/private/paper_files.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace platform::printing {
namespace {

// A program found on PATH, run to its end with its standard output and error caught
// together (the first 4 KiB); stdin is /dev/null.
struct Finished {
  // While this is set, exitStatus and signal say nothing about the program.
  std::optional<std::string> notRun;  // why it could not be started or waited for
  int exitStatus = -1;                // -1: stopped by a signal
  int signal = 0;
  std::string output;
};

// The arguments are taken by value because argv points into their characters. They must stay
// unchanged until the program is started, and the first one names the program.
Finished RunCaptured(std::vector<std::string> args, bool c_locale) {
  Finished result;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // What lpstat says is read here, so it must say it in the one language it is read in.
  std::vector<std::string> env;
  // Inherited language settings are dropped and LC_ALL, which outranks the others, is set to C.
  if (c_locale) {
    for (char** e = environ; *e; ++e) {
      std::string_view entry = *e;
      if (!entry.starts_with("LC_") && !entry.starts_with("LANG=") && !entry.starts_with("LANGUAGE="))
        env.emplace_back(entry);
    }
    env.emplace_back("LC_ALL=C");
  }
  // Pointers are taken only once env is complete, since a growing vector moves its strings and
  // would leave earlier pointers dangling.
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int outPipe[2];
  // Close-on-exec keeps both pipe ends out of the child; the copies made by dup2 on its output and
  // error stay open.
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
  // posix_spawnp returns its error number, so errno is not consulted below.
  int spawned = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), c_locale ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held the write end, the read loop would never see the end of the output.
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
      // Reading goes on past the limit so that a talkative program does not block on a full pipe.
      // The size is tested before adding, so 4095 bytes can still grow to 4607.
      if (result.output.size() < 4096) result.output.append(chunk.data(), static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(outPipe[0]);
  int status = 0;
  // Waiting also collects the ended child, which would otherwise stay behind as a zombie.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.notRun = args[0] + ": " + std::strerror(errno);
      return result;
    }
  }
  // Without WUNTRACED, waitpid reports only children that have ended, so one that did not exit was
  // killed by a signal.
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
    // A blank is dropped at the start or after another blank, so " a\n\tb" becomes "a b".
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Meant for a run without notRun. It gives, for example, "lp ended with status 1", followed by
// whatever the program printed.
std::string WhyItFailed(const std::string& program, const Finished& run) {
  std::string failure = run.exitStatus >= 0 ? program + " ended with status " + std::to_string(run.exitStatus)
                                            : program + " was stopped by signal " + std::to_string(run.signal);
  std::string said = OneLine(run.output);
  return said.empty() ? failure : failure + ": " + said;
}

// Looks through the PATH entries in order, without running anything.
bool OnPath(const std::string& program) {
  const char* path = getenv("PATH");
  std::string_view rest = path ? path : "/usr/bin:/bin";
  for (;;) {
    const std::size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    // An empty entry means the current directory, as the middle one in "/usr/bin::/bin".
    if (dir.empty()) dir = ".";
    std::string candidate(dir);
    candidate += '/';
    candidate += program;
    struct stat info {};
    // Directories usually carry the execute bit too, so only a regular file counts.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace

// An empty queue leaves out -d, and lp then picks its default destination. Title and path are
// separate arguments that no shell parses, so blanks and quotes in them need no escaping.
std::optional<std::string> SendToPrintQueue(const std::string& pdf_path, const std::string& queue,
                                            const std::string& title) {
  // A file name that starts with '-' would be read as an option.
  std::vector<std::string> args = {"lp"};
  if (!queue.empty()) args.insert(args.end(), {"-d", queue});
  if (!title.empty()) args.insert(args.end(), {"-t", title});
  args.push_back(pdf_path.starts_with('-') ? "./" + pdf_path : pdf_path);
  // The user's own language is kept, as lp's words are only passed on and not searched.
  const Finished run = RunCaptured(std::move(args), false);
  if (run.notRun) return run.notRun;
  if (run.exitStatus == 0) return std::nullopt;
  return WhyItFailed("lp", run);
}

// Without a queue name the default is looked up first; then that destination is asked whether it
// accepts jobs. An lpstat that cannot be run counts as no problem.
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
    // OneLine has joined any further lines, so the name ends at the first blank; with no blank the
    // whole rest is kept.
    destination = destination.substr(0, destination.find(' '));
  }
  const Finished run = RunCaptured({"lpstat", "-a", destination}, true);
  if (run.notRun) return std::nullopt;
  if (run.exitStatus != 0) return WhyItFailed("lpstat -a " + destination, run);
  const std::string said = OneLine(run.output);
  // This matches the C locale's wording, such as "office accepting requests"; "office not
  // accepting requests" does not match.
  if (said.find(destination + " accepting") == std::string::npos)
    return "the print queue " + destination + " does not take jobs (lpstat -a: " + said + ")";
  return std::nullopt;
}

std::optional<std::string> SpoolPrintout(std::span<const std::uint8_t> bytes, const std::string& queue,
                                         const std::string& title) {
  const char* tmp = getenv("TMPDIR");
  std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/logbook-printout-XXXXXX.pdf";
  // mkstemps writes the chosen name over the X's, so it needs a writable, null-terminated buffer.
  std::vector<char> path(name.begin(), name.end());
  path.push_back('\0');
  // The 4 is the length of ".pdf", which stays after the replaced letters.
  int fd = mkstemps(path.data(), 4);
  if (fd < 0) return "cannot make a temporary file " + name + ": " + std::strerror(errno);
  close(fd);
  std::string pdf(path.data());

  std::optional<std::string> failure;
  try {
    // The temporary file already exists, so the default mode, which replaces, is needed here;
    // NewOnly would refuse the name.
    failure = WritePdf(PrintStream(bytes), pdf);
  } catch (const std::bad_alloc&) {
    // Catching this here lets the temporary file still be removed below.
    failure = std::string("cannot draw the printout: ") + kNoMemory;
  }
  if (!failure) failure = SendToPrintQueue(pdf, queue, title);
  // lp has ended by now. After a failed WritePdf the file may already be gone, and the result of
  // this call is ignored.
  unlink(pdf.c_str());
  return failure;
}

}  // namespace platform::printing
