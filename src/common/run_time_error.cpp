// SPDX-License-Identifier: MIT
#include "common/run_time_error.h"

const char* RunTimeError::what() const noexcept {
  // Made when asked, so it says what the fields hold then.
  try {
    what_ = "[ERR:" + std::to_string(number) + "] " + description;
    return what_.c_str();
  } catch (...) {
    return description.c_str();
  }
}

// Pairs each error number with its fixed description, so callers throw the same text for the same
// failure.
RunTimeError OverflowError() {
  return {kErrOverflow, "Overflow"};
}
RunTimeError TypeMismatchError() {
  return {kErrTypeMismatch, "Type mismatch"};
}
RunTimeError SubscriptError() {
  return {kErrSubscript, "Subscript out of range"};
}
