// SPDX-License-Identifier: MIT
#include "faults.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of fault settings through PlanReply, four replies to a row, and checks what would
// leave: whether a reply is sent, its length, how many bytes differ from the original, and its
// delay. One FaultState lives through the four calls of a row, so faults that count replies, such
// as dropping every second one, see replies 1 to 4 in order.
struct FaultCase {
  const char* name;
  FaultConfig config;
  // For replies 1 to 4: sent (true) or dropped, bytes that leave, bytes that differ, delay.
  bool sent[4];
  size_t size[4];
  int changed[4];
  int delay_ms;
};

TEST(Faults, EachFaultAltersTheRepliesItNames) {
  const FaultCase cases[] = {
      {"none", {}, {true, true, true, true}, {10, 10, 10, 10}, {0, 0, 0, 0}, 20},
      {"drop every 2",
       {.drop_every = 2},
       {true, false, true, false},
       {10, 0, 10, 0},
       {0, 0, 0, 0},
       20},
      {"late", {.late_ms = 900}, {true, true, true, true}, {10, 10, 10, 10}, {0, 0, 0, 0}, 900},
      {"cut short", {.cut_short = 4}, {true, true, true, true}, {4, 4, 4, 4}, {0, 0, 0, 0}, 20},
      {"cut longer than the reply",
       {.cut_short = 50},
       {true, true, true, true},
       {10, 10, 10, 10},
       {0, 0, 0, 0},
       20},
      {"corrupt every 3",
       {.corrupt_every = 3},
       {true, true, true, true},
       {10, 10, 10, 10},
       {0, 0, 1, 0},
       20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultState state{c.config, 0, std::mt19937(5)};
    for (int k = 0; k < 4; ++k) {
      const Bytes reply{2, 0, 0x55, 1, 2, 3, 4, 5, 6, 7};
      const PlannedReply plan = PlanReply(state, reply, 20);
      EXPECT_EQ(!plan.dropped, c.sent[k]) << "reply " << k + 1;
      if (plan.dropped) continue;
      EXPECT_EQ(plan.bytes.size(), c.size[k]) << "reply " << k + 1;
      int changed = 0;
      for (size_t i = 0; i < plan.bytes.size(); ++i) changed += plan.bytes[i] != reply[i];
      EXPECT_EQ(changed, c.changed[k]) << "reply " << k + 1;
      EXPECT_EQ(plan.delay_ms, c.delay_ms);
      // The fault text must be empty just when a reply leaves whole, unchanged and on time.
      // Cutting a 10-byte reply to 50 is therefore no fault, and corrupting every third names one
      // for reply 3 alone.
      EXPECT_EQ(plan.fault.empty(),
                c.config.late_ms == 0 && c.size[k] == reply.size() && c.changed[k] == 0);
    }
  }
}

}  // namespace
