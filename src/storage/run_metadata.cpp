// SPDX-License-Identifier: MIT
#include "storage/run_metadata.h"

#include "common/number_text.h"
#include "station/log_events.h"
#include "station/station.h"
#include "values/value_formats.h"

// Describes a run in its log: one line for the station and its port, and one for each present
// channel's unit and scales. NoteRunMetadata writes the run line once and then goes through
// NoteChannelChanges; both channel functions end in NoteChannelLines, which compares each new text
// with the one last kept in the station's Record and logs only differences.
std::string RunInfoText(int model, std::string_view version, std::string_view port) {
  return std::string(kRunInfoPrefix) + "model=" + ModelName(model) +
         " version=" + std::string(version) + " port=" + std::string(port);
}

std::string ChannelInfoText(int channel, const ChannelState& state) {
  return std::string(kChannelInfoPrefix) + "CH" + std::to_string(channel + 1) +
         " unit=" + UnitName(state.UnitCode) + " full_scale=" + NumberText(state.FullScale) +
         " decimal_scale=" + std::to_string(state.Scale);
}

void NoteRunMetadata(Station& station) {
  LoggingRecord& record = station.Record;
  if (record.name.empty()) return;
  if (!record.run_info_noted) {
    record.run_info_noted = true;
    const std::string port =
        station.PortDevice.empty() ? "COM" + std::to_string(station.COM_PORT) : station.PortDevice;
    NoteLogEvent(station, RunInfoText(station.MODEL_NO, StationVersion(), port));
  }
  NoteChannelChanges(station);
}

namespace {

// How much a channel line needs: one report, or the report before the latest saying the same.
enum class Agreement { OneReport, TwoReports };

// A channel line for every present channel whose line differs from its last one, where `needs`
// allows it; `first_lines` names what a channel not described yet needs.
void NoteChannelLines(Station& station, Agreement needs, Agreement first_lines, int32_t agreed_at) {
  LoggingRecord& record = station.Record;
  if (record.name.empty()) return;
  for (int c = 0; c < kChannelCount; ++c) {
    const ChannelState& state = station.Channels[c];
    if (!state.Present) continue;
    std::string text = ChannelInfoText(c, state);
    // The built text itself is compared, so a change in any value it shows, and nothing else,
    // calls for a new line.
    if (text == record.channel_info[c]) continue;
    const ChannelState& before = station.PreviousReport[c];
    const Agreement wanted = record.channel_info[c].empty() ? first_lines : needs;
    // With reports A, B, A the single B differs from the report before it and is passed over, and
    // the second A equals the recorded line. With A, B, B the second B agrees and is logged at
    // `agreed_at`, the sample the caller names.
    if (wanted == Agreement::TwoReports &&
        (!before.Present || ChannelInfoText(c, before) != text)) {
      continue;
    }
    record.channel_info[c] = text;
    NoteLogEventAt(station,
                   wanted == Agreement::TwoReports ? agreed_at : station.Logging.SampleCount - 1,
                   std::move(text));
  }
}

}  // namespace

void NoteChannelChanges(Station& station) {
  NoteChannelLines(station, Agreement::OneReport, Agreement::OneReport,
                   station.Logging.SampleCount - 1);
}

void NoteAgreedChannelChanges(Station& station, int32_t sample, int32_t first_seen) {
  // The relaxed rule at sample 0 reaches only channels without a line; one already described still
  // needs two agreeing reports.
  NoteChannelLines(station, Agreement::TwoReports,
                   sample == 0 ? Agreement::OneReport : Agreement::TwoReports, first_seen);
}
