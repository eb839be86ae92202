// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Where the system keeps what the station looks at to find serial devices and who holds them; a
// test points these at folders of its own.
struct DeviceFolders {
  std::filesystem::path by_id = "/dev/serial/by-id";  // names that stay with an adapter
  std::filesystem::path dev = "/dev";
  std::filesystem::path sys_tty = "/sys/class/tty";  // tells a real on-board port from an empty one
  std::filesystem::path proc = "/proc";
  std::vector<std::filesystem::path> locks = {"/var/lock", "/run/lock", "/tmp", "/var/tmp"};
};

// The device each port number was given, by its lasting name (an entry of by_id, else its path in
// dev).
using PortAssignment = std::map<int, std::filesystem::path>;

// The port numbers the station hands out and keeps.
inline constexpr int kFirstAssignedPort = 1;
inline constexpr int kLastAssignedPort = 50;

enum class PortRouteKind {
  kNone,      // the number names no port
  kLink,      // the operator's link COMn in the program folder
  kAssigned,  // the device the station gave the number
  kSystem,    // the system's own port for the number
};

struct PortRoute {
  std::filesystem::path path;
  PortRouteKind kind = PortRouteKind::kNone;
};

// The device that port number n reaches. On Windows "COMn". Elsewhere the entry "COMn" in the
// program folder when there is one (a link an operator or a simulator made), else the device
// assigned to n, else dev/ttyS(n-1). Nothing for a number below 1.
PortRoute RoutePort(const std::filesystem::path& program_folder, int port,
                    const PortAssignment& assigned = {}, const DeviceFolders& folders = {});

std::filesystem::path SerialDevicePath(const std::filesystem::path& program_folder, int port);

// What a route leads to, in a few words for the operator: "usb-FTDI_...-port0 (ttyUSB0)", "link to
// /dev/pts/3", "/dev/ttyS0", "adapter usb-... not plugged in", "no port".
std::string RouteText(const PortRoute& route);
