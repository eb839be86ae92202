// SPDX-License-Identifier: MIT
#include "storage/ports_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  WriteBytes(path, text);
}

// A machine's device folders in small: adapters are plain files in dev, by-id entries are links
// to them as udev makes them, and sys tells which on-board ports have a UART.
class PortsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "serial devices are found under /dev, which Windows lacks";
#endif
    book.folder = temp.path / "station";
    book.devices.by_id = temp.path / "dev/serial/by-id";
    book.devices.dev = temp.path / "dev";
    book.devices.sys_tty = temp.path / "sys/class/tty";
    fs::create_directories(book.folder);
    fs::create_directories(book.devices.by_id);
    Write(book.devices.sys_tty / "ttyS0/type", "4\n");  // an on-board COM1
    Write(book.devices.sys_tty / "ttyS1/type", "0\n");  // no UART behind ttyS1
  }

  void Plug(const std::string& tty, const std::string& by_id = {}) {
    Write(book.devices.dev / tty, "");
    if (!by_id.empty()) fs::create_symlink("../../" + tty, book.devices.by_id / by_id);
  }
  void Unplug(const std::string& tty, const std::string& by_id = {}) {
    fs::remove(book.devices.dev / tty);
    if (!by_id.empty()) fs::remove(book.devices.by_id / by_id);
  }
  fs::path ById(const std::string& name) const {
    return book.devices.by_id / name;
  }
  fs::path File() const {
    return book.folder / kPortsFileName;
  }

  TempFolder temp;
  PortsBook book;
};

TEST_F(PortsFileTest, AdaptersKeepTheirNumbersWhenPluggedInAgain) {
  Plug("ttyUSB0");  // an adapter without a serial number: udev gives it no by-id entry
  Plug("ttyUSB1", "usb-FTDI_FT232R_A50285BI-if00-port0");
  Plug("ttyACM0", "usb-Arduino_Uno_7563-if00");
  Plug("ttyS0");
  // The operator's own link keeps port 2, and the adapter it reaches gets no second number.
  Plug("ttyUSB7");
  fs::create_symlink(book.devices.dev / "ttyUSB7", book.folder / "COM2");
  ASSERT_EQ(OpenPortsBook(book), "");
  ASSERT_EQ(RefreshPorts(book), "");

  // Port 1 stays the on-board port, 2 the link; the adapters follow in name order.
  const std::string written = ReadBytes(File());
  EXPECT_EQ(written, "COM3=" + ById("usb-Arduino_Uno_7563-if00").string() +
                         "\r\nCOM4=" + ById("usb-FTDI_FT232R_A50285BI-if00-port0").string() +
                         "\r\nCOM5=" + (book.devices.dev / "ttyUSB0").string() + "\r\n");

  // Unplugged, the FTDI keeps its number (and leads nowhere, not to ttyS3); a new adapter takes
  // the next free one; plugged in again on another ttyUSB, the FTDI is back at 4.
  Unplug("ttyUSB1", "usb-FTDI_FT232R_A50285BI-if00-port0");
  EXPECT_EQ(RefreshPorts(book), "");
  EXPECT_EQ(ReadBytes(File()), written);
  Plug("ttyUSB2", "usb-Prolific_PL2303-if00-port0");
  Plug("ttyUSB3", "usb-FTDI_FT232R_A50285BI-if00-port0");
  EXPECT_EQ(RefreshPorts(book), "");

  PortsBook again;
  again.folder = book.folder;
  again.devices = book.devices;
  ASSERT_EQ(OpenPortsBook(again), "");
  EXPECT_EQ(again.assigned.at(4), ById("usb-FTDI_FT232R_A50285BI-if00-port0"));
  EXPECT_EQ(again.assigned.at(6), ById("usb-Prolific_PL2303-if00-port0"));
  EXPECT_EQ(again.assigned.size(), 4u);

  const struct {
    int port;
    PortRouteKind kind;
    fs::path path;
    std::string text;
  } routes[] = {
      {0, PortRouteKind::kNone, {}, "no port"},
      {1, PortRouteKind::kSystem, book.devices.dev / "ttyS0",
       (book.devices.dev / "ttyS0").string()},
      {2, PortRouteKind::kLink, book.folder / "COM2",
       "link COM2 to " + (book.devices.dev / "ttyUSB7").string()},
      {4, PortRouteKind::kAssigned, ById("usb-FTDI_FT232R_A50285BI-if00-port0"),
       "usb-FTDI_FT232R_A50285BI-if00-port0 (ttyUSB3)"},
      {5, PortRouteKind::kAssigned, book.devices.dev / "ttyUSB0",
       (book.devices.dev / "ttyUSB0").string()},
      {7, PortRouteKind::kSystem, book.devices.dev / "ttyS6",
       (book.devices.dev / "ttyS6").string() + ", no such device"},
  };
  for (const auto& r : routes) {
    const PortRoute route = RouteOf(again, r.port);
    EXPECT_EQ(route.kind, r.kind) << r.port;
    EXPECT_EQ(route.path, r.path) << r.port;
    EXPECT_EQ(RouteText(route), r.text) << r.port;
  }
  Unplug("ttyUSB3", "usb-FTDI_FT232R_A50285BI-if00-port0");
  EXPECT_EQ(RouteText(RouteOf(again, 4)), "usb-FTDI_FT232R_A50285BI-if00-port0, not plugged in");

  // A name with a line end would write a line of its own into the file: the adapter is named by
  // its /dev name instead.
  Plug("ttyUSB5", "usb-odd\r\nCOM9=x");
  EXPECT_EQ(RefreshPorts(again), "");
  EXPECT_EQ(again.assigned.at(7), book.devices.dev / "ttyUSB5");
  EXPECT_EQ(ReadBytes(File()).find("COM9"), std::string::npos);
  PortsBook reread;
  reread.folder = book.folder;
  EXPECT_EQ(OpenPortsBook(reread), "");
  EXPECT_EQ(reread.assigned, again.assigned);
}

