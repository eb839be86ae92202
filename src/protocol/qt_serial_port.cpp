// SPDX-License-Identifier: MIT
#include "protocol/qt_serial_port.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <array>
#include <system_error>
#include <utility>

#include "common/messages.h"
#include "protocol/device_scan.h"

#ifdef Q_OS_UNIX
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

// A stalled line (nobody draining a pseudo-terminal, a stuck driver) must not hang the station.
constexpr int kWriteTimeoutMs = 1000;
// Bounds one intake of what the operating system holds, so a flooding peer cannot stall a call.
constexpr int kMaxReadsPerIntake = 64;

constexpr std::array kParities{QSerialPort::NoParity, QSerialPort::EvenParity,
                               QSerialPort::OddParity, QSerialPort::MarkParity,
                               QSerialPort::SpaceParity};
constexpr std::array kStopBits{QSerialPort::OneStop, QSerialPort::OneAndHalfStop,
                               QSerialPort::TwoStop};

bool DeviceGoneError(QSerialPort::SerialPortError error) {
  return error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
         error == QSerialPort::WriteError;
}

constexpr const char* kNoPortText = "Invalid port number";
constexpr const char* kBusyText = "Port already open";

bool Apply(QSerialPort& port, const SerialSettings& settings) {
  return port.setBaudRate(settings.baud) &&
         port.setParity(kParities[static_cast<size_t>(settings.parity)]) &&
         port.setDataBits(static_cast<QSerialPort::DataBits>(settings.data_bits)) &&
         port.setStopBits(kStopBits[static_cast<size_t>(settings.stop_bits)]) &&
         port.setFlowControl(QSerialPort::NoFlowControl);
}

// Raised after what was left of the frame is dropped, so that it cannot trail into the next one.
RunTimeError NotDrainingError() {
  return {kErrWriteFailed, "Error writing comm device: the line does not drain"};
}

RunTimeError PortClosedError() {
  return {kErrPortClosed, "Operation valid only when the port is open"};
}

class CallScope {
 public:
  explicit CallScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~CallScope() { flag_ = false; }

 private:
  bool& flag_;
};

std::string PortText(int port) {
  return "port " + std::to_string(port);
}

// The second line of a failure to open: what the number reached and what to do.
std::string MissingDeviceText(const PortRoute& route, int port) {
  std::error_code error;
  switch (route.kind) {
    case PortRouteKind::kNone:
      return "Port " + std::to_string(port) +
             " names no device: pick the port the controller is cabled to.";
    case PortRouteKind::kLink:
      return route.path.string() + " links to " +
             std::filesystem::read_symlink(route.path, error).string() +
             ", which is not there: plug the adapter in, or mend or remove the link.";
    case PortRouteKind::kAssigned:
      return "Port " + std::to_string(port) + " is the adapter " + route.path.string() +
             ", which is not plugged in: plug it in, or pick the port the station shows for it.";
    case PortRouteKind::kSystem:
      break;
  }
  return "There is no " + route.path.string() + " for " + PortText(port) +
         ": plug the adapter in, or pick the port the station shows for it.";
}

#ifdef Q_OS_UNIX
// Serial devices are opened through their group (dialout on most systems); a device no group
// may open needs its administrator.
std::string AccessAdvice(const std::string& device, const std::string& where) {
  const QFileInfo info(QString::fromStdString(device));
  const std::string group = info.group().toStdString();
  const auto group_rw = QFileDevice::ReadGroup | QFileDevice::WriteGroup;
  if (!group.empty() && group != "root" && (info.permissions() & group_rw) == group_rw) {
    return "This user may not open " + where + ", which belongs to the group " + group +
           ": add the user to it (sudo usermod -aG " + group +
           " $USER), then log out and in again.";
  }
  return "This user may not open " + where +
         ", which no group may open: ask the administrator to give it to the group dialout.";
}
#endif

RunTimeError WithDetail(int number, const std::string& first_line, const std::string& detail) {
  return {number, first_line + std::string(kCrLf) + detail};
}

RunTimeError NoDevice(const PortRoute& route, int port) {
  return WithDetail(kErrInvalidPortNumber, kNoPortText, MissingDeviceText(route, port));
}

}  // namespace

QtSerialPort::QtSerialPort(std::filesystem::path program_folder)
    : router_(
          [folder = std::move(program_folder)](int16_t port) { return RoutePort(folder, port); }) {
  // The event loop may see the device go between calls; a hung-up notifier would keep firing.
  QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                   [this](QSerialPort::SerialPortError error) {
                     if (!in_call_ && DeviceGoneError(error) && port_.isOpen()) CloseLost();
                   });
}

void QtSerialPort::SetCommPort(int16_t port) {
  if (port_.isOpen()) {
    throw RunTimeError{kErrPortOpenedAlready, "Operation not valid while the port is opened"};
  }
  port_number_ = port;
}

void QtSerialPort::SetSettings(const std::string& settings) {
  const SerialSettings parsed = ParseSerialSettings(settings);
  if (port_.isOpen() && !Apply(port_, parsed)) {
    const std::string reason = port_.errorString().toStdString();
    Apply(port_, settings_);
    throw RunTimeError{kErrCommState, "Could not set comm state: " + reason};
  }
  settings_ = parsed;
}

void QtSerialPort::SetPortOpen(bool open) {
  lost_ = false;
  if (open) {
    Open();
  } else if (port_.isOpen()) {
    port_.close();
  }
}

void QtSerialPort::CloseLost() {
  port_.close();
  lost_ = true;
}

