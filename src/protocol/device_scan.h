// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "protocol/serial_device.h"

// The serial adapters plugged in now, each by its lasting name: its entry in by_id, else (an
// adapter the system gives no such entry) its ttyUSB or ttyACM path in dev. Sorted.
std::vector<std::filesystem::path> FindSerialDevices(const DeviceFolders& folders);

// Gives each found device that has no number the lowest free one: not assigned, not taken by a
// link COMn in the program folder, and not the number of a real on-board port (dev/ttyS(n-1)
// with a UART behind it), which keeps the number it has without an assignment. A device that a
// link already reaches gets none. True when a number was given.
bool NumberNewDevices(PortAssignment& assigned, const std::vector<std::filesystem::path>& found,
                      const std::filesystem::path& program_folder, const DeviceFolders& folders);

// Who holds `device` open, as "process 1234 (minicom)", when the system tells: a lock file in one
// of the lock folders (one of another machine named as such), else a look through the processes
// this user may see, passing over the far end of a pseudo-terminal (a process holding its master).
// A lock's number that now names another program is no holder. Empty when nothing tells.
std::string DeviceHolder(const std::filesystem::path& device, const DeviceFolders& folders);
