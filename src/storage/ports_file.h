// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "protocol/serial_device.h"

// Ports.Set in the program folder: the port number the station gave each serial adapter it found,
// one line COMn=DEVICE each (n from 1 to 50, DEVICE an absolute path), so that an adapter keeps its
// number when it is plugged in again.
inline constexpr std::string_view kPortsFileName = "Ports.Set";

// The assignment the text holds. A line that is no COMn=/path, a number outside 1 to 50, or a
// number or device given twice raises 13 naming the line and the entry.
PortAssignment ParsePortsText(std::string_view text);
std::string PortsText(const PortAssignment& assigned);

// What the station knows of its ports while it runs.
struct PortsBook {
  std::filesystem::path folder;
  DeviceFolders devices;
  PortAssignment assigned;
  // False when Ports.Set is there but does not read as ours: it is then never written.
  bool writable = true;
};

// The book of `folder`, read from its Ports.Set. A file that does not read leaves the book empty
// and unwritable, and its error, naming the file, is returned; else the result is empty.
std::string OpenPortsBook(PortsBook& book);

// Numbers the adapters plugged in now that have none and writes Ports.Set whole when that gave a
// number. A failed write is returned (and the book stops writing); else the result is empty.
std::string RefreshPorts(PortsBook& book);

PortRoute RouteOf(const PortsBook& book, int port);
