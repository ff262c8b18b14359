#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

#include "base/message.h"

namespace memmerge {

/// Stable kinds of failure; front ends map them to exit codes and texts.
enum class ErrorKind {
  CannotOpen,     // no such file, a directory, no permission
  ReadFailed,     // an I/O error while reading
  NotRecognised,  // not a recording of a supported recorder
  Unusable,       // recognised, but a field cannot be used
  TooShort,       // the file ends before its data section does
  ValueLimit,     // a sample value outside what its word format holds
  WriteFailed,    // the output could not be created, written or put in place
  Invalid,        // a request that cannot be carried out as asked
  OutOfMemory,    // the memory a task needs cannot be had
  Usage,          // a front end was asked something it cannot take (an option's value)
  Cancelled,      // the user stopped the task; nothing of it is left behind
};

/// Lower-case name of a kind, for machine-readable output.
const char* ErrorKindName(ErrorKind kind);

/// A failure with the context a user needs to act on it, in either language; in
/// English context first, lower case, no final period:
/// "A0001.MEM: channel block 3: range text is empty".
struct Error {
  ErrorKind kind;
  Message message;
};

/// A value or an error, returned at every file boundary instead of throwing.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & {
    assert(has_value());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(has_value());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(has_value());
    return std::get<0>(std::move(state_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const {
    assert(!has_value());
    return std::get<1>(state_);
  }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}

  bool has_value() const { return !failed_; }
  explicit operator bool() const { return !failed_; }
  const Error& error() const {
    assert(failed_);
    return error_;
  }

 private:
  Error error_{ErrorKind::Invalid, Message{}};
  bool failed_ = false;
};

using Status = Result<void>;

inline Error MakeError(ErrorKind kind, Message message) { return Error{kind, std::move(message)}; }

/// The error's text as the command line shows it.
inline std::string EnglishText(const Error& error) { return English(error.message); }
/// The error's text as the window shows it.
inline std::string JapaneseText(const Error& error) { return Japanese(error.message); }

}  // namespace memmerge
