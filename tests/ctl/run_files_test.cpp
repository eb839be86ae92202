// SPDX-License-Identifier: MIT
#include "ctl/sample_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "ctl/ctl_args.h"
#include "ctl/ctl_run.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = "[Channel-0]\r\nTimerCH0(0)HH=0\r\n";

// A one-second `action` on port 3 of `folder` into `out`.
CtlRequest OnPort3(CtlRequest::Action action, const std::string& out) {
  CtlRequest request;
  request.action = action;
  request.model = 1;
  request.port = 3;
  request.seconds = 1;
  request.out = out;
  return request;
}

// `request` is refused for its --out before the port is opened: nothing sent.
void ExpectRefusedBeforeThePort(const fs::path& folder, const CtlRequest& request) {
  TestPlatform platform;
  platform.folder = folder;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  std::ostringstream out, err;
  const std::atomic<bool> stop{false};
  EXPECT_EQ(RunCtlOnPort(request, station, out, err, stop), kCtlRefused);
  EXPECT_NE(err.str().find("--out "), std::string::npos) << err.str();
  EXPECT_TRUE(port.sent.empty());
  EXPECT_FALSE(port.PortOpen());
}

// `run --program recipe.Set --out recipe.Set` used to turn the program into a CSV and end well.
// The inputs are compared as files, not as spellings: no name of an input is taken as --out.
TEST(RunFiles, AnOutThatIsAnInputUnderAnyNameIsRefusedAndNothingIsTouched) {
  TempFolder folder;
  const fs::path program = folder.path / "recipe.Set";
  const fs::path device = folder.path / "line";
  const struct Case {
    const char* name;
    std::function<std::string()> arrange;  // gives --out
    const char* refusal_part;              // empty: accepted
    bool through_port_link = false;        // the device reached through COM3 in the folder
  } cases[] = {
      {"a hard link to the program",
       [&] {
         fs::create_hard_link(program, folder.path / "copy.csv");
         return (folder.path / "copy.csv").string();
       },
       "is the same file as"},
      {"the program spelled through ./",
       [&] { return (folder.path / "." / "recipe.Set").string(); }, "is the same file as"},
      {"the program as the event file",
       [&] {
         fs::create_hard_link(program, folder.path / "run.LOG");
         return (folder.path / "run.csv").string();
       },
       "run.LOG is the same file as"},
      {"the serial device through the port's link", [&] { return device.string(); },
       "is the same file as", true},
      {"another file", [&] { return (folder.path / "run.csv").string(); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder.path);
    fs::create_directories(folder.path);
    WriteBytes(program, kProgram);
    WriteBytes(device, "");
    // The port's link in the folder; Windows names its ports itself.
#ifdef _WIN32
    if (c.through_port_link) continue;
#else
    fs::create_symlink(device, folder.path / "COM3");
#endif
    CtlRequest request = OnPort3(CtlRequest::Action::Run, c.arrange());
    request.program = program.string();
    const std::string refusal = RunFilesRefusal(request.out, {folder.path / "COM3", program});
    if (*c.refusal_part == '\0') {
      EXPECT_EQ(refusal, "");
      continue;
    }
    EXPECT_NE(refusal.find(c.refusal_part), std::string::npos) << refusal;
    ExpectRefusedBeforeThePort(folder.path, request);
    EXPECT_EQ(ReadBytes(program), kProgram);
    EXPECT_EQ(ReadBytes(device), "");
  }
}

// `log --out new.csv` used to empty a new.LOG that no run of that name had left. An event file
// beside its CSV is an earlier run's and goes with it; one alone is not ours.
TEST(RunFiles, AnEventFileWithoutItsCsvIsRefusedAndKept) {
  TempFolder folder;
  const fs::path csv = folder.path / "new.csv";
  const fs::path events = folder.path / "new.LOG";
  const struct Case {
    const char* name;
    bool csv_there;
    bool events_there;
    bool refused;
  } cases[] = {
      {"an event file alone", false, true, true},
      {"an earlier run of this name", true, true, false},
      {"a CSV alone", true, false, false},
      {"a new name", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(csv);
    fs::remove(events);
    if (c.csv_there) WriteBytes(csv, "NUM, Time\r\n");
    if (c.events_there) WriteBytes(events, "notes of something else\r\n");
    const std::string refusal = RunFilesRefusal(csv, {});
    if (!c.refused) {
      EXPECT_EQ(refusal, "");
      continue;
    }
    EXPECT_NE(refusal.find("new.LOG is there without new.csv"), std::string::npos) << refusal;
    ExpectRefusedBeforeThePort(folder.path, OnPort3(CtlRequest::Action::Log, csv.string()));
    EXPECT_EQ(ReadBytes(events), "notes of something else\r\n");
    EXPECT_FALSE(fs::exists(csv));
  }
}

// A link planted where the run's CSV or event file goes would take the rows to whatever it points
// to.
TEST(RunFiles, ALinkInTheOutsPlaceIsRefusedAndItsTargetKept) {
#ifdef _WIN32
  GTEST_SKIP() << "planting links takes a privilege on Windows";
#endif
  TempFolder folder;
  const fs::path target = folder.path / "elsewhere.txt";
  for (const char* planted : {"run.csv", "run.LOG"}) {
    SCOPED_TRACE(planted);
    fs::remove_all(folder.path);
    fs::create_directories(folder.path);
    WriteBytes(target, "keep me");
    WriteBytes(folder.path / "run.csv", "NUM, Time\r\n");
    fs::remove(folder.path / planted);
    fs::create_symlink(target, folder.path / planted);
    const fs::path csv = folder.path / "run.csv";
    EXPECT_NE(RunFilesRefusal(csv, {}).find(std::string(planted) + " is a link"), std::string::npos)
        << RunFilesRefusal(csv, {});
    ExpectRefusedBeforeThePort(folder.path, OnPort3(CtlRequest::Action::Log, csv.string()));
    EXPECT_EQ(ReadBytes(target), "keep me");
  }
}

}  // namespace
