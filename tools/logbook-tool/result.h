#pragma once
// How logbook-tool's parts say that something could not be done: a Failure is the
// message for a person; a Status is nothing or a failure; a Result<T> is a value or a
// failure. Neither converts to bool, so a caller asks ok() and cannot mistake one for
// the other.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tool {

struct Failure {
  std::string message;
  // The input is not at all what was asked for (not a regular file, too large, no
  // archive), as against one that is damaged or cannot be read: the message says which.
  bool refused = false;
};

class Status {
 public:
  Status() = default;  // success
  Status(Failure failure) : failed_(true), failure_(std::move(failure)) {}

  bool ok() const { return !failed_; }
  const Failure& failure() const { return failure_; }
  const std::string& message() const { return failure_.message; }

 private:
  bool failed_ = false;
  Failure failure_;
};

template <typename T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Failure failure) : state_(std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const Failure& failure() const { return std::get<1>(state_); }
  const std::string& message() const { return failure().message; }
  // The failure, for a caller that hands it on.
  Status status() const { return ok() ? Status{} : Status{failure()}; }

 private:
  std::variant<T, Failure> state_;
};

// The program's own functions give an error text or nothing.
inline Status StatusOf(std::optional<std::string> error) {
  return error ? Status{Failure{std::move(*error)}} : Status{};
}

}  // namespace tool
