// SPDX-License-Identifier: MIT
#include "support/sim_frame_log.h"

std::vector<LoggedSetValue> LoggedSetValues(const std::vector<std::string>& log, int model) {
  const std::string poll = model == 1 ? "REQUEST_ALL_DATA" : "REQUEST_CH_DATA CH1 ";
  std::vector<LoggedSetValue> sent;
  int polls = 0;
  for (const std::string& line : log) {
    if (line.find(poll) != std::string::npos) ++polls;
    if (line.find("accepted") == std::string::npos) continue;
    const std::size_t at = line.find("CTRL_SV_");
    if (at == std::string::npos) continue;
    LoggedSetValue v;
    v.ms = ((std::stoi(line.substr(0, 2)) * 60 + std::stoi(line.substr(3, 2))) * 60 +
            std::stoi(line.substr(6, 2))) *
               1000 +
           std::stoi(line.substr(9, 3));
    v.polls = polls;
    v.with_flow = line.compare(at, 16, "CTRL_SV_FLOW_SET") == 0;
    const std::size_t ch = line.find(" CH", at);
    v.channel = std::stoi(line.substr(ch + 3));
    v.value = std::stoi(line.substr(line.find("value ", at) + 6));
    if (v.with_flow) {
      const std::size_t flow = line.find("flow ", at) + 5;
      v.flow = line.substr(flow, line.find(' ', flow) - flow);
    }
    sent.push_back(v);
  }
  return sent;
}
