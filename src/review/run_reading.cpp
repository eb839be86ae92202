// SPDX-License-Identifier: MIT
#include "review/run_reading.h"

#include "review/journal_run.h"

namespace {

bool NameGivesChannel(const std::string& name) {
  return name.size() >= 5 && name.starts_with("[CH") && name[3] >= '1' && name[3] <= '8' &&
         name[4] == ']';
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
      !NameGivesChannel(path.filename().string())) {
    run->channels = {events.meta.channels.front().channel};
  }
  return OpenedRun{std::move(*run), std::move(events)};
}
