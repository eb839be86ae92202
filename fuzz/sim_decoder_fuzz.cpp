#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "frame_decoder.h"

namespace {

// Garbage may come in other pieces but must be the same bytes.
void JoinGarbage(const std::vector<DecodeEvent>& events, Bytes& garbage) {
  garbage.clear();
  for (const auto& e : events) {
    if (e.kind == DecodeKind::Garbage)
      garbage.insert(garbage.end(), e.bytes.begin(), e.bytes.end());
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
  if (size < 1) return 0;
  const int model = data[0] & 1;
  const size_t chunk = 1 + (data[0] >> 1) % 16;
  ++data;
  --size;

  // Kept between runs for their room only, and emptied at the end of each, so that a run frees
  // what it allocates and libFuzzer suspects no leak.
  static std::vector<DecodeEvent> expected, got;
  static Bytes expected_garbage, got_garbage;

  FrameDecoder whole{model, {}};
  FeedDecoder(whole, data, size, expected);
  ExpireDecoder(whole, expected);

  FrameDecoder cut{model, {}};
  for (size_t at = 0; at < size; at += chunk) {
    FeedDecoder(cut, data + at, std::min(chunk, size - at), got);
  }
  ExpireDecoder(cut, got);

  JoinGarbage(expected, expected_garbage);
  JoinGarbage(got, got_garbage);
  if (expected_garbage != got_garbage || !SameFrames(expected, got)) std::abort();
  expected.clear();
  got.clear();
  return 0;
}
