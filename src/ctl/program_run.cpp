// SPDX-License-Identifier: MIT
#include "ctl/program_run.h"

#include <string>

#include "common/number_text.h"
#include "common/run_time_error.h"
#include "ctl/sample_log.h"
#include "ctl/strict_value.h"
#include "history_view/program_ramps.h"
#include "history_view/program_schedule.h"
#include "polling/program_hold.h"
#include "protocol/frames.h"
#include "station/station.h"
#include "storage/file_io.h"
#include "storage/program_files.h"
#include "storage/ramps_file.h"
#include "values/value_formats.h"

void ReadProgramFile(ProgramTable& programs, const std::filesystem::path& file) {
  ApplyProgramFileText(programs, ReadWholeFile(file));
}

RampTable ReadRampsFor(const std::filesystem::path& program_file,
                       const std::filesystem::path& ramps_file) {
  std::filesystem::path path = ramps_file;
  if (path.empty()) {
    path = program_file.parent_path() / kRampsFileName;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return {};
  }
  try {
    return ParseRampsText(ReadWholeFile(path));
  } catch (const RunTimeError& e) {
    throw RunTimeError{e.number, path.string() + ": " + e.description};
  }
}

std::string RampRefusal(const Station& station, const ProgramTable& programs,
                        const RampTable& ramps, const std::array<bool, kChannelCount>& selected) {
  for (int16_t c = 0; c < kChannelCount; ++c) {
    if (!selected[c]) continue;
    const double full_scale = station.Channels[c].FullScale;
    for (int s = 0; s < kStepCount; ++s) {
      const SequenceStep& step = programs[c][s];
      const int32_t time = StepTime(step);
      if (time <= 0 || ramps[c][s] <= 0 || step.SV <= full_scale) continue;
      return "CH" + std::to_string(c + 1) + " step " + std::to_string(s + 1) + " (" +
             FormatHMS(time) + ", SV " + NumberText(step.SV) + "): ramps past the full scale " +
             NumberText(full_scale);
    }
  }
  return "";
}

std::string ProgramRefusal(const Station& station, const ProgramTable& programs,
                           const std::array<bool, kChannelCount>& selected) {
  for (int16_t c = 0; c < kChannelCount; ++c) {
    if (!selected[c]) continue;
    const ChannelState& channel = station.Channels[c];
    for (int s = 0; s < kStepCount; ++s) {
      const SequenceStep& step = programs[c][s];
      const int32_t time = StepTime(step);
      // A step at 0:00:00 is never sent.
      if (time <= 0) continue;
      CommandArgs args;
      args.value = NumberText(step.SV);
      args.flow = step.FL;
      args.scale = channel.Scale;
      args.unit_code = channel.UnitCode;
      std::string problem;
      try {
        if (!channel.Present) {
          problem = "the channel is absent at the controller";
        } else if (IsBelowZero(args.value)) {
          problem = "below 0";
        } else if (!BuildFrame(station.MODEL_NO, Command::SV_FLOW_SET, c, args)) {
          problem = "no frame";
        }
      } catch (const RunTimeError& e) {
        problem = e.description;
      }
      if (!problem.empty()) {
        return "CH" + std::to_string(c + 1) + " step " + std::to_string(s + 1) + " (" +
               FormatHMS(time) + ", SV " + args.value + "): " + problem;
      }
    }
  }
  return "";
}

MissedReplies RunPrograms(Station& station, const ProgramTable& programs,
                          const std::array<bool, kChannelCount>& selected, int32_t seconds,
                          RunFiles& files, const std::atomic<bool>& stop,
                          const std::function<bool()>& poll, std::ostream& out, std::ostream& err,
                          const RampTable& ramps) {
  ProgramSchedule schedule;
  Build_Program_Schedule(schedule, programs, selected, ramps);
  return LogSamples(
      station, seconds, files, stop,
      [&] {
        const bool replied = poll();
        // The History View sends after the sample; the sample holds the table as read, so the
        // event goes out before the row is stored and the line carries the same frames in the same
        // order. While the port is lost the program holds and its time stands still. The port is
        // only found back before a poll, so every second that may talk was asked.
        const int32_t sample = station.Logging.SampleCount;
        if (!ProgramMayTalk(station, schedule.ProgramHeld, ProgramsWaiting(schedule), true)) {
          return replied;
        }
        ++schedule.ProgramClock;
        const ProgramSecond sent = RunProgramSecond(station, schedule, schedule.ProgramClock);
        if (sent.event || sent.ramp) {
          // An event's frame carries its flow state, a ramp's first value included.
          const int16_t channel = sent.event ? sent.event->EventChannel : sent.ramp->channel;
          const std::string value = sent.ramp ? sent.ramp->value : sent.event->EventSV;
          const std::string flow = sent.event ? sent.event->EventFlow : "";
          out << FormatHMS(sample) << " CH" << channel + 1
              << (sent.event ? " SV_FLOW_SET " : " SV_SET ") << value
              << (flow.empty() ? "" : " " + flow)
              << (sent.ramp ? " " + RampCommandNote(schedule.Ramps[channel], *sent.ramp) : "")
              << std::endl;
        }
        return replied;
      },
      err);
}
