// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "ui_layout/canvas.h"

// A canvas that keeps every primitive in order, so tests compare coordinates and colours.
class RecordingCanvas : public Canvas {
 public:
  enum class Kind { Clear, Line, FilledBox, FilledCircle, Pixel, Text };

  // Fields a primitive has no use for stay at zero or empty, so the member-wise comparison also
  // catches a value passed in the wrong place: a pixel at 3, 4 has x1 = 3, y1 = 4 and x2 = y2 = 0.
  struct Call {
    Kind kind;
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    int radius = 0;
    Rgb colour;
    Rgb outline;
    std::string text;
    friend bool operator==(const Call&, const Call&) = default;
  };

  // A clear is recorded like the other primitives and drops nothing recorded earlier, so tests can
  // check that it came first.
  void Clear(Rgb back) override { calls.push_back({Kind::Clear, 0, 0, 0, 0, 0, back, {}, {}}); }
  void Line(int x1, int y1, int x2, int y2, Rgb colour) override {
    calls.push_back({Kind::Line, x1, y1, x2, y2, 0, colour, {}, {}});
  }
  void FilledBox(int x1, int y1, int x2, int y2, Rgb colour) override {
    calls.push_back({Kind::FilledBox, x1, y1, x2, y2, 0, colour, {}, {}});
  }
  void FilledCircle(int x, int y, int radius, Rgb fill, Rgb outline) override {
    calls.push_back({Kind::FilledCircle, x, y, 0, 0, radius, fill, outline, {}});
  }
  void Pixel(int x, int y, Rgb colour) override {
    calls.push_back({Kind::Pixel, x, y, 0, 0, 0, colour, {}, {}});
  }
  void Text(int x, int y, const std::string& text, Rgb colour) override {
    calls.push_back({Kind::Text, x, y, 0, 0, 0, colour, {}, text});
  }

  // Copies the matching calls in the order drawn; an empty result means none of that kind was
  // recorded.
  std::vector<Call> Of(Kind kind) const {
    std::vector<Call> out;
    for (const Call& c : calls) {
      if (c.kind == kind) out.push_back(c);
    }
    return out;
  }

  std::vector<Call> calls;
};
