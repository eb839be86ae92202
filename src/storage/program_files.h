#pragma once

struct Station;

// TimerSetting.Set (history view, with loop marks) and TimerSetting_Single.Set (single channel
// view): all eight channel programs of Station::Programs. Each procedure reports its own failures;
// a failed write leaves the previous file whole.
void SaveTimerSetFile(Station& station);
void LoadTimerSetFile(Station& station);
void SaveTimerSetSingleFile(Station& station);
void LoadTimerSetSingleFile(Station& station);
