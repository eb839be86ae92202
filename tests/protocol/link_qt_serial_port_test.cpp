// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <termios.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "protocol/qt_serial_port.h"
#include "storage/ports_file.h"
#include "support/pty_pair.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

Bytes AllByteValues(int repeats) {
  Bytes bytes;
  for (int r = 0; r < repeats; ++r) {
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<uint8_t>(value));
  }
  return bytes;
}

int ErrorNumber(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunTimeError& error) {
    return error.number;
  }
  return 0;
}

// A controller on a pseudo-terminal, linked as COM3 in a fresh program folder.
class LinkTest : public ::testing::Test {
 protected:
  LinkTest() {
    EXPECT_TRUE(folder_.isValid());
    Link(3, pty_.slave_path);
  }

  fs::path Folder() const { return folder_.path().toStdString(); }
  void Link(int port, const fs::path& target) {
    fs::create_symlink(target, Folder() / ("COM" + std::to_string(port)));
  }
  std::unique_ptr<QtSerialPort> OpenPort(int port = 3,
                                         const std::string& settings = " 9600,n,8,1") {
    auto serial = std::make_unique<QtSerialPort>(Folder());
    serial->SetCommPort(static_cast<int16_t>(port));
    serial->SetSettings(settings);
    serial->SetPortOpen(true);
    return serial;
  }
  // Waits, without running the event loop, until the port holds `count` bytes.
  static int WaitForCount(QtSerialPort& serial, int count) {
    const QDeadlineTimer deadline(2000);
    int waiting = serial.InBufferCount();
    while (waiting < count && !deadline.hasExpired()) waiting = serial.InBufferCount();
    return waiting;
  }

  QTemporaryDir folder_;
  PtyPair pty_;
};

TEST_F(LinkTest, BytesPassBothWaysUnchangedWithoutTheEventLoop) {
  auto serial = OpenPort();
  EXPECT_TRUE(serial->PortOpen());
  EXPECT_EQ(serial->CommPort(), 3);

  const Bytes request{0x02, 0x00, 0x4D, 0x4D, 0x03};
  serial->Output(request);
  EXPECT_EQ(pty_.Read(request.size(), 2000), request);

  // Raw line: no byte is translated or taken as flow control, and a long frame leaves whole.
  const Bytes every_value = AllByteValues(16);
  serial->Output(every_value);
  EXPECT_EQ(pty_.Read(every_value.size(), 2000), every_value);

  EXPECT_EQ(serial->InBufferCount(), 0);
  EXPECT_TRUE(serial->Input().empty());

  pty_.Write(every_value);
  EXPECT_EQ(WaitForCount(*serial, static_cast<int>(every_value.size())),
            static_cast<int>(every_value.size()));
  EXPECT_EQ(serial->Input(), every_value);
  EXPECT_EQ(serial->InBufferCount(), 0);

  // Input takes in what the system holds even when nobody counted first.
  pty_.Write(request);
  const QDeadlineTimer deadline(2000);
  Bytes got;
  while (got.size() < request.size() && !deadline.hasExpired()) {
    const Bytes more = serial->Input();
    got.insert(got.end(), more.begin(), more.end());
  }
  EXPECT_EQ(got, request);
}

// Nobody drains the line: the write gives up instead of hanging the station, and the rest of the
// frame does not trail into the next one.
TEST_F(LinkTest, AStalledLineFailsTheWriteAndKeepsThePort) {
  auto serial = OpenPort();
  try {
    serial->Output(Bytes(1 << 20, 0x55));
    ADD_FAILURE() << "a megabyte fitted into the pseudo-terminal";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, 8025);
    EXPECT_EQ(error.description, "Error writing comm device: the line does not drain");
  }
  EXPECT_TRUE(serial->PortOpen());

  while (!pty_.Read(1 << 20, 200).empty()) {
  }
  serial->Output({0x02});
  EXPECT_EQ(pty_.Read(2, 500), Bytes{0x02});
}

