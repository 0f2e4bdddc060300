#pragma once

// How io/ reports failure, in one of two forms and no other:
//   - an action (write, replace, compare, check) returns std::string: empty on success, else a
//     one-line reason ("path: No such file or directory") that a caller can show as it is; a writer
//     to a stream it did not open gives the reason alone ("No space left on device"), and its caller
//     names the output;
//   - a function that produces a value returns checked<T>: the value, or the one-line reason.
// No errno, no bool with out-parameters. A reason is never empty; the text in it is raw (report_line
// escapes it when it is shown). The command line turns a reason into one message and an exit status.

#include <optional>
#include <string>
#include <utility>

namespace vpscan {

// The reason a checked<T> holds no value; converts to a failed checked<T> of any T.
struct failure {
  std::string reason;
};

template <typename T>
class checked {
 public:
  // Implicit, so that a function returns its value or failure{reason} as it is.
  checked(T value) : value_(std::move(value)) {}
  checked(failure failed) : error_(std::move(failed.reason)) {}

  bool ok() const { return value_.has_value(); }
  // The reason when !ok(), else empty.
  const std::string& error() const { return error_; }

  // The value; only when ok().
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // The value, or `fallback` when !ok().
  T value_or(T fallback) const { return value_.value_or(std::move(fallback)); }

 private:
  std::optional<T> value_;
  std::string error_;
};

}  // namespace vpscan
