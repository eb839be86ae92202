// SPDX-License-Identifier: MIT
#include "ctl/qt_ctl_plot.h"

#include <QString>
#include <filesystem>

#include "common/run_time_error.h"
#include "ctl/ctl_run.h"
#include "ctl/plot_refusal.h"
#include "review/qt_plot_export.h"
#include "review/run_events.h"
#include "review/run_file.h"

namespace {

// A4 in points.
constexpr int kA4Long = 842;
constexpr int kA4Short = 595;

}  // namespace

int RunCtlPlot(const CtlRequest& request, std::ostream& out, std::ostream& err) {
  if (const std::string refusal = PlotOutRefusal(request); !refusal.empty()) {
    err << "kvx-ctl: " << refusal << "\n";
    return kCtlRefused;
  }
  std::optional<RunData> run;
  try {
    run = ReadRunFile(request.csv);
  } catch (const RunFileError& e) {
    err << "kvx-ctl: " << e.what() << "\n";
    return kCtlRefused;
  } catch (const RunTimeError& e) {
    err << "kvx-ctl: " << request.csv << ": " << e.description << " (" << e.number << ")\n";
    return kCtlRefused;
  }
  if (const std::string refusal = PlotRangeRefusal(request, *run); !refusal.empty()) {
    err << "kvx-ctl: " << refusal << "\n";
    return kCtlRefused;
  }
  const std::string note = SkippedRowsNote(*run);
  if (!note.empty()) err << "kvx-ctl: " << request.csv << ": " << note << "\n";
  const RunEvents events = ReadRunEvents(request.csv, static_cast<int64_t>(run->Samples()) - 1);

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
  view.title = request.title.value_or(std::filesystem::path(request.csv).filename().string());
  FitAll(view, *run, &events);
  if (request.from) ZoomTo(view, *request.from, *request.to, view.low, view.high);
  const std::string failure = WritePlotFile(request.out, *run, events, view);
  if (!failure.empty()) {
    err << "kvx-ctl: " << failure << "\n";
    return kCtlRefused;
  }
  out << request.out << "\n";
  // The process ends next (main leaves at once): a week's columns go back to the system with it
  // instead of being freed one by one.
  static std::optional<RunData> kept;
  kept = std::move(run);
  return kCtlOk;
}
