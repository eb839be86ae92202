// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "station/channel_table.h"

// A present channel with each field a test cares about named, the rest off or 0:
//   ChannelStateBuilder().Flow().Unit(1).FullScale(100).SV(25).Scale(10).PV(12.34)
class ChannelStateBuilder {
 public:
  // Clears only the presence flag; values set earlier in the chain stay. Each setter returns this
  // same object, so a chain on a temporary must be used within its own expression.
  ChannelStateBuilder& Absent() {
    state_.Present = false;
    return *this;
  }
  ChannelStateBuilder& Flow(bool on = true) {
    state_.FlowOn = on;
    return *this;
  }
  ChannelStateBuilder& Safe(bool on = true) {
    state_.SafeOn = on;
    return *this;
  }
  ChannelStateBuilder& Relay(bool on = true) {
    state_.RelayOn = on;
    return *this;
  }
  ChannelStateBuilder& Unit(int16_t code) {
    state_.UnitCode = code;
    return *this;
  }
  ChannelStateBuilder& FullScale(double value) {
    state_.FullScale = value;
    return *this;
  }
  ChannelStateBuilder& SV(double value) {
    state_.SV = value;
    return *this;
  }
  // Scale and PV are stored as given, with no scaling between them: Scale(10).PV(12.34) leaves PV
  // at 12.34.
  ChannelStateBuilder& Scale(int16_t divisor) {
    state_.Scale = divisor;
    return *this;
  }
  ChannelStateBuilder& PV(double value) {
    state_.PV = value;
    return *this;
  }
  ChannelStateBuilder& Sum(double value) {
    state_.Sum = value;
    return *this;
  }

  // Implicit, so a chain can stand where a ChannelState is expected; the copy is unaffected by
  // later setter calls.
  operator ChannelState() const { return state_; }

 private:
  ChannelState state_{.Present = true};
};
