// SPDX-License-Identifier: MIT
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/messages.h"
#include "common/run_time_error.h"
#include "ctl/cli_platform.h"
#include "ctl/ctl_args.h"
#include "ctl/ctl_run.h"
#include "ctl/kept_files.h"
#include "ctl/pg_export.h"
#include "ctl/qt_ctl_plot.h"
#include "ctl/saved_run_actions.h"
#include "ctl/told_line.h"
#include "protocol/qt_serial_port.h"
#include "protocol/serial_device.h"
#include "publish/mqtt_publishing.h"
#include "publish/mqtt_watch.h"
#include "publish/publish_messages.h"
#include "station/station.h"
#include "storage/alarms_file.h"
#include "storage/ports_file.h"
#include "storage/publish_settings_file.h"
#include "storage/qt_station_lock.h"
#include "storage/station_folder.h"

namespace {

// Takes one kvx-ctl call from its arguments to its exit status. Help, frame, plot and watch are
// answered without a Station; the other actions build the port, the station and the optional
// publishing, and hand over to RunCtlOnPort. SIGINT and SIGTERM only set this flag, which the
// watch and port runs receive by reference so they can end in order. After a port run the port is
// closed and the broker queue drained before the status is decided.
std::atomic<bool> g_stop{false};

void OnSignal(int) {
  g_stop = true;
}

// A device path is reached as port 1 of a private folder holding the link COM1, so the adapter's
// one naming rule serves both options. The folder is made fresh and unguessable.
struct DeviceFolder {
  QTemporaryDir dir;
  std::filesystem::path folder;
  explicit DeviceFolder(const std::string& device) {
    // The folder path stays empty without a device, which main reads as a sign to look for ports
    // in the program folder.
    if (device.empty()) return;
    if (!dir.isValid())
      throw RunTimeError{kErrPathFileAccess, "No temporary folder for the device"};
    folder = dir.path().toStdString();
    // The target must be absolute: a relative one would be resolved from the temporary folder that
    // holds the link, not from the current folder.
    std::filesystem::create_symlink(std::filesystem::absolute(device), folder / "COM1");
  }
};

// How long a finished log waits for the broker to take what is still queued.
constexpr auto kFlushWait = std::chrono::seconds(10);

// log and run publish when --publish or Publish.Set in the station folder names a broker.
std::unique_ptr<Publishing> PublishingOf(const CtlRequest& request, Station& station,
                                         std::string& refusal) {
  const bool logs =
      request.action == CtlRequest::Action::Log || request.action == CtlRequest::Action::Run;
  if (!logs) return nullptr;
  PublishSettings settings = LoadPublishSettingFile(station.platform.ProgramFolder(), refusal);
  if (!refusal.empty()) return nullptr;
  if (!request.publish.empty()) settings.BROKER_URL = request.publish;
  if (!request.station_id.empty()) settings.STATION_ID = request.station_id;
  const std::string port =
      request.device.empty() ? "COM" + std::to_string(request.port) : request.device;
  return StartPublishing(
      station, settings, OnlineJson(request.model, port), refusal,
      [](const std::string& problem) { TellLine(std::cerr, "publish: " + problem); });
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  CtlParse parse = ParseCtlArgs(args);
  if (!parse.request) {
    TellLine(std::cerr, parse.error);
    return kCtlRefused;
  }
  CtlRequest request = *parse.request;
  if (request.action == CtlRequest::Action::Plot) {
    // Pictures are drawn without a display, the same on a desktop as on a server.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int status = RunCtlPlot(request, std::cout, std::cerr);
    // The picture is written and closed: everything else goes back to the system with the
    // process at once, nothing freed piece by piece.
    std::cout.flush();
    std::_Exit(status);
  }
  QCoreApplication app(argc, argv);
  switch (request.action) {
    case CtlRequest::Action::Help:
      std::cout << kCtlUsage;
      return kCtlOk;
    case CtlRequest::Action::Frame:
      return RunCtlFrame(request, std::cout, std::cerr);
    case CtlRequest::Action::Stats:
      return RunCtlStats(request, std::cout, std::cerr);
    case CtlRequest::Action::Cut:
      return RunCtlCut(request, std::cout, std::cerr);
    default:
      break;
  }

  if (request.action == CtlRequest::Action::Log || request.action == CtlRequest::Action::Run ||
      request.action == CtlRequest::Action::Export) {
    std::string refusal = StationFileRefusal(request.out);
    if (refusal.empty()) refusal = RunFilesKeptRefusal(request.out);
    if (!refusal.empty()) {
      TellLine(std::cerr, "--out " + refusal);
      return kCtlRefused;
    }
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::optional<StationFolder> folder;
  if (!request.folder.empty()) {
    std::string refusal;
    folder = CheckStationFolder(request.folder, refusal);
    if (!folder) {
      TellLine(std::cerr, "--folder: " + refusal);
      return kCtlRefused;
    }
  }
  if (request.action == CtlRequest::Action::Export) {
    return RunCtlExport(request, std::cout, std::cerr);
  }
  if (request.action == CtlRequest::Action::Watch) {
    return WatchBroker(request.broker, request.station,
                       folder ? folder->path : std::filesystem::current_path(), std::cout,
                       std::cerr, g_stop);
  }
  if (folder) {
    const std::filesystem::path alarms = folder->path / kAlarmsFileName;
    const bool logs =
        request.action == CtlRequest::Action::Log || request.action == CtlRequest::Action::Run;
    std::error_code ec;
    if (logs && request.alarms.empty() && std::filesystem::exists(alarms, ec)) {
      request.alarms = alarms.string();
    }
  }
  try {
    DeviceFolder device(request.device);
    CliPlatform platform(std::cerr, folder ? folder->path : std::filesystem::path{});
    QtSerialPort port(device.folder.empty() ? platform.ProgramFolder() : device.folder);
    // The numbers the station gave its adapters; kvx-ctl reads them and never writes the file.
    // Where no link names port N, it could then be another adapter than the station's N, so
    // kvx-ctl does not guess.
    PortsBook ports;
    ports.folder = platform.ProgramFolder();
    if (device.folder.empty()) {
      const bool linked = RoutePort(ports.folder, request.port).kind == PortRouteKind::kLink;
      if (const std::string problem = OpenPortsBook(ports); !problem.empty() && !linked) {
        TellLine(std::cerr, problem.substr(0, problem.find(kCrLf)) +
                                "; --port cannot be taken from it: mend or remove it, or give "
                                "--device PATH");
        return kCtlRefused;
      }
      port.SetRouter([&ports](int16_t number) { return RouteOf(ports, number); });
    }
    Station station(port, platform);
    if (folder) station.StationName = folder->name;
    std::string refusal;
    std::unique_ptr<Publishing> publishing = PublishingOf(request, station, refusal);
    if (!refusal.empty()) {
      TellLine(std::cerr, refusal);
      return kCtlRefused;
    }
    int status = RunCtlOnPort(request, station, std::cout, std::cerr, g_stop);
    if (port.PortOpen()) port.SetPortOpen(false);
    if (publishing) {
      const std::size_t unsent = publishing->client->Finish(kFlushWait);
      if (unsent > 0) {
        TellLine(std::cerr, std::to_string(unsent) + " messages did not reach the broker (" +
                                publishing->client->Status() + ")");
        if (status == kCtlOk) status = kCtlRefused;
      }
    }
    return status == kCtlOk && !platform.shown.empty() ? kCtlRefused : status;
  } catch (const std::filesystem::filesystem_error& e) {
    TellLine(std::cerr, e.what());
  } catch (const RunTimeError& e) {
    TellLine(std::cerr, e.description + " (" + std::to_string(e.number) + ")");
  }
  return kCtlRefused;
}
