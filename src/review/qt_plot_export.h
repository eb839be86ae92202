// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>

#include "review/run_plot.h"

// The picture of a run written as PNG, SVG or PDF, chosen by the extension of `path`
// (.png, .svg, .pdf, any case), view.width x view.height pixels (points on the PDF page).
// Needs a QGuiApplication. Returns what went wrong, or empty when the file is written.
std::string WritePlotFile(const std::filesystem::path& path, const RunData& run,
                          const RunEvents& events, const PlotView& view,
                          const PlotOverlay* overlay = nullptr);

// A PDF by its name (any case): a picture for paper.
bool IsPdfPath(const std::filesystem::path& path);

// The picture as an image, for the window and the tests.
class QImage;
QImage PlotImage(const RunData& run, const RunEvents& events, const PlotView& view,
                 const PlotOverlay* overlay = nullptr);
