// SPDX-License-Identifier: MIT
#include "support/qt_ctl_process.h"

#include <gtest/gtest.h>

#include <QProcess>

#include "support/port_locks.h"

// Runs kvx-ctl to its end and returns its exit code and both output streams; a run over the time
// limit also fails the calling test through EXPECT_TRUE, and without the executable the result
// keeps its defaults.
CtlRun RunCtl(const QString& folder, const QStringList& args, int timeout_ms) {
#ifdef KVX_CTL_EXE
  QProcess ctl;
  ctl.setWorkingDirectory(folder);
  ctl.start(KVX_CTL_EXE, args);
  EXPECT_TRUE(ctl.waitForFinished(timeout_ms)) << args.join(' ').toStdString();
  if (ctl.state() != QProcess::NotRunning) {
    // Taken before the kill, because QProcess reports 0 once the process has ended.
    const qint64 pid = ctl.processId();
    ctl.kill();
    ctl.waitForFinished(5000);
    RemovePortLocksOf(pid);
  }
  return {ctl.exitCode(), ctl.readAllStandardOutput().toStdString(),
          ctl.readAllStandardError().toStdString()};
#else
  (void)folder;
  (void)args;
  (void)timeout_ms;
  return {};
#endif
}
