// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The serial component's operations. Failures raise RunTimeError (no such port, port busy, port
// closed, read or write failure).
class SerialPort {
 public:
  virtual ~SerialPort() = default;

  virtual void SetCommPort(int16_t port) = 0;
  virtual int16_t CommPort() const = 0;
  // " 9600,n,8,1": baud with a leading blank, parity, data bits, stop bits.
  virtual void SetSettings(const std::string& settings) = 0;
  virtual void SetPortOpen(bool open) = 0;
  virtual bool PortOpen() = 0;
  // Received bytes waiting.
  virtual int InBufferCount() = 0;
  // Every waiting byte, oldest first, removed from the receive buffer.
  virtual Bytes Input() = 0;
  // Hands the whole frame to the operating system and returns at once.
  virtual void Output(const Bytes& frame) = 0;
};
