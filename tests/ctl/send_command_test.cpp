// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

#include "ctl/ctl_args.h"
#include "ctl/ctl_run.h"
#include "station/station.h"
#include "support/controller_reports.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

// `send` polls for the channel's scale, then sends: its status says whether the command went out.
TEST(CtlSend, TheStatusSaysWhetherTheCommandWentOut) {
  const struct Case {
    int fail_with;
    int status;
    size_t frames;
    size_t messages;
  } cases[] = {
      {0, kCtlOk, 2, 0},
      {8005, kCtlRefused, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fail_with);
    TestPlatform platform;
    FakeSerialPort port{&platform};
    Station station{port, platform};
    platform.on_sleep = [&] {
      if (port.sent.size() == 1) port.Receive(AllChannelReportOf({ReportedChannel{}}));
    };
    port.fail_output_with = c.fail_with;
    port.fail_after_sent = 1;
    CtlRequest request;
    request.action = CtlRequest::Action::Send;
    request.model = 1;
    request.port = 1;
    request.command = Command::FLOW_ON;
    request.channel = 0;
    std::ostringstream out, err;
    const std::atomic<bool> stop{false};
    EXPECT_EQ(RunCtlOnPort(request, station, out, err, stop), c.status);
    EXPECT_EQ(port.sent.size(), c.frames);
    // The port's error is the one message: the platform prints it as kvx-ctl's one line.
    ASSERT_EQ(platform.messages.size(), c.messages);
    if (c.messages) {
      EXPECT_NE(platform.messages[0].find("CTRL_FLOW_ON"), std::string::npos);
    }
    EXPECT_EQ(err.str(), "");
  }
}

}  // namespace
