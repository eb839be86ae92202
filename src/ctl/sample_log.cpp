#include "ctl/sample_log.h"

#include "station/station.h"
#include "storage/data_logging_file.h"
#include "storage/logging_store.h"

MissedReplies LogSamples(Station& station, int32_t seconds, DurableRows& rows,
                         const std::atomic<bool>& stop, const std::function<bool()>& poll,
                         std::ostream& err) {
  AppendRows(rows, DataLoggingHeader("ALL"));
  ResetLoggingBuffer(station);
  MissedReplies missed;

  int last_second = station.platform.Now().second;
  for (int32_t n = 0; n < seconds && !stop; ++n) {
    // One sample per change of the wall-clock second, as the logging windows take them.
    while (!stop && station.platform.Now().second == last_second) station.platform.Sleep(20);
    if (stop) break;
    last_second = station.platform.Now().second;
    NoteReply(missed, n, poll(), err);
    AppendSample(station);
    station.Logging.SampleCount = n + 1;
    AppendRows(rows, DataLoggingRow(station.Logging, "ALL", n));
  }
  return missed;
}
