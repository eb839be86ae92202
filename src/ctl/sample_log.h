#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <ostream>

#include "ctl/reply_poll.h"
#include "storage/durable_rows.h"

struct Station;

// Takes one sample of every channel per wall-clock second into an all-channel logging CSV file,
// each row on disk before the next poll, until `seconds` samples are taken or `stop` is set. `poll`
// refreshes the channel table for sample n and says whether the controller replied; a sample
// without a reply is told on `err` and its row repeats the last values.
MissedReplies LogSamples(Station& station, int32_t seconds, DurableRows& rows,
                         const std::atomic<bool>& stop, const std::function<bool()>& poll,
                         std::ostream& err);
