#include "ctl/ctl_run.h"

#include <string>

#include "common/run_time_error.h"
#include "ctl/ctl_table.h"
#include "ctl/program_run.h"
#include "ctl/sample_log.h"
#include "monitor/poll_cycle.h"
#include "protocol/frames.h"
#include "protocol/serial_settings.h"
#include "station/station.h"

namespace {

struct Refused {
  std::string text;
};

void OpenPort(Station& station, const CtlRequest& r) {
  station.MODEL_NO = r.model;
  station.COM_BAUD_RATE = r.baud;
  try {
    station.MSComm1.SetCommPort(r.port == 0 ? 1 : r.port);
    station.MSComm1.SetSettings(SerialSettingsText(r.baud));
    station.MSComm1.SetPortOpen(true);
  } catch (const RunTimeError& e) {
    throw Refused{"cannot open the port: " + e.description + " (" + std::to_string(e.number) + ")"};
  }
}

// One poll as the monitor makes it: clear, request, wait the read window, parse.
void Poll(Station& station) {
  int read_window = MonitorPoll(station);
  if (read_window == 0) throw Refused{"the port closed"};
  station.platform.Sleep(read_window);
  MonitorParse(station);
}

void SendCommand(Station& station, const CtlRequest& r) {
  const ChannelState& ch = station.Channels[r.channel];
  CommandArgs args = r.args;
  args.scale = ch.Scale;
  args.unit_code = ch.UnitCode;
  try {
    BuildFrame(station.MODEL_NO, r.command, r.channel, args);
  } catch (const RunTimeError& e) {
    throw Refused{std::string(CommandName(r.command)) + ": value out of range (" + e.description +
                  ")"};
  }
  SendControlCommand(station, r.command, r.channel, r.args);
}

// The programs of `run` and the channels that run them: those given, or every channel present at
// the start.
void RunProgramFile(Station& station, const CtlRequest& r, std::ostream& out,
                    const std::atomic<bool>& stop) {
  std::optional<ProgramTable> programs;
  std::string refusal;
  try {
    programs = ReadProgramFile(station, r.program, refusal);
  } catch (const RunTimeError& e) {
    throw Refused{"cannot read " + r.program + ": " + e.description + " (" +
                  std::to_string(e.number) + ")"};
  }
  if (!programs) throw Refused{r.program + ": " + refusal};
  std::array<bool, kChannelCount> selected{};
  if (r.channels) {
    selected = *r.channels;
  } else {
    Poll(station);
    for (int c = 0; c < kChannelCount; ++c) selected[c] = station.Channels[c].Present;
  }
  RunPrograms(
      station, *programs, selected, r.seconds, r.out, stop, [&] { Poll(station); }, out);
}

}  // namespace

int RunCtlFrame(const CtlRequest& r, std::ostream& out, std::ostream& err) {
  try {
    auto frame = BuildFrame(r.model, r.command, r.channel, r.args);
    if (!frame) {
      err << "kvx-ctl: no frame shape for model " << r.model << "\n";
      return kCtlRefused;
    }
    // The trace's CR LF breaks become the terminal's own.
    std::string text = HexDumpFrame(*frame);
    for (std::size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, "\n");
    out << text << (text.ends_with("\n") ? "" : "\n");
    return kCtlOk;
  } catch (const RunTimeError& e) {
    err << "kvx-ctl: " << CommandName(r.command) << ": value out of range (" << e.description
        << ")\n";
    return kCtlRefused;
  }
}

int RunCtlOnPort(const CtlRequest& r, Station& station, std::ostream& out, std::ostream& err,
                 const std::atomic<bool>& stop) {
  try {
    OpenPort(station, r);
    switch (r.action) {
      case CtlRequest::Action::Read:
        Poll(station);
        out << ChannelTableText(station.Channels, r.format);
        break;
      case CtlRequest::Action::Send:
        Poll(station);
        SendCommand(station, r);
        break;
      case CtlRequest::Action::Log:
        LogSamples(station, r.seconds, r.out, stop, [&] { Poll(station); });
        break;
      case CtlRequest::Action::Run:
        RunProgramFile(station, r, out, stop);
        break;
      default:
        break;
    }
  } catch (const Refused& f) {
    err << "kvx-ctl: " << f.text << "\n";
    return kCtlRefused;
  } catch (const RunTimeError& e) {
    err << "kvx-ctl: " << e.description << " (" << e.number << ")\n";
    return kCtlRefused;
  }
  return kCtlOk;
}
