// SPDX-License-Identifier: MIT
#pragma once

struct Station;

// Takes `samples` logged seconds of all eight channels into the station's logging buffer: set
// values held, present values wandering over a hundredth of a unit, as a controller at rest
// reports.
void TakeSteadyReadings(Station& station, int samples);
