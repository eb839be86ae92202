#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "common/run_time_error.h"
#include "ctl/cli_platform.h"
#include "ctl/ctl_args.h"
#include "ctl/ctl_run.h"
#include "protocol/qt_serial_port.h"
#include "station/station.h"
#include "storage/qt_station_lock.h"

namespace {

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
    if (device.empty()) return;
    if (!dir.isValid())
      throw RunTimeError{kErrPathFileAccess, "No temporary folder for the device"};
    folder = dir.path().toStdString();
    std::filesystem::create_symlink(std::filesystem::absolute(device), folder / "COM1");
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  CtlParse parse = ParseCtlArgs(args);
  if (!parse.request) {
    std::cerr << "kvx-ctl: " << parse.error << "\n";
    return kCtlRefused;
  }
  const CtlRequest& request = *parse.request;
  switch (request.action) {
    case CtlRequest::Action::Help:
      std::cout << kCtlUsage;
      return kCtlOk;
    case CtlRequest::Action::Frame:
      return RunCtlFrame(request, std::cout, std::cerr);
    default:
      break;
  }

  if (request.action == CtlRequest::Action::Log || request.action == CtlRequest::Action::Run) {
    const std::string refusal = StationFileRefusal(request.out);
    if (!refusal.empty()) {
      std::cerr << "kvx-ctl: --out " << refusal << "\n";
      return kCtlRefused;
    }
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  try {
    DeviceFolder device(request.device);
    CliPlatform platform(std::cerr);
    QtSerialPort port(device.folder.empty() ? platform.ProgramFolder() : device.folder);
    Station station(port, platform);
    int status = RunCtlOnPort(request, station, std::cout, std::cerr, g_stop);
    if (port.PortOpen()) port.SetPortOpen(false);
    return status == kCtlOk && !platform.shown.empty() ? kCtlRefused : status;
  } catch (const std::filesystem::filesystem_error& e) {
    std::cerr << "kvx-ctl: " << e.what() << "\n";
  } catch (const RunTimeError& e) {
    std::cerr << "kvx-ctl: " << e.description << " (" << e.number << ")\n";
  }
  return kCtlRefused;
}
