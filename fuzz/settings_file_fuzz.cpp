// Any bytes in MainSetting.Set: the reader must neither crash nor read past its input, and what it
// took must survive a save and a second load.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "app/main_settings_file.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

// Memory-backed files: flushing to a real disk would cost most of each run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::filesystem::is_directory("/dev/shm")) setenv("TMPDIR", "/dev/shm", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static TempFolder folder;
  TestPlatform platform;
  platform.folder = folder.path;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  WriteBytes(folder.path / "MainSetting.Set",
             std::string_view(reinterpret_cast<const char*>(data), size));
  LoadMainSettingFile(station);

  SaveMainSettingFile(station);
  Station again{port, platform};
  LoadMainSettingFile(again);
  if (again.MODEL_NO != station.MODEL_NO || again.COM_PORT != station.COM_PORT ||
      again.COM_BAUD_RATE != station.COM_BAUD_RATE || again.REPEATNO != station.REPEATNO ||
      again.REPEATMO != station.REPEATMO || again.VIEW_X != station.VIEW_X) {
    std::abort();
  }
  return 0;
}
