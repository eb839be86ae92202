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

std::filesystem::path RampsFileOf(const std::filesystem::path& program_file,
                                  const std::filesystem::path& ramps_file) {
  return ramps_file.empty() ? program_file.parent_path() / kRampsFileName : ramps_file;
}

RampTable ReadRampsFor(const std::filesystem::path& program_file,
                       const std::filesystem::path& ramps_file) {
  const std::filesystem::path path = RampsFileOf(program_file, ramps_file);
  if (ramps_file.empty()) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return {};
  }
  try {
    return ParseRampsText(ReadWholeFile(path));
  } catch (const RunTimeError& e) {
    throw RunTimeError{e.number, path.string() + ": " + e.description};
  }
}

namespace {

// The first scheduled step of the `selected` channels that `problem` finds fault with, named by its
// channel, number, time and SV ("CH1 step 3 (0:00:06, SV 100000): below 0"); empty when none.
std::string FirstStepRefusal(
    const ProgramTable& programs, const std::array<bool, kChannelCount>& selected,
    const std::function<std::string(int16_t channel, const SequenceStep& step)>& problem) {
  for (int16_t c = 0; c < kChannelCount; ++c) {
    if (!selected[c]) continue;
    for (int s = 0; s < kStepCount; ++s) {
      const SequenceStep& step = programs[c][s];
      const int32_t time = StepTime(step);
      // A step at 0:00:00 is never sent.
      if (time <= 0) continue;
      if (const std::string told = problem(c, step); !told.empty()) {
        return "CH" + std::to_string(c + 1) + " step " + std::to_string(s + 1) + " (" +
               FormatHMS(time) + ", SV " + NumberText(step.SV) + "): " + told;
      }
    }
  }
  return "";
}

}  // namespace

std::string FlowTextRefusal(std::string_view flow) {
  if (flow == "ON" || flow == "OFF" || flow.empty()) return "";
  return "flow \"" + std::string(flow) +
         "\" is none of the windows' ON, OFF or empty (written in capitals)";
}

std::string ProgramTextRefusal(const ProgramTable& programs,
                               const std::array<bool, kChannelCount>& selected) {
  return FirstStepRefusal(programs, selected, [](int16_t, const SequenceStep& step) {
    if (step.SV < 0) return std::string("below 0");
    return FlowTextRefusal(step.FL);
  });
}

std::string ProgramRefusal(const Station& station, const ProgramTable& programs,
                           const std::array<bool, kChannelCount>& selected) {
  return FirstStepRefusal(programs, selected, [&](int16_t c, const SequenceStep& step) {
    const ChannelState& channel = station.Channels[c];
    if (!channel.Present) return std::string("the channel is absent at the controller");
    return SetValueRefusal(station.MODEL_NO, channel, NumberText(step.SV));
  });
}

std::string StepLine(const Station& station, int32_t sample, const ProgramEvent& event) {
  const ChannelState& channel = station.Channels[event.EventChannel];
  CommandArgs args;
  args.value = event.EventSV;
  args.scale = channel.Scale;
  const double carried = DeviceSetValue(args) / SetValueMultiplier(channel.Scale);
  const std::string_view flow = FlowCarried(station.MODEL_NO, event.EventFlow);
  return FormatHMS(sample) + " CH" + std::to_string(event.EventChannel + 1) + " SV_FLOW_SET " +
         NumberText(carried) + (flow.empty() ? "" : " " + std::string(flow));
}

MissedReplies RunPrograms(Station& station, const ProgramTable& programs,
                          const std::array<bool, kChannelCount>& selected, int32_t seconds,
                          RunFiles& files, const std::atomic<bool>& stop,
                          const std::function<bool()>& poll, std::ostream& out, std::ostream& err,
                          const RampTable& ramps) {
  ProgramSchedule schedule;
  Build_Program_Schedule(schedule, programs, selected, ramps);
  // The History View sends after the sample: the row holds the table as read, and the step's event
  // names the second of that row, as its printed line does. While the port is lost the program
  // holds and its time stands still. The port is only found back before a poll, so every second
  // that may talk was asked.
  return LogSamples(station, seconds, files, stop, poll, err, [&] {
    const int32_t sample = station.Logging.SampleCount - 1;
    if (!ProgramMayTalk(station, schedule.ProgramHeld, ProgramsWaiting(schedule), true)) return;
    ++schedule.ProgramClock;
    ProgramSecond sent = RunProgramSecond(station, schedule, schedule.ProgramClock);
    if (!sent.event && !sent.ramp) return;
    const int16_t channel = sent.event ? sent.event->EventChannel : sent.ramp->channel;
    const std::string note =
        sent.ramp ? " " + RampCommandNote(schedule.Ramps[channel], *sent.ramp) : "";
    if (!sent.event) {
      // A ramp's values lie on the channel's scale already.
      out << FormatHMS(sample) << " CH" << channel + 1 << " SV_SET " << sent.ramp->value << note
          << std::endl;
      return;
    }
    // A ramped event's frame carried where its ramp begins.
    if (sent.ramp) sent.event->EventSV = sent.ramp->value;
    out << StepLine(station, sample, *sent.event) << note << std::endl;
  });
}
