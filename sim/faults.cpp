// SPDX-License-Identifier: MIT
#include "faults.h"

namespace {

// Appends to what is already noted, so a reply with two faults reads "late by 50 ms, cut to 3
// bytes".
void Note(std::string& fault, const std::string& text) {
  fault += fault.empty() ? text : ", " + text;
}

}  // namespace

PlannedReply PlanReply(FaultState& faults, Bytes reply, int delay_ms) {
  const FaultConfig& c = faults.config;
  // Dropped replies count as well, so with drop_every 3 the replies 3, 6 and 9 are lost.
  const int n = ++faults.replies;
  PlannedReply plan{std::move(reply), delay_ms, false, ""};
  if (c.drop_every > 0 && n % c.drop_every == 0) {
    plan.dropped = true;
    Note(plan.fault, "dropped reply " + std::to_string(n));
    return plan;
  }
  if (c.late_ms > 0) {
    plan.delay_ms = c.late_ms;
    Note(plan.fault, "late by " + std::to_string(c.late_ms) + " ms");
  }
  // A reply already short enough is left alone and gets no note; resize would otherwise pad it
  // with zeros.
  if (c.cut_short > 0 && size_t(c.cut_short) < plan.bytes.size()) {
    plan.bytes.resize(c.cut_short);
    Note(plan.fault, "cut to " + std::to_string(c.cut_short) + " bytes");
  }
  // Runs after the cut, so the position picked lies among the bytes that still leave.
  if (c.corrupt_every > 0 && n % c.corrupt_every == 0 && !plan.bytes.empty()) {
    std::uniform_int_distribution<size_t> pick(0, plan.bytes.size() - 1);
    const size_t at = pick(faults.random);
    plan.bytes[at] = uint8_t(~plan.bytes[at]);
    Note(plan.fault, "byte " + std::to_string(at) + " inverted");
  }
  return plan;
}

Bytes NoiseBurst(FaultState& faults) {
  std::uniform_int_distribution<int> length(1, 8);
  // Drawn as int because the standard distribution does not accept byte types.
  std::uniform_int_distribution<int> byte(0, 255);
  Bytes noise(length(faults.random));
  for (auto& b : noise) b = uint8_t(byte(faults.random));
  return noise;
}
