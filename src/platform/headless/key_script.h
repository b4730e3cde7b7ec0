#pragma once
// The headless key script: the keys to type, with pauses and screenshots between them.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

namespace platform::headless {

struct ScriptItem {
  enum class Kind { Key, Wait, Shot };
  Kind kind = Kind::Key;
  KeyEvent key;              // Kind::Key
  std::uint32_t waitMs = 0;  // Kind::Wait
  std::string shotName;      // Kind::Shot: the file is shotName + ".png"
  friend bool operator==(const ScriptItem&, const ScriptItem&) = default;
};

// A script that cannot be read; the message names the source, the line and the token.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `source` names the script in messages (its path).
std::vector<ScriptItem> ParseKeyScript(std::string_view text, std::string_view source);

}  // namespace platform::headless
