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

// A window starts or resumes logging into the buffer as `name` ("ALL", "CH1" to "CH8"). With an
// empty buffer a new run begins: the events of an earlier one are dropped, its journal replaced.
void OpenLoggingRun(Station& station, std::string name);

// Brings the journal up to date with the samples taken and events noted since the last call; a
// journal removed by a save is written again from the whole buffer once the run has more to keep.
// A failure is traced in Label1 once and tried again at the next call; logging goes on.
void JournalLoggingRun(Station& station);

// The run was saved as `csv`: its events go to the event file beside it and the journal is
// removed. The run stays open, so samples taken later are kept again.
void LoggingRunSaved(Station& station, const std::filesystem::path& csv);

// The window lets the run go (closed, or its buffer emptied): samples and events that no save holds
// become a recovered logging file in the year's folder (the program folder if that cannot be
// written) and the journal is removed. Its path, or none when nothing was unsaved or it could not
// be written; the journal then stays for the next start.
std::optional<std::filesystem::path> KeepUnsavedRun(Station& station);

// A logging window closing: KeepUnsavedRun, and the operator told where the samples went.
void KeepUnsavedRunOnClose(Station& station);

// What the operator is told of a run kept by KeepUnsavedRun, and of one found by
// RecoverLeftJournal.
std::string UnsavedKeptText(const std::filesystem::path& kept);
std::string RecoveredText(const std::filesystem::path& kept);

// The operator discards the run ("Reset Logging Data"): journal and events go, the run stays open.
void DropLoggingRun(Station& station);

// At start: a journal left by a run that ended without a save or a close (the program died)
// becomes a recovered logging file as above. Its path, or none.
std::optional<std::filesystem::path> RecoverLeftJournal(Station& station);

// "[CH3]2026-12-15 09_30_00.LOG" beside "[CH3]2026-12-15 09_30_00.CSV".
std::filesystem::path EventFilePath(const std::filesystem::path& csv);

// The event file: a header, then per event its sample number, elapsed time, local time and text.
std::string EventFileHeader();
std::string EventFileRow(const LogEvent& event);

// "2026-12-15 09:30:07".
std::string LocalTimeText(const LocalTime& time);
