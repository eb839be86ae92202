// SPDX-License-Identifier: MIT
#include "ctl/qt_ctl_plot.h"

#include "common/run_time_error.h"
#include "ctl/ctl_run.h"
#include "ctl/plot_refusal.h"
#include "review/qt_plot_export.h"
#include "review/run_events.h"
#include "review/run_file.h"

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
  view.width = request.width;
  view.height = request.height;
  if (request.channels) view.channel_shown = *request.channels;
  FitAll(view, *run);
  if (request.from) ZoomTo(view, *request.from, *request.to, view.low, view.high);
  const std::string failure = WritePlotFile(request.out, *run, events, view);
  if (!failure.empty()) {
    err << "kvx-ctl: " << failure << "\n";
    return kCtlRefused;
  }
  out << request.out << "\n";
  return kCtlOk;
}
