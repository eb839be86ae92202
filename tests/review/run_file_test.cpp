// SPDX-License-Identifier: MIT
#include "review/run_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>

#include "common/number_text.h"
#include "common/run_time_error.h"
#include "review/saved_run.h"

namespace {

namespace fs = std::filesystem;

// Take is given the SV function first and the PV function second, both called with the sample
// number and the channel index. The multiples of 1.25 are exact in binary and short in decimal, so
// the values read back can be compared with plain equality.
TEST(RunFile, ReadsTheSingleAndAllChannelFilesTheStationSaves) {
  SavedRun saved;
  saved.Take(
      5, [](int32_t n, int c) { return n < 2 ? 0.0 : 10.0 * (c + 1); },
      [](int32_t n, int c) { return n * 1.25 + c; });
  const fs::path ch3 = saved.Save("CH3");
  const fs::path all = saved.Save("ALL");

  std::optional<RunData> one = ReadRunFile(ch3);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->channels, std::vector<int>{2});
  ASSERT_EQ(one->Samples(), 5u);
  // Columns go by position in channels, not by channel index: CH3 alone is column 0, though its
  // index is 2. Its SV is 10 * (2 + 1) = 30 from sample 2 on, its PV n * 1.25 + 2.
  EXPECT_EQ(one->sv[0], (std::vector<double>{0, 0, 30, 30, 30}));
  EXPECT_EQ(one->pv[0], (std::vector<double>{2, 3.25, 4.5, 5.75, 7}));
  EXPECT_EQ(one->skipped_rows, 0u);
  ASSERT_TRUE(one->start);
  EXPECT_EQ(one->start->hour, 9);
  EXPECT_EQ(one->start->minute, 30);

  std::optional<RunData> eight = ReadRunFile(all);
  ASSERT_TRUE(eight);
  EXPECT_EQ(eight->channels, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  ASSERT_EQ(eight->Samples(), 5u);
  // With all eight channels, position and index agree. The last sample of CH8 is 4 * 1.25 + 7 =
  // 12, with an SV of 10 * 8 = 80.
  EXPECT_EQ(eight->pv[7][4], 12);
  EXPECT_EQ(eight->sv[7][4], 80);
  // The columns hold the samples and nothing more.
  EXPECT_EQ(eight->pv[7].capacity(), 5u);
}

TEST(RunFile, ReadsARecoveredFileAndAKvxCtlLogWithoutAStamp) {
  SavedRun saved;
  OpenLoggingRun(saved.station, "ALL");
  saved.Take(
      3, [](int32_t, int) { return 5.0; }, [](int32_t n, int) { return 4.0 + n; });
  NoteLogEvent(saved.station, "port lost");
  std::optional<fs::path> recovered = KeepUnsavedRun(saved.station).file;
  ASSERT_TRUE(recovered);
  // The suffix follows the stamp in the name, so the start can still be read from it, as checked
  // below.
  EXPECT_NE(recovered->filename().string().find(" recovered.CSV"), std::string::npos);
  std::optional<RunData> run = ReadRunFile(*recovered);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->Samples(), 3u);
  EXPECT_EQ(run->pv[0][2], 6);
  EXPECT_TRUE(run->start);

  const fs::path log = saved.folder.path / "bench run.csv";
  // The same bytes under a name without a stamp: the rows still read, and only the start is
  // absent, since it comes from the name and not from the rows.
  fs::copy_file(*recovered, log);
  run = ReadRunFile(log);
  ASSERT_TRUE(run);
  EXPECT_FALSE(run->start) << "kvx-ctl names its files as the operator asks";
}

