// SPDX-License-Identifier: MIT
#include "historian/historian_args.h"

#include <charconv>

#include "publish/broker_url.h"

// Turns the historian's command line into settings, or into one reason for refusing it.
// ParseHistorianArgs walks the options in name and value pairs, with Whole and ReadHttp reading
// the values that need more than a copy. Any of them stops the walk by throwing Failure, which is
// caught in ParseHistorianArgs and becomes parse.error. The two required options are checked after
// the walk, so options may come in any order.
const char* const kHistorianUsage =
    "Usage: kvx-historian --broker URL --database CONNINFO [--http [ADDRESS:]PORT] [options]\n"
    "Keeps every reading, event, status and alarm the stations publish in PostgreSQL, and shows\n"
    "them in a read-only dashboard.\n"
    "\n"
    "  --broker URL        mqtt://host:port or mqtts://host:port\n"
    "  --database CONNINFO\n"
    "                      a PostgreSQL connection string (\"host=db dbname=kvx user=kvx\"); a\n"
    "                      password belongs in ~/.pgpass or PGPASSFILE, not here\n"
    "  --http [ADDRESS:]PORT  the dashboard, on 127.0.0.1 unless ADDRESS is given\n"
    "  --client-id ID      the broker session's name, the same at every start (kvx-historian)\n"
    "  --share GROUP       share the load with other historians of GROUP ($share/GROUP/kvx/#)\n"
    "  --spool DIR         where messages wait for the database (./kvx-historian-spool, or\n"
    "                      $STATE_DIRECTORY/spool under systemd)\n"
    "  --keep-days N       raw readings kept, in days (90); the per-minute rollups stay for good\n"
    "  --folder DIR        the folder whose Publish.Set gives USERNAME, PASSWORD_FILE, CA_FILE "
    "(.)\n"
    "  --help              this text\n";

namespace {

struct Failure {
  std::string reason;
};

// from_chars takes no leading blank or "+", and the test of `end` refuses trailing text such as
// "90d". A number too large for int comes back as an error in `ec`.
int Whole(const std::string& option, const std::string& text, int least, int most) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < least || value > most) {
    throw Failure{option + " takes a whole number from " + std::to_string(least) + " to " +
                  std::to_string(most) + ", not \"" + text + "\""};
  }
  return value;
}

void ReadHttp(HistorianArgs& a, const std::string& text) {
  // The last colon splits address from port, so "[::1]:8080" gives "::1" and 8080. Without a colon
  // the text is all port and the address keeps its default.
  const std::size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    a.http_address = text.substr(0, colon);
    if (a.http_address.starts_with("[") && a.http_address.ends_with("]")) {
      a.http_address = a.http_address.substr(1, a.http_address.size() - 2);
    }
    // Tested after the brackets are stripped, so "[]:8080" is refused like ":8080".
    if (a.http_address.empty()) throw Failure{"--http names no address before the \":\""};
  }
  a.http_port =
      Whole("--http", colon == std::string::npos ? text : text.substr(colon + 1), 1, 65535);
}

}  // namespace

HistorianParse ParseHistorianArgs(const std::vector<std::string>& args) {
  HistorianParse parse;
  HistorianArgs a;
  try {
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& option = args[i];
      // Help returns at once, before the required options are checked, but a bad option ahead of
      // it is still refused.
      if (option == "--help" || option == "-h") {
        a.help = true;
        parse.args = a;
        return parse;
      }
      // The value is looked for before the name is checked, so a lone unknown option ends here
      // too; hence the double wording.
      if (i + 1 >= args.size()) throw Failure{option + " needs a value, or is unknown; see --help"};
      const std::string& value = args[++i];
      if (option == "--broker") {
        std::string refusal;
        // Parsed only to check it; the text itself is kept.
        if (!ParseBrokerUrl(value, refusal)) throw Failure{refusal};
        a.broker = value;
      } else if (option == "--database") {
        a.database = value;
      } else if (option == "--http") {
        ReadHttp(a, value);
      } else if (option == "--client-id") {
        if (value.empty() || value.size() > 64)
          throw Failure{"--client-id takes 1 to 64 characters"};
        a.client_id = value;
      } else if (option == "--share") {
        // The group is a single level of an MQTT topic filter, where "/" separates levels and "+"
        // and "#" are wildcards.
        if (value.empty() || value.find_first_of("/+#") != std::string::npos) {
          throw Failure{"--share takes a group name without \"/\", \"+\" or \"#\""};
        }
        a.share_group = value;
      } else if (option == "--spool") {
        a.spool = value;
      } else if (option == "--keep-days") {
        a.keep_days = Whole(option, value, 1, 36500);
      } else if (option == "--folder") {
        a.folder = value;
      } else {
        throw Failure{"unknown option " + option + "; see --help"};
      }
    }
    // An option given with an empty value is refused here as well.
    if (a.broker.empty()) throw Failure{"--broker URL is needed; see --help"};
    if (a.database.empty()) throw Failure{"--database CONNINFO is needed; see --help"};
  } catch (const Failure& f) {
    parse.error = f.reason;
    return parse;
  }
  parse.args = a;
  return parse;
}
