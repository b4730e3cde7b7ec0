#include "backup_passphrase.h"

#include <fcntl.h>
#include <signal.h>
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/posix_io.h"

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
  text.reserve(kLongest + 1);
  for (;;) {
    char c;
    const ssize_t n = platform::posix::Read(fd, &c, 1);
    if (n < 0) return tool::Failure{std::string("cannot read the passphrase: ") + std::strerror(errno)};
    if (n == 0 || c == '\n') break;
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
  quiet.c_lflag |= ECHONL;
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
  tcsetattr(tty, TCSAFLUSH, &gSaved);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  sigaction(SIGHUP, &oldHup, nullptr);
  gTty = -1;
  return status;
}

}  // namespace

Passphrase::~Passphrase() { Wipe(text_); }
Passphrase::Passphrase(Passphrase&& other) noexcept : text_(std::move(other.text_)) {}
Passphrase& Passphrase::operator=(Passphrase&& other) noexcept {
  Wipe(text_);
  text_ = std::move(other.text_);
  return *this;
}

tool::Result<Passphrase> GetPassphrase(const PassphraseSource& source, bool confirm) {
  Passphrase passphrase;
  if (source.fd >= 0) {
    if (tool::Status read = ReadLine(source.fd, passphrase.text()); !read.ok()) return read.failure();
  } else {
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return tool::Failure{"no terminal to ask for the passphrase on; give it with --passphrase-fd"};
    tool::Status asked = AskOnTerminal(tty, "Passphrase: ", passphrase.text());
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
