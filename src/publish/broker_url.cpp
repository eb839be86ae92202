// SPDX-License-Identifier: MIT
#include "publish/broker_url.h"

#include <charconv>

#include "common/one_line_text.h"

namespace {

// The URL as a refusal may show it: the scheme and the host with its port. A path or query may hold
// a password, and so may what stands before an "@"; neither is ever shown.
std::string Shown(std::string_view url) {
  const std::size_t scheme = url.find("://");
  const bool named = scheme != std::string_view::npos &&
                     url.substr(0, scheme).find_first_of("/?#@") == std::string_view::npos;
  const std::size_t host = named ? scheme + 3 : 0;
  std::string_view authority = url.substr(host, url.find_first_of("/?#", host) - host);
  // The last "@" counts, so a password with an "@" of its own is cut whole: "u:p@q@h" leaves "h".
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority = authority.substr(at + 1);
  }
  return OneLineText(std::string(url.substr(0, host)) + std::string(authority));
}

}  // namespace

// Peels the URL from the outside in: scheme, closing slash, port, then host. `refusal` is written
// only on the paths that return none.
std::optional<BrokerUrl> ParseBrokerUrl(std::string_view url, std::string& refusal) {
  BrokerUrl broker;
  std::string_view rest;
  if (url.starts_with("mqtt://")) {
    rest = url.substr(7);
  } else if (url.starts_with("mqtts://")) {
    broker.tls = true;
    rest = url.substr(8);
  } else {
    refusal = "the broker URL \"" + Shown(url) + "\" must start with mqtt:// or mqtts://";
    return std::nullopt;
  }
  // Not echoed: what stands before an "@" may be a password.
  if (rest.find('@') != std::string_view::npos) {
    refusal =
        "the broker URL holds a user name or password, and secrets do not belong in it: give "
        "mqtt://host:port, the user name as USERNAME in Publish.Set and the password in a file "
        "that PASSWORD_FILE names";
    return std::nullopt;
  }
  // The "@" test above covered the path and query too, so no refusal from here on quotes a URL
  // that has one.
  const std::size_t path = rest.find_first_of("/?#");
  if (path != std::string_view::npos) {
    if (rest.substr(path) != "/") {
      refusal = "the broker URL \"" + Shown(url) +
                "\" has a path or query after it, not shown since it may hold a password; name "
                "the broker by mqtt://host:port alone";
      return std::nullopt;
    }
    // A lone closing "/" is accepted but must go, or "1883/" would fail as a port.
    rest.remove_suffix(1);
  }
  broker.port = broker.tls ? 8883 : 1883;
  const std::size_t colon = rest.rfind(':');
  std::string_view host = rest;
  // A "]" after the last colon means the colon belongs to an IPv6 address: "[::1]" keeps the
  // default port, while "[::1]:1884" splits before 1884.
  if (colon != std::string_view::npos && rest.find(']', colon) == std::string_view::npos) {
    host = rest.substr(0, colon);
    const std::string_view port = rest.substr(colon + 1);
    int value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first character that is no digit, so the end test refuses "1883x".
    // An empty port or one too big for an int sets ec, and a negative one parses but falls below
    // 1.
    if (ec != std::errc{} || end != port.data() + port.size() || value < 1 || value > 65535) {
      refusal = "the broker URL \"" + Shown(url) + "\" has no port 1 to 65535 after the \":\"";
      return std::nullopt;
    }
    broker.port = value;
  }
  // A name or an IPv4 address, or an IPv6 address in brackets (with its zone after a "%").
  constexpr std::string_view kName =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-_";
  const bool bracketed = host.starts_with("[") && host.ends_with("]");
  if (bracketed) host = host.substr(1, host.size() - 2);
  const std::size_t zone = bracketed ? host.find('%') : std::string_view::npos;
  const std::string_view address = host.substr(0, zone);
  const bool named =
      bracketed
          ? address.find(':') != std::string_view::npos &&
                address.find_first_not_of("0123456789abcdefABCDEF:.") == std::string_view::npos &&
                (zone == std::string_view::npos ||
                 host.substr(zone + 1).find_first_not_of(kName) == std::string_view::npos)
          : !host.empty() && host.find_first_not_of(kName) == std::string_view::npos;
  if (!named) {
    refusal = "the broker URL \"" + Shown(url) + "\" names no host";
    return std::nullopt;
  }
  // Kept without brackets but with its zone: "[fe80::1%eth0]:1884" gives "fe80::1%eth0".
  broker.host = std::string(host);
  return broker;
}

std::string BrokerAddress(const BrokerUrl& broker) {
  return broker.host + ":" + std::to_string(broker.port);
}
