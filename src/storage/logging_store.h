// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "station/platform.h"

struct Station;

// Station::Logging, one sample per logging second.

// Writes SV and PV of all eight channels as sample SampleCount, growing both arrays to hold it;
// the logged second (TakeLoggedSecond) then advances SampleCount.
void AppendSample(Station& station);

// Both arrays back to one zero sample, SampleCount 0; StartStamp stays.
void ResetLoggingBuffer(Station& station);

// The picture of StartStamp: "YYYY-MM-DD HH_MM_SS".
std::string StartStampText(const LocalTime& time);
