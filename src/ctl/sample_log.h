// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ctl/reply_poll.h"
#include "storage/durable_rows.h"

struct Station;

// The files of a timed run: its all-channel logging CSV and the event file of the same name with
// .LOG beside it (the start and stop, seconds without a reply, the port lost and back, commands
// sent, and the CSV saved whole).
struct RunFiles {
  std::filesystem::path csv;
  DurableRows rows;
  DurableRows events;
};

// Why the run's files cannot be `csv` and its event file, empty when they can: either of them is
// no regular file, or is the very file of one of `inputs` (the program, the serial device) under
// whatever name, a link or another spelling of its path, or a link stands in its place, or the
// event file is there without the CSV (no earlier run of this name left it).
std::string RunFilesRefusal(const std::filesystem::path& csv,
                            const std::vector<std::filesystem::path>& inputs);
void OpenRunFiles(RunFiles& files, const std::filesystem::path& csv);

// Takes one sample of every channel per wall-clock second into the run's files, each row and event
// on disk before the next poll, until `seconds` samples are taken or `stop` is set. The run's
// start, its stop and, once every row is on disk, its save are noted as the windows note theirs.
// `poll` refreshes the channel table for sample n and says whether the controller replied; a sample
// without a reply is told on `err` and its row repeats the last values. `taken` runs once sample n
// is taken, before the next poll, so what it notes names sample n as the windows' events do.
MissedReplies LogSamples(Station& station, int32_t seconds, RunFiles& files,
                         const std::atomic<bool>& stop, const std::function<bool()>& poll,
                         std::ostream& err, const std::function<void()>& taken = {});
