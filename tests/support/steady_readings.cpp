// SPDX-License-Identifier: MIT
#include "support/steady_readings.h"

#include "station/station.h"
#include "storage/logging_store.h"

// Sets every channel before each AppendSample; PV cycles through 97 offsets: channel index 2 at n
// = 100 gets 25.03 over SV 25.
void TakeSteadyReadings(Station& station, int samples) {
  for (int n = 0; n < samples; ++n) {
    for (int c = 0; c < 8; ++c) {
      station.Channels[c].SV = c * 12.5;
      station.Channels[c].PV = c * 12.5 + (n % 97) / 100.0;
    }
    AppendSample(station);
    ++station.Logging.SampleCount;
  }
}
