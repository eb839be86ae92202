// SPDX-License-Identifier: MIT
// Any bytes as the text of MainSetting.Set: the reader must neither crash nor read past its input,
// and what it took must survive being written and read again. All in memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "storage/main_settings_file.h"
#include "common/run_time_error.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

// The settings as a fresh start holds them; the stations are made once, their settings reset.
void Reset(Station& station) {
  station.MODEL_NO = station.COM_PORT = station.REPEATNO = station.REPEATMO = station.VIEW_X = 0;
  station.COM_BAUD_RATE = 9600;
  station.TOTALFLOW_CHECK = {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static TestPlatform platform;
  static FakeSerialPort port{&platform};
  static Station station{port, platform};
  static Station again{port, platform};
  Reset(station);
  Reset(again);
  try {
    ApplyMainSettingText(station, std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const RunTimeError&) {
    // The entries before the bad one stay, as the load keeps them.
  }

  ApplyMainSettingText(again, MainSettingText(station));
  if (again.MODEL_NO != station.MODEL_NO || again.COM_PORT != station.COM_PORT ||
      again.COM_BAUD_RATE != station.COM_BAUD_RATE || again.REPEATNO != station.REPEATNO ||
      again.REPEATMO != station.REPEATMO || again.VIEW_X != station.VIEW_X) {
    std::abort();
  }
  return 0;
}
