// SPDX-License-Identifier: MIT
// Any bytes as a saved run and as its event file: the readers must neither crash nor read past
// their input, and a run they read has columns of one length. The run is read from the bytes in
// memory, under both names a run's file has; only the event file is written.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "common/run_time_error.h"
#include "review/run_events.h"
#include "review/run_file.h"
#include "storage/logging_journal.h"

namespace {

const std::filesystem::path& Csv() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("[ALL]2026-12-15 09_30_00 fuzz" + std::to_string(getpid()) + ".CSV");
  return path;
}

void Write(const std::filesystem::path& path, const uint8_t* data, std::size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t samples = 0;
  for (const char* name : {"[ALL]2026-12-15 09_30_00.CSV", "[CH3]2026-12-15 09_30_00.CSV"}) {
    try {
      std::optional<RunData> run = ReadRunBytes(bytes, name);
      if (!run) std::abort();  // nothing stops it
      samples = run->Samples();
      for (std::size_t c = 0; c < run->channels.size(); ++c) {
        if (run->pv[c].size() != samples || run->sv[c].size() != samples) std::abort();
      }
    } catch (const RunFileError&) {
    }
  }
  Write(EventFilePath(Csv()), data, size);
  const RunEvents events = ReadRunEvents(Csv(), static_cast<int64_t>(samples) - 1);
  for (const SampleSpan& span : events.no_report) {
    if (span.first > span.last) std::abort();
  }
  return 0;
}
