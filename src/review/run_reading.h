// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "review/line_reader.h"
#include "review/run_events.h"
#include "review/run_file.h"

// A saved run as every reader takes it: the window, kvx-ctl plot, stats and cut.
struct OpenedRun {
  RunData run;
  RunEvents events;
};

// A station's journal, or a logging file with its event file beside it. A one-channel file whose
// name does not give its channel ("[CH6]…") is the one channel its event file describes, so a
// range saved under any name reads back as the channel it was; a name without the start stamp
// takes the start from the event file, so it reads back on its clock too. None when `progress`
// stopped the reading. Raises RunFileError, and the run-time error of a file that cannot be read.
std::optional<OpenedRun> OpenRun(const std::filesystem::path& path,
                                 const ReadProgress& progress = {});

// What the operator is told of a run whose event file describes none of the file's channels (one
// of another run beside it), so none is drawn or counted; empty otherwise.
std::string ForeignEventsNote(const RunData& run, const RunEvents& events);

// What a followed file became between two readings: the same run grown (or as it was), another
// run under the same name (cut short, or its samples not the ones read before), or a journal that
// holds the next run now (another start).
enum class FollowChange { Grew, Replaced, NextRun };
FollowChange ChangeBetween(const RunData& before, const RunData& after);
