// SPDX-License-Identifier: MIT
#include "review/journal_run.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace {

// Writes small journals to a temporary folder and checks what ReadJournalRun makes of them: the
// samples before the first break, the events, or a RunFileError. Each sample line holds its number
// and eight pairs, one per channel; the second value of a pair is pv3 for the third channel and 0
// for the others. Joined to kHead, which names CH3, such lines should give a run with the single
// channel index 2, whose PVs are the pv3 values.
std::string Sample(int n, double pv3) {
  std::string line = "S," + std::to_string(n);
  for (int c = 0; c < 8; ++c) line += ",1," + (c == 2 ? std::to_string(pv3) : std::string("0"));
  return line + "\r\n";
}

constexpr const char* kHead = "KVX-JOURNAL,CH3,2026-12-15 09_30_00\r\n";

// Journals as a station leaves them while it writes: what reads is shown, the rest waits.
TEST(JournalRun, SamplesReadUpToTheFirstThatDoesNotFollowOrIsStillBeingWritten) {
  const std::string two = Sample(0, 5) + Sample(1, 6);
  struct Case {
    const char* what;
    std::string text;
    std::vector<double> pv;
    std::size_t commands;
  };
  // Samples 0 and 1 must come through in each case. After the jump to 5, a sample numbered 2 would
  // follow 1 again, yet it stays unread: the first break ends the samples for good. Of the two
  // events, only CTRL_SV_SET counts as a command.
  const Case cases[] = {
      {"whole", kHead + two, {5, 6}, 0},
      {"the last line still without its end", kHead + two + "S,2,1,", {5, 6}, 0},
      {"a sample that does not follow ends them",
       kHead + two + Sample(5, 9) + Sample(2, 9),
       {5, 6},
       0},
      {"a damaged value ends them",
       kHead + two + "S,2,1,0,1,0,1,x,1,0,1,0,1,0,1,0,1,0\r\n",
       {5, 6},
       0},
      {"events read wherever they are",
       kHead + Sample(0, 5) + "E,0,2026-12-15 09:30:00,CTRL_SV_SET CH3 5\r\n" + Sample(1, 6) +
           "E,1,2026-12-15 09:30:01,logging stop\r\n",
       {5, 6},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::filesystem::path path = folder.path / "Logging.journal";
    WriteBytes(path, c.text);
    const JournalRun journal = ReadJournalRun(path);
    EXPECT_EQ(journal.run.channels, std::vector<int>{2});
    EXPECT_EQ(journal.run.pv[0], c.pv);
    EXPECT_EQ(journal.events.commands.size(), c.commands);
  }
}

TEST(JournalRun, AFileThatIsNoJournalOrHasNoSampleIsRefusedByName) {
  // A header with CH9 is refused like a foreign file, while a good header without samples gets a
  // message of its own.
  const std::pair<const char*, const char*> cases[] = {
      {"NUM, Time, SV, PV\r\n0,0:00:00,1,1\r\n", "Logging.journal: line 1, column 1: not a KVX"},
      {"KVX-JOURNAL,CH9,2026-12-15 09_30_00\r\n", "line 1, column 1: not a KVX logging journal"},
      {kHead, "Logging.journal: no sample in the journal yet"},
      {"", "Logging.journal: line 1, column 1: the file is empty"},
  };
  for (const auto& [text, told] : cases) {
    SCOPED_TRACE(text);
    TempFolder folder;
    const std::filesystem::path path = folder.path / "Logging.journal";
    WriteBytes(path, text);
    try {
      ReadJournalRun(path);
      // Reached only when nothing was thrown; without it a journal wrongly accepted would pass
      // unnoticed.
      ADD_FAILURE() << "read";
    } catch (const RunFileError& e) {
      EXPECT_NE(std::string(e.what()).find(told), std::string::npos) << e.what();
    }
  }
}

}  // namespace
