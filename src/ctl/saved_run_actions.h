// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>

#include "ctl/ctl_args.h"

// kvx-ctl's actions on a saved run that need no display, read and reckoned by the same code as
// kvx-review's window. Each returns the status to exit with; skipped rows are told on `err`.

// stats: the range table of the requested range and channels.
int RunCtlStats(const CtlRequest& request, std::ostream& out, std::ostream& err);
// cut: the requested range written as a new logging file with its event file.
int RunCtlCut(const CtlRequest& request, std::ostream& out, std::ostream& err);
