// SPDX-License-Identifier: MIT
#pragma once

#include <QSerialPort>
#include <filesystem>
#include <functional>
#include <string>

#include "protocol/serial_device.h"
#include "protocol/serial_settings.h"
#include "station/serial_port.h"

// Error numbers raised by the adapter, besides 380 for a malformed settings text:
inline constexpr int kErrPortOpenedAlready = 8000;  // the port number changed while open
inline constexpr int kErrInvalidPortNumber = 8002;  // no device for the number
inline constexpr int kErrPortBusy = 8005;           // in use by this or another program
inline constexpr int kErrPortAccessDenied = 8010;   // no permission on the device
inline constexpr int kErrPortCannotOpen = 8012;     // any other failure to open
inline constexpr int kErrCommState = 8015;          // the device refused the line settings
inline constexpr int kErrPortClosed = 8018;         // operation on a closed port
inline constexpr int kErrReadFailed = 8020;         // device lost while reading; the port closes
inline constexpr int kErrWriteFailed = 8025;        // device lost or stalled while writing

// SerialPort on QSerialPort. Everything happens inside the calls, so callers that block between
// frames never wait for the event loop. A device that goes away (a pulled cable, a simulator that
// quit) closes the port: PortOpen() then answers false and nothing is sent, until the device is
// back and PortOpen() has opened it again. A failure to open says, after the error's own text,
// which device the number reached and what to do.
class QtSerialPort : public SerialPort {
 public:
  explicit QtSerialPort(std::filesystem::path program_folder);

  // Where a port number leads; by default the links of the program folder, else the system's port.
  using Router = std::function<PortRoute(int16_t port)>;
  void SetRouter(Router router) { router_ = std::move(router); }

  void SetCommPort(int16_t port) override;
  int16_t CommPort() const override { return port_number_; }
  void SetSettings(const std::string& settings) override;
  void SetPortOpen(bool open) override;
  bool PortOpen() override;
  int InBufferCount() override;
  Bytes Input() override;
  void Output(const Bytes& frame) override;

 private:
  void Open();
  [[noreturn]] void RaiseOpenFailure(const PortRoute& route, const std::string& device);
  void ApplySettings();
  void RequireOpen() const;
  void TakeInWaitingBytes();
  bool DeviceLost() const;
  // Qt's text for these errors can carry a stale system message, so the description is our own.
  [[noreturn]] void CloseAndRaise(int number, const char* what);
  void CloseLost();

  Router router_;
  int16_t port_number_ = 0;
  SerialSettings settings_;
  QSerialPort port_;
  // Set while a call works the port, so that an error signal inside it leaves the closing to the
  // call.
  bool in_call_ = false;
  // Closed because the device went away, not by the operator: PortOpen() tries to open it again.
  bool lost_ = false;
  std::filesystem::path opened_path_;
};
