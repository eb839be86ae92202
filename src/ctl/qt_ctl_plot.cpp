// SPDX-License-Identifier: MIT
#include "ctl/qt_ctl_plot.h"

#include <QString>
#include <filesystem>

#include "common/one_line_text.h"
#include "common/run_time_error.h"
#include "ctl/ctl_run.h"
#include "ctl/plot_refusal.h"
#include "ctl/told_line.h"
#include "review/qt_plot_export.h"
#include "review/run_events.h"
#include "review/run_file.h"
#include "review/run_reading.h"

namespace {

// A4 in points.
constexpr int kA4Long = 842;
constexpr int kA4Short = 595;

}  // namespace

int RunCtlPlot(const CtlRequest& request, std::ostream& out, std::ostream& err) {
  if (const std::string refusal = PlotOutRefusal(request); !refusal.empty()) {
    TellLine(err, refusal);
    return kCtlRefused;
  }
  std::optional<OpenedRun> opened;
  try {
    opened = OpenRun(request.csv);
  } catch (const RunFileError& e) {
    TellLine(err, e.what());
    return kCtlRefused;
  } catch (const RunTimeError& e) {
    TellLine(err, request.csv + ": " + e.description + " (" + std::to_string(e.number) + ")");
    return kCtlRefused;
  }
  const RunData& run = opened->run;
  const RunEvents& events = opened->events;
  if (const std::string refusal = PlotRangeRefusal(request, run, events); !refusal.empty()) {
    TellLine(err, refusal);
    return kCtlRefused;
  }
  const std::string note = SkippedRowsNote(run);
  if (!note.empty()) TellLine(err, request.csv + ": " + note);

  PlotView view;
  const bool pdf = IsPdfPath(request.out);
  // A PDF is for paper: an A4 page, landscape, in light colours unless asked otherwise.
  view.width = pdf && !request.size_given ? kA4Long : request.width;
  view.height = pdf && !request.size_given ? kA4Short : request.height;
  if (request.channels) view.channel_shown = *request.channels;
  view.scale = request.axis == "percent" ? ValueScale::Percent
               : request.axis == "unit"  ? ValueScale::PerUnit
                                         : ValueScale::Shared;
  view.axis = request.time == "sample"  ? TimeAxis::Samples
              : request.time == "local" ? TimeAxis::LocalTime
                                        : TimeAxis::Elapsed;
  view.theme =
      request.theme == "light" || (request.theme.empty() && pdf) ? Theme::Light : Theme::Dark;
  // A file's name may hold what a picture's text cannot: a line break, a control character.
  view.title =
      request.title.value_or(OneLineText(std::filesystem::path(request.csv).filename().string()));
  FitAll(view, run, &events);
  if (request.from || request.to) {
    // --from alone runs to the end, --to alone from the start.
    const auto end = static_cast<int32_t>(run.Samples()) - 1;
    ZoomTo(view, request.from.value_or(0), request.to.value_or(end), view.low, view.high);
    // The heading names the part now.
    FitLegend(view, run, events);
  }
  const std::string failure = WritePlotFile(request.out, run, events, view);
  if (!failure.empty()) {
    TellLine(err, failure);
    return kCtlRefused;
  }
  out << request.out << "\n";
  // The process ends next (main leaves at once): a week's columns go back to the system with it
  // instead of being freed one by one.
  static std::optional<OpenedRun> kept;
  kept = std::move(opened);
  return kCtlOk;
}
