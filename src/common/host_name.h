// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// This computer's network name, empty when the system gives none.
std::string LocalHostName();
