// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

struct Station;

// MainSetting.Set in the program folder: the station's few persistent settings.

// Fills the settings from the file; a missing file leaves them as they are, a bad file stops at the
// first faulty entry with a message, keeping what was read before it. A file that failed to load
// is kept as MainSetting.Set.bad by the next save, which the trace in Label1 says.
void LoadMainSettingFile(Station& station);

// Writes all settings; on failure the previous file stays and the error is shown.
void SaveMainSettingFile(Station& station);

// The file's text from the settings, and a file's text applied to them: the first faulty entry
// raises its run-time error, the entries before it stay applied.
std::string MainSettingText(const Station& station);
void ApplyMainSettingText(Station& station, std::string_view text);