// The error's own text comes first; the next line names the device the number reached and what
// to do about it.
TEST_F(LinkTest, OpenFailsForPortsWithoutDevice) {
  Link(8, Folder() / "unplugged");
  QTemporaryDir not_a_tty;
  const fs::path folder_device = not_a_tty.path().toStdString();
  Link(9, folder_device);
  const fs::path adapter = "/dev/serial/by-id/usb-FTDI_FT232R_kvx-test-gone-if00-port0";
  const struct {
    int port;
    int number;
    std::string description;
  } cases[] = {
      {0, 8002,
       "Invalid port number\r\nPort 0 names no device: pick the port the controller is "
       "cabled to."},
      {-1, 8002, "Invalid port number\r\nPort -1 names no device"},
      {-32768, 8002, "Invalid port number\r\n"},
      {8, 8002,
       "Invalid port number\r\n" + (Folder() / "COM8").string() + " links to " +
           (Folder() / "unplugged").string() +
           ", which is not there: plug the adapter in, or mend or remove the link."},
      {9, 8012, "Cannot open " + folder_device.string() + " (port 9): "},
      {12, 8002,
       "Invalid port number\r\nPort 12 is the adapter " + adapter.string() +
           ", which is not plugged in: plug it in, or pick the port the station shows for it."},
      {13, 8002,
       "Invalid port number\r\nThere is no /dev/kvx-test-no-ttyS12 for port 13: plug "
       "the adapter in, or pick the port the station shows for it."},
  };
  for (const auto& c : cases) {
    QtSerialPort serial(Folder());
    serial.SetRouter([&](int16_t port) {
      if (port == 12) return PortRoute{adapter, PortRouteKind::kAssigned};
      if (port == 13) return PortRoute{"/dev/kvx-test-no-ttyS12", PortRouteKind::kSystem};
      return RoutePort(Folder(), port);
    });
    serial.SetCommPort(static_cast<int16_t>(c.port));
    try {
      serial.SetPortOpen(true);
      ADD_FAILURE() << "port " << c.port << " opened";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number, c.number) << c.port;
      EXPECT_EQ(error.description.rfind(c.description, 0), 0u) << error.description;
    }
    EXPECT_FALSE(serial.PortOpen()) << c.port;
  }
  QtSerialPort serial(Folder());
  EXPECT_EQ(ErrorNumber([&] { serial.SetPortOpen(true); }), 8002) << "port 0 until set";
}

// An adapter the station numbered is reached by its number through the name that stays with it,
// told as not plugged in while it is away, and reached again when it comes back on another line.
TEST_F(LinkTest, ANumberedAdapterIsReachedAndKeepsItsNumberWhenPluggedInAgain) {
  QTemporaryDir machine;
  PortsBook book;
  book.folder = Folder();
  book.devices.by_id = machine.path().toStdString() + "/by-id";
  book.devices.dev = machine.path().toStdString() + "/dev";
  book.devices.sys_tty = machine.path().toStdString() + "/sys";
  fs::create_directories(book.devices.by_id);
  const fs::path adapter = book.devices.by_id / "usb-FTDI_FT232R_A50285BI-if00-port0";
  auto line = std::make_unique<PtyPair>();
  fs::create_symlink(line->slave_path, adapter);
  ASSERT_EQ(OpenPortsBook(book), "");

  QtSerialPort serial(Folder());
  serial.SetRouter([&](int16_t port) {
    EXPECT_EQ(RefreshPorts(book), "");
    return RouteOf(book, port);
  });
  serial.SetCommPort(1);
  serial.SetSettings(" 9600,n,8,1");
  serial.SetPortOpen(true);
  EXPECT_EQ(ReadBytes(Folder() / "Ports.Set"), "COM1=" + adapter.string() + "\r\n");
  serial.Output({0x02, 0x00, 0x4D, 0x4D, 0x03});
  EXPECT_EQ(line->Read(5, 2000), (Bytes{0x02, 0x00, 0x4D, 0x4D, 0x03}));
  serial.SetPortOpen(false);

  fs::remove(adapter);
  line.reset();
  try {
    serial.SetPortOpen(true);
    ADD_FAILURE() << "an unplugged adapter opened";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.description, "Invalid port number\r\nPort 1 is the adapter " +
                                     adapter.string() +
                                     ", which is not plugged in: plug it in, or pick the port the "
                                     "station shows for it.");
  }

  PtyPair again;
  fs::create_symlink(again.slave_path, adapter);
  serial.SetPortOpen(true);
  serial.Output({0x55});
  EXPECT_EQ(again.Read(1, 2000), Bytes{0x55});
  EXPECT_EQ(ReadBytes(Folder() / "Ports.Set"), "COM1=" + adapter.string() + "\r\n");

  // Pulled out while open and plugged in again: the port comes back by itself under its number.
  fs::remove(adapter);
  again.CloseMaster();
  EXPECT_FALSE(serial.PortOpen());
  PtyPair third;
  fs::create_symlink(third.slave_path, adapter);
  EXPECT_TRUE(serial.PortOpen());
  serial.Output({0x56});
  EXPECT_EQ(third.Read(1, 2000), Bytes{0x56});
}

