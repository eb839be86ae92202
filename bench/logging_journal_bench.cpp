// SPDX-License-Identifier: MIT
// What a start (or a new run) spends on a journal left by a day of logging: reading it back into
// a recovered file, against a raw read of the same bytes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "station/station.h"
#include "storage/file_io.h"
#include "storage/logging_journal.h"
#include "support/fake_serial_port.h"
#include "support/steady_readings.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDay = 86'400;

// A day-long journal of all eight channels, kept as a copy to put back before each recovery.
struct DayJournal {
  TempFolder folder;
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  fs::path copy;

  DayJournal() {
    platform.folder = folder.path;
    fs::create_directories(folder.path / "DATA" / "2026");
    station.Logging.StartStamp = "2026-12-15 09_30_00";
    (void)OpenLoggingRun(station, "ALL");
    TakeSteadyReadings(station, kDay);
    JournalLoggingRun(station);
    copy = folder.path / "day.journal";
    fs::copy_file(JournalPath(station), copy);
  }
};

void BM_RecoverADayLongJournal(benchmark::State& state) {
  DayJournal day;
  TestPlatform platform;
  platform.folder = day.folder.path;
  FakeSerialPort port{&platform};
  const fs::path year = day.folder.path / "DATA" / "2026";
  for (auto _ : state) {
    state.PauseTiming();
    // Each recovery as the first: no file of an earlier one to step over, no notice left to tell.
    fs::remove_all(year);
    fs::create_directories(year);
    fs::remove(day.folder.path / "Logging.recovered");
    fs::copy_file(day.copy, JournalPath(day.station), fs::copy_options::overwrite_existing);
    platform.messages.clear();
    Station restarted{port, platform};
    state.ResumeTiming();
    platform.ShowMessage(RecoverLeftJournals(restarted));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(day.copy)));
}
BENCHMARK(BM_RecoverADayLongJournal)->Unit(benchmark::kMillisecond);

// One plain read of the whole file into a buffer of its size, as any reader of it needs one; the
// page cache is warm, as it is for the recovery, which reads the journal its station wrote.
void BM_RawReadOfTheSameBytes(benchmark::State& state) {
  DayJournal day;
  const std::size_t size = fs::file_size(day.copy);
  for (auto _ : state) {
    const FileBytes bytes = ReadFileBytes(day.copy);
    benchmark::DoNotOptimize(bytes.data.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_RawReadOfTheSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
