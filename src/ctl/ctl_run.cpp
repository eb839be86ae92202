// SPDX-License-Identifier: MIT
#include "ctl/ctl_run.h"

#include <filesystem>
#include <string>
#include <vector>

#include "alarms/alarm_follower.h"
#include "common/messages.h"
#include "common/run_time_error.h"
#include "ctl/ctl_table.h"
#include "ctl/program_run.h"
#include "ctl/reply_poll.h"
#include "ctl/sample_log.h"
#include "ctl/strict_value.h"
#include "ctl/told_line.h"
#include "protocol/frames.h"
#include "protocol/serial_device.h"
#include "protocol/serial_settings.h"
#include "station/station.h"
#include "storage/alarms_file.h"
#include "storage/durable_rows.h"
#include "storage/file_io.h"

namespace {

struct Refused {
  std::string text;
};

// A failure's lines joined, so that kvx-ctl still says it on one line.
std::string OneLine(std::string text) {
  for (std::size_t at; (at = text.find(kCrLf)) != std::string::npos;) {
    text.replace(at, kCrLf.size(), "; ");
  }
  return text;
}

void OpenPort(Station& station, const CtlRequest& r) {
  station.MODEL_NO = r.model;
  station.COM_BAUD_RATE = r.baud;
  station.COM_PORT = static_cast<int16_t>(r.port);
  station.PortDevice = r.device;
  try {
    station.MSComm1.SetCommPort(r.port == 0 ? 1 : r.port);
    station.MSComm1.SetSettings(SerialSettingsText(r.baud));
    station.MSComm1.SetPortOpen(true);
    station.PortWanted = true;
  } catch (const RunTimeError& e) {
    throw Refused{"cannot open the port: " + OneLine(e.description) + " (" +
                  std::to_string(e.number) + ")"};
  }
}

// One poll as the monitor makes it; true when the controller replied. A port that closes under
// the run ends it.
bool Poll(Station& station) {
  const PollResult result = PollForReply(station);
  if (result == PollResult::PortClosed) throw Refused{"the port closed"};
  return result == PollResult::Reply;
}

// read and send act on one poll's table; without a reply it holds nothing the controller said.
void PollForTable(Station& station, const char* consequence) {
  if (!Poll(station)) throw Refused{std::string("no reply from the controller") + consequence};
}

// Why the windows would hold `r`'s command back on the channel as polled, empty when they would
// send it: a set value they would clamp to the full scale, or a full scale changed while the flow
// is on.
std::string HeldBack(const Station& station, const CtlRequest& r) {
  const ChannelState& ch = station.Channels[r.channel];
  const std::string command = std::string(CommandName(r.command)) + " " + r.args.value +
                              " on channel " + std::to_string(r.channel + 1) + ": ";
  if (r.command == Command::SV_SET || r.command == Command::SV_FLOW_SET) {
    const std::string refusal = SetValueRefusal(station.MODEL_NO, ch, r.args.value);
    if (!refusal.empty()) return command + refusal;
  }
  if (r.command == Command::FV_SET && ch.FlowOn) {
    return command +
           "its flow is on, and a full scale changes only while the flow is off (send "
           "FLOW_OFF first)";
  }
  return "";
}

// False when the frame did not go out; the port's error is told on stderr, as a box would tell it.
bool SendCommand(Station& station, const CtlRequest& r) {
  if (const std::string held = HeldBack(station, r); !held.empty()) {
    throw Refused{held + "; nothing sent"};
  }
  const ChannelState& ch = station.Channels[r.channel];
  CommandArgs args = r.args;
  args.scale = ch.Scale;
  args.unit_code = ch.UnitCode;
  try {
    BuildFrame(station.MODEL_NO, r.command, r.channel, args);
  } catch (const RunTimeError& e) {
    throw Refused{std::string(CommandName(r.command)) + ": value out of range (" + e.description +
                  "); nothing sent"};
  }
  return ShowUnsent(station, SendControlCommand(station, r.command, r.channel, r.args)) ==
         SendResult::Sent;
}

// The programs of `run` with their ramps, read and checked as far as they can be before the port
// is opened: a step no controller could take, or a ramp file that does not read, is refused before
// the poll.
void ReadRunPrograms(ProgramTable& programs, RampTable& ramps, const CtlRequest& r) {
  try {
    ReadProgramFile(programs, r.program);
  } catch (const RunTimeError& e) {
    throw Refused{"cannot use " + r.program + ": " + e.description + " (" +
                  std::to_string(e.number) + ")"};
  }
  try {
    ramps = ReadRampsFor(r.program, r.ramps);
  } catch (const RunTimeError& e) {
    throw Refused{"cannot use the ramps: " + e.description + " (" + std::to_string(e.number) +
                  "); nothing sent"};
  }
  // Every channel the run may take: those given, or any the poll may show present.
  std::array<bool, kChannelCount> every{};
  every.fill(true);
  const std::string refusal = ProgramTextRefusal(programs, r.channels.value_or(every));
  if (!refusal.empty()) throw Refused{refusal + "; nothing sent"};
}

// `run` on the channels given, or every channel present at the start.
MissedReplies RunProgramFile(Station& station, const ProgramTable& programs, const RampTable& ramps,
                             const CtlRequest& r, std::ostream& out, std::ostream& err,
                             const std::atomic<bool>& stop) {
  // The channels' scales and full scales come from this poll; every step is checked against them
  // before any goes out, so a program is run whole or not at all.
  PollForTable(station, "; nothing run");
  std::array<bool, kChannelCount> selected{};
  if (r.channels) {
    selected = *r.channels;
  } else {
    for (int c = 0; c < kChannelCount; ++c) selected[c] = station.Channels[c].Present;
  }
  if (const std::string refusal = ProgramRefusal(station, programs, selected); !refusal.empty()) {
    throw Refused{refusal + "; nothing sent"};
  }
  RunFiles files;
  OpenRunFiles(files, r.out);
  return RunPrograms(
      station, programs, selected, r.seconds, files, stop,
      [&] { return PollForSample(station, err); }, out, err, ramps);
}

// The alarm rules of --alarms, followed through the run: each start and end goes to stderr and, as
// an event line, into the run's event file.
void WatchAlarms(Station& station, const CtlRequest& r, std::ostream& err) {
  if (r.alarms.empty()) return;
  try {
    ApplyAlarmsText(station.Alarms, ReadWholeFile(r.alarms));
  } catch (const RunTimeError& e) {
    throw Refused{"cannot use " + r.alarms + ": " + e.description + " (" +
                  std::to_string(e.number) + ")"};
  }
  FollowAlarms(station,
               [&err](const AlarmChange& change) { TellLine(err, AlarmEventText(change)); });
}

}  // namespace

