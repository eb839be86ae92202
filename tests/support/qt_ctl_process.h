// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <string>

// What a kvx-ctl run ended with.
struct CtlRun {
  int status = -1;
  std::string out;
  std::string err;
};

// kvx-ctl with `args` in `folder`, until it ends; one still running after `timeout_ms` is killed
// and the port lock it leaves cleared, as a restart would.
CtlRun RunCtl(const QString& folder, const QStringList& args, int timeout_ms = 15000);
