// SPDX-License-Identifier: MIT
#include "protocol/serial_device.h"

#include <string>
#include <system_error>

std::filesystem::path SerialDevicePath(const std::filesystem::path& program_folder, int port) {
  if (port < 1) return {};
  const std::string name = "COM" + std::to_string(port);
#ifdef _WIN32
  (void)program_folder;
  return name;
#else
  const auto link = program_folder / name;
  std::error_code error;
  // A dangling link still names the port: opening it then reports the device as missing.
  if (std::filesystem::is_symlink(link, error) || std::filesystem::exists(link, error)) return link;
  return "/dev/ttyS" + std::to_string(port - 1);
#endif
}
