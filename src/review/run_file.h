// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "review/line_reader.h"
#include "station/platform.h"
#include "trend/trend_decimation.h"

// A saved run in column arrays: the SV and PV of each channel the file holds, one double per
// sample, sample n standing n seconds after the start. A row that did not read leaves NaN at its
// sample, so the later samples keep their times.
struct RunData {
  std::filesystem::path path;
  std::vector<int> channels;            // channel indexes (0 to 7) in column order
  std::vector<std::vector<double>> sv;  // sv[column][sample]
  std::vector<std::vector<double>> pv;  // pv[column][sample]
  std::vector<SampleBlocks> sv_blocks;  // per column, for drawing; may be empty
  std::vector<SampleBlocks> pv_blocks;
  std::optional<LocalTime> start;  // from the stamp in the file name
  std::size_t skipped_rows = 0;
  std::size_t empty_samples = 0;  // seconds before the last row without a row read
  std::string first_skipped;      // "line 7, column 3: ..." of the first skipped row

  std::size_t Samples() const { return pv.empty() ? 0 : pv.front().size(); }
  // The column of channel index `channel`, or -1.
  int ColumnOf(int channel) const;
};

// A file that shows nothing: not one of the station's logging files, or none of its rows read.
// The text names the file and the line and column at fault.
struct RunFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads a logging file the station or kvx-ctl wrote: "[CHn]…", "[ALL]…", "… recovered.CSV" and
// the log and run files of kvx-ctl. Rows that do not read are skipped and counted. None when
// `progress` stopped the reading. Raises RunFileError, and the run-time error of a file that
// cannot be read.
std::optional<RunData> ReadRunFile(const std::filesystem::path& path,
                                   const ReadProgress& progress = {});
// The same of a file's bytes already in memory; `path` is the name they are shown under, and the
// channel and start of the run come from it as from a file's.
std::optional<RunData> ReadRunBytes(std::string_view bytes, const std::filesystem::path& path,
                                    const ReadProgress& progress = {});

// The channel (0 to 7) a "[CHn]" file name gives; a single-channel file named otherwise is shown
// as CH1.
std::optional<int> ChannelOfFileName(const std::string& file_name);

// The start of the run from a file name holding "YYYY-MM-DD HH_MM_SS" after its "[name]".
std::optional<LocalTime> StartOfFileName(const std::string& file_name);
// The local time an event file gives an event, "2026-12-15 21:18:42".
std::optional<LocalTime> LocalTimeOfEvent(std::string time);

// What the operator is told of skipped rows and of seconds without a row; empty when all read.
std::string SkippedRowsNote(const RunData& run);
