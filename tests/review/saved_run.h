// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "polling/logged_second.h"
#include "station/log_events.h"
#include "station/station.h"
#include "storage/data_logging_file.h"
#include "storage/logging_journal.h"
#include "storage/logging_store.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

// Saved runs written by the station's own writers: the logging file of a window's save, and the
// recovered file with its event file that a run closed without a save leaves.
struct SavedRun {
  static constexpr const char* kStamp = "2026-12-15 09_30_00";

  TempFolder folder;
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};

  SavedRun() {
    platform.folder = folder.path;
    std::filesystem::create_directories(folder.path / "DATA" / "2026");
    station.Logging.StartStamp = kStamp;
    station.Logging.PvSamples.clear();
    station.Logging.SvSamples.clear();
  }

  // Sample n of every channel: SV and PV of channel c from `sv` and `pv`.
  void Take(int32_t samples, const std::function<double(int32_t n, int c)>& sv,
            const std::function<double(int32_t n, int c)>& pv) {
    LoggingBuffer& log = station.Logging;
    for (int32_t n = 0; n < samples; ++n) {
      LogSample s{}, p{};
      for (int c = 0; c < 8; ++c) {
        s[c] = sv(n, c);
        p[c] = pv(n, c);
      }
      log.SvSamples.push_back(s);
      log.PvSamples.push_back(p);
      log.SampleCount = static_cast<int32_t>(log.PvSamples.size());
    }
  }

  // `seconds` logged seconds as a window takes them, one second of the fake clock apart: `set`
  // puts the channel table as the report of sample n leaves it, the one before kept as the
  // parser keeps it; `replied` false for a second without a report.
  void Log(int32_t seconds, const std::function<void(int32_t n)>& set,
           const std::function<bool(int32_t n)>& replied = {}) {
    for (int32_t i = 0; i < seconds; ++i) {
      const int32_t n = station.Logging.SampleCount;
      station.PreviousReport = station.Channels;
      set(n);
      TakeLoggedSecond(station, !replied || replied(n));
      platform.now_ms += 1000;
    }
  }

  // The file a window's save writes for `name` ("ALL", "CH1".."CH8").
  std::filesystem::path Save(const std::string& name) {
    std::filesystem::path path = DataLoggingFilePath(station, name);
    WriteDataLoggingFile(station.Logging, name, path);
    return path;
  }
};

// A CH6 run of 122 s as a Single Channel View logs it: 4.080 slpm (SV 4) of a 10 slpm full scale
// (decimal scale 1000) for 77 s, then 4080 sccm (SV 4000) of 10000 sccm (decimal scale 1) for
// 45 s. The unit and the values in it are reported from 0:01:17 on; the next report agrees, and
// the event file notes the change at 0:01:17, the first that showed it. The recovered logging
// file its window leaves.
inline std::filesystem::path LogUnitChangeRun(SavedRun& saved) {
  ChannelState& ch6 = saved.station.Channels[5];
  auto describe = [&](int16_t unit, double full_scale, int16_t scale) {
    ch6.Present = true;
    ch6.UnitCode = unit;
    ch6.FullScale = full_scale;
    ch6.Scale = scale;
  };
  describe(1, 10, 1000);
  OpenLoggingRun(saved.station, "CH6");
  saved.Log(122, [&](int32_t n) {
    if (n == 77) describe(0, 10000, 1);
    ch6.SV = n < 77 ? 4 : 4000;
    ch6.PV = n < 77 ? 4.08 : 4080;
  });
  return KeepUnsavedRun(saved.station).file.value_or(std::filesystem::path{});
}

// A CH1 run of 100 sccm logged for 178 s, stopped, started again 13 minutes later (the same run)
// and logged 60 s more at 300 sccm. The recovered logging file its window leaves.
inline std::filesystem::path LogPausedRun(SavedRun& saved) {
  ChannelState& ch1 = saved.station.Channels[0];
  ch1.Present = true;
  ch1.UnitCode = 0;
  ch1.FullScale = 1000;
  ch1.Scale = 1;
  OpenLoggingRun(saved.station, "CH1");
  auto pv = [&](int32_t n) { ch1.PV = n < 178 ? 100 : 300; };
  saved.Log(178, pv);
  StopLoggingRun(saved.station);
  saved.platform.now_ms += 13 * 60 * 1000;
  OpenLoggingRun(saved.station, "CH1");
  saved.Log(60, pv);
  return KeepUnsavedRun(saved.station).file.value_or(std::filesystem::path{});
}
