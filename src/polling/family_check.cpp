// SPDX-License-Identifier: MIT
#include "polling/family_check.h"

#include "common/messages.h"
#include "common/run_time_error.h"
#include "polling/poll_cycle.h"
#include "protocol/frames.h"
#include "protocol/port_watch.h"
#include "protocol/report_decoder.h"
#include "protocol/report_parser.h"
#include "station/station.h"

namespace {

using Stage = FamilyCheck::Stage;

// One poll lost to a noisy line is no sign of the wrong family; two in a row are.
constexpr int kUnansweredBeforeProbe = 2;
// Longer than any poll's read, so a slow controller is still heard, and well inside the poll even
// after the eight paced KVX-200 requests.
constexpr int kProbeReadMs = 1200;
// Slept after each of the eight KVX-200 requests, so a probe of that family takes 400 ms before
// its read delay begins.
constexpr int kRequestSpacingMs = 50;

int16_t OtherFamily(int16_t model) {
  return model == 0 ? 1 : 0;
}

std::string PortName(const Station& station) {
  return "COM" + std::to_string(station.COM_PORT);
}

// Dates the silence from the first miss, not the second. Two misses before a probe leave the stage
// at Listening, so that FamilyCheckedPoll can probe; after a probe they end in Silent.
void CountUnanswered(Station& station) {
  FamilyCheck& check = station.Family;
  if (check.unanswered == 0) check.silent_since = station.platform.Now();
  ++check.unanswered;
  if (check.probed && check.unanswered >= kUnansweredBeforeProbe) check.stage = Stage::Silent;
}

FamilyRead ReadProbe(Station& station) {
  FamilyCheck& check = station.Family;
  const int16_t other = OtherFamily(station.MODEL_NO);
  Bytes bytes;
  try {
    if (station.MSComm1.PortOpen() && station.MSComm1.InBufferCount() > 0) {
      bytes = station.MSComm1.Input();
      station.Text_Debug = other == 0 ? HexDumpRecords(bytes) : HexDumpFrame(bytes);
    }
  } catch (const RunTimeError& error) {
    // As the readers do: a trace line, no box; what the adapter failed at, the watch tells.
    AppendLabel1Line(station, ShortTrapMessage("ReadProbe", error));
    if (error.number == kErrEndProgram) station.platform.EndProgram();
  }
  // A failed read or an idle port leaves `bytes` empty, and that is judged here like any other
  // answer.
  if (!IsReplyOfFamily(bytes, other)) {
    check.stage = Stage::Silent;
    return {};
  }
  check.stage = Stage::Asking;
  // `report` stays false because the probe's bytes never reach the channel table; the caller gets
  // only the model to ask about.
  return {false, other};
}

}  // namespace

std::string FamilyName(int16_t model) {
  if (model == 0) return "KVX-200";
  if (model == 1) return "KVX-1000";
  return "";
}

void StartFamilyCheck(Station& station) {
  const bool known = station.MODEL_NO == 0 || station.MODEL_NO == 1;
  // Clears the miss count and `probed`, so each port open may probe once more.
  station.Family = {};
  station.Family.stage = known ? Stage::Listening : Stage::Off;
}

// For a station set to KVX-200 facing a KVX-1000, polls one and two go unanswered, poll three
// sends the all-channel request and returns 1200, and FamilyCheckedParse then moves the stage to
// Asking.
int FamilyCheckedPoll(Station& station) {
  FamilyCheck& check = station.Family;
  if (check.stage == Stage::Asking || station.SafeSequence) return 0;
  // The probe's read never came (an edit or another window stopped it): no answer was heard.
  if (check.stage == Stage::Probing) check.stage = Stage::Silent;
  const bool probe_due = check.stage == Stage::Listening && !check.probed &&
                         check.unanswered >= kUnansweredBeforeProbe;
  // With the port closed `probed` stays false, so the probe is kept for a later poll.
  if (!probe_due || !station.MSComm1.PortOpen()) return SendFamilyRequests(station);
  ClearReceiveBuffer(station);
  // Set before sending, so a port error in the requests below still uses up the one probe.
  check.probed = true;
  if (OtherFamily(station.MODEL_NO) == 1) {
    REQUEST_ALL_DATA(station);
  } else {
    for (int16_t channel = 0; channel < kChannelCount; ++channel) {
      REQUEST_CH_DATA(station, channel);
      station.platform.Sleep(kRequestSpacingMs);
    }
  }
  // Reached only once all requests are out; after an error the stage is still Listening and the
  // next read uses the family's own parser.
  check.stage = Stage::Probing;
  return kProbeReadMs;
}

FamilyRead FamilyCheckedParse(Station& station) {
  if (station.Family.stage == Stage::Probing) return ReadProbe(station);
  const FamilyRead read{ReadFamilyReport(station), std::nullopt};
  // Misses count only while Listening; after Declined or Silent the polls go on without moving the
  // check.
  if (station.Family.stage == Stage::Listening && !read.report) CountUnanswered(station);
  return read;
}

std::string FamilySwitchQuestion(const Station& station, int16_t model) {
  return "The controller on " + PortName(station) + " answers as a " + FamilyName(model) +
         "; the station is set for the " + FamilyName(station.MODEL_NO) + ". Switch to the " +
         FamilyName(model) + "?";
}

void EndFamilyCheck(Station& station, bool switched) {
  FamilyCheck& check = station.Family;
  if (switched) {
    // `probed` is left set, so two further misses lead to Silent and not to a second question.
    check.stage = Stage::Listening;
    check.unanswered = 0;
  } else {
    check.stage = Stage::Declined;
  }
}

void NoteFamilyReport(Station& station) {
  // A report from another window must not cancel a question still open; EndFamilyCheck settles
  // that. From Silent, a late report clears the status line.
  if (station.Family.stage != Stage::Asking) station.Family.stage = Stage::Off;
}

void FollowFamilyCheck(Station& station) {
  station.ReportFollowers.push_back([&station](bool fresh) {
    if (fresh) NoteFamilyReport(station);
  });
}

std::string FamilyStatusText(const Station& station) {
  if (!station.PortWanted) return "";
  const FamilyCheck& check = station.Family;
  if (check.stage == Stage::Silent) {
    return "No answer from the controller on " + PortName(station) + " since " +
           ClockText(check.silent_since);
  }
  if (check.stage == Stage::Declined) {
    // MODEL_NO is unchanged after a refusal, so the other family is still the one that answered.
    return PortName(station) + " answers as a " + FamilyName(OtherFamily(station.MODEL_NO)) +
           "; the station stays a " + FamilyName(station.MODEL_NO);
  }
  return "";
}

bool IsReplyOfFamily(const Bytes& bytes, int16_t model) {
  if (model == 1) return HoldsAllChannelReport(bytes);
  // Decodes without the station, so testing a reply changes no channel; models other than 0 and 1
  // give false.
  return model == 0 && DecodeChannelRecords(bytes, {}).stored;
}
