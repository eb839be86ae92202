// SPDX-License-Identifier: MIT
#pragma once

#include "station/platform.h"

// The operating system's local date and time, for those that run without a window platform
// (kvx-ctl) or off its thread (the publisher's client).
LocalTime SystemLocalTime();
