// SPDX-License-Identifier: MIT
#include "protocol/serial_device.h"

#include <string>
#include <system_error>

namespace fs = std::filesystem;

PortRoute RoutePort(const fs::path& program_folder, int port, const PortAssignment& assigned,
                    const DeviceFolders& folders) {
  if (port < 1) return {};
  const std::string name = "COM" + std::to_string(port);
#ifdef _WIN32
  (void)program_folder;
  (void)assigned;
  (void)folders;
  return {name, PortRouteKind::kSystem};
#else
  const fs::path link = program_folder / name;
  std::error_code error;
  // A dangling link still names the port: opening it then reports the device as missing.
  if (fs::is_symlink(link, error) || fs::exists(link, error)) return {link, PortRouteKind::kLink};
  // An assigned adapter that is unplugged keeps its number: the port then has no device rather
  // than falling back to the system's port of that number.
  if (const auto found = assigned.find(port); found != assigned.end()) {
    return {found->second, PortRouteKind::kAssigned};
  }
  return {folders.dev / ("ttyS" + std::to_string(port - 1)), PortRouteKind::kSystem};
#endif
}

fs::path SerialDevicePath(const fs::path& program_folder, int port) {
  return RoutePort(program_folder, port).path;
}

std::string RouteText(const PortRoute& route) {
#ifdef _WIN32
  // Windows' own COMn is no file to look at.
  if (route.kind == PortRouteKind::kSystem) return route.path.string();
#endif
  std::error_code error;
  const fs::path target = fs::canonical(route.path, error);
  const bool there = !error;
  switch (route.kind) {
    case PortRouteKind::kNone:
      return "no port";
    case PortRouteKind::kLink:
      return "link " + route.path.filename().string() + " to " +
             (there ? target.string()
                    : fs::read_symlink(route.path, error).string() + ", not there");
    case PortRouteKind::kAssigned:
      if (!there) return route.path.filename().string() + ", not plugged in";
      if (target == route.path) return route.path.string();
      return route.path.filename().string() + " (" + target.filename().string() + ")";
    case PortRouteKind::kSystem:
      return route.path.string() + (there ? "" : ", no such device");
  }
  return {};
}
