// SPDX-License-Identifier: MIT
#include "ctl/saved_run_actions.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ctl/ctl_run.h"
#include "review/saved_run.h"

namespace {

// Runs kvx-ctl's stats and cut commands in-process and checks their status and what they print to
// each stream. Command words go through the real argument parser to the matching action, and what
// comes back is compared with exact tables or searched for part of an error. The runs are real CSV
// files in a temporary folder, most with an event file beside them, so the tests can also check
// what a refusal leaves on disk. A finished cut is read back by stats to show that it opens as a
// run itself.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// The words must parse: a parse error fails the test and gives back a default Result, its status
// still -1 and both texts empty. An action other than Cut goes to stats, so a further command
// needs its own branch here.
Result Ctl(const std::vector<std::string>& words) {
  const CtlParse parse = ParseCtlArgs(words);
  EXPECT_TRUE(parse.request) << parse.error;
  if (!parse.request) return {};
  std::ostringstream out, err;
  const int status = parse.request->action == CtlRequest::Action::Cut
                         ? RunCtlCut(*parse.request, out, err)
                         : RunCtlStats(*parse.request, out, err);
  return {status, out.str(), err.str()};
}

// The CH6 run whose unit goes from slpm to sccm at 0:01:17: a row for each unit, never one mean.
TEST(CtlStats, PrintsTheRangeTableOneRowPerChannelAndUnit) {
  SavedRun saved;
  const std::string csv = LogUnitChangeRun(saved).string();
  const std::string header =
      "Channel,PV mean,PV min,PV max,PV std dev,mean |PV-SV|,max |PV-SV|,flow on (s),delivered,"
      "samples,repeated (s)\n";
  // The unit changes at sample 77, so the whole run splits into samples 0 to 76 (77 samples, 76 s)
  // and 77 to 121 (45 samples, 44 s). Delivered is the flow over those seconds: 4.080 slpm * 76 /
  // 60 = 5.168 L, and 4080 sccm * 44 / 60 = 2992 cm³. A range within one unit shows the channel
  // without its unit.
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--csv"},
       header +
           "CH6 [slpm],4.080 slpm,4.080 slpm,4.080 slpm,0.000 slpm,0.080 slpm,0.080 slpm,76,"
           "5.168 L,77,0\n"
           "CH6 [sccm],4080 sccm,4080 sccm,4080 sccm,0 sccm,80 sccm,80 sccm,44,2992 cm³,45,0\n"},
      // --from alone runs to the end, --to alone from the start.
      {{"--csv", "--from", "100"},
       header + "CH6,4080 sccm,4080 sccm,4080 sccm,0 sccm,80 sccm,80 sccm,21,1428 cm³,22,0\n"},
      {{"--csv", "--to", "9"},
       header +
           "CH6,4.080 slpm,4.080 slpm,4.080 slpm,0.000 slpm,0.080 slpm,0.080 slpm,9,0.612 L,10,"
           "0\n"},
      {{"--from", "100", "--to", "110", "--channels", "6"},
       "Range 0:01:40 (2026-12-15 09:31:40) to 0:01:50 (2026-12-15 09:31:50), length 0:00:10 "
       "(10 s)\n"
       "Channel  PV mean    PV min     PV max     PV std dev  mean |PV-SV|  max |PV-SV|  "
       "flow on (s)  delivered  samples  repeated (s)\n"
       "CH6      4080 sccm  4080 sccm  4080 sccm  0 sccm      80 sccm       80 sccm      10"
       "           680 cm³    11       0\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"stats", csv};
    words.insert(words.end(), c.args.begin(), c.args.end());
    const Result r = Ctl(words);
    EXPECT_EQ(r.status, kCtlOk) << r.err;
    EXPECT_EQ(r.out, c.out) << c.args.size();
  }
  // The sentence about the split belongs to the plain output: the --csv table of the same whole
  // run is matched exactly above and has none.
  const Result whole = Ctl({"stats", csv});
  EXPECT_NE(whole.out.find("CH6 split at its unit change ([slpm] to [sccm] at 0:01:17)\n"),
            std::string::npos)
      << whole.out;
}

