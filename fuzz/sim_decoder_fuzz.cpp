// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "frame_decoder.h"

namespace {

constexpr size_t kLongestStream = 512;

// The garbage bytes of `events` one after the other, whatever pieces they came in.
struct GarbageBytes {
  const std::vector<DecodeEvent>& events;
  std::size_t event = 0;
  std::size_t at = 0;

  // The next garbage byte, or -1 after the last.
  int Next() {
    for (; event < events.size(); ++event, at = 0) {
      const DecodeEvent& e = events[event];
      if (e.kind == DecodeKind::Garbage && at < e.bytes.size()) return e.bytes[at++];
    }
    return -1;
  }
};

// Garbage may come in other pieces but must be the same bytes.
bool SameGarbage(const std::vector<DecodeEvent>& a, const std::vector<DecodeEvent>& b) {
  GarbageBytes x{a}, y{b};
  for (;;) {
    const int p = x.Next();
    if (p != y.Next()) return false;
    if (p < 0) return true;
  }
}

// Frames must match one for one.
bool SameFrames(const std::vector<DecodeEvent>& a, const std::vector<DecodeEvent>& b) {
  auto x = a.begin(), y = b.begin();
  for (;; ++x, ++y) {
    while (x != a.end() && x->kind == DecodeKind::Garbage) ++x;
    while (y != b.end() && y->kind == DecodeKind::Garbage) ++y;
    if (x == a.end() || y == b.end()) return x == a.end() && y == b.end();
    if (x->kind != y->kind || x->bytes != y->bytes || x->reason != y->reason ||
        x->command != y->command)
      return false;
  }
}

}  // namespace

// The simulator's receiver on any byte stream: no crash, and the stream decodes the same however it
// is cut (the first byte picks the family and the cut size).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The decoder holds at most one unfinished frame of 13 bytes: a longer stream only repeats what
  // a few hundred bytes show, at a cost that grows with its length.
  if (size < 1 || size > kLongestStream) return 0;
  const int model = data[0] & 1;
  const size_t chunk = 1 + (data[0] >> 1) % 16;
  ++data;
  --size;

  // Kept between runs for their room only, and emptied at the end of each, so that a run frees
  // what it allocates and libFuzzer suspects no leak.
  static std::vector<DecodeEvent> expected, got;

  FrameDecoder whole{model, {}};
  FeedDecoder(whole, data, size, expected);
  ExpireDecoder(whole, expected);

  FrameDecoder cut{model, {}};
  for (size_t at = 0; at < size; at += chunk) {
    FeedDecoder(cut, data + at, std::min(chunk, size - at), got);
  }
  ExpireDecoder(cut, got);

  if (!SameGarbage(expected, got) || !SameFrames(expected, got)) std::abort();
  expected.clear();
  got.clear();
  return 0;
}
