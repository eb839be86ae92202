// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct ChannelState;
struct Station;

// The run's description (kRunInfoPrefix, kChannelInfoPrefix) as the station writes it.
std::string RunInfoText(int model, std::string_view version, std::string_view port);
// `channel` 0 to 7; the unit as the monitor shows it, without its brackets.
std::string ChannelInfoText(int channel, const ChannelState& state);

// At a logging start: the run line (once per run) and the channel lines of NoteChannelChanges.
void NoteRunMetadata(Station& station);
// A channel line for every present channel whose unit, full scale or decimal scale differ from its
// last line, or that has none yet (it answered for the first time). Nothing while no run is open.
void NoteChannelChanges(Station& station);
// The same after sample `sample`, for what the latest report and the one before it agree on: a
// garbled reply describes nothing, and a real change gets its line at its second report. The first
// sample describes a channel that has no line yet from its one report, as the start does, so a run
// started before any report is described at sample 0.
void NoteAgreedChannelChanges(Station& station, int32_t sample);
