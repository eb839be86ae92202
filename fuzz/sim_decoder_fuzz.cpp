#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "frame_decoder.h"

namespace {

// Frames must match one for one; garbage may come in other pieces but must be the same bytes.
struct Decoded {
  std::vector<DecodeEvent> frames;
  Bytes garbage;
};

void Add(Decoded& decoded, const std::vector<DecodeEvent>& events) {
  for (const auto& e : events) {
    if (e.kind == DecodeKind::Garbage) {
      decoded.garbage.insert(decoded.garbage.end(), e.bytes.begin(), e.bytes.end());
    } else {
      decoded.frames.push_back(e);
    }
  }
}

bool Same(const Decoded& a, const Decoded& b) {
  if (a.garbage != b.garbage || a.frames.size() != b.frames.size()) return false;
  for (size_t i = 0; i < a.frames.size(); ++i) {
    const DecodeEvent &x = a.frames[i], &y = b.frames[i];
    if (x.kind != y.kind || x.bytes != y.bytes || x.command != y.command) return false;
  }
  return true;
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

  FrameDecoder whole{model, {}};
  Decoded expected;
  Add(expected, FeedDecoder(whole, data, size));
  Add(expected, ExpireDecoder(whole));

  FrameDecoder cut{model, {}};
  Decoded got;
  for (size_t at = 0; at < size; at += chunk) {
    Add(got, FeedDecoder(cut, data + at, std::min(chunk, size - at)));
  }
  Add(got, ExpireDecoder(cut));

  if (!Same(expected, got)) std::abort();
  return 0;
}
