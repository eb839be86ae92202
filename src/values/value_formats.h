// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

// The value in the picture chosen by the scale: "###0.", "##0.0", "#0.00", "0.000".
std::string FormatScaled(double value, int16_t scale);
// "[sccm]", "[slpm]", "[per]" or empty.
std::string UnitLabel(int16_t code);
// The same without brackets, as files and messages name it: "sccm", "slpm", "per"; empty else.
std::string UnitName(int16_t code);
// A total as "1.235 e+8".
std::string FormatExponent(double value);
// Seconds as "1:02:05".
std::string FormatHMS(int32_t seconds);
// "KVX-200" for model 0, "KVX-1000" for model 1.
std::string ModelName(int model);
// The station's version, "3.1.1".
std::string StationVersion();
