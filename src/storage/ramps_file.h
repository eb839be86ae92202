// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "station/program_table.h"

struct Station;

// Ramps.Set in the program folder, beside the two program files and shared by both views: one line
// CHn_STEPm=SECONDS for each step that ramps (n 1 to 8, m 1 to 20, SECONDS a whole number 0 to
// 86400). A step without a line has no ramp.
inline constexpr std::string_view kRampsFileName = "Ramps.Set";
// Where a refused file, or one changed on disk since the station read it, is kept before the next
// write; when that name is taken, Ramps.Set.bad.1, .2 and so on.
inline constexpr std::string_view kBadRampsFileName = "Ramps.Set.bad";
inline constexpr int32_t kMaxRampSeconds = 86400;

// A ramp time as typed or read: digits only, 0 to 86400; nullopt for anything else.
std::optional<int32_t> ReadRampSeconds(std::string_view text);

// The ramps the text holds. A line that is not exactly one CHn_STEPm=SECONDS, or a step given a
// second time, raises 13 naming the line; nothing is taken from such a text.
RampTable ParseRampsText(std::string_view text);
// One line per step with a ramp, channel by channel, CR LF after each.
std::string RampsText(const RampTable& ramps);

// Reads the folder's Ramps.Set into the station's ramps; no file leaves them as they are, as a
// missing program file leaves the programs. A file that does not read leaves no ramp at all and
// its error is returned, naming the file; else the result is empty.
std::string LoadRampsFile(Station& station, const std::filesystem::path& folder);

// Writes the station's ramps whole and safely. Nothing is written while there is no file and no
// ramp. A file refused at its reading, or changed on disk since, is kept aside first (as
// Ramps.Set.bad or the first free .bad.N), and what was kept is returned ("... kept as ..."); a
// link standing at Ramps.Set is never written through or replaced. Raises the file's run-time
// error.
std::string SaveRampsFile(Station& station, const std::filesystem::path& folder);

// The views' side, on the program folder: read at a view's load, written with its program's Save
// and Clear. A refusal, a failed write or a file kept aside is told in a box.
void LoadRampsFileTold(Station& station);
void SaveRampsFileTold(Station& station);
