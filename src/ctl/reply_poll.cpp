#include "ctl/reply_poll.h"

#include "monitor/poll_cycle.h"
#include "monitor/value_formats.h"
#include "protocol/report_parser.h"
#include "station/station.h"

PollResult PollForReply(Station& station) {
  const int read_window = MonitorPoll(station);
  if (read_window == 0) return PollResult::PortClosed;
  station.platform.Sleep(read_window);
  const bool stored =
      station.MODEL_NO == 0 ? ParseChannelRecords(station) : ParseAllChannelReport(station);
  return stored ? PollResult::Reply : PollResult::NoReply;
}

void NoteReply(MissedReplies& missed, int32_t n, bool replied, std::ostream& err) {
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