int RunCtlFrame(const CtlRequest& r, std::ostream& out, std::ostream& err) {
  try {
    auto frame = BuildFrame(r.model, r.command, r.channel, r.args);
    if (!frame) {
      TellLine(err, "no frame shape for model " + std::to_string(r.model));
      return kCtlRefused;
    }
    // The trace's CR LF breaks become the terminal's own.
    std::string text = HexDumpFrame(*frame);
    for (std::size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, "\n");
    out << text << (text.ends_with("\n") ? "" : "\n");
    return kCtlOk;
  } catch (const RunTimeError& e) {
    TellLine(err,
             std::string(CommandName(r.command)) + ": value out of range (" + e.description + ")");
    return kCtlRefused;
  }
}

int RunCtlOnPort(const CtlRequest& r, Station& station, std::ostream& out, std::ostream& err,
                 const std::atomic<bool>& stop) {
  // Every step starts empty through its own initializers; clang 14 crashes on "{}" here.
  ProgramTable programs;
  RampTable ramps{};
  try {
    if (r.action == CtlRequest::Action::Log || r.action == CtlRequest::Action::Run) {
      std::vector<std::filesystem::path> inputs{
          r.device.empty()
              ? SerialDevicePath(station.platform.ProgramFolder(), r.port == 0 ? 1 : r.port)
              : std::filesystem::path(r.device)};
      if (r.action == CtlRequest::Action::Run) {
        inputs.emplace_back(r.program);
        inputs.emplace_back(RampsFileOf(r.program, r.ramps));
      }
      const std::string refusal = RunFilesRefusal(r.out, inputs);
      if (!refusal.empty()) throw Refused{"--out " + refusal};
      if (r.action == CtlRequest::Action::Run) ReadRunPrograms(programs, ramps, r);
      WatchAlarms(station, r, err);
    }
    OpenPort(station, r);
    switch (r.action) {
      case CtlRequest::Action::Read:
        PollForTable(station, "");
        out << ChannelTableText(station.Channels, r.format);
        break;
      case CtlRequest::Action::Send:
        // The channel's scale comes from this poll.
        PollForTable(station, "; nothing sent");
        // An absent channel's scale and unit are not known: no frame of it can be right.
        if (!station.Channels[r.channel].Present) {
          throw Refused{"channel " + std::to_string(r.channel + 1) +
                        " is absent at the controller; nothing sent"};
        }
        if (!SendCommand(station, r)) return kCtlRefused;
        break;
      case CtlRequest::Action::Log: {
        RunFiles files;
        OpenRunFiles(files, r.out);
        const MissedReplies missed = LogSamples(
            station, r.seconds, files, stop, [&] { return PollForSample(station, err); }, err);
        ReportMissedReplies(missed, err);
        if (missed.samples > 0 && missed.missed == missed.samples) return kCtlRefused;
        break;
      }
      case CtlRequest::Action::Run: {
        const MissedReplies missed = RunProgramFile(station, programs, ramps, r, out, err, stop);
        ReportMissedReplies(missed, err);
        if (missed.samples > 0 && missed.missed == missed.samples) return kCtlRefused;
        break;
      }
      default:
        break;
    }
  } catch (const Refused& f) {
    TellLine(err, f.text);
    return kCtlRefused;
  } catch (const RunTimeError& e) {
    TellLine(err, e.description + " (" + std::to_string(e.number) + ")");
    return kCtlRefused;
  }
  return kCtlOk;
}
