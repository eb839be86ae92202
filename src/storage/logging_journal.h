// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "station/station.h"

// The journal keeps the open logging run (Station::Record) on disk: every sample and event reaches
// "Logging.journal" in the program folder within the second it is taken, so a crash or a close
// loses nothing that was not saved. A save removes it; what is left of a run that was never saved
// becomes a recovered logging file, with the run's event file beside it.

std::filesystem::path JournalPath(Station& station);

// The journal on disk belongs to the open run only once the run has written it. Any other journal
// there was left by an earlier run (the program died, or its close could not keep it) and goes
// only once its samples are in a recovered file.

// A window starts or resumes logging into the buffer as `name` ("ALL", "CH1" to "CH8"). With an
// empty buffer a new run begins: the events of the earlier one are dropped with its own journal,
// and journals left by earlier runs are recovered first (RecoverLeftJournals). What the operator is
// to be told of those, empty when nothing; the window shows it once its start is complete, since
// its timers run on under a box. Either way "logging start" is noted.
std::string OpenLoggingRun(Station& station, std::string name);

// A window or kvx-ctl stopped taking samples into the open run: "logging stop" is noted. Only an
// event: the caller's timers and frames stay its own.
void StopLoggingRun(Station& station);

// Brings the journal up to date with the samples taken and events noted since the last call; a
// journal removed by a save is written again from the whole buffer once the run has more to keep.
// A journal left by an earlier run is never written over. A failure is noted once (trace, event
// file, JournalStatusText) and tried again at the next call; logging goes on.
void JournalLoggingRun(Station& station);

// "Not crash-safe since 09:30:05: Disk full" while the journal cannot be written, else empty.
std::string JournalStatusText(const Station& station);

// The box that tells the operator the journal stopped being written: once a run, then none.
std::optional<std::string> JournalFailureNotice(Station& station);

// The run was saved as `csv`: "saved <file name>" is noted, its events go to the event file beside
// it and its journal is removed. The run stays open, so samples taken later are kept again.
void LoggingRunSaved(Station& station, const std::filesystem::path& csv);

// What became of a run let go with unsaved samples: the recovered file, or why there is none and
// where its samples are (`text`, for the operator; empty when nothing was unsaved).
struct KeptRun {
  std::optional<std::filesystem::path> file;
  std::string text;
};

// The window lets the run go (closed, or its buffer emptied): samples and events that no save holds
// become a recovered logging file in the year's folder (the program folder if that cannot be
// written) and the run's journal is removed. When no file can be written, the journal is brought
// up to date and stays for RecoverLeftJournals. The run is closed either way.
KeptRun KeepUnsavedRun(Station& station);

// A logging window closing: KeepUnsavedRun, and the operator told where the samples went or that
// they could not be kept.
void KeepUnsavedRunOnClose(Station& station);

// What the operator is told of a run kept by KeepUnsavedRun, and of one of `samples` samples found
// by RecoverLeftJournals.
std::string UnsavedKeptText(const std::filesystem::path& kept);
std::string RecoveredText(const std::filesystem::path& kept, std::size_t samples);

// The operator discards the run ("Reset Logging Data"): its journal and events go, the run stays
// open.
void DropLoggingRun(Station& station);

// Journals left by earlier runs, Logging.journal and those set aside, become recovered logging
// files as above and are removed. Logging.journal, when that fails, is set aside under a name of
// its run, so a new run can keep its own; one that does not read whole is kept as
// Logging.journal.bad, its samples that read recovered all the same. Temporary files that a kill
// left of a recovery go first. The text for the operator, empty when there was nothing to recover;
// it names every file kept and the samples each holds. It stays in the program folder until
// TellOfRecovery has shown it, so a kill before the box leaves it for the next start to tell.
std::string RecoverLeftJournals(Station& station);

// A temporary file of ours that a kill left behind, which the start removes: "… recovered.CSV.
// 0123456789abcdef.tmp" beside a logging file or its event file, or one beside a file of the
// program folder (`program`) that the station replaces.
bool IsLeftTemporary(std::string_view name, bool program);

// Shows what RecoverLeftJournals (or OpenLoggingRun) had to tell, when anything, and lets it go.
void TellOfRecovery(Station& station, const std::string& told);

// "[CH3]2026-12-15 09_30_00.LOG" beside "[CH3]2026-12-15 09_30_00.CSV".
std::filesystem::path EventFilePath(const std::filesystem::path& csv);

// The event file: a header, then per event its sample number, elapsed time, local time and text.
std::string EventFileHeader();
std::string EventFileRow(const LogEvent& event);

// "2026-12-15 09:30:07".
std::string LocalTimeText(const LocalTime& time);
