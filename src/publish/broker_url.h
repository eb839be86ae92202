// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

// A broker as Publish.Set and --publish name it: mqtt://host:port, or mqtts://host:port for TLS.
// Without a port, the protocol's own (1883, 8883).
struct BrokerUrl {
  bool tls = false;
  std::string host;
  int port = 0;
};

// The broker of `url`, or none with the reason in `refusal`.
std::optional<BrokerUrl> ParseBrokerUrl(std::string_view url, std::string& refusal);

// "host:port", as the status line shows the broker.
std::string BrokerAddress(const BrokerUrl& broker);
