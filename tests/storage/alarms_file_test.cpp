// SPDX-License-Identifier: MIT
#include "storage/alarms_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/run_time_error.h"
#include "storage/file_io.h"
#include "support/temp_folder.h"

namespace {

// Checks the alarm settings text at two levels: as a string, through ApplyAlarmsText and
// AlarmsText, and as Alarms.Set in a folder, through LoadAlarmsFile and SaveAlarmsFile. The string
// functions fill an AlarmBoard or throw a RunTimeError, while the load returns its refusal as
// text, empty when nothing was wrong. A refused text must leave the board as it was, good entries
// included. Boards are indexed from 0 and keys from 1, so CH8_NOFLOW lands in Rules[7]. The last
// test feeds the user guide's own example through the same reader, which ties the guide to the
// code.
TEST(AlarmsFile, ReadsKeysOverDefaults) {
  AlarmBoard board;
  ApplyAlarmsText(
      board,
      "CH1_NOFLOW=1\r\nCH8_NOFLOW=1\r\nCH2_DEVIATION=1\r\nCH2_DEVIATION_PERCENT=2.5\r\n"
      "CH2_DEVIATION_SECONDS=30\r\nCH3_TOTAL=1\r\nCH3_TOTAL_LIMIT=125000\r\nTONE=1\r\n");
  EXPECT_TRUE(board.Tone);
  EXPECT_TRUE(board.Rules[0][kNoFlowAlarm].On);
  EXPECT_TRUE(board.Rules[7][kNoFlowAlarm].On);
  // CH2 was given only deviation keys, so its no-flow rule must stay off: the rules of one channel
  // are switched separately.
  EXPECT_FALSE(board.Rules[1][kNoFlowAlarm].On);
  // Switched on without a level or hold: the defaults.
  EXPECT_EQ(board.Rules[0][kNoFlowAlarm].Level, 5);
  EXPECT_EQ(board.Rules[0][kNoFlowAlarm].HoldSeconds, 10);
  EXPECT_EQ(board.Rules[1][kDeviationAlarm].Level, 2.5);
  EXPECT_EQ(board.Rules[1][kDeviationAlarm].HoldSeconds, 30);
  EXPECT_EQ(board.Rules[2][kTotalAlarm].Level, 125000);
  EXPECT_FALSE(board.Rules[2][kUnaskedFlowAlarm].On);
}

// Only two rules differ from the defaults, so the loop also proves that untouched rules survive
// the trip. The levels 0.5 and 1.5e9 are exact in binary, which lets them be compared with
// EXPECT_EQ.
TEST(AlarmsFile, WrittenTextReadsBackTheSame) {
  AlarmBoard board;
  board.Tone = true;
  board.Rules[4][kUnaskedFlowAlarm] = {true, 0.5, 3};
  board.Rules[6][kTotalAlarm] = {true, 1.5e9, 60};
  AlarmBoard read;
  ApplyAlarmsText(read, AlarmsText(board));
  EXPECT_TRUE(read.Tone);
  for (int c = 0; c < kChannelCount; ++c) {
    for (int r = 0; r < kAlarmRuleCount; ++r) {
      EXPECT_EQ(read.Rules[c][r].On, board.Rules[c][r].On) << c << " " << r;
      EXPECT_EQ(read.Rules[c][r].Level, board.Rules[c][r].Level) << c << " " << r;
      EXPECT_EQ(read.Rules[c][r].HoldSeconds, board.Rules[c][r].HoldSeconds) << c << " " << r;
    }
  }
}

TEST(AlarmsFile, BadEntriesAreRefusedAndChangeNothing) {
  // `says` need only occur somewhere in the error's description, so most cases pin just the key
  // that must be named.
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"CH1_NOFLOW=yes", "bad value \"yes\" for CH1_NOFLOW"},
      {"CH1_NOFLOW=2", "CH1_NOFLOW"},
      {"CH1_NOFLOW_PERCENT=101", "CH1_NOFLOW_PERCENT"},
      {"CH1_NOFLOW_PERCENT=-1", "CH1_NOFLOW_PERCENT"},
      {"CH1_NOFLOW_PERCENT=5x", "CH1_NOFLOW_PERCENT"},
      {"CH1_NOFLOW_SECONDS=1.5", "CH1_NOFLOW_SECONDS"},
      {"CH1_NOFLOW_SECONDS=86401", "CH1_NOFLOW_SECONDS"},
      {"CH1_TOTAL_LIMIT=-5", "CH1_TOTAL_LIMIT"},
      {"CH1_TOTAL_PERCENT=5", "unknown key CH1_TOTAL_PERCENT"},
      {"CH9_NOFLOW=1", "unknown key CH9_NOFLOW"},
      {"CH0_NOFLOW=1", "unknown key CH0_NOFLOW"},
      {"NOFLOW", "\"NOFLOW\" is no KEY=VALUE"},
  };
  for (const auto& c : cases) {
    AlarmBoard board;
    // The good entry before the bad one is not taken either.
    const std::string text = std::string("TONE=1\r\nCH2_NOFLOW=1\r\n") + c.text + "\r\n";
    try {
      ApplyAlarmsText(board, text);
      // Reached only when nothing was thrown. It does not end the test, so the remaining cases
      // still run.
      ADD_FAILURE() << c.text << " was taken";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, kErrTypeMismatch);
      EXPECT_NE(e.description.find(c.says), std::string::npos) << e.description;
    }
    EXPECT_FALSE(board.Tone) << c.text;
    EXPECT_FALSE(board.Rules[1][kNoFlowAlarm].On) << c.text;
  }
}

