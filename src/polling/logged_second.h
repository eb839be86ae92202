// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>

struct Station;

// One logged second, the same in every logging window and in kvx-ctl: the channel table as it
// stands becomes sample n, n seconds after the logging start; the count moves on to n + 1; a
// second without a report (`replied` false: the last values repeated) is noted as such; channels
// whose description changed, as two reports in a row agree, get their line in the run's event file;
// the followers hear of it. `taken` sees n after the sample is written and before the count moves
// on, for a window that shows the sample's time. Returns n.
int32_t TakeLoggedSecond(Station& station, bool replied,
                         const std::function<void(int32_t sample)>& taken = {});
