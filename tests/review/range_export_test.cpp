// SPDX-License-Identifier: MIT
#include "review/range_export.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/run_time_error.h"

#include "review/run_events.h"
#include "review/saved_run.h"

namespace {

// Exports ranges of samples to new files and checks the rows, the event file beside them and the
// suggested name. Source runs come from the station's own writers or from plain text, are read
// with ReadRunFile and go to ExportRange with their events and an inclusive first and last sample;
// the results are read back or compared byte by byte. Since rows and events form a pair of files,
// a failed write of either one is tried too, on a disk too small for it.
TEST(RangeExport, ASelectedRangeReadsBackAsALoggingFileWithItsEvents) {
  SavedRun saved;
  OpenLoggingRun(saved.station, "ALL");
  for (int32_t n = 0; n < 6; ++n) {
    // Taking one sample per call lets an event be noted between samples; the lambdas ignore the
    // number Take passes and use the loop's n. Channel index 3 thus has SV 30 and PV n + 1.5, so
    // samples 2 to 4 give 3.5, 4.5 and 5.5.
    saved.Take(
        1, [&](int32_t, int c) { return 10.0 * c; }, [&](int32_t, int c) { return n + 0.5 * c; });
    if (n == 1) NoteLogEvent(saved.station, "CTRL_FLOW_ON CH2");
    if (n == 3) NoteLogEvent(saved.station, kNoReportEvent);
  }
  std::optional<std::filesystem::path> csv = KeepUnsavedRun(saved.station).file;
  ASSERT_TRUE(csv);
  std::optional<RunData> run = ReadRunFile(*csv);
  ASSERT_TRUE(run);

  const std::filesystem::path out = saved.folder.path / "part.CSV";
  ExportRange(*run, ReadRunEvents(*csv, 5), 2, 4, out);
  EXPECT_EQ(ReadBytes(out).substr(0, DataLoggingHeader("ALL").size()), DataLoggingHeader("ALL"));
  std::optional<RunData> part = ReadRunFile(out);
  ASSERT_TRUE(part);
  ASSERT_EQ(part->Samples(), 3u);
  EXPECT_EQ(part->channels.size(), 8u);
  EXPECT_EQ(part->pv[3], (std::vector<double>{3.5, 4.5, 5.5}));
  EXPECT_EQ(part->sv[3], (std::vector<double>{30, 30, 30}));
  const RunEvents events = ReadRunEvents(out, 2);
  EXPECT_EQ(events.no_report, (std::vector<SampleSpan>{{1, 1}})) << "sample 3 is now sample 1";
  EXPECT_TRUE(events.commands.empty()) << "the command at sample 1 lies before the range";
  EXPECT_EQ(ReadBytes(EventFilePath(out)).substr(0, EventFileHeader().size()), EventFileHeader());
}

// A disk that holds one of the two files but not the other: the pair stays as it was, new names
// are left free, and an older pair is never left with new rows beside its old events.
TEST(RangeExport, AFailedWriteLeavesNeitherFileNewBesideAnOldOne) {
  // Each case has to overflow just one file on a disk of 65536 bytes. 40000 rows exceed that even
  // at 2 bytes a row; 4000 copies of the 20-character command come to 80000 bytes, while the 10
  // rows beside them are small.
  const struct {
    const char* what;
    int32_t samples;
    int commands;
    bool pair_before;
  } cases[] = {
      {"rows too big, new names", 40000, 0, false},
      {"rows too big, a pair there", 40000, 0, true},
      {"events too big, new names", 10, 4000, false},
      {"events too big, a pair there", 10, 4000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SavedRun saved;
    OpenLoggingRun(saved.station, "ALL");
    saved.Take(
        c.samples, [](int32_t, int ch) { return 10.0 * ch; },
        [](int32_t n, int ch) { return n + 0.125 * ch; });
    // Noted after the last sample, so the commands belong to it: the exported range must reach
    // that sample for them to fill the event file.
    for (int i = 0; i < c.commands; ++i) NoteLogEvent(saved.station, "CTRL_SV_SET CH1 10.5");
    std::optional<std::filesystem::path> csv = KeepUnsavedRun(saved.station).file;
    ASSERT_TRUE(csv);
    std::optional<RunData> run = ReadRunFile(*csv);
    ASSERT_TRUE(run);
    const RunEvents events = ReadRunEvents(*csv, c.samples - 1);

    // The source run stays in its own folder. The small disk is new for each case, so nothing left
    // by one case can disturb the next.
    SmallDisk disk(64 * 1024);
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::filesystem::path out = disk.folder.path / "part.CSV";
    if (c.pair_before) {
      WriteBytes(out, "mine");
      WriteBytes(EventFilePath(out), "mine too");
    }
    EXPECT_THROW(ExportRange(*run, events, 0, static_cast<std::size_t>(c.samples - 1), out),
                 RunTimeError);
    // Listing the whole folder also catches a temporary file left by the failed write. Directory
    // order is unspecified, hence the sort.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(disk.folder.path)) {
      left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    if (c.pair_before) {
      EXPECT_EQ(left, (std::vector<std::string>{"part.CSV", "part.LOG"}));
      EXPECT_EQ(ReadBytes(out), "mine");
      EXPECT_EQ(ReadBytes(EventFilePath(out)), "mine too");
    } else {
      EXPECT_EQ(left, std::vector<std::string>{});
    }
  }
}

// Row 1 has no readable PV but still takes up index 1, so the range 0 to 2 ends at row 2. That row
// must keep its number 2 and time 0:00:02; renumbering would hide the gap.
TEST(RangeExport, RowsNotReadStayOutAndTheRestKeepTheirTimes) {
  TempFolder folder;
  const std::filesystem::path in = folder.path / "[CH5]2026-12-15 09_30_00.CSV";
  WriteBytes(in, "NUM, Time, SV, PV\r\n0,0:00:00,1,1\r\n1,0:00:01,1,?\r\n2,0:00:02,1,3\r\n");
  std::optional<RunData> run = ReadRunFile(in);
  ASSERT_TRUE(run);
  const std::filesystem::path out = folder.path / "[CH5]part.CSV";
  ExportRange(*run, RunEvents{}, 0, 2, out);
  EXPECT_EQ(ReadBytes(out), "NUM, Time, SV, PV\r\n0,0:00:00,1,1\r\n2,0:00:02,1,3\r\n");
}

}  // namespace

namespace {

TEST(RangeExport, TheSuggestedNameCarriesTheChannelsAndTheRangesOwnStart) {
  struct Case {
    const char* path;
    std::vector<int> channels;
    std::optional<LocalTime> start;
    std::size_t first;
    const char* name;
  };
  const LocalTime late{2026, 12, 31, 23, 59, 30};
  // The time in the name is the start plus `first` seconds: 23:59:30 plus 45 rolls over into the
  // next day, month and year. The journal's file name gives no channel, so the name takes it from
  // the run's channels. Without a start, the file's own stem is kept.
  const Case cases[] = {
      {"[CH4]2026-12-31 23_59_30.CSV", {3}, late, 10, "[CH4]2026-12-31 23_59_40 range.CSV"},
      {"[ALL]2026-12-31 23_59_30.CSV",
       {0, 1, 2, 3, 4, 5, 6, 7},
       late,
       45,
       "[ALL]2027-01-01 00_00_15 range.CSV"},
      {"Logging.journal", {2}, late, 0, "[CH3]2026-12-31 23_59_30 range.CSV"},
      {"bench run.csv", {0}, std::nullopt, 5, "bench run range.CSV"},
  };
  for (const Case& c : cases) {
    RunData run;
    run.path = c.path;
    run.channels = c.channels;
    run.start = c.start;
    EXPECT_EQ(RangeFileName(run, RunEvents{}, c.first), c.name) << c.path;
  }
}

}  // namespace