void QtSerialPort::Open() {
  if (port_.isOpen()) throw RunTimeError{kErrPortBusy, kBusyText};
  const PortRoute route = router_(port_number_);
  const std::filesystem::path& path = route.path;
  if (path.empty()) {
    throw NoDevice(route, port_number_);
  }
#ifdef Q_OS_UNIX
  // The link's target names the lock, so a port reached through a link and directly stays one port.
  std::error_code error;
  const std::filesystem::path device = std::filesystem::canonical(path, error);
  if (error) {
    throw NoDevice(route, port_number_);
  }
#else
  const std::filesystem::path& device = path;
#endif
  const std::string name = device.string();

  port_.setPortName(QString::fromStdString(name));
  Apply(port_, settings_);
  port_.clearError();
  if (port_.open(QIODevice::ReadWrite)) {
    opened_path_ = path;
    return;
  }
  RaiseOpenFailure(route, name);
}

void QtSerialPort::RaiseOpenFailure(const PortRoute& route, const std::string& device) {
  const std::string reason = port_.errorString().toStdString();
  const std::string where = device + " (" + PortText(port_number_) + ")";
  const auto busy = [&] {
    const std::string holder = DeviceHolder(device, DeviceFolders{});
    return WithDetail(kErrPortBusy, kBusyText,
                      where + " is in use by " + (holder.empty() ? "another program" : holder) +
                          ": close its port there first, or pick another port.");
  };
  switch (port_.error()) {
    case QSerialPort::DeviceNotFoundError:
      throw NoDevice(route, port_number_);
    case QSerialPort::OpenError:
      throw busy();
    case QSerialPort::PermissionError: {
#ifdef Q_OS_UNIX
      // Qt reports a held lock like a denied device; the file's rights tell them apart.
      if (::access(device.c_str(), R_OK | W_OK) != 0) {
        throw WithDetail(kErrPortAccessDenied, "Permission denied on " + device,
                         AccessAdvice(device, where));
      }
#endif
      throw busy();
    }
    case QSerialPort::UnsupportedOperationError:
      throw RunTimeError{kErrCommState, "Could not set comm state: " + reason};
    default:
      throw RunTimeError{kErrPortCannotOpen, "Cannot open " + where + ": " + reason};
  }
}

bool QtSerialPort::PortOpen() {
  if (port_.isOpen() && DeviceLost()) CloseLost();
  // A port the operator opened comes back by itself when its device returns (cable plugged in
  // again), but only under the same name: a vanished link must not fall back to /dev/ttyS(N-1).
  if (lost_ && router_(port_number_).path == opened_path_) {
    try {
      Open();
      lost_ = false;
    } catch (const RunTimeError&) {
    }
  }
  return port_.isOpen();
}

bool QtSerialPort::DeviceLost() const {
#ifdef Q_OS_UNIX
  // A hung-up terminal (device unplugged, far end of a pseudo-terminal closed) reports POLLHUP.
  pollfd entry{static_cast<int>(port_.handle()), 0, 0};
  return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#else
  return false;
#endif
}

void QtSerialPort::RequireOpen() const {
  if (!port_.isOpen()) throw PortClosedError();
}

void QtSerialPort::CloseAndRaise(int number, const char* what) {
  CloseLost();
  throw RunTimeError{number, std::string(what) + "; the port is closed"};
}

void QtSerialPort::TakeInWaitingBytes() {
  CallScope scope(in_call_);
  port_.clearError();
  for (int i = 0; i < kMaxReadsPerIntake && port_.waitForReadyRead(0); ++i) {
  }
  if (DeviceGoneError(port_.error())) CloseAndRaise(kErrReadFailed, "Error reading comm device");
}

int QtSerialPort::InBufferCount() {
  RequireOpen();
  TakeInWaitingBytes();
  return static_cast<int>(port_.bytesAvailable());
}

Bytes QtSerialPort::Input() {
  RequireOpen();
  TakeInWaitingBytes();
  const QByteArray waiting = port_.readAll();
  return Bytes(waiting.begin(), waiting.end());
}

void QtSerialPort::Output(const Bytes& frame) {
  RequireOpen();
  if (frame.empty()) return;
  CallScope scope(in_call_);
  const QDeadlineTimer deadline(kWriteTimeoutMs);
#ifdef Q_OS_UNIX
  // Straight to the device: a frame of a few bytes leaves in one write, where the buffered write
  // would arm a write notifier, wait on it and wake the event loop once more to disarm it.
  const int fd = static_cast<int>(port_.handle());
  const uint8_t* data = frame.data();
  std::size_t left = frame.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written > 0) {
      data += written;
      left -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      CloseAndRaise(kErrWriteFailed, "Error writing comm device");
    }
    pollfd entry{fd, POLLOUT, 0};
    if (::poll(&entry, 1, static_cast<int>(deadline.remainingTime())) > 0 &&
        (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0) {
      continue;
    }
    if (DeviceLost()) CloseAndRaise(kErrWriteFailed, "Error writing comm device");
    ::tcflush(fd, TCOFLUSH);
    throw NotDrainingError();
  }
#else
  port_.clearError();
  port_.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
  while (port_.bytesToWrite() > 0) {
    if (port_.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) continue;
    if (DeviceGoneError(port_.error()) || DeviceLost()) {
      CloseAndRaise(kErrWriteFailed, "Error writing comm device");
    }
    port_.clear(QSerialPort::Output);
    throw NotDrainingError();
  }
#endif
}
