// SPDX-License-Identifier: MIT
// What a start (or a new run) spends on a journal left by a day of logging: reading it back into
// a recovered file, against a raw read of the same bytes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "station/station.h"
#include "storage/logging_journal.h"
#include "support/fake_serial_port.h"
#include "support/steady_readings.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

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

// One plain `read` of the whole file into a buffer of its size, the page cache warm as it is for
// the recovery, which reads the journal its station wrote. Two buffers side by side: one of its
// own for each read, its pages new (as the recovery's own read gets them: a station recovers once,
// at its start), and one kept warm from read to read, its bytes in the caches.
void BM_RawReadOfTheSameBytes(benchmark::State& state, bool warm_buffer) {
  DayJournal day;
  const std::size_t size = fs::file_size(day.copy);
  auto map = [size] {
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::runtime_error("no memory for the buffer");
    return static_cast<char*>(pages);
  };
  char* warm = warm_buffer ? map() : nullptr;
  for (auto _ : state) {
    char* buffer = warm_buffer ? warm : map();
    const int fd = open(day.copy.c_str(), O_RDONLY);
    std::size_t got = 0;
    for (ssize_t n = 0; got < size && (n = read(fd, buffer + got, size - got)) > 0;) {
      got += static_cast<std::size_t>(n);
    }
    close(fd);
    benchmark::DoNotOptimize(buffer);
    benchmark::ClobberMemory();
    if (got != size) state.SkipWithError("the journal did not read whole");
    if (!warm_buffer) munmap(buffer, size);
  }
  if (warm_buffer) munmap(warm, size);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK_CAPTURE(BM_RawReadOfTheSameBytes, FreshBuffer, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawReadOfTheSameBytes, WarmBuffer, true)->Unit(benchmark::kMillisecond);

}  // namespace
