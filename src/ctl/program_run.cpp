#include "ctl/program_run.h"

#include <string>

#include "ctl/sample_log.h"
#include "history_view/program_schedule.h"
#include "station/station.h"
#include "storage/file_io.h"
#include "storage/program_files.h"
#include "values/value_formats.h"

void ReadProgramFile(ProgramTable& programs, const std::filesystem::path& file) {
  ApplyProgramFileText(programs, ReadWholeFile(file));
}

MissedReplies RunPrograms(Station& station, const ProgramTable& programs,
                          const std::array<bool, kChannelCount>& selected, int32_t seconds,
                          RunFiles& files, const std::atomic<bool>& stop,
                          const std::function<bool()>& poll, std::ostream& out, std::ostream& err) {
  ProgramSchedule schedule;
  Build_Program_Schedule(schedule, programs, selected);
  return LogSamples(
      station, seconds, files, stop,
      [&] {
        const bool replied = poll();
        // The History View sends after the sample; the sample holds the table as read, so the
        // event goes out before the row is stored and the line carries the same frames in the same
        // order.
        const int32_t sample = station.Logging.SampleCount;
        if (auto event = Run_Program_Step(station, schedule, sample + 1)) {
          out << FormatHMS(sample) << " CH" << event->EventChannel + 1 << " SV_FLOW_SET "
              << event->EventSV << (event->EventFlow.empty() ? "" : " " + event->EventFlow)
              << std::endl;
        }
        return replied;
      },
      err);
}
