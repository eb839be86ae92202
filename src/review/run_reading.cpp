// SPDX-License-Identifier: MIT
#include "review/run_reading.h"

#include <algorithm>
#include <cmath>

#include "review/journal_run.h"
#include "storage/logging_journal.h"

namespace {

bool SameValue(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace

std::optional<OpenedRun> OpenRun(const std::filesystem::path& path, const ReadProgress& progress) {
  if (IsJournalFile(path)) {
    JournalRun journal = ReadJournalRun(path);
    return OpenedRun{std::move(journal.run), std::move(journal.events)};
  }
  std::optional<RunData> run = ReadRunFile(path, progress);
  if (!run) return std::nullopt;
  RunEvents events = ReadRunEvents(path, static_cast<int64_t>(run->Samples()) - 1);
  if (run->channels.size() == 1 && events.meta.channels.size() == 1 &&
      !ChannelOfFileName(path.filename().string()).has_value()) {
    run->channels = {events.meta.channels.front().channel};
  }
  // A name without the start stamp ("part.CSV"): the clock of the run's own start.
  if (!run->start && !events.starts.empty() && events.starts.front().sample == 0) {
    run->start = LocalTimeOfEvent(events.starts.front().time);
  }
  return OpenedRun{std::move(*run), std::move(events)};
}

std::string ForeignEventsNote(const RunData& run, const RunEvents& events) {
  if (!std::all_of(run.channels.begin(), run.channels.end(),
                   [&](int c) { return ChannelAbsent(events, c); })) {
    return "";
  }
  std::string described;
  for (const ChannelMeta& meta : events.meta.channels) {
    described += (described.empty() ? "CH" : ", CH") + std::to_string(meta.channel + 1);
  }
  return "its event file " + EventFilePath(run.path).filename().string() +
         " describes none of its channels (only " + described +
         "), so none answered in the run as told";
}

FollowChange ChangeBetween(const RunData& before, const RunData& after) {
  // A start the event file gives only once its first lines are written is no other run.
  if (before.start && before.start != after.start) return FollowChange::NextRun;
  const std::size_t count = before.Samples();
  if (after.channels != before.channels || after.Samples() < count) return FollowChange::Replaced;
  if (count == 0) return FollowChange::Grew;
  // The first and the last sample read before stand where they stood in a file that only grew.
  for (std::size_t c = 0; c < before.channels.size(); ++c) {
    for (std::size_t n : {std::size_t{0}, count - 1}) {
      if (!SameValue(before.pv[c][n], after.pv[c][n]) ||
          !SameValue(before.sv[c][n], after.sv[c][n])) {
        return FollowChange::Replaced;
      }
    }
  }
  return FollowChange::Grew;
}
