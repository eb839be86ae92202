// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>

struct CtlRequest;

// kvx-ctl export: a station's readings of a time range from the historian's database, written as
// an all-channel logging file with its event file, as the station saves a run. Each second the
// station did not report repeats the last values and is noted as such, so the run's time axis
// stays true. The exit status.
int RunCtlExport(const CtlRequest& request, std::ostream& out, std::ostream& err);
