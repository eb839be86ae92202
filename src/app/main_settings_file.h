#pragma once

struct Station;

// MainSetting.Set in the program folder: the station's few persistent settings.

// Fills the settings from the file; a missing file leaves them as they are, a bad file stops at the
// first faulty entry with a message, keeping what was read before it.
void LoadMainSettingFile(Station& station);

// Writes all settings; on failure the previous file stays and the error is shown.
void SaveMainSettingFile(Station& station);
