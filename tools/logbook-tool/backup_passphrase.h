#pragma once
// The passphrase of an encrypted backup: typed on the terminal without echo, or read
// from a file descriptor the caller opened. Never from the command line or the
// environment, where other users and logs can see it.

#include <optional>
#include <string>
#include <vector>

#include "result.h"

namespace backup {

// Wiped when it goes.
class Passphrase {
 public:
  Passphrase() = default;
  ~Passphrase();
  Passphrase(const Passphrase&) = delete;
  Passphrase& operator=(const Passphrase&) = delete;
  Passphrase(Passphrase&& other) noexcept;
  Passphrase& operator=(Passphrase&& other) noexcept;

  std::vector<char>& text() { return text_; }
  const std::vector<char>& text() const { return text_; }

 private:
  std::vector<char> text_;
};

struct PassphraseSource {
  int fd = -1;  // --passphrase-fd; -1: ask on the terminal
};

// The daily backup's passphrase in the desktop keyring (the Secret Service, through
// secret-tool): handed over on pipes, never in a file, an argument or the environment.
// Looking it up gives nothing when none is kept; a failure when there is no keyring.
tool::Result<std::optional<Passphrase>> KeyringPassphrase();
tool::Status KeepInKeyring(const Passphrase& passphrase);
tool::Status ForgetInKeyring();

// The passphrase, or why there is none. `confirm` asks twice on the terminal (for a
// new archive).
tool::Result<Passphrase> GetPassphrase(const PassphraseSource& source, bool confirm);

}  // namespace backup
