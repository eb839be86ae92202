// SPDX-License-Identifier: MIT
#include "ctl/reply_poll.h"

#include "common/run_time_error.h"
#include "polling/poll_cycle.h"
#include "protocol/port_watch.h"
#include "station/station.h"
#include "values/value_formats.h"

// Polls the controller and keeps the operator told of a lost port and of missed replies.
// PollForReply does one exchange and lets port failures through as errors; a read window of 0
// stands for a closed port. PollForSample wraps it for timed runs and turns such a failure into a
// plain "no reply", so that logging goes on. The caller passes that answer to NoteReply, whose
// counts ReportMissedReplies sums up at the end.
PollResult PollForReply(Station& station) {
  const int read_window = SendFamilyRequests(station);
  if (read_window == 0) return PollResult::PortClosed;
  station.platform.Sleep(read_window);
  return ReadFamilyReport(station) ? PollResult::Reply : PollResult::NoReply;
}

namespace {

void TellPortChange(Station& station, PortChange change, std::ostream& err) {
  if (change == PortChange::None) return;
  const LocalTime now = station.platform.Now();
  err << "kvx-ctl: " << (change == PortChange::Lost ? "controller lost" : "controller back")
      << " at " << ClockText(now) << ", after sample " << station.Logging.SampleCount - 1 << "\n"
      << std::flush;
}

}  // namespace

bool PollForSample(Station& station, std::ostream& err) {
  TellPortChange(station, WatchPort(station), err);
  if (station.PortLost) return false;
  try {
    if (PollForReply(station) == PollResult::Reply) return true;
  } catch (const RunTimeError&) {
    // A device pulled in the middle of the poll: the adapter has closed the port.
  }
  // Asked again after a failed poll, so a port lost during it is told now and not at the next
  // sample.
  TellPortChange(station, WatchPort(station), err);
  return false;
}

void NoteReply(MissedReplies& missed, int32_t n, bool replied, std::ostream& err) {
  // Counted before the early return, so the summary's total includes the answered samples.
  ++missed.samples;
  if (replied) return;
  ++missed.missed;
  err << "kvx-ctl: sample " << n << " (" << FormatHMS(n)
      << "): no reply; the row repeats the last values\n"
      << std::flush;
}

void ReportMissedReplies(const MissedReplies& missed, std::ostream& err) {
  if (missed.missed == 0) return;
  err << "kvx-ctl: " << missed.missed << " of " << missed.samples
      << " samples had no reply from the controller\n";
}
