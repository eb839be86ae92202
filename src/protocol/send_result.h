// SPDX-License-Identifier: MIT
#pragma once

#include <string>

struct Station;

// What became of a command: its frame went out; the port was closed or failed, so it may go once
// the port is back; or its value or the model has no frame, so it never can. A command that did
// not go out carries the text its box shows.
struct SendResult {
  enum Outcome { Sent, PortFailed, Refused };
  Outcome outcome = Sent;
  std::string message;

  bool operator==(Outcome other) const { return outcome == other; }
};

// Shows the box of a command that did not go out, at once; nothing for one that went out. Every
// caller of a command tells the operator through here.
SendResult ShowUnsent(Station& station, SendResult result);
