// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Removes the serial-port lock files that name process `pid`, as the restart after a power cut
// clears them. A station killed in a test leaves its lock behind; a later program given the same
// pid under the same name would make that pseudo-terminal's number look taken to every test after.
void RemovePortLocksOf(int64_t pid);
