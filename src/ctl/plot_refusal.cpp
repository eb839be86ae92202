// SPDX-License-Identifier: MIT
#include "ctl/plot_refusal.h"

#include <filesystem>
#include <vector>

#include "storage/file_io.h"
#include "storage/logging_journal.h"

std::string PlotOutRefusal(const CtlRequest& request) {
  const std::vector<std::filesystem::path> inputs = {request.csv, EventFilePath(request.csv)};
  if (const std::filesystem::path* input = SameFileAmong(request.out, inputs)) {
    return "--out " + request.out + " is the same file as " + input->string() +
           ", which the picture is drawn from";
  }
  const std::string link = LinkRefusal(request.out);
  return link.empty() ? "" : "--out " + link;
}

std::string PlotRangeRefusal(const CtlRequest& request, const RunData& run) {
  if (request.channels) {
    std::string held;
    for (int channel : run.channels)
      held += (held.empty() ? "" : ",") + std::to_string(channel + 1);
    for (int c = 0; c < kChannelCount; ++c) {
      if ((*request.channels)[c] && run.ColumnOf(c) < 0) {
        return "--channels: " + run.path.filename().string() + " holds no channel " +
               std::to_string(c + 1) + " (it holds " + held + ")";
      }
    }
  }
  const auto samples = static_cast<int64_t>(run.Samples());
  if (request.from && *request.from >= samples) {
    return "--from " + std::to_string(*request.from) + " is past the last sample of " +
           run.path.filename().string() + " (" + std::to_string(samples - 1) + ")";
  }
  return "";
}
