// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDate>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/port_locks.h"
#include "support/qt_wait_for.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

QString Text(const fs::path& path) {
  return QString::fromStdString(path.string());
}

// Runs a program to its end; its exit code, or -1 when it did not end within a minute.
int RunToEnd(const QString& program, const QStringList& arguments, std::string& output) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("DESTDIR");
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  const bool ended = process.waitForFinished(60000);
  output = process.readAll().toStdString();
  return ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The names in a folder, sorted.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<std::string> kPrograms = {"kvx-ctl", "kvx-historian", "kvx-review", "kvx-sim",
                                            "kvx-station"};

// The build installed into a fresh prefix, as a packager installs it.
class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string output;
    ASSERT_EQ(RunToEnd(KVX_CMAKE, {"--install", KVX_BUILD_DIR, "--prefix", Text(prefix)}, output),
              0)
        << output;
  }

  TempFolder temp;
  const fs::path prefix = temp.path / "prefix";
};

TEST_F(InstallTest, PutsProgramsMenuEntryIconsAndMetainfoInTheirStandardPlaces) {
  EXPECT_EQ(Entries(prefix / "bin"), kPrograms);
  for (const std::string& program : kPrograms) {
    EXPECT_NE(fs::status(prefix / "bin" / program).permissions() & fs::perms::others_exec,
              fs::perms::none)
        << program;
  }

  // The historian runs as a service of the package.
  const std::string unit = ReadBytes(prefix / "lib/systemd/system/kvx-historian.service");
  EXPECT_NE(unit.find("\nExecStart=/usr/bin/kvx-historian "), std::string::npos) << unit;
  EXPECT_NE(unit.find("\nStateDirectory=kvx-historian\n"), std::string::npos) << unit;

  const fs::path share = prefix / "share";
  const std::string entry = ReadBytes(share / "applications/kvx-station.desktop");
  EXPECT_NE(entry.find("\nExec=kvx-station\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=kvx-station\n"), std::string::npos) << entry;
  // The review is offered in a file manager's "Open with" for every CSV, files as arguments.
  const std::string review = ReadBytes(share / "applications/kvx-review.desktop");
  EXPECT_NE(review.find("\nExec=kvx-review %F\n"), std::string::npos) << review;
  EXPECT_NE(review.find("\nMimeType=text/csv;\n"), std::string::npos) << review;

  const std::string metainfo = ReadBytes(share / "metainfo/org.kvx.station.metainfo.xml");
  EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">kvx-station.desktop</launchable>"),
            std::string::npos);
  const std::string release = "<release version=\"" + std::to_string(KVX_VERSION_MAJOR) + "." +
                              std::to_string(KVX_VERSION_MINOR) + "." +
                              std::to_string(KVX_VERSION_PATCH) + "\"";
  EXPECT_NE(metainfo.find(release), std::string::npos) << "the newest release is not " << release;

  // Where the icon theme looks up Icon=kvx-station: every fixed size, drawn to the edge of its
  // tile and clear around it, and the drawing itself.
  const fs::path icons = share / "icons/hicolor";
  EXPECT_TRUE(fs::is_regular_file(icons / "scalable/apps/kvx-station.svg"));
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const QImage icon(Text(icons / name / "apps/kvx-station.png"));
    ASSERT_EQ(icon.size(), QSize(size, size)) << name;
    EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255) << name;
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << name;
  }

  // Checked where the validators are installed, as software centres and menus read these files.
  const struct {
    const char* program;
    QStringList arguments;
  } validators[] = {
      {"desktop-file-validate", {Text(share / "applications/kvx-station.desktop")}},
      {"desktop-file-validate", {Text(share / "applications/kvx-review.desktop")}},
      {"appstreamcli",
       {"validate", "--no-net", Text(share / "metainfo/org.kvx.station.metainfo.xml")}},
  };
  for (const auto& validator : validators) {
    const QString path = QStandardPaths::findExecutable(validator.program);
    if (path.isEmpty()) continue;
    std::string output;
    EXPECT_EQ(RunToEnd(path, validator.arguments, output), 0) << validator.program << "\n"
                                                              << output;
  }
}

// Installed, the station keeps its settings, DATA and port links in the per-user data folder,
// never beside its executable, even where that folder is writable (as the bin folder is to root).
TEST_F(InstallTest, InstalledStationKeepsItsFilesInThePerUserFolder) {
  const fs::path data_home = temp.path / "data-J\xc3\xb6rg";
  const fs::path user_folder = data_home / "KVX";
  fs::create_directories(user_folder);
  fs::create_directories(temp.path / "home");
  fs::create_directories(temp.path / "runtime");
  fs::permissions(temp.path / "runtime", fs::perms::owner_all);
  const fs::path settings = user_folder / "MainSetting.Set";
  WriteBytes(settings, "[SETTING VALUE]\nMODEL_NO=1\nCOM_PORT=1\nCOM_BAUD_RATE=19200\n");

  QProcess sim;
  sim.setProcessChannelMode(QProcess::MergedChannels);
  sim.start(Text(prefix / "bin/kvx-sim"), {"--folder", Text(user_folder), "--port", "1", "--model",
                                           "1", "--log", Text(temp.path / "sim.log")});
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(user_folder / "COM1"); }, 5000))
      << sim.readAll().toStdString();

  QProcess station;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("HOME", Text(temp.path / "home"));
  environment.insert("XDG_DATA_HOME", Text(data_home));
  environment.insert("XDG_CONFIG_HOME", Text(temp.path / "home/.config"));
  environment.insert("XDG_CACHE_HOME", Text(temp.path / "home/.cache"));
  environment.insert("XDG_RUNTIME_DIR", Text(temp.path / "runtime"));
  environment.insert("LD_PRELOAD", KVX_PORT_OPEN_DRIVER);
  station.setProcessEnvironment(environment);
  station.setProcessChannelMode(QProcess::MergedChannels);
  station.start(Text(prefix / "bin/kvx-station"));
  ASSERT_TRUE(station.waitForStarted(5000));

  // The port opens with what the station read there, and it saves its settings back there.
  const bool saved =
      WaitFor([&] { return ReadBytes(settings).find("\r\n") != std::string::npos; }, 15000);
  const bool reached = WaitFor(
      [&] { return ReadBytes(temp.path / "sim.log").find("SAFE_ON") != std::string::npos; }, 5000);
  const qint64 pid = station.processId();
  station.kill();
  station.waitForFinished(5000);
  RemovePortLocksOf(pid);
  sim.terminate();
  sim.waitForFinished(5000);
  ASSERT_TRUE(saved) << "no settings saved; the station said:\n" << station.readAll().toStdString();
  EXPECT_TRUE(reached) << ReadBytes(temp.path / "sim.log");
  const std::string saved_text = ReadBytes(settings);
  EXPECT_EQ(saved_text.rfind("[SETTING VALUE]\r\nMODEL_NO=1\r\nCOM_PORT=1\r\n", 0), 0u)
      << saved_text;
  EXPECT_NE(saved_text.find("\r\nCOM_BAUD_RATE=19200\r\n"), std::string::npos) << saved_text;
  EXPECT_TRUE(fs::is_directory(user_folder / "DATA" / std::to_string(QDate::currentDate().year())));
  EXPECT_EQ(Entries(prefix / "bin"), kPrograms) << "the station wrote beside its executable";
}

}  // namespace
