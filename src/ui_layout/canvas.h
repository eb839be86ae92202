// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "station/rgb.h"

struct Segment {
  int x1, y1, x2, y2;
};

// What graphs, lamps and frames draw through: the Qt canvas paints into a picture box's image,
// tests record the primitives and compare coordinates. Coordinates are pixels of the drawing
// surface.
struct Canvas {
  virtual ~Canvas() = default;
  virtual void Clear(Rgb back) = 0;
  virtual void Line(int x1, int y1, int x2, int y2, Rgb colour) = 0;
  // Many strokes of one colour; a canvas whose device takes them at once overrides it.
  virtual void Lines(std::span<const Segment> lines, Rgb colour) {
    for (const Segment& s : lines) Line(s.x1, s.y1, s.x2, s.y2, colour);
  }
  virtual void FilledBox(int x1, int y1, int x2, int y2, Rgb colour) = 0;
  virtual void FilledCircle(int x, int y, int radius, Rgb fill, Rgb outline) = 0;
  virtual void Pixel(int x, int y, Rgb colour) = 0;
  virtual void Text(int x, int y, const std::string& text, Rgb colour) = 0;
};
