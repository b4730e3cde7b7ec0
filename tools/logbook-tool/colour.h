#pragma once
// Whether a command colours what it prints: --color=always or never as given; auto (the
// default) only on a terminal, and not when NO_COLOR is set to anything or TERM is dumb.

#include <string_view>

namespace tool {

inline bool UseColour(std::string_view when, bool terminal, const char* noColor, const char* term) {
  if (when == "always") return true;
  if (when == "never") return false;
  return terminal && !(noColor && *noColor) && !(term && std::string_view(term) == "dumb");
}

}  // namespace tool
