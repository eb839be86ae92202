// SPDX-License-Identifier: MIT
#include "review/run_events.h"

#include <gtest/gtest.h>

#include "review/saved_run.h"

namespace {

TEST(RunEvents, ARecoveredRunShowsItsSpansAndCommands) {
  SavedRun saved;
  OpenLoggingRun(saved.station, "CH1");
  // Adds one second to the run. The event has to come after Take, since an event is filed under
  // the latest sample taken.
  auto second = [&](bool replied) {
    saved.Take(
        1, [](int32_t, int) { return 10.0; }, [](int32_t, int) { return 9.0; });
    if (!replied) NoteLogEvent(saved.station, kNoReportEvent);
  };
  second(true);                                       // 0
  NoteLogEvent(saved.station, "CTRL_SV_SET CH1 10");  // at 0
  second(false);                                      // 1
  second(false);                                      // 2
  second(true);                                       // 3
  NoteLogEvent(saved.station, "port lost");           // at 3
  second(false);                                      // 4
  NoteLogEvent(saved.station, "port back");           // at 4
  second(false);                                      // 5
  NoteLogEvent(saved.station, "port lost");           // at 5, never back
  second(true);                                       // 6
  second(true);                                       // 7
  StopLoggingRun(saved.station);
  std::optional<std::filesystem::path> csv = KeepUnsavedRun(saved.station).file;
  ASSERT_TRUE(csv);

  // The 7 is the run's last sample, and it closes a span that has no end of its own.
  const RunEvents events = ReadRunEvents(*csv, 7);
  // Neighbouring seconds without a report join into one span: 1 and 2 become {1, 2}, while the
  // reply at 3 keeps 4 and 5 apart from them.
  EXPECT_EQ(events.no_report, (std::vector<SampleSpan>{{1, 2}, {4, 5}}));
  // A span runs from the sample of "port lost" to that of "port back", here 3 to 4. The loss at 5
  // has no such end, so it reaches to 7.
  EXPECT_EQ(events.port_lost, (std::vector<SampleSpan>{{3, 4}, {5, 7}}));
  // The run's start and stop are no commands.
  ASSERT_EQ(events.commands.size(), 1u);
  EXPECT_EQ(events.commands[0].sample, 0);
  EXPECT_NE(events.commands[0].text.find("CTRL_SV_SET CH1 10"), std::string::npos);
  EXPECT_EQ(events.skipped_lines, 0u);
}

TEST(RunEvents, NoEventFileMeansNoEventsAndBadLinesAreLeftOut) {
  TempFolder folder;
  const std::filesystem::path csv = folder.path / "[CH1]2026-12-15 09_30_00.CSV";
  // Nothing has been written yet, so this reads a run without an event file, which is not an
  // error.
  EXPECT_TRUE(ReadRunEvents(csv, 10).commands.empty());
  WriteBytes(EventFilePath(csv),
             "NUM, Time, Local Time, Event\r\n"
             "x,0:00:00,2026-12-15 09:30:00,CTRL_SV_SET CH1 1\r\n"
             "2,0:00:02\r\n"
             "3,0:00:03,2026-12-15 09:30:03,CTRL_FLOW_ON CH1\r\n"
             "3,0:00:03,2026-12-15 09:30:04,saved [CH1]2026-12-15 09_30_00.CSV\r\n"
             "4,0:00:04,2026-12-15 09:30:04,CTRL_FLOW_OFF");
  const RunEvents events = ReadRunEvents(csv, 10);
  ASSERT_EQ(events.commands.size(), 1u);
  EXPECT_EQ(events.commands[0].sample, 3);
  // Skipped are the line without a sample number, the one with too few columns and the last one,
  // which has no line end. The "saved" line is read but is no command, so it counts in neither
  // figure.
  EXPECT_EQ(events.skipped_lines, 3u);
}

}  // namespace
