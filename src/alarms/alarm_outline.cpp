// SPDX-License-Identifier: MIT
#include "alarms/alarm_outline.h"

#include "alarms/alarm_evaluation.h"

// Puts alarm states into a window as names, a one-line summary and a coloured outline, and tells
// whether a click hits that outline. The names follow ShownAlarm, so the lowest active rule speaks
// for its channel.
std::string ShownAlarmName(const ChannelAlarmStates& states) {
  return AlarmShortName(ShownAlarm(states));
}

std::string AlarmSummaryText(const AlarmBoard& board) {
  std::string first;
  int more = 0;
  for (int c = 0; c < kChannelCount; ++c) {
    const int rule = ShownAlarm(board.States[c]);
    if (rule == kAlarmRuleCount) continue;
    if (first.empty()) {
      first = "CH" + std::to_string(c + 1) + " " + AlarmShortName(rule);
      // Counts over the whole board less the one named, so further rules on the same channel are
      // included.
      more = ActiveAlarmCount(board) - 1;
    }
  }
  return more > 0 ? first + " +" + std::to_string(more) : first;
}

void DrawAlarmOutline(Canvas& canvas, const ControlRect& p, bool active, Rgb back) {
  const Rgb edge = active ? kAlarmRed : back;
  const int w = kAlarmOutlineWidth;
  const int left = p.left, top = p.top;
  const int right = p.left + p.width - 1, bottom = p.top + p.height - 1;
  // The panel's four corner pixels are its frame's (lightened by the layout pass): left alone.
  canvas.FilledBox(left + 1, top, right - 1, top, edge);
  // Box ends are inclusive. With a width of 3, this fills the second and third rows, and the sides
  // start at the fourth.
  canvas.FilledBox(left, top + 1, right, top + w - 1, edge);
  canvas.FilledBox(left, bottom - w + 1, right, bottom - 1, edge);
  canvas.FilledBox(left + 1, bottom, right - 1, bottom, edge);
  canvas.FilledBox(left, top + w, left + w - 1, bottom - w, edge);
  canvas.FilledBox(right - w + 1, top + w, right, bottom - w, edge);
}

void DrawAlarmName(Canvas& canvas, const ControlRect& strip, const std::string& name, Rgb back) {
  canvas.FilledBox(strip.left, strip.top, strip.left + strip.width - 1,
                   strip.top + strip.height - 1, back);
  if (!name.empty()) canvas.Text(strip.left, strip.top, name, kAlarmRed);
}

bool OnAlarmOutline(const ControlRect& p, int x, int y) {
  // A little wider than drawn: the outline is thin to hit.
  const int band = kAlarmOutlineWidth + 3;
  const bool inside = x >= 0 && y >= 0 && x < p.width && y < p.height;
  // With a band of 6 and a width of 100, columns 0 to 5 and 94 to 99 hit.
  return inside && (x < band || y < band || x >= p.width - band || y >= p.height - band);
}

bool ChannelWatched(const ChannelAlarmRules& rules, const ChannelAlarmStates& states) {
  for (int r = 0; r < kAlarmRuleCount; ++r) {
    // A rule just switched off can stay active until the next report, and its outline must be
    // shown until then.
    if (rules[r].On || states[r].Active) return true;
  }
  return false;
}
