// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

// What one kvx-historian start asks for.
struct HistorianArgs {
  std::string broker;    // mqtt://host:port or mqtts://host:port
  std::string database;  // a libpq connection string
  // The dashboard's address and port; no dashboard without --http.
  std::string http_address = "127.0.0.1";
  int http_port = 0;
  std::string client_id = "kvx-historian";
  std::string share_group;
  std::string spool;         // empty: ./kvx-historian-spool, or under systemd's StateDirectory
  std::string folder = ".";  // where Publish.Set gives USERNAME, PASSWORD_FILE and CA_FILE
  int keep_days = 90;
  bool help = false;
};

struct HistorianParse {
  std::optional<HistorianArgs> args;
  std::string error;
};

HistorianParse ParseHistorianArgs(const std::vector<std::string>& args);

extern const char* const kHistorianUsage;
