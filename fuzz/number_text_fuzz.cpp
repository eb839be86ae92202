// SPDX-License-Identifier: MIT
// The first eight bytes as a double: the text every file writer puts down must be the decimal the
// long search finds, and the short decimal path, when it answers, the searched path's text byte for
// byte.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/number_text.h"
#include "common/searched_decimal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < sizeof(double)) return 0;
  uint64_t bits = 0;
  std::memcpy(&bits, data, sizeof bits);
  const double value = std::bit_cast<double>(bits);
  const std::string written = NumberText(value);
  if (value == 0 || !std::isfinite(value)) {
    if (written != "0") std::abort();
    return 0;
  }
  char searched[kNumberTextRoom];
  char* searched_end = SearchedNumberText(searched, value);
  if (written != std::string(searched, searched_end)) std::abort();
  if (DecimalOf(written) != DecimalOf(SearchedScientificText(value))) std::abort();
  char quick[kNumberTextRoom];
  if (char* quick_end = ShortDecimalText(quick, value)) {
    if (std::string(quick, quick_end) != written) std::abort();
  }
  return 0;
}
