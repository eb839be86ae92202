// SPDX-License-Identifier: MIT
#include "protocol/report_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "support/channel_state_builder.h"
#include "support/controller_reports.h"

namespace {

// Runs the two report decoders on plain byte strings, with no port or station, and checks the
// result each returns. Every row of the case table holds the input and the expected outcome, and
// the loop picks the decoder by family. Both start from the same table `before`, so a channel the
// bytes say nothing of shows up with its old values. Join and Cut shape the inputs.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Keeps the first `size` bytes. A size above the current length would pad with zeros instead of
// cutting.
Bytes Cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// `channel` counts from 0, so {9, 2, "PV"} is the third block; `stage` names the field at which
// decoding stopped.
struct WantError {
  int number;
  int channel;
  std::string_view stage;
};

// The decoders on bytes alone, including lengths and shapes the readers never pass them.
TEST(ReportDecoder, BytesInChannelStatesOut) {
  const ChannelState old = ChannelStateBuilder().Unit(2).FullScale(111).SV(22).Scale(1000).PV(3.5);
  ChannelTable before;
  before.fill(old);
  const ReportedChannel one;
  ReportedChannel overflow;
  // One more than a signed 16-bit number holds.
  overflow.divisor = 32768;
  // Channel 2's block starts at 3 + 2 * 22 = 47. Cutting 16 bytes into it leaves two of the four
  // PV bytes, which sit at offsets 14 to 17.
  const Bytes two = AllChannelReportOf({one, std::nullopt, one});
  enum Family { AllChannel, Records };
  const struct Case {
    const char* what;
    Family family;
    Bytes bytes;
    // True only when the input was read through: the cut report is false although channel 0 came
    // out whole.
    bool stored;
    // True once a present channel was stored whole, even if a later block fails.
    bool present_stored;
    // After a failure the all-channel decoder leaves unreached channels as they were in `before`;
    // the records decoder makes each channel without a record absent, even for no bytes.
    std::vector<int> present;
    std::optional<WantError> error;
  } cases[] = {
      {"whole report", AllChannel, two, true, true, {0, 2}, {}},
      // An all-absent report answers no flow command.
      {"every channel absent", AllChannel, AllChannelReportOf({}), true, false, {}, {}},
      {"shorter than its header",
       AllChannel,
       {0x02, 0x00},
       false,
       false,
       {0, 1, 2, 3, 4, 5, 6, 7},
       {}},
      {"a header alone",
       AllChannel,
       {0x02, 0x00, 0x55},
       false,
       false,
       {0, 1, 2, 3, 4, 5, 6, 7},
       WantError{9, 0, "First"}},
      {"cut in channel 2's PV",
       AllChannel,
       Cut(two, 3 + 44 + 16),
       false,
       true,
       {0, 2, 3, 4, 5, 6, 7},
       WantError{9, 2, "PV"}},
      {"divisor past 16 bits",
       AllChannel,
       AllChannelReportOf({overflow}),
       false,
       false,
       {0, 1, 2, 3, 4, 5, 6, 7},
       WantError{6, 0, "자릿수"}},
      // Only the start of the bytes is read; the family check finds reports further in.
      {"report after a stray byte",
       AllChannel,
       Join({{0x00}, two}),
       false,
       false,
       {0, 1, 2, 3, 4, 5, 6, 7},
       {}},
      {"no bytes", Records, {}, false, false, {}, {}},
      {"records of channels 5 and 1",
       Records,
       Join({ChannelRecordOf(4, one), ChannelRecordOf(0, one)}),
       true,
       true,
       {0, 4},
       {}},
      {"a record short of its last byte",
       Records,
       Cut(ChannelRecordOf(3, one), 26),
       false,
       false,
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DecodedReport got = c.family == AllChannel ? DecodeAllChannelReport(c.bytes, before)
                                                     : DecodeChannelRecords(c.bytes, before);
    EXPECT_EQ(got.stored, c.stored);
    EXPECT_EQ(got.present_stored, c.present_stored);
    for (int i = 0; i < kChannelCount; ++i) {
      const bool present = std::find(c.present.begin(), c.present.end(), i) != c.present.end();
      EXPECT_EQ(got.channels[i].Present, present) << i;
      // What the reply does not say keeps its value.
      if (!present) {
        EXPECT_DOUBLE_EQ(got.channels[i].PV, old.PV) << i;
      }
    }
    // Must stop the test on a mismatch, since the lines below dereference got.error.
    ASSERT_EQ(got.error.has_value(), c.error.has_value());
    if (!c.error) continue;
    EXPECT_EQ(got.error->number, c.error->number);
    EXPECT_EQ(got.error->channel, c.error->channel);
    EXPECT_EQ(got.error->stage, c.error->stage);
  }
}

}  // namespace
