// SPDX-License-Identifier: MIT
#include "ctl/plot_refusal.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <vector>

#include "review/run_reading.h"
#include "storage/file_io.h"
#include "storage/logging_journal.h"

// Holds the two checks kvx-ctl plot makes before it draws, each answering with the reason to
// refuse or an empty string. PlotOutRefusal needs only the request and runs before the saved run
// is opened, so that the picture cannot replace its own source. PlotRangeRefusal needs the loaded
// run and its events, and compares the requested channels and start with what they hold.
std::string PlotOutRefusal(const CtlRequest& request) {
  const std::vector<std::filesystem::path> inputs = {request.csv, EventFilePath(request.csv)};
  if (const std::filesystem::path* input = SameFileAmong(request.out, inputs)) {
    return "--out " + request.out + " is the same file as " + input->string() +
           ", which the picture is drawn from";
  }
  const std::string link = LinkRefusal(request.out);
  return link.empty() ? "" : "--out " + link;
}

namespace {

// An older run without a description logged zeros for a channel that never answered.
bool ZeroThroughout(const RunData& run, int column) {
  // A NaN counts as no value, so a column of 0, NaN, 0 is still zero throughout; a single other
  // value in SV or PV settles it. The column must be one the run holds.
  for (const std::vector<double>* values : {&run.sv[column], &run.pv[column]}) {
    for (double v : *values) {
      if (v != 0 && !std::isnan(v)) return false;
    }
  }
  return true;
}

}  // namespace

std::string PlotRangeRefusal(const CtlRequest& request, const RunData& run,
                             const RunEvents& events) {
  if (request.channels) {
    std::string held;
    std::array<bool, kChannelCount> shown{};
    for (int channel : run.channels) {
      const int column = run.ColumnOf(channel);
      // The run's description decides when there is one; the values are looked at only without it,
      // since a described channel may truly have read zero.
      const bool absent = events.meta.channels.empty() ? ZeroThroughout(run, column)
                                                       : ChannelAbsent(events, channel);
      if (absent) continue;
      shown[channel] = true;
      held += (held.empty() ? "" : ",") + std::to_string(channel + 1);
    }
    const std::string name = run.path.filename().string();
    const std::string others = " (it holds " + (held.empty() ? std::string("none") : held) + ")";
    for (int c = 0; c < kChannelCount; ++c) {
      // Channels are counted from 0 here and from 1 in the messages. The first requested channel
      // that cannot be shown is the one reported.
      if (!(*request.channels)[c] || shown[c]) continue;
      const std::string channel = std::to_string(c + 1);
      if (run.ColumnOf(c) < 0)
        return "--channels: " + name + " holds no channel " + channel + others;
      return "--channels: channel " + channel + " was absent throughout " + name + others +
             "; nothing written";
    }
  }
  if (!request.channels) {
    if (const std::string note = ForeignEventsNote(run, events); !note.empty()) {
      return run.path.filename().string() + ": " + note + "; nothing written";
    }
  }
  const auto samples = static_cast<int64_t>(run.Samples());
  // Samples are numbered from 0: in a run of 10, --from 9 passes and --from 10 is refused.
  if (request.from && *request.from >= samples) {
    return "--from " + std::to_string(*request.from) + " is past the last sample of " +
           run.path.filename().string() + " (" + std::to_string(samples - 1) + ")";
  }
  return "";
}
