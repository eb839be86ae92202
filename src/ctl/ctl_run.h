// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <ostream>

#include "ctl/ctl_args.h"

struct Station;

inline constexpr int kCtlOk = 0;
inline constexpr int kCtlRefused = 2;

// `frame`: prints the frame's hex trace; nothing is opened.
int RunCtlFrame(const CtlRequest& request, std::ostream& out, std::ostream& err);

// `read`, `send`, `log` on the station's port, which the caller has pointed at the device. `stop`
// ends a log between samples (Ctrl-C). read and send fail without a reply to their poll; log tells
// each sample without one and fails when no sample had one.
int RunCtlOnPort(const CtlRequest& request, Station& station, std::ostream& out, std::ostream& err,
                 const std::atomic<bool>& stop);
