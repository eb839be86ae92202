// SPDX-License-Identifier: MIT
#include "common/run_time_error.h"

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