TEST(AlarmsFile, LoadAndSaveInTheFolder) {
  TempFolder folder;
  AlarmBoard board;
  EXPECT_EQ(LoadAlarmsFile(board, folder.path), "");  // none yet: every rule off
  EXPECT_FALSE(board.Rules[0][kNoFlowAlarm].On);

  // The first line is good and the second bad: the rule still being off after the load shows that
  // the file is taken whole or not at all.
  ReplaceFile(folder.path / "Alarms.Set", "CH1_NOFLOW=1\r\nCH1_NOFLOW_SECONDS=abc\r\n");
  EXPECT_EQ(LoadAlarmsFile(board, folder.path),
            "Alarms.Set: bad value \"abc\" for CH1_NOFLOW_SECONDS");
  EXPECT_FALSE(board.Rules[0][kNoFlowAlarm].On);

  // Saving over a file that failed to load keeps the operator's text beside the new one.
  board.Rules[2][kDeviationAlarm].On = true;
  SaveAlarmsFile(board, folder.path, true);
  EXPECT_EQ(ReadWholeFile(folder.path / "Alarms.Set.bad"),
            "CH1_NOFLOW=1\r\nCH1_NOFLOW_SECONDS=abc\r\n");
  // A fresh board, so the rule can only be on because the saved file says so.
  AlarmBoard read;
  EXPECT_EQ(LoadAlarmsFile(read, folder.path), "");
  EXPECT_TRUE(read.Rules[2][kDeviationAlarm].On);
}

// Each refused file is kept beside the ones refused before, never over them.
TEST(AlarmsFile, EveryRefusedFileIsKeptUnderANameOfItsOwn) {
  TempFolder folder;
  const char* refused[] = {"CH1_NOFLOW=yes\r\n", "CH2_NOFLOW=2\r\n", "TONE=on\r\n"};
  for (const char* text : refused) {
    ReplaceFile(folder.path / "Alarms.Set", text);
    AlarmBoard board;
    // The save below is told that the load failed, so the round means nothing unless this text
    // really was refused.
    ASSERT_NE(LoadAlarmsFile(board, folder.path), "") << text;
    SaveAlarmsFile(board, folder.path, true);
  }
  EXPECT_EQ(ReadWholeFile(folder.path / "Alarms.Set.bad"), refused[0]);
  EXPECT_EQ(ReadWholeFile(folder.path / "Alarms.Set.bad.1"), refused[1]);
  EXPECT_EQ(ReadWholeFile(folder.path / "Alarms.Set.bad.2"), refused[2]);
  AlarmBoard read;
  // The last save put a readable file in place of the third refused one.
  EXPECT_EQ(LoadAlarmsFile(read, folder.path), "");
}

// The example an operator copies from the user guide: the indented block right after the guide
// first names the file reads as it says, the no-flow alarm on for every channel and nothing else.
TEST(AlarmsFile, UserGuideExampleSwitchesNoFlowOnForEveryChannel) {
  std::istringstream readme(
      ReadWholeFile(std::filesystem::path(KVX_FIXTURES) / ".." / "docs" / "user-guide.md"));
  std::string line;
  // The empty body is intended: the loop stops with `line` at the first mention, or at the end of
  // the guide, which the next check catches.
  while (std::getline(readme, line) && line.find("`Alarms.Set`") == std::string::npos) {
  }
  ASSERT_FALSE(readme.eof()) << "the user guide names Alarms.Set";
  while (std::getline(readme, line) && !line.starts_with("    ")) {
    ASSERT_TRUE(line.empty() || !line.starts_with("|")) << "the example comes before the table";
  }
  std::string example;
  // `line` already holds the first indented line, so the loop starts without reading. Four spaces
  // are cut from each line and the newline getline removed is put back; the first line without the
  // indent, a blank one included, ends the example.
  for (; line.starts_with("    "); std::getline(readme, line)) example += line.substr(4) + "\n";
  AlarmBoard board;
  ApplyAlarmsText(board, example);
  for (int c = 0; c < kChannelCount; ++c) {
    for (int r = 0; r < kAlarmRuleCount; ++r) {
      // Checks both ways: no-flow must be on and each other rule off, so an example that came out
      // empty fails too.
      EXPECT_EQ(board.Rules[c][r].On, r == kNoFlowAlarm) << example;
    }
  }
}

}  // namespace
