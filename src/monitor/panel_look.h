// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "station/channel_table.h"
#include "ui_layout/canvas.h"

// What one refresh shows on a channel panel, decided from the table alone so the window only
// copies it onto its controls.
struct ValueBoxLook {
  Rgb back;
  bool enabled = false;
  std::optional<std::string> text;  // none: a box under edit keeps what was typed
};

enum ValueBox { kBoxPV, kBoxSV, kBoxFV, kBoxSUM };

struct PanelLook {
  bool present = false;
  std::array<ValueBoxLook, 4> boxes;  // indexed by ValueBox
  bool flow_label_enabled = false;
  Rgb sum_label;
  Rgb sum_time_label;
  bool totalizer_visible = false;
  bool play_enabled = false;
  bool stop_enabled = false;
  bool reset_enabled = false;
  std::optional<int> play_look;     // IMG_PLAY look; none: keep the picture
  std::optional<int> stop_look;     // IMG_STOP look
  std::optional<Rgb> panel_back;    // repaint the panel (erases its drawing); none: leave it
  std::optional<std::string> unit;  // none: leave the unit label
};

// edit_mode is 1 when this panel's SV box is under edit, 2 when its FS box is, else 0.
PanelLook MonitorPanelLook(const ChannelState& channel, bool sum_running, int edit_mode);