TEST(CtlStats, RefusesWhatTheRunCannotAnswerWithOneLine) {
  SavedRun saved;
  const std::string csv = LogUnitChangeRun(saved).string();
  // The CH6 run's rows under a CH2 name beside its own event file: it describes CH6 alone.
  const std::filesystem::path foreign = saved.folder.path / "[CH2]2026-12-15 09_30_00.CSV";
  std::filesystem::copy_file(csv, foreign);
  std::filesystem::copy_file(EventFilePath(csv), EventFilePath(foreign));
  // The run's samples are numbered 0 to 121, so 122 is the first --from with nothing left to read.
  const struct {
    std::vector<std::string> words;
    const char* error;
  } cases[] = {
      {{"stats", foreign.string()}, "describes none of its channels (only CH6)"},
      {{"cut", foreign.string(), "--out", (saved.folder.path / "part.CSV").string()},
       "describes none of its channels"},
      {{"stats", csv, "--channels", "1"}, "holds no channel 1"},
      {{"stats", csv, "--from", "122"}, "is past the last sample"},
      {{"stats", (saved.folder.path / "none.CSV").string()}, "none.CSV"},
  };
  for (const auto& c : cases) {
    const Result r = Ctl(c.words);
    EXPECT_EQ(r.status, kCtlRefused);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(CtlCut, WritesTheRangeWithItsEventsAndNeverOverARunOrAFileThere) {
  SavedRun saved;
  const std::filesystem::path csv = LogUnitChangeRun(saved);
  const std::filesystem::path out = saved.folder.path / "part.CSV";
  // Samples 70 to 100 lie on both sides of the unit change at 77, so the stats of the cut must
  // show a row for both units.
  const Result r = Ctl({"cut", csv.string(), "--from", "70", "--to", "100", "--out", out.string()});
  ASSERT_EQ(r.status, kCtlOk) << r.err;
  EXPECT_EQ(r.out, out.string() + "\n" + EventFilePath(out).string() + "\n");
  // The cut reads back as the window's export does: its units from its first sample on.
  const Result stats = Ctl({"stats", out.string(), "--csv"});
  EXPECT_NE(stats.out.find("\nCH6 [slpm],4.080 slpm,"), std::string::npos) << stats.out;
  EXPECT_NE(stats.out.find("\nCH6 [sccm],4080 sccm,"), std::string::npos) << stats.out;

  // Taken before the refused cuts and compared after them, so a refusal that came only after the
  // run was opened for writing would show.
  const std::string before = ReadBytes(csv);
  const std::filesystem::path linked = saved.folder.path / "linked.CSV";
  std::filesystem::create_hard_link(csv, linked);
  // The source is also recognised through a hard link, and through a name with its stem, whose
  // event file would be the source's own. The part.CSV case needs the first cut of this test to
  // have written that file.
  const struct {
    std::filesystem::path out;
    const char* error;
  } refused[] = {
      {csv, "which the range is cut from"},
      {linked, "which the range is cut from"},
      {csv.parent_path() / (csv.stem().string() + ".txt"), "which the range is cut from"},
      {out, "is there already"},
      {saved.folder.path / "new.LOG", "would be its own event file"},
  };
  for (const auto& c : refused) {
    const Result again = Ctl({"cut", csv.string(), "--from", "1", "--out", c.out.string()});
    EXPECT_EQ(again.status, kCtlRefused) << c.out;
    EXPECT_NE(again.err.find(c.error), std::string::npos) << again.err;
  }
  EXPECT_EQ(ReadBytes(csv), before);
}

// A range whose rows were all cut short writes nothing: a file of the header alone opens nowhere.
TEST(CtlCut, ARangeWithoutARowReadIsRefusedAndNothingWritten) {
  TempFolder folder;
  const std::filesystem::path csv = folder.path / "[CH8]2026-12-15 11_00_00.CSV";
  WriteBytes(csv,
             "NUM, Time, SV, PV\r\n0,0:00:00,1,1\r\n1,0:00:01,1,x\r\n2,0:00:02,1,y\r\n"
             "3,0:00:03,1,3\r\n");
  // Rows 1 and 2 have a PV that is no number. The ranges 1 to 2 and 2 to 2 therefore hold nothing
  // readable, while 2 to 3 still has row 3 and 0 to 1 has row 0.
  const struct {
    const char* from;
    const char* to;
    bool written;
  } cases[] = {{"1", "2", false}, {"2", "2", false}, {"2", "3", true}, {"0", "1", true}};
  for (const auto& c : cases) {
    // Each range gets its own output name, since a cut refuses a file that is there already and
    // one case would otherwise decide the next.
    const std::filesystem::path out =
        folder.path / ("part " + std::string(c.from) + "-" + c.to + ".CSV");
    const Result r =
        Ctl({"cut", csv.string(), "--from", c.from, "--to", c.to, "--out", out.string()});
    EXPECT_EQ(r.status, c.written ? kCtlOk : kCtlRefused) << c.from << ".." << c.to;
    EXPECT_EQ(std::filesystem::exists(out), c.written);
    EXPECT_EQ(std::filesystem::exists(EventFilePath(out)), c.written);
    if (!c.written) {
      EXPECT_NE(r.err.find("holds no row that was read"), std::string::npos) << r.err;
    }
  }
}

}  // namespace
