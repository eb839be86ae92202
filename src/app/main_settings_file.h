#pragma once

struct Station;

void LoadMainSettingFile(Station&);
void SaveMainSettingFile(Station&);
