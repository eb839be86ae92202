// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>

// The CRC-32 of zlib, PNG and Ethernet (polynomial 0xEDB88320, reflected, inverted in and out).
uint32_t Crc32(std::string_view bytes);
