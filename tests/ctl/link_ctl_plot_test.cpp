// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <algorithm>
#include <filesystem>

#include "review/saved_run.h"

namespace {

// Starts kvx-ctl's plot command as a child process and judges it by its exit status, its stderr
// and the bytes of the file it leaves. Plot() launches the program and packs the result into a
// PlotRun. The tests either record a run through SavedRun and hand its CSV to Plot(), or write
// broken CSV bytes by hand. For a recorded run the order is fixed: describe the channels, open the
// run, take samples, note events, then call KeepUnsavedRun to get the file. Pictures are checked
// by decoding them or by searching their raw bytes for text.
struct PlotRun {
  // Stays -1 when no process was run, so a default result matches neither a drawn picture (0) nor
  // a refusal (2).
  int status = -1;
  std::string out;
  std::string err;
};

// kvx-ctl as a script starts it on a machine without a display.
PlotRun Plot(const QStringList& args) {
#ifdef KVX_CTL_EXE
  QProcess ctl;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  // A Qt platform set for the test process itself would otherwise be inherited and hide a failure
  // to start without a display.
  env.remove("QT_QPA_PLATFORM");
  ctl.setProcessEnvironment(env);
  ctl.start(KVX_CTL_EXE, QStringList{"plot"} + args);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
  // return one. After a timeout the failure is recorded and whatever was read so far is still
  // returned.
  EXPECT_TRUE(ctl.waitForFinished(30000));
  return {ctl.exitCode(), ctl.readAllStandardOutput().toStdString(),
          ctl.readAllStandardError().toStdString()};
#else
  (void)args;
  // Keeps the callers compiling when kvx-ctl is not built; each test skips itself before it gets
  // here.
  return {};
#endif
}

QString Text(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

TEST(CtlPlot, DrawsASavedRunWithoutADisplay) {
#ifndef KVX_CTL_EXE
  GTEST_SKIP() << "kvx-ctl is not built";
#endif
  SavedRun saved;
  OpenLoggingRun(saved.station, "ALL");
  // Samples 0 to 149 hold a value for each channel and 150 to 299 are zero, so the window of 100
  // to 200 plotted below straddles the drop.
  saved.Take(
      300, [](int32_t n, int c) { return n < 150 ? 20.0 + c : 0.0; },
      [](int32_t n, int c) { return n < 150 ? 19.5 + c : 0.0; });
  NoteLogEvent(saved.station, "CTRL_FLOW_OFF CH1");
  std::optional<std::filesystem::path> csv = KeepUnsavedRun(saved.station).file;
  // Stops the test here, since dereferencing an empty optional below would be undefined behaviour.
  ASSERT_TRUE(csv);

  const std::filesystem::path png = saved.folder.path / "run.png";
  PlotRun run = Plot({Text(*csv), "--out", Text(png), "--size", "800x400", "--channels", "1,2",
                      "--from", "100", "--to", "200"});
  EXPECT_EQ(run.status, 0) << run.err;
  // A missing or undecodable file gives a null QImage of size 0x0, so this also proves that the
  // PNG can be read.
  EXPECT_EQ(QImage(Text(png)).size(), QSize(800, 400));

  const std::filesystem::path svg = saved.folder.path / "run.svg";
  run = Plot({Text(*csv), "--out", Text(svg)});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(QSvgRenderer(Text(svg)).isValid());

  const std::filesystem::path pdf = saved.folder.path / "run.pdf";
  run = Plot({Text(*csv), "--out", Text(pdf)});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(ReadBytes(pdf).starts_with("%PDF-"));
}

// A run of two units, as the station describes it in the event file.
std::filesystem::path MixedRun(SavedRun& saved) {
  // The station must be described before the run is opened. Unit codes 0 and 1 are what the legend
  // test expects to read as sccm and slpm.
  saved.station.MODEL_NO = 1;
  saved.station.Channels[0] = {.Present = true, .UnitCode = 0, .FullScale = 1000, .Scale = 1};
  saved.station.Channels[1] = {.Present = true, .UnitCode = 1, .FullScale = 10, .Scale = 100};
  OpenLoggingRun(saved.station, "ALL");
  // One sample a second: 600 samples run from 0:00:00 to 0:09:59. The values 800 of 1000 and 2.5
  // of 10 lie at 80 % and 25 % of their channels' full scales, far apart in units but comparable
  // in percent.
  saved.Take(
      600, [](int32_t, int c) { return c == 0   ? 800.0
                                       : c == 1 ? 2.5
                                                : 0.0; },
      [](int32_t n, int c) { return c == 0   ? 790.0 + n % 20
                                    : c == 1 ? 2.4 + n % 3 * 0.1
                                             : 0.0; });
  return *KeepUnsavedRun(saved.station).file;
}

// A PDF is an A4 page in landscape on white unless asked otherwise; every export carries the
// heading and the legend with the units.
TEST(CtlPlot, AReportHasItsPageThemeTitleAndLegend) {
#ifndef KVX_CTL_EXE
  GTEST_SKIP() << "kvx-ctl is not built";
#endif
  SavedRun saved;
  const std::filesystem::path csv = MixedRun(saved);
  const std::filesystem::path pdf = saved.folder.path / "report.pdf";
  PlotRun run = Plot({Text(csv), "--out", Text(pdf), "--axis", "unit", "--time", "local"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Whole points only: 842, 842. and 842.00 match, 841.89 does not.
  const QRegularExpression a4("/MediaBox \\[0 0 842(\\.0*)? 595(\\.0*)?\\]");
  // Latin-1 maps each byte to one character, so the PDF's binary parts cannot upset the search.
  EXPECT_TRUE(QString::fromLatin1(ReadBytes(pdf)).contains(a4));
  run = Plot({Text(csv), "--out", Text(pdf), "--size", "800x400"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The numbers given to --size are points on a PDF page, where for a PNG they are pixels.
  const QRegularExpression asked("/MediaBox \\[0 0 800(\\.0*)? 400(\\.0*)?\\]");
  EXPECT_TRUE(QString::fromLatin1(ReadBytes(pdf)).contains(asked));

  const struct {
    QStringList theme;
    QColor ground;
  } themes[] = {{{}, QColor(0, 0, 0)}, {{"--theme", "light"}, QColor(255, 255, 255)}};
  for (const auto& t : themes) {
    const std::filesystem::path png = saved.folder.path / "report.png";
    // An empty theme list passes no --theme at all, which tests the default ground.
    run = Plot(QStringList{Text(csv), "--out", Text(png)} + t.theme);
    ASSERT_EQ(run.status, 0) << run.err;
    // The file name is reused, but a black picture left from the first pass cannot satisfy the
    // white case.
    EXPECT_EQ(QImage(Text(png)).pixelColor(5, 5), t.ground);
  }

  const std::filesystem::path svg = saved.folder.path / "report.svg";
  run = Plot({Text(csv), "--out", Text(svg), "--title", "Bench 3, week 51", "--axis", "percent"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The search works only while the SVG keeps each phrase as unbroken text, not as outlines or
  // split pieces.
  const std::string drawn = ReadBytes(svg);
  for (const char* text : {"Bench 3, week 51", "Start 2026-12-15 09:30:00", "Length 0:10:00",
                           "CH1 [sccm]", "CH2 [slpm]", "[% FS]"}) {
    EXPECT_NE(drawn.find(text), std::string::npos) << text;
  }
  run = Plot({Text(csv), "--out", Text(svg)});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(ReadBytes(svg).find(csv.filename().string()), std::string::npos) << "the default title";

  // A part of the run is named as such; --from alone runs to the end, --to alone from the start.
  const struct {
    QStringList range;
    // Worked from the 09:30:00 start: --from 300 begins at 09:35:00 and ends at the last sample,
    // 599, so the length is 599 - 300 = 299 s. A part is measured between its first and last
    // sample, while the whole run of 600 samples is headed 0:10:00.
    const char* heading;
  } parts[] = {
      {{"--from", "300"}, "From 0:05:00 (09:35:00) to 0:09:59 (09:39:59), length 0:04:59 (299 s)"},
      {{"--to", "120"}, "From 0:00:00 (09:30:00) to 0:02:00 (09:32:00), length 0:02:00 (120 s)"},
  };
  for (const auto& part : parts) {
    run = Plot(QStringList{Text(csv), "--out", Text(svg)} + part.range);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(ReadBytes(svg).find(part.heading), std::string::npos) << part.heading;
  }
}

TEST(CtlPlot, BadFilesAndPlacesFailWithOneLine) {
#ifndef KVX_CTL_EXE
  GTEST_SKIP() << "kvx-ctl is not built";
#endif
  TempFolder folder;
  const std::filesystem::path noise = folder.path / "noise.CSV";
  // A zip signature under a CSV name: the content decides, not the extension. The space after \x04
  // also ends the hex escape, which would swallow a following hex digit.
  WriteBytes(noise, "PK\x03\x04 a zip, not a run\r\n");
  const std::filesystem::path cut = folder.path / "[CH1]2026-12-15 09_30_00.CSV";
  WriteBytes(cut, "NUM, Time, SV, PV\r\n0,0:00:00,1,1\r\n1,0:00:01,1,2\r\n2,0:0");
  struct Case {
    QStringList args;
    int status;
    std::string err;
  };
  // Four refusals exit with 2; the cut file exits with 0 but still reports the skipped row on
  // stderr.
  const std::vector<Case> cases = {
      {{Text(noise), "--out", Text(folder.path / "a.png")},
       2,
       "noise.CSV: line 1, column 1: not a KVX logging file"},
      {{Text(folder.path / "none.CSV"), "--out", Text(folder.path / "a.png")}, 2, "none.CSV"},
      {{Text(cut), "--out", Text(folder.path / "no" / "a.png")}, 2, "could not be written"},
      {{Text(cut), "--out", Text(folder.path / "a.bmp")}, 2, ".png, .svg or .pdf"},
      {{Text(cut), "--out", Text(folder.path / "a.png")},
       0,
       "1 row skipped; the first at line 4, column 1: the last row is cut short"},
  };
  for (const Case& c : cases) {
    const PlotRun run = Plot(c.args);
    EXPECT_EQ(run.status, c.status) << c.args.join(' ').toStdString();
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

// `plot evil.png --out evil.png` drew a logging file named like a picture over itself. The run and
// its event file are never the output, under any name; a picture that would show nothing of the
// run is refused instead of written empty.
TEST(CtlPlot, NeverWritesOverTheRunItDrawsNorDrawsNothing) {
#ifndef KVX_CTL_EXE
  GTEST_SKIP() << "kvx-ctl is not built";
#endif
  SavedRun saved;
  OpenLoggingRun(saved.station, "CH1");
  // Samples 0 to 29 of channel 1 alone, which is why channels 2 and 3 and --from 30 are refused
  // below.
  saved.Take(
      30, [](int32_t, int) { return 5.0; }, [](int32_t n, int) { return 4.0 + n % 3; });
  NoteLogEvent(saved.station, "CTRL_FLOW_OFF CH1");
  std::optional<std::filesystem::path> recovered = KeepUnsavedRun(saved.station).file;
  ASSERT_TRUE(recovered);
  namespace fs = std::filesystem;
  const fs::path& folder = saved.folder.path;
  const fs::path evil = folder / "evil.png";
  fs::copy_file(*recovered, evil);
  // The event file goes along under the same stem, so that evil.LOG belongs to evil.png.
  fs::copy_file(EventFilePath(*recovered), folder / "evil.LOG");
  const std::string run = ReadBytes(evil);
  const std::string events = ReadBytes(folder / "evil.LOG");
  // A hard link shares the file but not the name, so comparing paths, even resolved ones, would
  // not reveal it.
  fs::create_hard_link(evil, folder / "hard.png");
  fs::create_hard_link(folder / "evil.LOG", folder / "events.svg");
  fs::create_symlink(evil, folder / "link.pdf");
  WriteBytes(folder / "other.txt", "keep me");
  // This link leads to a file unrelated to the run, yet it is refused for being a link; other.txt
  // must keep its text.
  fs::create_symlink(folder / "other.txt", folder / "elsewhere.png");

  struct Case {
    QStringList args;
    const char* err;
  };
  const std::vector<Case> cases = {
      {{Text(evil), "--out", Text(evil)}, "is the same file as"},
      {{Text(evil), "--out", Text(folder / "." / "evil.png")}, "is the same file as"},
      {{Text(evil), "--out", Text(folder / "hard.png")}, "is the same file as"},
      {{Text(evil), "--out", Text(folder / "events.svg")}, "is the same file as"},
      {{Text(evil), "--out", Text(folder / "link.pdf")}, "is the same file as"},
      {{Text(evil), "--out", Text(folder / "elsewhere.png")}, "elsewhere.png is a link"},
      {{Text(evil), "--out", Text(folder / "two.png"), "--channels", "2"},
       "holds no channel 2 (it holds 1)"},
      {{Text(evil), "--out", Text(folder / "two.png"), "--channels", "1,3"}, "holds no channel 3"},
      {{Text(evil), "--out", Text(folder / "two.png"), "--from", "30", "--to", "40"},
       "--from 30 is past the last sample of evil.png (29)"},
  };
  for (const Case& c : cases) {
    const PlotRun plot = Plot(c.args);
    EXPECT_EQ(plot.status, 2) << c.args.join(' ').toStdString();
    EXPECT_NE(plot.err.find(c.err), std::string::npos) << plot.err;
    // Qt may say something of the machine first; kvx-ctl itself says one line.
    const std::string ours = plot.err.substr(std::min(plot.err.find("kvx-ctl: "), plot.err.size()));
    // If kvx-ctl said nothing, the clamp to size() leaves an empty string instead of letting
    // substr throw on npos, and the count of 0 fails here.
    EXPECT_EQ(std::count(ours.begin(), ours.end(), '\n'), 1) << plot.err;
    // Compared after every case, so the one that damaged the run is the one reported.
    EXPECT_EQ(ReadBytes(evil), run);
    EXPECT_EQ(ReadBytes(folder / "evil.LOG"), events);
  }
  EXPECT_FALSE(fs::exists(folder / "two.png"));
  EXPECT_EQ(ReadBytes(folder / "other.txt"), "keep me");

  // The counterpart to the refusals: the same run, still named like a picture, is drawn once the
  // output is a file of its own.
  const PlotRun drawn = Plot({Text(evil), "--out", Text(folder / "drawn.png"), "--channels", "1"});
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  // The size used when --size is not given.
  EXPECT_EQ(QImage(Text(folder / "drawn.png")).size(), QSize(1200, 600));
}

}  // namespace
