// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>

// The device that port number n names: on Windows "COMn"; elsewhere the entry "COMn" in the program
// folder when there is one (a link an operator or a simulator made), else /dev/ttyS(n-1). Empty for
// a number below 1, which names no port.
std::filesystem::path SerialDevicePath(const std::filesystem::path& program_folder, int port);