// Values are read exactly as the general number reader reads the text the writer made of them,
// whatever their size, sign and number of digits.
TEST(RunFile, ValuesReadBackAsTheirTextSays) {
  SavedRun saved;
  // The fixed seed gives the same values on each run with the same library, so a value that fails
  // can be met again.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> mantissa(-1, 1);
  std::uniform_int_distribution<int> exponent(-12, 25);
  std::uniform_int_distribution<int> decimals(0, 16);
  // The fixed values cover both zeros, short decimals and the step from fifteen digits to 1e15,
  // which random draws would hardly hit.
  std::vector<double> values = {0, -0.0, 0.1, 0.3, 12.5, 1000, 999999999999999, 1e15, 1e-5};
  while (values.size() < 20000) {
    // Rounding at a random number of decimals varies the length of the text as well as the size of
    // the value. Small values at few decimals round to zero, of either sign.
    const double scale = std::pow(10.0, decimals(random));
    values.push_back(std::round(mantissa(random) * std::pow(10.0, exponent(random)) * scale) /
                     scale);
  }
  saved.Take(
      static_cast<int32_t>(values.size()), [](int32_t, int) { return 0.0; },
      [&](int32_t n, int) { return values[n]; });
  std::optional<RunData> run = ReadRunFile(saved.Save("CH1"));
  ASSERT_TRUE(run);
  ASSERT_EQ(run->Samples(), values.size());
  for (std::size_t n = 0; n < values.size(); ++n) {
    // The expected value comes from the written text, not from values[n], so the test is about the
    // reader alone and not about digits the writer may drop. Comparing bits also tells -0.0 from
    // 0, which == takes as equal.
    const std::string text = NumberText(values[n]);
    double expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    ASSERT_EQ(std::bit_cast<uint64_t>(run->pv[0][n]), std::bit_cast<uint64_t>(expected)) << text;
  }
}

TEST(RunFile, StopsWhenProgressSaysSo) {
  SavedRun saved;
  saved.Take(
      10, [](int32_t, int) { return 1.0; }, [](int32_t, int) { return 1.0; });
  // A progress function that returns false ends the read with an empty result, not with an
  // exception, so callers can tell a stopped read from a file that is refused.
  EXPECT_FALSE(ReadRunFile(saved.Save("ALL"), [](double) { return false; }));
}

// One file content and what reading it must give. In pv, NAN stands for a second that has no
// usable row while a later sample does.
struct BadFile {
  const char* what;
  std::string content;
  // Empty: the file is refused with a message holding `message`.
  std::vector<double> pv;
  // Rows present in the file but dropped; seconds that have no row at all are not counted here. It
  // is compared only when the file reads.
  std::size_t skipped;
  // Looked for in the exception's text when the file is refused, otherwise in SkippedRowsNote.
  std::string message;
};

const std::string kHead = "NUM, Time, SV, PV\r\n";

