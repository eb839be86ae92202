// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "station/serial_port.h"

class TestPlatform;

// A scripted serial port: tests push the bytes the controller would send and read back every frame
// the station wrote, stamped with the fake clock.
class FakeSerialPort : public SerialPort {
 public:
  struct Sent {
    Bytes frame;
    int64_t at_ms;
  };

  explicit FakeSerialPort(TestPlatform* clock = nullptr) : clock_(clock) {}

  void SetCommPort(int16_t port) override { port_ = port; }
  int16_t CommPort() const override { return port_; }
  void SetSettings(const std::string& settings) override { settings_text = settings; }
  void SetPortOpen(bool open) override;
  bool PortOpen() override { return open_; }
  int InBufferCount() override;
  Bytes Input() override;
  void Output(const Bytes& frame) override;

  // What the controller "sent": becomes readable at once.
  void Receive(const Bytes& bytes) { waiting.insert(waiting.end(), bytes.begin(), bytes.end()); }
  void Open() { open_ = true; }

  std::vector<Sent> sent;
  Bytes waiting;
  std::string settings_text;
  // Ports that exist; opening any other fails like a missing device.
  std::vector<int16_t> existing_ports{1, 2, 3};
  // A failure to raise from the next Output once `fail_after_sent` frames went out (0: none).
  int fail_output_with = 0;
  size_t fail_after_sent = 0;
  // A failure to raise from the next Input (0: none), as an adapter's read error.
  int fail_input_with = 0;

 private:
  TestPlatform* clock_;
  int16_t port_ = 0;
  bool open_ = false;
};
