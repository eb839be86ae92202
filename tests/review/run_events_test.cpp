// SPDX-License-Identifier: MIT
#include "review/run_events.h"

#include <gtest/gtest.h>

#include "review/saved_run.h"
#include "storage/run_metadata.h"
#include "values/value_formats.h"

namespace {

// Each sample is taken before the notes that belong to it, so the numbers at the line ends are
// both the sample just taken and the number its notes are logged under. The run is then stopped,
// kept as a file and read back through the event file that goes with it.
TEST(RunEvents, ARecoveredRunShowsItsSpansAndCommands) {
  SavedRun saved;
  OpenLoggingRun(saved.station, "CH1");
  // Takes one sample and, when no reply came, notes that afterwards. A note is logged at the
  // latest sample, so noting it first would put it one sample too early.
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

  // The second argument is the number of the last sample, 7 of 0..7, not a count. The port lost at
  // 5 has no return, so its span is closed there as {5, 7}.
  const RunEvents events = ReadRunEvents(*csv, 7);
  // Neighbouring silent seconds join into one span with both ends included: notes at 1 and 2 give
  // {1, 2}, and the reply at 3 parts them from 4 and 5. A port span runs from the loss to the
  // sample of the return, so the first is {3, 4}.
  EXPECT_EQ(events.no_report, (std::vector<SampleSpan>{{1, 2}, {4, 5}}));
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
  // Nothing has been written yet: a run without an event file gives empty events, not an
  // exception.
  EXPECT_TRUE(ReadRunEvents(csv, 10).commands.empty());
  // Three lines are skipped and counted: the one whose sample is x, the one that stops after two
  // columns, and the last, which has no line end and so may be cut short. The saved line is
  // neither a command nor a skipped line.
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
  EXPECT_EQ(events.skipped_lines, 3u);
}

// The run's description, as the station writes it at the start and when a channel changes, read
// back; none of it is a command to mark.
TEST(RunEvents, TheRunsDescriptionIsReadBackWithItsChanges) {
  SavedRun saved;
  Station& station = saved.station;
  station.MODEL_NO = 1;
  station.COM_PORT = 3;
  // Unit codes read back as text and scales as decimals: codes 0, 1 and 2 give sccm, slpm and per,
  // code 7 an empty unit; scales 1, 10, 100 and 1000 give 0, 1, 2 and 3 decimals.
  station.Channels[0] = {.Present = true, .UnitCode = 0, .FullScale = 100, .Scale = 10};
  station.Channels[1] = {.Present = true, .UnitCode = 1, .FullScale = 10, .Scale = 100};
  // Not present at the start, so it is not described until it answers.
  station.Channels[2] = {.Present = false, .UnitCode = 0, .FullScale = 500, .Scale = 1};
  station.Channels[4] = {.Present = true, .UnitCode = 2, .FullScale = 100, .Scale = 10};
  station.Channels[5] = {.Present = true, .UnitCode = 7, .FullScale = 5.5, .Scale = 1000};
  OpenLoggingRun(station, "ALL");
  // The sample comes first, so a change made before a call is noted at the sample that call takes.
  // Calls with nothing changed in between add no entry.
  auto second = [&] {
    saved.Take(
        1, [](int32_t, int) { return 1.0; }, [](int32_t, int) { return 1.0; });
    NoteChannelChanges(station);
  };
  second();  // 0: nothing changed since the start
  second();  // 1
  station.Channels[1].FullScale = 5;
  station.Channels[2].Present = true;  // answers from now on
  second();                            // 2
  second();                            // 3
  // Two fields change before one sample and give a single change that holds the whole new
  // description.
  station.Channels[4].UnitCode = 0;
  station.Channels[4].Scale = 1;
  second();  // 4
  StopLoggingRun(station);
  std::optional<std::filesystem::path> csv = KeepUnsavedRun(station).file;
  ASSERT_TRUE(csv);

  const RunEvents events = ReadRunEvents(*csv, 4);
  EXPECT_EQ(events.meta.model, "KVX-1000");
  EXPECT_EQ(events.meta.port, "COM3");
  EXPECT_EQ(events.meta.version, StationVersion());
  // The order is that of first description, not of channel number: index 2 stands last because it
  // first answered at sample 2. That late description is no change, so meta_changes does not hold
  // it.
  EXPECT_EQ(events.meta.channels, (std::vector<ChannelMeta>{{0, "sccm", 100, 10, 1},
                                                            {1, "slpm", 10, 100, 2},
                                                            {4, "per", 100, 10, 1},
                                                            {5, "", 5.5, 1000, 3},
                                                            {2, "sccm", 500, 1, 0}}));
  EXPECT_EQ(events.meta_changes,
            (std::vector<MetaChange>{{2, {1, "slpm", 5, 100, 2}}, {4, {4, "sccm", 100, 1, 0}}}));
  EXPECT_TRUE(events.commands.empty());
  EXPECT_EQ(events.skipped_lines, 0u);

  // MetaOf gives the first description, MetaAt the one in force at a sample, with the change's own
  // sample already on the new one: 10 at sample 1, 5 at sample 2. Index 3 was not described, so it
  // gives a null pointer.
  ASSERT_TRUE(MetaOf(events, 1));
  EXPECT_EQ(MetaOf(events, 1)->full_scale, 10);
  EXPECT_EQ(MetaAt(events, 1, 1)->full_scale, 10);
  EXPECT_EQ(MetaAt(events, 1, 2)->full_scale, 5);
  EXPECT_EQ(MetaOf(events, 3), nullptr);
}

// An older file has no description: nothing changes in how it is read. A description line that does
// not read is skipped and counted, never taken for a command; a port may hold blanks.
TEST(RunEvents, OlderFilesHaveNoDescriptionAndBadDescriptionLinesAreSkipped) {
  TempFolder folder;
  const std::filesystem::path csv = folder.path / "[ALL]2026-12-15 09_30_00.CSV";
  const std::string header = "NUM, Time, Local Time, Event\r\n";
  WriteBytes(EventFilePath(csv), header + "0,0:00:00,2026-12-15 09:30:00,logging start\r\n");
  const RunEvents older = ReadRunEvents(csv, 10);
  EXPECT_TRUE(older.meta.channels.empty());
  EXPECT_EQ(MetaOf(older, 0), nullptr);

  // Six lines are left out: a channel past CH8, a full scale of x, one missing, one of nan, a run
  // line with only its model, and the unit with control characters. The first run line and CH4
  // remain. The port is the last field of its line, so it can hold a blank.
  WriteBytes(EventFilePath(csv),
             header +
                 "0,0:00:00,2026-12-15 09:30:00,run model=KVX-200 version=3.1.1 port=/tmp/my "
                 "ports/ttyUSB0\r\n"
                 "0,0:00:00,2026-12-15 09:30:00,channel CH9 unit=sccm full_scale=1 "
                 "decimal_scale=1\r\n"
                 "0,0:00:00,2026-12-15 09:30:00,channel CH1 unit=sccm full_scale=x "
                 "decimal_scale=1\r\n"
                 "0,0:00:00,2026-12-15 09:30:00,channel CH2 unit=sccm decimal_scale=1\r\n"
                 "0,0:00:00,2026-12-15 09:30:00,channel CH3 unit=slpm full_scale=nan "
                 "decimal_scale=100\r\n"
                 "0,0:00:00,2026-12-15 09:30:00,channel CH4 unit=slpm full_scale=20 "
                 "decimal_scale=100\r\n"
                 "0,0:00:00,2026-12-15 09:30:00,run model=KVX-200\r\n"
                 // A unit no station writes, that would drive the terminal of kvx-ctl stats.
                 "0,0:00:00,2026-12-15 09:30:00,channel CH5 unit=\x1b]0;x\x07\x1b[31m "
                 "full_scale=10 decimal_scale=10\r\n");
  const RunEvents events = ReadRunEvents(csv, 10);
  EXPECT_EQ(events.meta.model, "KVX-200");
  EXPECT_EQ(events.meta.port, "/tmp/my ports/ttyUSB0");
  EXPECT_EQ(events.meta.channels, (std::vector<ChannelMeta>{{3, "slpm", 20, 100, 2}}));
  EXPECT_TRUE(events.commands.empty());
  EXPECT_EQ(events.skipped_lines, 6u);
}

}  // namespace
