#include "ctl/sample_log.h"

#include <unistd.h>
#include <cstdio>
#include <memory>

#include "app/station.h"
#include "common/run_time_error.h"
#include "storage/logging_csv.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

void WriteDurably(std::FILE* file, const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0 ||
      fsync(fileno(file)) != 0) {
    throw RunTimeError{kErrDiskFull, "Disk full"};
  }
}

}  // namespace

void LogSamples(Station& station, int32_t seconds, const std::filesystem::path& path,
                const std::atomic<bool>& stop, const std::function<void(int32_t)>& poll) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throw RunTimeError{kErrPathNotFound, "Path not found: " + path.string()};
  WriteDurably(file.get(), AllChannelCsvHeader());

  int last_second = station.platform.Now().second;
  for (int32_t n = 0; n < seconds && !stop; ++n) {
    // One sample per change of the wall-clock second, as the logging windows take them.
    while (!stop && station.platform.Now().second == last_second) station.platform.Sleep(20);
    if (stop) break;
    last_second = station.platform.Now().second;
    poll(n);
    LogSample sv{}, pv{};
    for (int c = 0; c < kChannelCount; ++c) {
      sv[c] = station.Channels[c].SV;
      pv[c] = station.Channels[c].PV;
    }
    WriteDurably(file.get(), AllChannelCsvRow(n, sv, pv));
  }
}
