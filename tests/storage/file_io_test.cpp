// SPDX-License-Identifier: MIT
#include "storage/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "storage/main_settings_file.h"
#include "station/station.h"
#include "storage/data_logging_file.h"
#include "storage/logging_store.h"
#include "storage/program_files.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace {

namespace fs = std::filesystem;

// Runs the station's own file writers and readers against awkward things found at their paths:
// links that lead elsewhere, files over the size limit, and a FIFO. The fixture puts the program
// folder one level inside the temporary folder, which leaves room beside it for files that must
// stay untouched. The write test calls one writer at a time and then looks at the link targets,
// the new file and the leftovers. The read test puts one input after another at a reader's path
// and compares the messages shown.
struct Files : ::testing::Test {
  Files() {
    platform.folder = folder.path / "program";
    fs::create_directories(platform.folder / "DATA" / "2026");
    station.Logging.StartStamp = "2026-12-15 09_30_00";
  }

  TempFolder folder;
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
};

// A link planted as the old fixed temporary name, or as the file itself, used to send the write
// to wherever it pointed: "Port Open" overwrote a file outside the program folder and left the
// settings file a link to it.
TEST_F(Files, PlantedLinksAreReplacedNeverWrittenThrough) {
#ifdef _WIN32
  GTEST_SKIP() << "planting links takes a privilege on Windows";
#endif
  // One entry for each writer, with the opening text of its file, so the test can tell newly
  // written content from that of the link's target.
  const struct Writer {
    const char* file;
    std::function<void(Station&)> write;
    const char* starts_with;
  } writers[] = {
      {"MainSetting.Set", SaveMainSettingFile, "[SETTING VALUE]\r\n"},
      {"TimerSetting.Set", SaveTimerSetFile, "[Channel-0]\r\nTimerCH0(0)HH=0\r\n"},
      {"TimerSetting_Single.Set", SaveTimerSetSingleFile, "[Channel-0]\r\nTimerCH0(0)HH=0\r\n"},
      {"DATA/2026/[ALL]2026-12-15 09_30_00.CSV",
       [](Station& s) {
         // The name has to be a variable, because SaveDataLoggingFile takes it by reference and
         // can change it.
         std::string name = "ALL";
         SaveDataLoggingFile(s, name);
       },
       "NUM, Time, CH1-SV"},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.file);
    const fs::path target = platform.folder / w.file;
    // The entry's position in the table numbers its two victim files, so that one writer's victims
    // cannot be confused with another's.
    const fs::path outside_tmp =
        folder.path / (std::string("tmp-victim-") + std::to_string(&w - writers));
    const fs::path outside = folder.path / (std::string("victim-") + std::to_string(&w - writers));
    WriteBytes(outside_tmp, "not the station's");
    WriteBytes(outside, "not the station's either");
    // The first link stands at the target's name plus .tmp and the second at the target's own
    // name. Writing through either would change a file outside the program folder.
    fs::create_symlink(outside_tmp, target.string() + ".tmp");
    fs::create_symlink(outside, target);

    w.write(station);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(platform.messages.empty()) << platform.messages.front();
    EXPECT_EQ(ReadBytes(outside_tmp), "not the station's");
    EXPECT_EQ(ReadBytes(outside), "not the station's either");
    // symlink_status looks at the entry itself. Plain status would follow a link that was left in
    // place and report a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    EXPECT_TRUE(ReadBytes(target).starts_with(w.starts_with));

    // No temporary file of this writer is left beside it, only the planted link.
    const std::string own = target.filename().string() + ".";
    for (const auto& entry : fs::directory_iterator(target.parent_path())) {
      const std::string name = entry.path().filename().string();
      // For MainSetting.Set a leftover is any name of the form MainSetting.Set.something.tmp. The
      // planted link is exactly MainSetting.Set.tmp and may stay.
      EXPECT_FALSE(name.starts_with(own) && name.ends_with(".tmp") && name != own + "tmp") << name;
    }
  }
}

// A 50 MB settings file of commas took a gigabyte and seconds before the window came up.
TEST_F(Files, ReadersRefuseWhatIsNoSmallRegularFile) {
  // The readers word their messages differently, so the expected text for both kinds of refusal
  // stands with the reader.
  const struct Reader {
    const char* file;
    std::function<void(Station&)> read;
    const char* too_large;
    const char* no_file;
  } readers[] = {
      {"MainSetting.Set", LoadMainSettingFile, "ERR:7/File too large (over 1 MiB)",
       "ERR:75/Path/File access error"},
      {"TimerSetting.Set", LoadTimerSetFile,
       "LoadTimerSetFile [ERR:7] \r\nFile too large (over 1 MiB)",
       "LoadTimerSetFile [ERR:75] \r\nPath/File access error"},
      {"TimerSetting_Single.Set", LoadTimerSetSingleFile, "ERR:7/File too large (over 1 MiB)",
       "ERR:75/Path/File access error"},
  };
  enum class Put { Sparse64MiB, OneMiBOfLineEnds, OneMiBAndOneByte, Fifo };
  const struct Input {
    const char* what;
    Put put;
    bool too_large;
    bool no_file;
  } inputs[] = {
      {"64 MiB, never read", Put::Sparse64MiB, true, false},
      {"exactly 1 MiB", Put::OneMiBOfLineEnds, false, false},
      {"1 MiB and a byte", Put::OneMiBAndOneByte, true, false},
      {"a FIFO, which must not hang the reader", Put::Fifo, false, true},
  };
  for (const Reader& r : readers) {
    for (const Input& in : inputs) {
      SCOPED_TRACE(std::string(r.file) + ": " + in.what);
      const fs::path path = platform.folder / r.file;
      fs::remove(path);
      switch (in.put) {
        case Put::Sparse64MiB:
          WriteBytes(path, "");
          // Growing the file by its size writes no data, so 64 MiB costs little where the file
          // system supports sparse files.
          fs::resize_file(path, 64u << 20);
          break;
        case Put::OneMiBOfLineEnds:
          WriteBytes(path, [] {
            std::string text;
            // Each turn adds two bytes, so half of kMaxReadSize turns make a file of exactly the
            // limit. It must be accepted, and as it holds nothing but line ends it sets nothing.
            for (std::size_t i = 0; i < kMaxReadSize / 2; ++i) text += "\r\n";
            return text;
          }());
          break;
        case Put::OneMiBAndOneByte:
          // A single byte over the limit is enough for a refusal.
          WriteBytes(path, std::string(kMaxReadSize + 1, ','));
          break;
        case Put::Fifo:
#ifdef _WIN32
          continue;
#else
          ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
          break;
#endif
      }
      platform.messages.clear();
      r.read(station);
      // The list stays empty for the file of exactly the limit, so that case also proves that no
      // message is shown.
      std::vector<std::string> want;
      if (in.too_large) want.push_back(r.too_large);
      if (in.no_file) want.push_back(r.no_file);
      EXPECT_EQ(platform.messages, want);
      // The same station goes through all the inputs, so a value changed by one of them would show
      // here and in the cases after it.
      EXPECT_EQ(station.MODEL_NO, 0);
      EXPECT_EQ(station.Programs, ProgramTable{});
      fs::remove(path);
    }
  }
}

}  // namespace