TEST(RunFile, BadFilesGiveAMessageOrTheGoodRowsWithANote) {
  // Three megabytes of bytes computed from their position: they look like no logging file, yet are
  // the same on each run.
  std::string noise(3 << 20, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919) >> 3);
  // Columns in the messages are fields, not characters. The cut row has all four fields but no
  // line end, so its 4 might be the start of a longer number and is dropped. A dropped row leaves
  // a NAN only if a later sample exists: in "wrong columns" sample 2 follows, giving {2, NAN, 4},
  // while in "not a number" the run simply ends after sample 0. A jump from 0 to 3 is filled with
  // NAN, but sample 4000000000 is refused, as columns that long would take 32 GB each. The two
  // bytes of the non-ASCII character show as two question marks.
  const std::vector<BadFile> cases = {
      {"not ours", "Date;Flow\r\n1;2\r\n", {}, 0, "line 1, column 1: not a KVX logging file"},
      {"empty", "", {}, 0, "line 1, column 1: the file is empty"},
      {"noise", noise, {}, 0, "line 1, column 1: not a KVX logging file"},
      {"cut last row",
       kHead + "0,0:00:00,1,2\r\n1,0:00:01,1,3\r\n2,0:00:02,1,4",
       {2, 3},
       1,
       "line 4, column 1: the last row is cut short"},
      {"wrong columns",
       kHead + "0,0:00:00,1,2\r\n1,0:00:01,1\r\n2,0:00:02,1,4\r\n",
       {2, NAN, 4},
       1,
       "line 3, column 4: 3 columns where 4 belong; 1 second has no row"},
      {"not a number",
       kHead + "0,0:00:00,1,2\r\n1,0:00:01,1,x2\r\n",
       {2},
       1,
       "line 3, column 4: \"x2\" is not a number"},
      {"not a sample number",
       kHead + "zero,0:00:00,1,2\r\n1,0:00:01,1,3\r\n",
       {NAN, 3},
       1,
       "line 2, column 1: \"zero\" is not a sample number"},
      {"sample repeats",
       kHead + "0,0:00:00,1,2\r\n0,0:00:00,1,3\r\n",
       {2},
       1,
       "line 3, column 1: sample 0 repeats"},
      {"sample far beyond",
       kHead + "0,0:00:00,1,2\r\n4000000000,0:00:00,1,3\r\n",
       {2},
       1,
       "line 3, column 1: sample 4000000000 is beyond the file's rows"},
      {"no row reads",
       kHead + "0,0:00:00,a,b\r\n",
       {},
       1,
       "no row could be read; line 2, column 3: \"a\" is not a number"},
      {"non-ASCII",
       kHead + "0,0:00:00,1,2\r\n1,0:00:01,1,\xc2\xb5\r\n",
       {2},
       1,
       "line 3, column 4: \"??\" is not a number"},
      {"LF only and blanks", "NUM, Time, SV, PV\n0, 0:00:00, 1, 2\n", {2}, 0, ""},
      {"sample numbers jump",
       kHead + "0,0:00:00,1,2\r\n3,0:00:03,1,3\r\n",
       {2, NAN, NAN, 3},
       0,
       "2 seconds have no row"},
  };
  TempFolder folder;
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.what);
    // The name holds UTF-8 letters outside ASCII, and a refusal must begin with that name byte for
    // byte. CH2 in it is also what gives channel index 1 below, since the heading names no
    // channel.
    const fs::path path = folder.path / "[CH2]2026-12-15 09_30_00 \xc3\xa9t\xc3\xa9.CSV";
    WriteBytes(path, c.content);
    // An empty list means the read must throw; a read that returns is reported as a failure.
    if (c.pv.empty()) {
      try {
        ReadRunFile(path);
        ADD_FAILURE() << "read";
      } catch (const RunFileError& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        EXPECT_TRUE(std::string(e.what()).starts_with(path.filename().string())) << e.what();
      }
      continue;
    }
    std::optional<RunData> run = ReadRunFile(path);
    ASSERT_TRUE(run);
    ASSERT_EQ(run->pv[0].size(), c.pv.size());
    for (std::size_t n = 0; n < c.pv.size(); ++n) {
      // NAN is not equal to itself, so a missing second needs its own test on both sides.
      EXPECT_TRUE(run->pv[0][n] == c.pv[n] || (std::isnan(c.pv[n]) && std::isnan(run->pv[0][n])))
          << n;
    }
    EXPECT_EQ(run->channels, std::vector<int>{1});
    EXPECT_EQ(run->skipped_rows, c.skipped);
    EXPECT_NE(SkippedRowsNote(*run).find(c.message), std::string::npos) << SkippedRowsNote(*run);
  }
}

TEST(RunFile, AMissingFileOrAFolderRaisesTheFileError) {
  TempFolder folder;
  // A path that cannot be read as a file raises an error rather than giving a run without samples.
  EXPECT_THROW(ReadRunFile(folder.path / "none.CSV"), RunTimeError);
  EXPECT_THROW(ReadRunFile(folder.path), RunTimeError);
}

TEST(RunFile, StartComesFromTheStampInTheName) {
  // Only the name is looked at. Text after the stamp is accepted, while month 13 and colons in
  // place of the underscores are not.
  EXPECT_TRUE(StartOfFileName("[ALL]2026-12-15 09_30_00.CSV"));
  EXPECT_TRUE(StartOfFileName("[CH8]2026-12-15 23_59_59 recovered.CSV"));
  EXPECT_FALSE(StartOfFileName("[ALL]2026-13-15 09_30_00.CSV"));
  EXPECT_FALSE(StartOfFileName("[ALL]2026-12-15 09:30:00.CSV"));
  EXPECT_FALSE(StartOfFileName("run.csv"));
}