// A Ports.Set that does not read as ours is named with its line and entry, and left as it is
// however many adapters come and go.
TEST_F(PortsFileTest, AFileThatDoesNotReadIsNamedAndNeverReplaced) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"COM1=/dev/ttyUSB0\r\nhello\r\n", "line 2, entry \"hello\": not KEY=VALUE"},
      {"COM0=/dev/ttyUSB0", "line 1, entry \"COM0=/dev/ttyUSB0\": the key is not COM1 to COM50"},
      {"COM51=/dev/ttyUSB0", "the key is not COM1 to COM50"},
      {"COM03=/dev/ttyUSB0", "the key is not COM1 to COM50"},
      {"com3=/dev/ttyUSB0", "the key is not COM1 to COM50"},
      {"COM3=ttyUSB0", "the device is not an absolute path"},
      {"COM3=/dev/a\nCOM3=/dev/b\n", "line 2, entry \"COM3=/dev/b\": the port is given twice"},
      {"COM3=/dev/a\r\n\r\nCOM4=/dev/a\r\n",
       "line 3, entry \"COM4=/dev/a\": the device is given twice"},
      {"[Desktop Entry]\nName=not ours\n", "line 1"},
  };
  Plug("ttyUSB0", "usb-FTDI_FT232R_A50285BI-if00-port0");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Write(File(), c.text);
    PortsBook fresh;
    fresh.folder = book.folder;
    fresh.devices = book.devices;
    const std::string error = OpenPortsBook(fresh);
    EXPECT_EQ(error.rfind(File().string() + ", line ", 0), 0u) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_FALSE(fresh.writable);
    // The adapter still gets a number for this run.
    EXPECT_EQ(RefreshPorts(fresh), "");
    EXPECT_EQ(fresh.assigned.size(), 1u);
    EXPECT_EQ(ReadBytes(File()), c.text);
  }

  // A folder where the file should be is no file to read or to replace.
  fs::remove(File());
  fs::create_directory(File());
  EXPECT_NE(OpenPortsBook(book).find("Cannot read " + File().string()), std::string::npos);
  EXPECT_EQ(RefreshPorts(book), "");
  EXPECT_TRUE(fs::is_directory(File()));
}

}  // namespace