TEST_F(LinkTest, OperationsOnAClosedPortFailWith8018) {
  QtSerialPort serial(Folder());
  serial.SetCommPort(3);
  const std::function<void()> operations[] = {
      [&] { serial.InBufferCount(); },
      [&] { serial.Input(); },
      [&] { serial.Output({0x02}); },
  };
  for (const auto& operation : operations) EXPECT_EQ(ErrorNumber(operation), 8018);

  serial.SetPortOpen(true);
  serial.SetPortOpen(false);
  EXPECT_FALSE(serial.PortOpen());
  for (const auto& operation : operations) EXPECT_EQ(ErrorNumber(operation), 8018);
  serial.SetPortOpen(false);  // closing twice is harmless
}

TEST_F(LinkTest, APortInUseIsBusy) {
  auto first = OpenPort();
  EXPECT_EQ(ErrorNumber([&] { first->SetPortOpen(true); }), 8005);
  EXPECT_TRUE(first->PortOpen());
  EXPECT_EQ(ErrorNumber([&] { first->SetCommPort(4); }), 8000);
  EXPECT_EQ(first->CommPort(), 3);

  // Another program's instance, by the same link and by a second link to the same device.
  Link(4, pty_.slave_path);
  for (int port : {3, 4}) {
    QtSerialPort second(Folder());
    second.SetCommPort(static_cast<int16_t>(port));
    try {
      second.SetPortOpen(true);
      ADD_FAILURE() << "opened twice through COM" << port;
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number, 8005) << port;
      // The holder's lock names it, here this very process.
      EXPECT_EQ(error.description, "Port already open\r\n" +
                                       fs::canonical(pty_.slave_path).string() + " (port " +
                                       std::to_string(port) + ") is in use by process " +
                                       std::to_string(QCoreApplication::applicationPid()) + " (" +
                                       QCoreApplication::applicationName().left(15).toStdString() +
                                       "): close its port there first, or pick another port.")
          << port;
    }
    EXPECT_FALSE(second.PortOpen());
  }

  // The first one still works, and once it lets go the port is free again.
  first->Output({0x55});
  EXPECT_EQ(pty_.Read(1, 2000), Bytes{0x55});
  first->SetPortOpen(false);
  auto third = OpenPort(4);
  EXPECT_TRUE(third->PortOpen());
}

