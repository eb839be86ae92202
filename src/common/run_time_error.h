// SPDX-License-Identifier: MIT
#pragma once

#include <exception>
#include <string>
#include <utility>

// A run-time error as the procedures' error traps see it: a number and a description. A
// std::exception, so whatever did not trap it (a test, a thread's edge) can still print it.
struct RunTimeError : std::exception {
  RunTimeError(int number, std::string description)
      : number(number), description(std::move(description)) {}

  // "[ERR:6] Overflow"
  const char* what() const noexcept override;

  int number;
  std::string description;

 private:
  mutable std::string what_;
};

inline constexpr int kErrOverflow = 6;
inline constexpr int kErrSubscript = 9;
inline constexpr int kErrTypeMismatch = 13;
inline constexpr int kErrFileNotFound = 53;
inline constexpr int kErrPathFileAccess = 75;
inline constexpr int kErrPathNotFound = 76;
inline constexpr int kErrDiskFull = 61;
// The one error number that ends the program in the handlers that test for it.
inline constexpr int kErrEndProgram = 8021;

RunTimeError OverflowError();
RunTimeError TypeMismatchError();
RunTimeError SubscriptError();
