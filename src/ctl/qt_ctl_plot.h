// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>

#include "ctl/ctl_args.h"

// kvx-ctl plot: the saved run drawn into the picture file the request names. Needs a
// QGuiApplication. The status to exit with; skipped rows are told on `err`.
int RunCtlPlot(const CtlRequest& request, std::ostream& out, std::ostream& err);
