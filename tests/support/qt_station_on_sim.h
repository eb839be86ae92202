// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QStringList>
#include <QTest>
#include <memory>

#include "channel_view/channel_view_state.h"
#include "channel_view/frm_channel_view.h"
#include "monitor/frm_channel_monitor.h"
#include "protocol/qt_serial_port.h"
#include "station/station.h"
#include "support/qt_recording_platform.h"
#include "support/qt_sim_process.h"
#include "support/qt_wait_for.h"

// The station as main() wires it, against kvx-sim on port 1: the real serial port on the
// simulator's link, the monitor, and the Single Channel View that a click on a panel opens.
struct StationOnSim {
  StationOnSim() = default;
  StationOnSim(const StationOnSim&) = delete;
  StationOnSim& operator=(const StationOnSim&) = delete;

  ~StationOnSim() {
    delete view.data();
    monitor.reset();
    if (port && port->PortOpen()) port->SetPortOpen(false);
  }

  // Starts the simulator and makes the station with its port still closed, so that rules and
  // followers can be set before the first poll. False, with sim.failure, when kvx-sim does not
  // start.
  bool StartSim(int model, const QStringList& sim_options = {}) {
    if (!sim.Start(model, 1, sim_options)) return false;
    platform = std::make_unique<RecordingPlatform>(sim.Folder());
    port = std::make_unique<QtSerialPort>(sim.Folder());
    station = std::make_unique<Station>(*port, *platform);
    station->MODEL_NO = static_cast<int16_t>(model);
    return true;
  }

  // Opens the port and shows the monitor, which polls from then on.
  bool ShowMonitor() {
    port->SetCommPort(1);
    port->SetSettings(" 9600,n,8,1");
    port->SetPortOpen(true);
    monitor = std::make_unique<Frm_Channel_Monitor>(
        *station, station->MODEL_NO == 1 ? "KVX-1000" : "KVX-200");
    monitor->OpenChannelView = [this](int) {
      view = new Frm_Channel_View(*station, view_state, *monitor);
      view->show();
    };
    monitor->show();
    return QTest::qWaitForWindowActive(monitor.get());
  }

  SimProcess sim;
  std::unique_ptr<RecordingPlatform> platform;
  std::unique_ptr<QtSerialPort> port;
  std::unique_ptr<Station> station;
  std::unique_ptr<Frm_Channel_Monitor> monitor;
  ChannelViewState view_state;
  QPointer<Frm_Channel_View> view;
};