// A pseudo-terminal keeps the speed and the stop bits it is given; it always runs 8 data bits
// without parity and refuses other framing on an open line, as a device may.
TEST_F(LinkTest, SettingsReachTheLine) {
  const struct {
    std::string text;
    speed_t speed;
    bool two_stop;
  } cases[] = {
      {" 9600,n,8,1", B9600, false},
      {" 19200,n,8,1", B19200, false},
      {" 115200,n,8,2", B115200, true},
      {" 300,N,8,1", B300, false},
  };
  const auto line = [&] {
    termios state{};
    EXPECT_EQ(tcgetattr(pty_.slave, &state), 0);
    return state;
  };
  const auto speed = [&] {
    const termios state = line();
    return cfgetospeed(&state);
  };
  auto serial = OpenPort(3, " 4800,n,8,1");
  for (const auto& c : cases) {
    for (bool set_while_open : {false, true}) {
      if (set_while_open) {
        serial->SetSettings(" 4800,n,8,1");
        serial->SetSettings(c.text);
      } else {
        serial->SetPortOpen(false);
        serial->SetSettings(c.text);
        serial->SetPortOpen(true);
      }
      EXPECT_EQ(speed(), c.speed) << c.text << set_while_open;
      EXPECT_EQ((line().c_cflag & CSTOPB) != 0, c.two_stop) << c.text << set_while_open;
    }
  }

  // A malformed text changes nothing, open or closed; framing the device refuses keeps the old
  // settings and an open, working port.
  serial->SetSettings(" 19200,n,8,1");
  EXPECT_EQ(ErrorNumber([&] { serial->SetSettings("19200;n;8;1"); }), 380);
  EXPECT_EQ(ErrorNumber([&] { serial->SetSettings(" 57600,e,7,1"); }), 8015);
  EXPECT_TRUE(serial->PortOpen());
  EXPECT_EQ(speed(), B19200);
  serial->SetPortOpen(false);
  EXPECT_EQ(ErrorNumber([&] { serial->SetSettings(" 9600,n,9,1"); }), 380);
  serial->SetPortOpen(true);
  EXPECT_EQ(speed(), B19200);
  serial->Output({0x33});
  EXPECT_EQ(pty_.Read(1, 2000), Bytes{0x33});
}

// The far end vanishing (pulled cable, simulator gone) closes the port; nothing crashes or spins,
// and the next poll, which asks PortOpen first, sends nothing.
TEST_F(LinkTest, ALostDeviceClosesThePort) {
  const struct {
    const char* name;
    std::function<int(QtSerialPort&)> notice;  // what runs first after the loss; its error number
    int number;
  } cases[] = {
      {"PortOpen", [](QtSerialPort& s) { return s.PortOpen() ? -1 : 0; }, 0},
      {"InBufferCount", [](QtSerialPort& s) { return ErrorNumber([&] { s.InBufferCount(); }); },
       8020},
      {"Input", [](QtSerialPort& s) { return ErrorNumber([&] { s.Input(); }); }, 8020},
      {"Output", [](QtSerialPort& s) { return ErrorNumber([&] {
                                         s.Output({0x02, 0x03});
                                       }); },
       8025},
      {"event loop",
       [](QtSerialPort&) {
         const QDeadlineTimer deadline(200);
         while (!deadline.hasExpired()) QCoreApplication::processEvents();
         return 0;
       },
       0},
  };
  for (const auto& c : cases) {
    PtyPair pty;
    fs::remove(Folder() / "COM5");
    Link(5, pty.slave_path);
    auto serial = OpenPort(5);
    pty.Write({0x01, 0x02});
    pty.CloseMaster();

    EXPECT_EQ(c.notice(*serial), c.number) << c.name;
    EXPECT_EQ(ErrorNumber([&] { serial->InBufferCount(); }), 8018) << c.name;
    EXPECT_EQ(ErrorNumber([&] { serial->Output({0x02}); }), 8018) << c.name;
    EXPECT_FALSE(serial->PortOpen()) << c.name;

    // The device is free for the next open once it is back.
    PtyPair back;
    fs::remove(Folder() / "COM5");
    Link(5, back.slave_path);
    serial->SetPortOpen(true);
    serial->Output({0x7E});
    EXPECT_EQ(back.Read(1, 2000), Bytes{0x7E}) << c.name;
  }
}

// A port the operator opened comes back by itself once its device returns, so polling resumes
// without anyone pressing a button; a port the operator closed stays closed.
TEST_F(LinkTest, ALostPortReopensWhenItsDeviceReturns) {
  auto pty = std::make_unique<PtyPair>();
  Link(6, pty->slave_path);
  auto serial = OpenPort(6);
  pty->CloseMaster();
  pty.reset();
  fs::remove(Folder() / "COM6");
  EXPECT_FALSE(serial->PortOpen());
  EXPECT_FALSE(serial->PortOpen());

  PtyPair back;
  Link(6, back.slave_path);
  ASSERT_TRUE(serial->PortOpen());
  serial->Output({0x55});
  EXPECT_EQ(back.Read(1, 2000), Bytes{0x55});

  serial->SetPortOpen(false);
  EXPECT_FALSE(serial->PortOpen());
}

}  // namespace
