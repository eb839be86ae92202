// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "review/run_events.h"
#include "review/run_file.h"

// A station's journal of its open logging run ("Logging.journal" in its program folder, or one set
// aside as "Logging [CH3]….journal") read as a run while the station writes it. Only read: its
// lock is the station's, and nothing is written beside it.

// True for a file named as a journal.
bool IsJournalFile(const std::filesystem::path& path);

struct JournalRun {
  RunData run;
  RunEvents events;
};

// The samples from 0 up to the first that does not follow or does not read, the last line left out
// while it has no line end (the station is writing it), and every event that reads. Raises
// RunFileError for a file that is no journal or holds no sample yet, and the run-time error of a
// file that cannot be read.
JournalRun ReadJournalRun(const std::filesystem::path& path);
