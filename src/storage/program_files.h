// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "station/program_table.h"

struct Station;

// TimerSetting.Set (history view, with loop marks) and TimerSetting_Single.Set (single channel
// view): all eight channel programs of Station::Programs. Each procedure reports its own failures;
// a failed write leaves the previous file whole.
void SaveTimerSetFile(Station& station);
void LoadTimerSetFile(Station& station);
void SaveTimerSetSingleFile(Station& station);
void LoadTimerSetSingleFile(Station& station);

// The text of TimerSetting.Set (with the loop marks) or TimerSetting_Single.Set (without) from the
// whole store, and a program file's text applied to it: the first item that cannot be converted
// raises its run-time error, the items before it stay applied.
std::string ProgramFileText(const ProgramTable& programs, bool loop_marks);
void ApplyProgramFileText(ProgramTable& programs, std::string_view text);

// The lines of one step in either file; the file is, for each channel, its "[Channel-N]" line and
// the lines of its 20 steps.
std::string ProgramStepLines(int channel, int step, const SequenceStep& values, bool loop_marks);
