// SPDX-License-Identifier: MIT
#include "plant.h"

#include <algorithm>
#include <cmath>

namespace {

// Valves cannot pass more than full scale, whatever SV asks for.
double Target(const SimChannel& ch) {
  // With SV 1500 and full scale 1000 the target is 1000. A stuck channel aims at 0 although its sv
  // and flow_on are untouched.
  return ch.flow_on && !ch.stuck ? double(std::min(ch.sv, ch.full_scale)) : 0.0;
}

// Computes in double, so value * to cannot overflow 32 bits. From divisor 10 to 100, 755 becomes
// 7550; from 10 to 1 it becomes 76, and the lost half does not return on the way back. `from` must
// not be 0.
uint32_t Rescaled(uint32_t value, uint16_t from, uint16_t to) {
  return uint32_t(std::clamp(std::round(double(value) * to / from), 0.0, 4294967295.0));
}

}  // namespace

// The same seed gives the same noise sequence. Relays start open, whatever PV is, until the first
// StepPlant sets them.
Plant DemoPlant(uint32_t seed) {
  struct Demo {
    bool present;
    bool flow_on;
    bool sum_running;
    uint8_t unit;
    uint8_t decimal_code;
    uint16_t divisor;
    uint32_t full_scale;
    uint32_t sv;
  };
  // Set values and full scales are in device units: 755 with divisor 10 is 75.5. Code and divisor
  // must agree in each row: F0 with 1, F1 with 10, F2 with 100, F3 with 1000.
  static constexpr Demo kDemo[8] = {
      {true, true, true, 0, 0xF1, 10, 1000, 500},       // 100.0 sccm, SV 50.0
      {true, true, false, 1, 0xF2, 100, 1000, 250},     // 10.00 slpm, SV 2.50
      {true, false, false, 0, 0xF0, 1, 500, 200},       // 500 sccm, SV 200
      {false, false, false, 0, 0xF1, 10, 1000, 0},      // absent
      {true, true, true, 2, 0xF1, 10, 1000, 755},       // 100.0 per, SV 75.5
      {true, false, false, 1, 0xF3, 1000, 5000, 1250},  // 5.000 slpm, SV 1.250
      {false, false, false, 0, 0xF1, 10, 1000, 0},      // absent
      {true, true, false, 0, 0xF0, 1, 2000, 1500},      // 2000 sccm, SV 1500
  };
  Plant plant;
  plant.noise.seed(seed);
  for (size_t i = 0; i < plant.channels.size(); ++i) {
    const Demo& d = kDemo[i];
    SimChannel& ch = plant.channels[i];
    ch.present = d.present;
    ch.flow_on = d.flow_on;
    ch.sum_running = d.sum_running;
    ch.unit = d.unit;
    ch.decimal_code = d.decimal_code;
    ch.divisor = d.divisor;
    ch.full_scale = d.full_scale;
    ch.sv = d.sv;
    // Starts settled at the target, with no ramp from 0. Must follow the assignments above, since
    // Target reads flow_on, sv and full_scale.
    ch.pv = Target(ch);
  }
  return plant;
}

void SetPresentChannels(Plant& plant, const std::vector<int>& channels) {
  for (size_t i = 0; i < plant.channels.size(); ++i)
    plant.channels[i].present =
        std::find(channels.begin(), channels.end(), int(i)) != channels.end();
}

void StepPlant(Plant& plant, double seconds) {
  if (seconds <= 0) return;
  // The exact solution of a first-order lag, so two steps of 0.5 s move PV as far as one of 1 s.
  // After 1 s about 63 % of the gap is closed: from 0 towards 500, PV reaches about 316.
  const double follow = 1.0 - std::exp(-seconds / kPvTimeConstantS);
  for (SimChannel& ch : plant.channels) {
    const double target = Target(ch);
    const double before = ch.pv;
    ch.pv += (target - ch.pv) * follow;
    // A closed valve reads a true zero, not an endless tail.
    if ((!ch.flow_on || ch.stuck) && ch.pv < 0.5) ch.pv = 0;
    // Averages PV over the step and converts it to display units: a steady 500 with divisor 10
    // adds 50 in 60 s.
    if (ch.sum_running) ch.sum += (before + ch.pv) / 2 / ch.divisor * seconds / 60.0;
    // The band is a share of full scale, not of SV: with full scale 1000 and target 500 the relay
    // is on from 480 to 520.
    ch.relay_on = ch.flow_on && !ch.stuck &&
                  std::fabs(ch.pv - target) <= kRelayBandFraction * double(ch.full_scale);
  }
}

std::string ApplyCommand(Plant& plant, const DeviceCommand& c) {
  // This request names no channel, so it returns before the lookup and cannot be refused because
  // channel 0 is absent.
  if (c.command == Command::REQUEST_ALL_DATA) return "";
  SimChannel& ch = plant.channels.at(c.channel);
  if (!ch.present) return "channel " + std::to_string(c.channel + 1) + " absent";
  switch (c.command) {
    case Command::SAFE_ON:
      ch.safe_on = true;
      break;
    case Command::SAFE_OFF:
      ch.safe_on = false;
      break;
    case Command::SUM_PLAY:
      ch.sum_running = true;
      break;
    case Command::SUM_STOP:
      ch.sum_running = false;
      break;
    case Command::SUM_RESET:
      ch.sum = 0;
      break;
    case Command::FLOW_ON:
      ch.flow_on = true;
      break;
    case Command::FLOW_OFF:
      ch.flow_on = false;
      break;
    case Command::SV_SET:
      // Stored uncapped; Target limits it, so a later rise in full scale lets the rest of the set
      // value take effect.
      ch.sv = c.value;
      break;
    case Command::SV_FLOW_SET:
      ch.sv = c.value;
      if (c.flow != 2) ch.flow_on = c.flow == 1;
      // The KVX-200 frame repeats the unit; bytes outside F0 to F2 carry none.
      if (c.unit >= 0xF0 && c.unit <= 0xF2) ch.unit = c.unit - 0xF0;
      break;
    case Command::FV_SET:
      // SV and PV keep their meaning in display units when the decimal places change.
      ch.sv = Rescaled(ch.sv, ch.divisor, c.divisor);
      ch.pv = ch.pv * c.divisor / ch.divisor;
      ch.full_scale = c.full_scale;
      ch.decimal_code = c.decimal_code;
      // Written after SV and PV are rescaled, as both divide by the old divisor. The total is kept
      // in display units and needs no rescaling.
      ch.divisor = c.divisor;
      break;
    case Command::UNIT_SET:
      ch.unit = c.unit;
      break;
    case Command::REQUEST_CH_DATA:
    case Command::REQUEST_ALL_DATA:
      break;
  }
  return "";
}

// Each call on a flowing channel draws from plant.noise, so repeated calls differ and their order
// shapes the sequence. The noise never enters ch.pv, which keeps it out of the totalizer and
// relay.
uint32_t ReportedPV(Plant& plant, int channel) {
  SimChannel& ch = plant.channels.at(channel);
  double pv = ch.pv;
  if (ch.flow_on && !ch.stuck) {
    std::uniform_real_distribution<double> jitter(-1.0, 1.0);
    pv += jitter(plant.noise) * kPvNoiseFraction * ch.full_scale;
  }
  // Clamped before the conversion, because noise around 0 can go negative and would wrap to a huge
  // unsigned number.
  return uint32_t(std::llround(std::clamp(pv, 0.0, 4294967295.0)));
}
