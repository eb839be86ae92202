// SPDX-License-Identifier: MIT
#include "support/fake_serial_port.h"

#include <algorithm>

#include "common/run_time_error.h"
#include "support/test_platform.h"

// Plays the serial port in memory: input comes from the bytes a test left waiting, output is
// recorded as frames, and the port must be open for both.
void FakeSerialPort::SetPortOpen(bool open) {
  if (open &&
      std::find(existing_ports.begin(), existing_ports.end(), port_) == existing_ports.end()) {
    throw RunTimeError{8002, "Invalid port number"};
  }
  open_ = open;
}

int FakeSerialPort::InBufferCount() {
  if (!open_) throw RunTimeError{8018, "Operation valid only when the port is open"};
  return static_cast<int>(waiting.size());
}

Bytes FakeSerialPort::Input() {
  if (!open_) throw RunTimeError{8018, "Operation valid only when the port is open"};
  // The number is cleared before the throw, so one read fails and the waiting bytes are still
  // there for the next.
  if (fail_input_with != 0) {
    const int number = fail_input_with;
    fail_input_with = 0;
    throw RunTimeError{number, "Read failure"};
  }
  Bytes out;
  out.swap(waiting);
  return out;
}

void FakeSerialPort::Output(const Bytes& frame) {
  if (!open_) throw RunTimeError{8018, "Operation valid only when the port is open"};
  // With fail_after_sent at 2, two frames are recorded, the third call throws without recording
  // its frame, and the fourth succeeds.
  if (fail_output_with != 0 && sent.size() >= fail_after_sent) {
    int number = fail_output_with;
    fail_output_with = 0;
    throw RunTimeError{number, "Write failure"};
  }
  sent.push_back({frame, clock_ ? clock_->now_ms : 0});
}