// Rows of a single-channel file: SV n / 4, PV n / 8 (short decimals) and the SV of every 997th
// row written with an exponent, so those go the long way; with `gap`, each gap-th row left out.
std::string Rows(std::size_t from, std::size_t to, std::size_t gap = 0, const char* end = "\r\n") {
  std::string rows;
  for (std::size_t n = from; n < to; ++n) {
    // The sample number is still that of n, so a row left out is a hole and does not shift the
    // rows after it. With a gap of 10, samples 9, 19, 29 and so on are missing.
    if (gap > 0 && n % gap == gap - 1) continue;
    char sv[32];
    // Sample 997 is 249.25, written as 2.492500e+02. Ten digits hold the other quarters, and the
    // eighths of the PV, without rounding at the sizes used here.
    std::snprintf(sv, sizeof sv, n % 997 == 0 ? "%.6e" : "%.10g", static_cast<double>(n) / 4);
    char pv[32];
    std::snprintf(pv, sizeof pv, "%.10g", static_cast<double>(n) / 8);
    rows += std::to_string(n) + ",0:00:00," + sv + "," + pv + end;
  }
  return rows;
}

// Rows to put after the heading and the run they must give. The fields gap and lost say which
// samples must be NAN; the defaults, 0 and a number no sample reaches, mean none.
struct LongFile {
  const char* what;
  std::string rows;
  std::size_t samples;
  std::size_t skipped;
  std::string note;             // in SkippedRowsNote
  std::size_t gap = 0;          // each gap-th sample missing
  std::size_t lost = SIZE_MAX;  // a sample missing
};

// Megabytes of rows are read in parts side by side; whatever the parts, the run is the one
// reading them one after another gives.
TEST(RunFile, ALongFileReadsAsItsRowsOneAfterAnother) {
  constexpr std::size_t kRows = 200'000;
  const std::string all = Rows(0, kRows);
  const std::string line = std::to_string(kRows + 2);
  const std::string half = std::to_string(kRows / 2 + 2);
  std::string long_line = Rows(kRows / 3, kRows / 3 + 1);
  // The blanks go in before the two characters of the line end, after the PV, so the row keeps its
  // values however long it becomes.
  long_line.insert(long_line.size() - 2, 5000, ' ');
  // Longer than the reader's window of a file.
  std::string longest_line = Rows(kRows / 2, kRows / 2 + 1);
  longest_line.insert(longest_line.size() - 2, 3 << 20, ' ');
  // Rows are dropped in file order: of a repeated sample the first row stands, and the note names
  // the first row dropped, wherever the parts were split. With one second in ten missing, 20000
  // rows are left out, but the last of them is sample 199999, so the run just ends one sample
  // earlier: 199999 samples, of which 19999 have no row.
  const std::vector<LongFile> cases = {
      {"plain", all, kRows, 0, ""},
      {"LF line ends", Rows(0, kRows, 0, "\n"), kRows, 0, ""},
      {"the rows again", all + all, kRows, kRows, "line " + line + ", column 1: sample 0 repeats"},
      {"bad values in rows that repeat",
       all +
           [] {
             // Sample 5 has been read long before, so these rows count as repeats; their x and y
             // are not what the note reports.
             std::string bad;
             for (std::size_t n = 0; n < kRows / 2; ++n) bad += "5,0:00:05,x,y\r\n";
             return bad;
           }(),
       kRows, kRows / 2, "line " + line + ", column 1: sample 5 repeats"},
      {"the last row goes back", all + "3,0:00:03,1,2\r\n", kRows, 1,
       "line " + line + ", column 1: sample 3 repeats"},
      {"the last row cut short", all + "200000,0:0", kRows, 1,
       "line " + line + ", column 1: the last row is cut short"},
      {"a second in ten without a row", Rows(0, kRows, 10), kRows - 1, 0,
       std::to_string(kRows / 10 - 1) + " seconds have no row", 10},
      {"a row of one column in the middle",
       Rows(0, kRows / 2) + "abc\r\n" + Rows(kRows / 2 + 1, kRows), kRows, 1,
       "line " + half + ", column 2: 1 columns where 4 belong; 1 second has no row", 0, kRows / 2},
      {"a line past the longest, its end cut off",
       Rows(0, kRows / 3) + long_line + Rows(kRows / 3 + 1, kRows), kRows, 0, ""},
      {"a line of megabytes, its end cut off",
       Rows(0, kRows / 2) + longest_line + Rows(kRows / 2 + 1, kRows), kRows, 0, ""},
      {"a line of megabytes that is no row",
       Rows(0, kRows / 2) + std::string(3 << 20, 'x') + "\r\n" + Rows(kRows / 2 + 1, kRows), kRows,
       1, "line " + half + ", column 2: 1 columns where 4 belong", 0, kRows / 2},
  };
  TempFolder folder;
  const fs::path path = folder.path / "[CH2]2026-12-15 09_30_00.CSV";
  for (const LongFile& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = kHead + c.rows;
    WriteBytes(path, bytes);
    // From memory, and from the file a window at a time.
    for (bool from_file : {false, true}) {
      SCOPED_TRACE(from_file ? "file" : "bytes");
      // ReadRunBytes takes its rows from memory and uses the path for the name, which gives the
      // channel.
      std::optional<RunData> run = from_file ? ReadRunFile(path) : ReadRunBytes(bytes, path);
      ASSERT_TRUE(run);
      EXPECT_EQ(run->channels, std::vector<int>{1});
      ASSERT_EQ(run->Samples(), c.samples);
      ASSERT_EQ(run->sv[0].size(), c.samples);
      EXPECT_EQ(run->skipped_rows, c.skipped);
      if (!c.note.empty()) {
        EXPECT_NE(SkippedRowsNote(*run).find(c.note), std::string::npos) << SkippedRowsNote(*run);
      } else {
        EXPECT_EQ(SkippedRowsNote(*run), "");
      }
      // Mismatches are added up and checked once, so a broken read gives one failure and not up to
      // 200000.
      std::size_t wrong = 0;
      for (std::size_t n = 0; n < c.samples; ++n) {
        // A missing sample must be NAN in both columns; one filled in alone counts as wrong.
        if ((c.gap > 0 && n % c.gap == c.gap - 1) || n == c.lost) {
          wrong += !std::isnan(run->pv[0][n]) || !std::isnan(run->sv[0][n]);
          continue;
        }
        wrong +=
            run->pv[0][n] != static_cast<double>(n) / 8 ||
            std::abs(run->sv[0][n] - static_cast<double>(n) / 4) > 1e-6 * static_cast<double>(n);
      }
      EXPECT_EQ(wrong, 0u);
      ASSERT_EQ(run->pv_blocks.size(), 1u);
      // The PV rises with the sample number, so the maximum of the last block must be the last
      // sample, even when that block is only partly full.
      EXPECT_EQ(run->pv_blocks[0].max.back(), run->pv[0].back());
    }
  }
}

