// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSvgRenderer>

#include "review/saved_run.h"

namespace {

struct PlotRun {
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
  env.remove("QT_QPA_PLATFORM");
  ctl.setProcessEnvironment(env);
  ctl.start(KVX_CTL_EXE, QStringList{"plot"} + args);
  EXPECT_TRUE(ctl.waitForFinished(30000));
  return {ctl.exitCode(), ctl.readAllStandardOutput().toStdString(),
          ctl.readAllStandardError().toStdString()};
#else
  (void)args;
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
  saved.Take(
      300, [](int32_t n, int c) { return n < 150 ? 20.0 + c : 0.0; },
      [](int32_t n, int c) { return n < 150 ? 19.5 + c : 0.0; });
  NoteLogEvent(saved.station, "CTRL_FLOW_OFF CH1");
  std::optional<std::filesystem::path> csv = KeepUnsavedRun(saved.station).file;
  ASSERT_TRUE(csv);

  const std::filesystem::path png = saved.folder.path / "run.png";
  PlotRun run = Plot({Text(*csv), "--out", Text(png), "--size", "800x400", "--channels", "1,2",
                      "--from", "100", "--to", "200"});
  EXPECT_EQ(run.status, 0) << run.err;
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
  saved.station.MODEL_NO = 1;
  saved.station.Channels[0] = {.Present = true, .UnitCode = 0, .FullScale = 1000, .Scale = 1};
  saved.station.Channels[1] = {.Present = true, .UnitCode = 1, .FullScale = 10, .Scale = 100};
  OpenLoggingRun(saved.station, "ALL");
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
  const QRegularExpression a4("/MediaBox \\[0 0 842(\\.0*)? 595(\\.0*)?\\]");
  EXPECT_TRUE(QString::fromLatin1(ReadBytes(pdf)).contains(a4));
  run = Plot({Text(csv), "--out", Text(pdf), "--size", "800x400"});
  ASSERT_EQ(run.status, 0) << run.err;
  const QRegularExpression asked("/MediaBox \\[0 0 800(\\.0*)? 400(\\.0*)?\\]");
  EXPECT_TRUE(QString::fromLatin1(ReadBytes(pdf)).contains(asked));

  const struct {
    QStringList theme;
    QColor ground;
  } themes[] = {{{}, QColor(0, 0, 0)}, {{"--theme", "light"}, QColor(255, 255, 255)}};
  for (const auto& t : themes) {
    const std::filesystem::path png = saved.folder.path / "report.png";
    run = Plot(QStringList{Text(csv), "--out", Text(png)} + t.theme);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(QImage(Text(png)).pixelColor(5, 5), t.ground);
  }

  const std::filesystem::path svg = saved.folder.path / "report.svg";
  run = Plot({Text(csv), "--out", Text(svg), "--title", "Bench 3, week 51", "--axis", "percent"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string drawn = ReadBytes(svg);
  for (const char* text : {"Bench 3, week 51", "Start 2026-12-15 09:30:00", "Length 0:10:00",
                           "CH1 [sccm]", "CH2 [slpm]", "[% FS]"}) {
    EXPECT_NE(drawn.find(text), std::string::npos) << text;
  }
  run = Plot({Text(csv), "--out", Text(svg)});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(ReadBytes(svg).find(csv.filename().string()), std::string::npos) << "the default title";
}

TEST(CtlPlot, BadFilesAndPlacesFailWithOneLine) {
#ifndef KVX_CTL_EXE
  GTEST_SKIP() << "kvx-ctl is not built";
#endif
  TempFolder folder;
  const std::filesystem::path noise = folder.path / "noise.CSV";
  WriteBytes(noise, "PK\x03\x04 a zip, not a run\r\n");
  const std::filesystem::path cut = folder.path / "[CH1]2026-12-15 09_30_00.CSV";
  WriteBytes(cut, "NUM, Time, SV, PV\r\n0,0:00:00,1,1\r\n1,0:00:01,1,2\r\n2,0:0");
  struct Case {
    QStringList args;
    int status;
    std::string err;
  };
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

}  // namespace
