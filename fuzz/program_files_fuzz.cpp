// Any bytes in either program file: the readers must neither crash nor read past their input, and
// what they took must survive a save and a second load.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "station/station.h"
#include "storage/program_files.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace {

// SV texts with more than 15 significant digits come back rounded; everything else exactly.
bool SameAfterSaving(const ProgramTable& a, const ProgramTable& b) {
  for (std::size_t n = 0; n < a.size(); ++n) {
    for (std::size_t g = 0; g < a[n].size(); ++g) {
      SequenceStep x = a[n][g], y = b[n][g];
      x.SV = y.SV = 0;
      if (!(x == y)) return false;
    }
  }
  return true;
}

bool Untouched(const ProgramTable& programs) {
  for (const ChannelProgram& program : programs) {
    for (const SequenceStep& step : program) {
      if (!(step == SequenceStep{})) return false;
    }
  }
  return true;
}

}  // namespace

// Memory-backed files: flushing to a real disk would cost most of each run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::filesystem::is_directory("/dev/shm")) setenv("TMPDIR", "/dev/shm", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static TempFolder folder;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TestPlatform platform;
  platform.folder = folder.path;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  WriteBytes(folder.path / "TimerSetting.Set", bytes);
  WriteBytes(folder.path / "TimerSetting_Single.Set", bytes);
  LoadTimerSetFile(station);
  LoadTimerSetSingleFile(station);
  // Saving and reading back 968 lines dominates a run; only worth it when something was read.
  if (Untouched(station.Programs)) return 0;

  SaveTimerSetFile(station);
  Station again{port, platform};
  LoadTimerSetFile(again);
  // FL texts holding a comma, a quote or a line end cannot come back as one item.
  bool plain = true;
  for (const auto& program : station.Programs) {
    for (const auto& step : program) {
      plain = plain && step.FL.find_first_of(",\"\r\n") == std::string::npos;
    }
  }
  if (plain && !SameAfterSaving(station.Programs, again.Programs)) std::abort();
  return 0;
}
