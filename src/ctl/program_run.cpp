#include "ctl/program_run.h"

#include <stdlib.h>

#include <string>

#include "ctl/sample_log.h"
#include "history_view/program_schedule.h"
#include "monitor/value_formats.h"
#include "station/station.h"
#include "storage/file_io.h"
#include "storage/program_files.h"

namespace {

// The reader looks for TimerSetting.Set in the program folder; this platform shows it another
// folder, keeps its message and passes everything else on.
class ProgramFolderPlatform : public Platform {
 public:
  ProgramFolderPlatform(Platform& inner, std::filesystem::path folder)
      : inner_(inner), folder_(std::move(folder)) {}

  void ShowMessage(const std::string& text) override {
    for (char c : text) {
      if (c != '\r') shown += c == '\n' ? ' ' : c;
    }
  }
  void Sleep(int ms) override { inner_.Sleep(ms); }
  void DoEvents() override { inner_.DoEvents(); }
  void Beep(int hz, int ms) override { inner_.Beep(hz, ms); }
  LocalTime Now() override { return inner_.Now(); }
  std::filesystem::path ProgramFolder() override { return folder_; }
  void EndProgram() override { inner_.EndProgram(); }

  std::string shown;

 private:
  Platform& inner_;
  std::filesystem::path folder_;
};

// A fresh folder of this process alone, removed with its content at the end.
struct PrivateFolder {
  PrivateFolder() {
    std::string name = (std::filesystem::temp_directory_path() / "kvx-ctl-program-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) {
      throw RunTimeError{kErrPathFileAccess, "No temporary folder for the program file"};
    }
    path = name;
  }
  ~PrivateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  std::filesystem::path path;
};

}  // namespace

std::optional<ProgramTable> ReadProgramFile(Station& station, const std::filesystem::path& file,
                                            std::string& refusal) {
  const std::string text = ReadWholeFile(file);
  PrivateFolder folder;
  ReplaceFile(folder.path / "TimerSetting.Set", text);
  ProgramFolderPlatform platform(station.platform, folder.path);
  Station reader(station.MSComm1, platform);
  LoadTimerSetFile(reader);
  refusal = platform.shown;
  if (!refusal.empty()) return std::nullopt;
  return reader.Programs;
}

void RunPrograms(Station& station, const ProgramTable& programs,
                 const std::array<bool, kChannelCount>& selected, int32_t seconds,
                 const std::filesystem::path& path, const std::atomic<bool>& stop,
                 const std::function<void()>& poll, std::ostream& out) {
  ProgramSchedule schedule;
  Build_Program_Schedule(schedule, programs, selected);
  LogSamples(station, seconds, path, stop, [&] {
    poll();
    // The History View sends after the sample; the sample holds the table as read, so the event
    // goes out before the row is stored and the line carries the same frames in the same order.
    const int32_t sample = station.Logging.SampleCount;
    if (auto event = Run_Program_Step(station, schedule, sample + 1)) {
      out << FormatHMS(sample) << " CH" << event->EventChannel + 1 << " SV_FLOW_SET "
          << event->EventSV << (event->EventFlow.empty() ? "" : " " + event->EventFlow)
          << std::endl;
    }
  });
}