TEST(RunFile, BytesReadAsTheFileOfThoseBytes) {
  TempFolder folder;
  const fs::path path = folder.path / "[CH5]2026-12-15 09_30_00.CSV";
  // Megabytes, so the file is read in parts side by side.
  const std::string bytes = kHead + Rows(0, 5000) + "x\r\n" + Rows(5001, 200'000);
  WriteBytes(path, bytes);
  std::optional<RunData> from_file = ReadRunFile(path);
  std::optional<RunData> from_bytes = ReadRunBytes(bytes, path);
  ASSERT_TRUE(from_file && from_bytes);
  EXPECT_EQ(from_bytes->channels, std::vector<int>{4});
  EXPECT_EQ(from_bytes->start.has_value(), from_file->start.has_value());
  EXPECT_EQ(from_bytes->first_skipped, from_file->first_skipped);
  EXPECT_EQ(from_bytes->empty_samples, 1u);
  ASSERT_EQ(from_bytes->Samples(), 200'000u);
  ASSERT_EQ(from_file->Samples(), 200'000u);
  for (std::size_t n = 0; n < 200'000; ++n) {
    // The bits are compared because sample 5000 is NAN in both runs, which == would call
    // different.
    ASSERT_EQ(std::bit_cast<uint64_t>(from_bytes->pv[0][n]),
              std::bit_cast<uint64_t>(from_file->pv[0][n]));
  }
  // No bytes at all are refused with the file error, as an empty file is.
  EXPECT_THROW(ReadRunBytes("", path), RunFileError);
}

}  // namespace
