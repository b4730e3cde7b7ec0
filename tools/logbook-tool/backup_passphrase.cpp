/*
 * Gets a passphrase from a descriptor, the terminal or the desktop keyring, and stores or clears
 * the one in the keyring. GetPassphrase reads a line through ReadLine, with AskOnTerminal
 * switching echo off around it when no descriptor was given. The keyring functions all go through
 * RunSecretTool, which runs secret-tool as a child over three pipes, and they judge its exit
 * status and error text. Passphrase wipes its buffer when it goes, and the readers reserve their
 * full size first so that it never moves while it fills. The terminal state lives in globals, so
 * only one prompt may run at a time.
 */
#include "backup_passphrase.h"

#include <fcntl.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <utility>

#include "platform/posix_io.h"

extern char** environ;

namespace backup {
namespace {

constexpr std::size_t kLongest = 1024;

void Wipe(std::vector<char>& text) {
  // Over the whole capacity; reserve() up front keeps a growing vector from leaving
  // copies behind in freed blocks.
  text.resize(text.capacity());
  if (!text.empty()) sodium_memzero(text.data(), text.size());
  text.clear();
}

// Reads one line (without its end) of at most kLongest bytes.
tool::Status ReadLine(int fd, std::vector<char>& text) {
  // Room for the longest line is taken at once, so push_back below never reallocates and leaves a
  // copy behind.
  text.reserve(kLongest + 1);
  for (;;) {
    char c;
    // One byte at a time, because bytes read past the line end could not be put back for whoever
    // reads the descriptor next.
    const ssize_t n = platform::posix::Read(fd, &c, 1);
    if (n < 0) return tool::Failure{std::string("cannot read the passphrase: ") + std::strerror(errno)};
    if (n == 0 || c == '\n') break;
    // Tested before the push: 1024 bytes followed by a line end are accepted, and a 1025th byte is
    // refused.
    if (text.size() == kLongest)
      return tool::Failure{"the passphrase is longer than " + std::to_string(kLongest) + " bytes"};
    text.push_back(c);
  }
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return {};
}

// The terminal's settings while echo is off, so that a signal puts them back.
int gTty = -1;
termios gSaved;
// Runs as a signal handler, hence the globals. With the default action back in place, the raised
// signal then ends the process as if it had never been caught, and the caller sees the true cause.
void RestoreAndRaise(int signal) {
  tcsetattr(gTty, TCSAFLUSH, &gSaved);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

tool::Status AskOnTerminal(int tty, const char* prompt, std::vector<char>& text) {
  termios quiet;
  if (tcgetattr(tty, &gSaved) != 0)
    return tool::Failure{std::string("cannot set the terminal: ") + std::strerror(errno)};
  quiet = gSaved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // ECHONL still shows the line end the user types, so the next output starts on a new line
  // although echo is off.
  quiet.c_lflag |= ECHONL;
  // gSaved and gTty must both be set before the handlers are installed, since a signal may arrive
  // right after.
  gTty = tty;
  struct sigaction restore {
  }, oldInt{}, oldTerm{}, oldHup{};
  restore.sa_handler = RestoreAndRaise;
  sigaction(SIGINT, &restore, &oldInt);
  sigaction(SIGTERM, &restore, &oldTerm);
  sigaction(SIGHUP, &restore, &oldHup);
  // Echo goes off before the prompt shows: what is typed once the prompt is seen is
  // neither shown nor thrown away with the input that came before it.
  tool::Status status;
  if (tcsetattr(tty, TCSAFLUSH, &quiet) != 0)
    status = tool::Failure{std::string("cannot turn the terminal's echo off: ") + std::strerror(errno)};
  else if (write(tty, prompt, std::strlen(prompt)) < 0)
    status = tool::Failure{std::string("cannot write to the terminal: ") + std::strerror(errno)};
  else
    status = ReadLine(tty, text);
  // Reached on success and failure alike. The terminal is restored before the old handlers return,
  // so a signal in between cannot leave echo off.
  tcsetattr(tty, TCSAFLUSH, &gSaved);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  sigaction(SIGHUP, &oldHup, nullptr);
  gTty = -1;
  return status;
}

// The attributes the daily backup's passphrase is kept under.
constexpr const char* kAttributes[] = {"application", "logbook", "purpose", "daily-backup"};

struct Spawned {
  int status = -1;  // as waitpid gives it
  std::string errors;
};

// Runs secret-tool with `args` then the attributes, `input` on its standard input and
// its standard output into `output` (at most kLongest bytes and a line end).
tool::Result<Spawned> RunSecretTool(std::vector<const char*> args, std::span<const char> input,
                                    std::vector<char>* output) {
  // Builds the argument list as name, `args`, attributes and closing null. The same attributes go
  // with lookup, store and clear, so all three address the same entry.
  args.insert(args.begin(), "secret-tool");
  args.insert(args.end(), std::begin(kAttributes), std::end(kAttributes));
  args.push_back(nullptr);
  int in[2], out[2], err[2];
  // With O_CLOEXEC the child keeps just the copies dup2 makes on 0, 1 and 2. If it inherited the
  // write end of its own input, it would never see that input end.
  if (pipe2(in, O_CLOEXEC) != 0) return tool::Failure{std::string("cannot make a pipe: ") + std::strerror(errno)};
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return tool::Failure{std::string("cannot make a pipe: ") + std::strerror(errno)};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t child = -1;
  const int spawned =
      posix_spawnp(&child, "secret-tool", &actions, nullptr, const_cast<char* const*>(args.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends; holding out[1] or err[1] open would keep the reads below
  // from ever reaching end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // posix_spawnp returns the error number itself, so strerror takes `spawned` and not errno.
  if (spawned != 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return tool::Failure{"secret-tool is not installed (package libsecret-tools): " +
                         std::string(std::strerror(spawned))};
  }
  // The input is one short line: it fits the pipe, so writing it all first cannot
  // wait on a child that is writing too.
  const ::sighandler_t oldPipe = signal(SIGPIPE, SIG_IGN);
  for (std::size_t done = 0; done < input.size();) {
    const ssize_t n = write(in[1], input.data() + done, input.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Closing the pipe is what tells the child that its input is complete.
  close(in[1]);
  signal(SIGPIPE, oldPipe);
  Spawned result;
  std::vector<char> scratch;
  std::vector<char>& into = output ? *output : scratch;
  into.reserve(kLongest + 2);
  char c;
  for (;;) {
    const ssize_t n = read(out[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Bytes beyond the limit are read but dropped, so a child that writes too much is still
    // drained and does not block. Up to 1025 bytes are kept: the longest passphrase and its line
    // end.
    if (into.size() < kLongest + 1) into.push_back(c);
  }
  close(out[0]);
  char buffer[512];
  for (;;) {
    const ssize_t n = read(err[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // The size is tested before appending, so the text can reach 4095 + 512 = 4607 bytes.
    if (result.errors.size() < 4096) result.errors.append(buffer, static_cast<std::size_t>(n));
  }
  close(err[0]);
  while (waitpid(child, &result.status, 0) < 0 && errno == EINTR) {
  }
  while (!result.errors.empty() && (result.errors.back() == '\n' || result.errors.back() == '\r'))
    result.errors.pop_back();
  return result;
}

// WEXITSTATUS means something only after a normal exit, so a child killed by a signal counts as
// failed.
bool Succeeded(const Spawned& run) { return WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0; }

tool::Failure NoKeyring(const Spawned& run) {
  return tool::Failure{"the desktop keyring cannot be reached" + (run.errors.empty() ? "" : " (" + run.errors + ")")};
}

}  // namespace

// An empty optional means that no passphrase is kept, which is different from a failure to reach
// the keyring.
tool::Result<std::optional<Passphrase>> KeyringPassphrase() {
  Passphrase passphrase;
  tool::Result<Spawned> run = RunSecretTool({"lookup"}, {}, &passphrase.text());
  if (!run.ok()) return run.failure();
  // Not found: exit status 1 and nothing said.
  if (!Succeeded(run.value()) && run.value().errors.empty()) return std::optional<Passphrase>();
  if (!Succeeded(run.value())) return NoKeyring(run.value());
  std::vector<char>& text = passphrase.text();
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  // RunSecretTool keeps one byte over the limit, so an overlong passphrase shows up here as 1025
  // bytes without a line end instead of passing as a shortened one.
  if (text.size() > kLongest) return tool::Failure{"the passphrase in the keyring is too long"};
  if (text.empty()) return std::optional<Passphrase>();
  return std::optional<Passphrase>(std::move(passphrase));
}

// The passphrase goes over standard input and not among the arguments, where other processes could
// list it.
tool::Status KeepInKeyring(const Passphrase& passphrase) {
  tool::Result<Spawned> run = RunSecretTool({"store", "--label=Log book daily backup"}, passphrase.text(), nullptr);
  if (!run.ok()) return run.failure();
  if (!Succeeded(run.value())) return NoKeyring(run.value());
  return {};
}

tool::Status ForgetInKeyring() {
  tool::Result<Spawned> run = RunSecretTool({"clear"}, {}, nullptr);
  if (!run.ok()) return run.failure();
  if (!Succeeded(run.value())) return NoKeyring(run.value());
  return {};
}

Passphrase::~Passphrase() { Wipe(text_); }
Passphrase::Passphrase(Passphrase&& other) noexcept : text_(std::move(other.text_)) {}
// The old text is wiped first, because the move assignment would free its buffer with the bytes
// still in it.
Passphrase& Passphrase::operator=(Passphrase&& other) noexcept {
  Wipe(text_);
  text_ = std::move(other.text_);
  return *this;
}

// A descriptor of 0 or more takes precedence over the terminal, and `confirm` has no effect there.
// /dev/tty is opened directly, so the prompt works even when standard input and output are
// redirected.
tool::Result<Passphrase> GetPassphrase(const PassphraseSource& source, bool confirm) {
  Passphrase passphrase;
  if (source.fd >= 0) {
    if (tool::Status read = ReadLine(source.fd, passphrase.text()); !read.ok()) return read.failure();
  } else {
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return tool::Failure{"no terminal to ask for the passphrase on; give it with --passphrase-fd"};
    tool::Status asked = AskOnTerminal(tty, "Passphrase: ", passphrase.text());
    // An empty first answer skips the second prompt and is refused below.
    if (asked.ok() && confirm && !passphrase.text().empty()) {
      Passphrase again;
      asked = AskOnTerminal(tty, "The same passphrase again: ", again.text());
      if (asked.ok() && again.text() != passphrase.text()) asked = tool::Failure{"the two passphrases differ"};
    }
    close(tty);
    if (!asked.ok()) return asked.failure();
  }
  if (passphrase.text().empty()) return tool::Failure{"the passphrase is empty"};
  return passphrase;
}

}  // namespace backup
