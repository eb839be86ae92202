// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>

// Why kvx-ctl must not write its rows to `file`, empty when it may: the file is one a station
// keeps, under whatever name. By its name (any case, in any folder): a settings file (*.Set: main
// settings, programs, alarms, publishing, ports, ramps), a journal (*.journal), the folder's lock,
// a file kept as bad (*.bad, *.bad.N) or a recovered run and its event file ("… recovered.CSV",
// "… recovered 2.LOG"), a temporary file of its own that its start removes. A run the station
// saved, there under its name ("[CH3]2026-12-15 09_30_00.CSV" and its event file). By its links: a
// file that has another name too (a hard link), since that name may be any of these.
std::string KeptFileRefusal(const std::filesystem::path& file);

// The same for the files of a run logged to `csv`: the CSV and its event file. Asked first, before
// any file of the station is read and before anything is opened.
std::string RunFilesKeptRefusal(const std::filesystem::path& csv);

// Why a new run may not be written to `csv` (a cut, an export): its CSV or its event file is
// there already, a link included, and may be another run's only copy. Empty when both are new.
std::string RunFilesTakenRefusal(const std::filesystem::path& csv);
