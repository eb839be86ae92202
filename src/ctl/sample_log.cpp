#include "ctl/sample_log.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "common/run_time_error.h"
#include "station/station.h"
#include "storage/data_logging_file.h"
#include "storage/file_io.h"
#include "storage/logging_store.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

void WriteDurably(std::FILE* file, const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || !FlushToDisk(file)) {
    throw RunTimeError{kErrDiskFull, "Disk full"};
  }
}

}  // namespace

void LogSamples(Station& station, int32_t seconds, const std::filesystem::path& path,
                const std::atomic<bool>& stop, const std::function<void()>& poll) {
  std::unique_ptr<std::FILE, FileCloser> file(OpenFile(path, true));
  if (!file) throw FileError(errno, false);
  WriteDurably(file.get(), DataLoggingHeader("ALL"));
  ResetLoggingBuffer(station);

  int last_second = station.platform.Now().second;
  for (int32_t n = 0; n < seconds && !stop; ++n) {
    // One sample per change of the wall-clock second, as the logging windows take them.
    while (!stop && station.platform.Now().second == last_second) station.platform.Sleep(20);
    if (stop) break;
    last_second = station.platform.Now().second;
    poll();
    AppendSample(station);
    station.Logging.SampleCount = n + 1;
    WriteDurably(file.get(), DataLoggingRow(station.Logging, "ALL", n));
  }
}
