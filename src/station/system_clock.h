// SPDX-License-Identifier: MIT
#pragma once

#include <ctime>

#include "station/platform.h"

// The operating system's local date and time, for those that run without a window platform
// (kvx-ctl) or off its thread (the publisher's client).
LocalTime SystemLocalTime();
// The local date and time of an instant.
LocalTime LocalTimeAt(std::time_t instant);
