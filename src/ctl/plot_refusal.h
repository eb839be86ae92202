// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "ctl/ctl_args.h"
#include "review/run_events.h"
#include "review/run_file.h"

// Why kvx-ctl plot must not write `request.out`, empty when it may: it is the saved run it reads or
// that run's event file, under whatever name (a hard link, a link, another spelling of the path),
// or a link stands in its place.
std::string PlotOutRefusal(const CtlRequest& request);

// Why the picture `request` asks for would show nothing of `run`, empty when it shows something:
// a channel the file does not hold or that was absent (as the run's description in `events` says;
// in an older file without one, a channel whose SV and PV are zero throughout), a description that
// names none of the file's channels, or a range past its last sample.
std::string PlotRangeRefusal(const CtlRequest& request, const RunData& run,
                             const RunEvents& events);
