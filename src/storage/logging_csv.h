#pragma once

#include <cstdint>
#include <string>

#include "storage/logging_buffer.h"

// The lines of an all-channel logging file, CR LF included.
std::string AllChannelCsvHeader();
std::string AllChannelCsvRow(int32_t n, const LogSample& sv, const LogSample& pv);
