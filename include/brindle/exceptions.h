// Brindle - the platform's exception classes
#pragma once

#include <exception>
#include <utility>

#include "brindle/api.h"
#include "brindle/strings.h"

namespace brindle {

// Base of every error the platform raises. Holds the message; ClassName()
// names the most derived class, as the workbench's report shows it.
class BRINDLE_API Exception : public std::exception {
 public:
  explicit Exception(AnsiString message) : message_(std::move(message)) {}

  const AnsiString& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }
  virtual const char* ClassName() const noexcept { return "Exception"; }

 private:
  AnsiString message_;
};

// NOLINTBEGIN(bugprone-macro-parentheses): Base names the base class, which a parenthesis would not
#define BRINDLE_EXCEPTION_CLASS(Name, Base)                           \
  class BRINDLE_API Name : public Base {                              \
   public:                                                            \
    using Base::Base;                                                 \
    const char* ClassName() const noexcept override { return #Name; } \
  }
// NOLINTEND(bugprone-macro-parentheses)

BRINDLE_EXCEPTION_CLASS(EConvertError, Exception);
BRINDLE_EXCEPTION_CLASS(EMathError, Exception);
BRINDLE_EXCEPTION_CLASS(EStreamError, Exception);
BRINDLE_EXCEPTION_CLASS(EFCreateError, EStreamError);  // "Cannot create file %s"
BRINDLE_EXCEPTION_CLASS(EFOpenError, EStreamError);

#undef BRINDLE_EXCEPTION_CLASS

// A finite real too large for the destination it is narrowed into.
class BRINDLE_API EOverflow : public EMathError {
 public:
  EOverflow() : EMathError("Floating point overflow") {}
  using EMathError::EMathError;
  const char* ClassName() const noexcept override { return "EOverflow"; }
};

// A stream that took fewer bytes than it was given.
class BRINDLE_API EWriteError : public EStreamError {
 public:
  EWriteError() : EStreamError("Stream write error") {}
  using EStreamError::EStreamError;
  const char* ClassName() const noexcept override { return "EWriteError"; }
};

// A stream that delivered fewer bytes than were asked for, or failed to read.
class BRINDLE_API EReadError : public EStreamError {
 public:
  EReadError() : EStreamError("Stream read error") {}
  using EStreamError::EStreamError;
  const char* ClassName() const noexcept override { return "EReadError"; }
};

}  // namespace brindle
