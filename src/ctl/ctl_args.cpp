// SPDX-License-Identifier: MIT
#include "ctl/ctl_args.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "common/number_text.h"
#include "common/one_line_text.h"
#include "common/run_time_error.h"
#include "ctl/strict_value.h"

// Turns the words of a command line into a CtlRequest or one line of refusal. ParseCtlArgs works
// in two passes: the first sorts the words into positionals and options known to kOptions; the
// second, once the action is known, checks that each option belongs to it and lets the option's
// rule store its value. Checks that weigh several options or positionals against each other
// follow. Helpers such as Number, OneOf and ChannelList refuse by throwing Failure, which
// ParseCtlArgs catches and returns as text.
const char* const kCtlUsage =
    "kvx-ctl: a command-line companion of the KVX station\n"
    "\n"
    "Usage:\n"
    "  kvx-ctl frame --model M COMMAND [CH] [VALUE] [--scale S] [--flow ON|OFF] [--unit-code U]\n"
    "      Print the frame COMMAND becomes, as hex, without opening a port.\n"
    "  kvx-ctl (--port N | --device PATH) --model M [--baud B] read [--csv | --json]\n"
    "      Poll once as the Channel Monitor does and print the channel table; no reply is an\n"
    "      error.\n"
    "  kvx-ctl (--port N | --device PATH) --model M [--baud B] send COMMAND CH [VALUE] [--flow "
    "ON|OFF]\n"
    "      Poll once, then send one command with the channel's scale and unit from that poll\n"
    "      (nothing is sent without a reply, or to a channel the reply shows absent). What the\n"
    "      windows would hold back is refused: an SV above the channel's full scale, a full\n"
    "      scale changed while its flow is on.\n"
    "  kvx-ctl (--port N | --device PATH) --model M [--baud B] log --seconds S --out FILE\n"
    "          [--alarms FILE]\n"
    "      Take one sample per second for S seconds into an all-channel CSV logging file.\n"
    "      Every row reaches the disk as it is taken; Ctrl-C ends the log cleanly. A sample\n"
    "      without a reply is told on stderr and its row repeats the last values; a log that\n"
    "      never got one ends with status 2. FILE must be a regular file or a new name, and\n"
    "      none a station keeps (*.Set, *.journal, its lock, *.bad, ... recovered.CSV, a\n"
    "      saved [CHn]... or [ALL]... run, a left *.<16 hex digits>.tmp of its own that its\n"
    "      start removes) nor one with a second name (a hard link).\n"
    "  kvx-ctl (--port N | --device PATH) --model M [--baud B] run --program FILE\n"
    "          [--ramps FILE] [--channels LIST] --seconds S --out FILE [--alarms FILE]\n"
    "      Log as log does and run the timer programs of FILE (a TimerSetting.Set) as the\n"
    "      History View runs them: each step is sent at its time after the start, one command\n"
    "      per second at most, loop marks repeating their channel; while the controller is\n"
    "      lost the programs hold. A program with a step the windows would not send (an SV\n"
    "      below 0 or above its channel's full scale, a flow other than ON, OFF or empty) is\n"
    "      refused before anything is sent. One line per command sent, with what its frame\n"
    "      carried: the SV at the channel's scale and the flow as the family reads it.\n"
    "      The steps' ramps (a Ramps.Set) move their SV in a straight line, one command a\n"
    "      second at most, sharing the seconds with the other channels' steps; a ramp file\n"
    "      that does not read is refused before anything is sent, as is a ramp past its\n"
    "      channel's full scale. A ramp's lines are marked \"ramp\".\n"
    "  kvx-ctl plot FILE.CSV --out FILE.(png|svg|pdf) [--channels LIST] [--from S] [--to S]\n"
    "          [--size WxH] [--axis shared|percent|unit] [--time elapsed|sample|local]\n"
    "          [--theme dark|light] [--title TEXT]\n"
    "      Draw a saved run (a logging file with its event file beside it) as kvx-review\n"
    "      shows it, without a display: PNG, SVG or PDF by the extension of --out, with a\n"
    "      heading (the title; the start, the length and the channels with their units) and\n"
    "      a legend.\n"
    "  kvx-ctl stats FILE.CSV [--from S] [--to S] [--channels LIST] [--csv]\n"
    "      Print the statistics of a range of a saved run as kvx-review's range table shows\n"
    "      them: one row per channel and unit (a channel whose unit changed within the range\n"
    "      has a row for each), then what the figures stand on (unit changes, pauses). With\n"
    "      --csv the table alone, with a header row.\n"
    "  kvx-ctl cut FILE.CSV [--from S] [--to S] --out NEW.CSV\n"
    "      Write a range of a saved run as a logging file with its event file (NEW.LOG), as\n"
    "      kvx-review's \"Export range CSV...\" does: the run's description at the range's\n"
    "      start, its changes and events within, numbered from 0. NEW.CSV and NEW.LOG must be\n"
    "      new names, and neither may be the run or its event file under any name; a NEW\n"
    "      ending in .LOG (its own event file) and a range without a row read are refused.\n"
    "  kvx-ctl watch --broker URL [--station ID]\n"
    "      Listen to the broker and print the live table of every station it hears (or of\n"
    "      station ID), each time a station reports. Ctrl-C ends it.\n"
    "  kvx-ctl export --database CONNINFO --station ID --from TIME --to TIME --out FILE.CSV\n"
    "      Write station ID's readings of that time, as kvx-historian keeps them, as an\n"
    "      all-channel logging file with its event file (FILE.LOG: the run's description\n"
    "      and events); a second the station did not report repeats the last values.\n"
    "      TIME is ISO 8601, with or without its UTC offset (without: this PC's local time).\n"
    "      FILE.CSV and FILE.LOG must be new names.\n"
    "\n"
    "Options:\n"
    "  --model M       0 for the KVX-200 family, 1 for the KVX-1000 family\n"
    "  --port N        serial port N: the link COMN in the current folder when it exists,\n"
    "                  else the adapter Ports.Set there gives N, else /dev/ttyS(N-1); without\n"
    "                  the link, a Ports.Set that does not read refuses --port\n"
    "  --device PATH   a serial device path instead of a port number\n"
    "  --folder DIR    read a station's files from its folder DIR instead of the current one:\n"
    "                  its COMN links and Ports.Set for --port, its Publish.Set, and for log\n"
    "                  and run its Alarms.Set when --alarms gives none\n"
    "  --baud B        baud rate, default 9600 (no parity, 8 data bits, 1 stop bit)\n"
    "  --scale S       frame: the channel's decimal scale for SV_SET and SV_FLOW_SET (1, 10,\n"
    "                  100 or 1000), default 1; send takes it from its poll\n"
    "  --flow ON|OFF   flow state of SV_FLOW_SET (required for it)\n"
    "  --unit-code U   frame: the unit a KVX-200 SV_FLOW_SET frame carries (0, 1 or 2),\n"
    "                  default 0; send takes it from its poll\n"
    "  --csv, --json   table format of read (--csv: of stats too)\n"
    "  --alarms FILE   log and run: watch the channels with the alarm rules of FILE (an\n"
    "                  Alarms.Set); each alarm start and end is told on stderr and written\n"
    "                  as an event line beside the CSV\n"
    "  --program FILE  the timer programs of run\n"
    "  --ramps FILE    the ramps of run (a Ramps.Set); default: the Ramps.Set beside\n"
    "                  --program when there is one\n"
    "  --channels LIST the channels whose programs run (plot: are drawn; stats: have\n"
    "                  rows), e.g. 1,2,4; default: every channel present at the start\n"
    "                  (plot, stats: in the file)\n"
    "  --from S, --to S  plot, stats and cut: the range, in seconds (samples) after the\n"
    "                  start, both included; --from alone runs to the end, --to alone from\n"
    "                  the start, neither is the whole run; export: the times of the\n"
    "                  range, at most 32 days apart\n"
    "  --size WxH      plot: the picture in pixels, default 1200x600 (a PDF: an A4 page,\n"
    "                  landscape)\n"
    "  --axis A        plot: shared (one value axis, default), percent (each channel in\n"
    "                  percent of its full scale) or unit (one axis per unit, left and\n"
    "                  right; more than two units are drawn in percent); percent and unit\n"
    "                  need the units and full scales of the event file, else shared\n"
    "  --time T        plot: elapsed (default), sample or local (the clock, with dates)\n"
    "  --theme T       plot: dark or light; default light for a PDF, dark otherwise\n"
    "  --title TEXT    plot: the heading's title (printable text, no control character),\n"
    "                  default the run's file name\n"
    "  --publish URL   log and run: publish every sample and event to the broker at URL\n"
    "                  (mqtt://host:port or mqtts://host:port); Publish.Set in the current\n"
    "                  folder may name it, with USERNAME, PASSWORD_FILE and CA_FILE\n"
    "  --station-id ID log and run: the station's name in the topics, default the host name\n"
    "                  (with --folder DIR: the host name, \"-\" and the folder's name)\n"
    "  --broker URL    watch: the broker to listen to\n"
    "  --station ID    watch: only this station; export: the station exported\n"
    "  --database CONNINFO  export: the historian's PostgreSQL connection string\n"
    "\n"
    "COMMAND: SAFE_ON SAFE_OFF SUM_PLAY SUM_STOP SUM_RESET FLOW_ON FLOW_OFF SV_SET FV_SET\n"
    "         SV_FLOW_SET UNIT_SET REQUEST_ALL_DATA REQUEST_CH_DATA (the CTRL_ prefix is "
    "optional)\n"
    "CH is the channel as operators number it, 1 to 8. VALUE is the number of SV_SET, FV_SET and\n"
    "SV_FLOW_SET, and the unit code (0 sccm, 1 slpm, 2 per) of UNIT_SET. It must be one number\n"
    "and nothing else: an optional sign, digits with at most one \".\", an optional exponent\n"
    "(none for FV_SET, whose digits after the \".\" set the decimals, at most 3, and whose value\n"
    "is at most 5000); a negative one is refused. Each option is given once, and only to an\n"
    "action and command that use it.\n"
    "\n"
    "Errors print one line on stderr and exit with status 2; nothing is sent then.\n";

namespace {

// CommandByName searches only this list, so a Command that is not in it is answered as unknown
// when typed.
constexpr std::array kCommands = {
    Command::SAFE_ON,         Command::SAFE_OFF,    Command::SUM_PLAY, Command::SUM_STOP,
    Command::SUM_RESET,       Command::FLOW_ON,     Command::FLOW_OFF, Command::SV_SET,
    Command::FV_SET,          Command::SV_FLOW_SET, Command::UNIT_SET, Command::REQUEST_ALL_DATA,
    Command::REQUEST_CH_DATA,
};

std::string Upper(std::string text) {
  // toupper is defined only for EOF and the values of unsigned char, hence the lambda's parameter
  // type; a negative plain char passed to it would be undefined behaviour.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Finds a command whatever the case it is typed in, with or without its prefix: for a full name
// CTRL_FLOW_ON, "flow_on" becomes FLOW_ON and equals the name from its sixth character on. The
// full names are compared as they are, so they have to be upper case to be found.
std::optional<Command> CommandByName(const std::string& typed) {
  std::string name = Upper(typed);
  for (Command c : kCommands) {
    std::string full(CommandName(c));
    if (name == full || (full.starts_with("CTRL_") && name == full.substr(5))) return c;
  }
  return std::nullopt;
}

// A whole number within [low, high], written strictly, or nullopt.
std::optional<int32_t> WholeNumber(const std::string& text, int32_t low, int32_t high) {
  // Digits only: "1e3", "60.0" or "+5" may mean what they seem, but a typo that reads as a number
  // must not pass for one.
  const std::size_t digits = text.starts_with('-') ? 1 : 0;
  // The size test catches a text without any digit: "" has size 0 with digits 0, and "-" has size
  // 1 with digits 1.
  if (text.size() == digits || text.find_first_not_of("0123456789", digits) != std::string::npos) {
    return std::nullopt;
  }
  // Digits alone can still be too large: "3000000000" raises Overflow in StrictToInt32. It has to
  // become nullopt here, because ParseCtlArgs catches Failure and not RunTimeError.
  try {
    const int32_t n = StrictToInt32(text);
    if (n < low || n > high) return std::nullopt;
    return n;
  } catch (const RunTimeError&) {
    return std::nullopt;
  }
}

// Decides whether ParseCtlArgs reads one more positional after the channel. For a command not
// named here, a number typed there is left over and refused as unexpected.
bool TakesValue(Command c) {
  return c == Command::SV_SET || c == Command::FV_SET || c == Command::SV_FLOW_SET ||
         c == Command::UNIT_SET;
}

// Thrown to give up parsing, carrying the line to be returned. It does not derive from
// std::exception and is caught only in ParseCtlArgs, so a helper that throws it has to be called
// within that try block.
struct Failure {
  std::string text;
};

// `text` when it is one of `choices`, else the refusal naming them.
std::string OneOf(const std::string& option, const std::string& text,
                  std::initializer_list<const char*> choices) {
  // Grows while the choices are tried, so it holds the full list, such as "dark, light", by the
  // time none has matched.
  std::string named;
  for (const char* choice : choices) {
    if (text == choice) return text;
    named += (named.empty() ? "" : ", ") + std::string(choice);
  }
  throw Failure{option + " takes " + named + ", not \"" + text + "\""};
}

// "1,2,4": channels as operators number them, each once.
std::array<bool, kChannelCount> ChannelList(const std::string& text) {
  std::array<bool, kChannelCount> chosen{};
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // At the last item `comma` is npos, and npos - start is still at least the length that
    // remains, so substr takes the rest of the text.
    const std::string item = text.substr(start, comma - start);
    auto ch = WholeNumber(item, 1, kChannelCount);
    // A channel named twice is refused like a bad one. "1,,2" and "1," are refused too, since each
    // yields an empty item, which WholeNumber rejects; after a trailing comma `start` equals the
    // size, which substr allows.
    if (!ch || chosen[*ch - 1]) {
      throw Failure{"--channels takes channels 1 to 8 once each, separated by commas, not \"" +
                    text + "\""};
    }
    // Operators count from 1 and the array from 0, so "1,2,4" sets the elements 0, 1 and 3.
    chosen[*ch - 1] = true;
    if (comma == std::string::npos) return chosen;
    start = comma + 1;
  }
}

// WholeNumber for an option's value, with a refusal that names the option, the range and the text.
// "--model" with "2" and the range 0 to 1 gives: --model takes a whole number from 0 to 1, not
// "2".
int32_t Number(const std::string& option, const std::string& text, int32_t low, int32_t high) {
  auto n = WholeNumber(text, low, high);
  if (!n) {
    throw Failure{option + " takes a whole number from " + std::to_string(low) + " to " +
                  std::to_string(high) + ", not \"" + text + "\""};
  }
  return *n;
}

// One of `allowed`, as the protocol knows them.
int16_t OneOf(const std::string& option, const std::string& text,
              std::initializer_list<int16_t> allowed, const std::string& shown) {
  // Reading within the range of int16_t first keeps the cast at the end exact. The allowed set
  // then decides: 5 as a unit code passes this line and fails the next test.
  auto n = WholeNumber(text, -32768, 32767);
  if (!n || std::find(allowed.begin(), allowed.end(), *n) == allowed.end()) {
    throw Failure{option + " takes " + shown + ", not \"" + text + "\""};
  }
  return static_cast<int16_t>(*n);
}

using Action = CtlRequest::Action;

// Gives each action a bit of its own, so a set of actions is one unsigned and membership is a
// single AND. An action whose value is 3 gives 8; the values have to stay below the number of bits
// in an unsigned.
constexpr unsigned Bit(Action action) {
  return 1u << static_cast<unsigned>(action);
}

constexpr unsigned kOnPort =
    Bit(Action::Read) | Bit(Action::Send) | Bit(Action::Log) | Bit(Action::Run);
constexpr unsigned kOnLogs = Bit(Action::Log) | Bit(Action::Run);

// Every option once: the actions that take it, what it is told under another, and what it sets.
struct OptionRule {
  std::string_view name;
  // When false, the word after the option is left for the parser to read as usual, and `apply`
  // gets an empty value.
  bool takes_value;
  // A set built with Bit. An option given under an action outside it is refused with the text of
  // `elsewhere`, and `apply` is not called.
  unsigned actions;
  std::string_view elsewhere;
  // Called in the order the options were typed, after r.action is set and before the command and
  // channel are read, so it may look at the action but not at those. It refuses a value by
  // throwing Failure.
  void (*apply)(CtlRequest& r, const std::string& option, const std::string& value);
};

constexpr std::string_view kPortOptions =
    "--port, --device and --baud belong to read, send, log and run";
constexpr std::string_view kFrameOptions =
    "--scale and --unit-code belong to frame; send takes the channel's own from its poll";
constexpr std::string_view kPlotOptions =
    "--size, --axis, --time, --theme and --title belong to plot";
constexpr std::string_view kRangeOptions = "--from and --to belong to plot, stats, cut and export";
// Also steers ParseCtlArgs: an action in this set takes the CSV of a saved run as its second
// positional and returns before the model and port are asked for.
constexpr unsigned kOnRuns = Bit(Action::Plot) | Bit(Action::Stats) | Bit(Action::Cut);
constexpr std::string_view kPublishOptions = "--publish and --station-id belong to log and run";
constexpr std::string_view kExportOptions =
    "export needs --database CONNINFO, --station ID, --from TIME, --to TIME and --out FILE.CSV";
constexpr std::string_view kWatchOptions =
    "--broker and --station belong to watch, which needs --broker URL (--station to export "
    "too)";

// The order of the entries does not matter to the lookup, as names are compared whole. The address
// of an entry stands for the option while parsing, which is how a repeated one is noticed, so a
// name should appear here once. The text in kCtlUsage is kept separately and has to be changed
// along with an entry.
const OptionRule kOptions[] = {
    {"--model", true, Bit(Action::Frame) | kOnPort,
     "--model belongs to frame, read, send, log and run",
     [](CtlRequest& r, const std::string& o, const std::string& v) {
       // A model below 0 is what ParseCtlArgs takes as "not given", a value this range cannot
       // produce.
       r.model = static_cast<int16_t>(Number(o, v, 0, 1));
     }},
    {"--port", true, kOnPort, kPortOptions,
     [](CtlRequest& r, const std::string& o, const std::string& v) {
       // The range starts at 1 because port 0 stands for "no port given" when --port and --device
       // are weighed against each other; its upper end keeps the cast exact.
       r.port = static_cast<int16_t>(Number(o, v, 1, 32767));
     }},
    {"--device", true, kOnPort, kPortOptions,
     [](CtlRequest& r, const std::string&, const std::string& v) { r.device = v; }},
    {"--folder", true, kOnPort | Bit(Action::Watch),
     "--folder belongs to read, send, log, run and watch",
     [](CtlRequest& r, const std::string&, const std::string& v) { r.folder = v; }},
    {"--baud", true, kOnPort, kPortOptions,
     [](CtlRequest& r, const std::string& o, const std::string& v) {
       r.baud = Number(o, v, 50, 4000000);
     }},
    {"--scale", true, Bit(Action::Frame), kFrameOptions,
     [](CtlRequest& r, const std::string& o, const std::string& v) {
       r.args.scale = OneOf(o, v, {1, 10, 100, 1000}, "1, 10, 100 or 1000");
     }},
    {"--unit-code", true, Bit(Action::Frame), kFrameOptions,
     [](CtlRequest& r, const std::string& o, const std::string& v) {
       r.args.unit_code = OneOf(o, v, {0, 1, 2}, "0 (sccm), 1 (slpm) or 2 (per)");
     }},
    {"--flow", true, Bit(Action::Frame) | Bit(Action::Send),
     "--flow belongs to SV_FLOW_SET of frame and send",
     [](CtlRequest& r, const std::string&, const std::string& v) {
       // Stored in upper case, so "on" and "ON" are the same to later code. An empty flow is how
       // ParseCtlArgs sees that SV_FLOW_SET came without this option.
       r.args.flow = Upper(v);
       if (r.args.flow != "ON" && r.args.flow != "OFF") throw Failure{"--flow takes ON or OFF"};
     }},
    {"--csv", false, Bit(Action::Read) | Bit(Action::Stats),
     "--csv belongs to read and stats, --json to read",
     [](CtlRequest& r, const std::string&, const std::string&) {
       // A repeated option is refused before any rule is applied, so a format other than Table
       // here means that --json was given as well.
       if (r.format != CtlRequest::Format::Table) throw Failure{"give --csv or --json, not both"};
       r.format = CtlRequest::Format::Csv;
     }},
    {"--json", false, Bit(Action::Read), "--json belongs to read",
     [](CtlRequest& r, const std::string&, const std::string&) {
       if (r.format != CtlRequest::Format::Table) throw Failure{"give --csv or --json, not both"};
       r.format = CtlRequest::Format::Json;
     }},
    {"--seconds", true, kOnLogs, "--seconds belongs to log and run",
     [](CtlRequest& r, const std::string& o, const std::string& v) {
       r.seconds = Number(o, v, 1, 2147483647);
     }},
    {"--out", true, kOnLogs | Bit(Action::Plot) | Bit(Action::Cut) | Bit(Action::Export),
     "--out belongs to log, run, plot, cut and export",
     [](CtlRequest& r, const std::string&, const std::string& v) { r.out = v; }},
    {"--alarms", true, kOnLogs, "--alarms belongs to log and run",
     [](CtlRequest& r, const std::string&, const std::string& v) { r.alarms = v; }},
    {"--program", true, Bit(Action::Run), "--program and --channels belong to run",
     [](CtlRequest& r, const std::string&, const std::string& v) { r.program = v; }},
    {"--ramps", true, Bit(Action::Run), "--ramps belongs to run",
     [](CtlRequest& r, const std::string&, const std::string& v) {
       // An empty name would fall back to the Ramps.Set beside the program unasked.
       if (v.empty()) throw Failure{"--ramps needs a FILE"};
       r.ramps = v;
     }},
    {"--channels", true, Bit(Action::Run) | Bit(Action::Plot) | Bit(Action::Stats),
     "--program and --channels belong to run (--channels to plot and stats too)",
     [](CtlRequest& r, const std::string&, const std::string& v) { r.channels = ChannelList(v); }},
    {"--from", true, kOnRuns | Bit(Action::Export), kRangeOptions,
     [](CtlRequest& r, const std::string& o, const std::string& v) {
       // The same option has two meanings: export keeps a clock time as typed, to be read
       // elsewhere, while the actions on a saved run take whole seconds from 0 up. `from` and
       // `from_time` are separate fields, so neither can be mistaken for the other.
       if (r.action == Action::Export) {
         r.from_time = v;
       } else {
         r.from = Number(o, v, 0, 2147483647);
       }
     }},
    {"--to", true, kOnRuns | Bit(Action::Export), kRangeOptions,
     [](CtlRequest& r, const std::string& o, const std::string& v) {
       if (r.action == Action::Export) {
         r.to_time = v;
       } else {
         r.to = Number(o, v, 0, 2147483647);
       }
     }},
    {"--size", true, Bit(Action::Plot), kPlotOptions,
     [](CtlRequest& r, const std::string&, const std::string& size) {
       // Without an "x" the whole text is tried as the width and the height stays empty, so "800"
       // is refused. "1200x600" gives 1200 and 600; "800x600x2" fails because its height would be
       // "600x2".
       const std::size_t x = size.find('x');
       auto w = WholeNumber(size.substr(0, x), 200, 10000);
       auto h = x == std::string::npos ? std::nullopt : WholeNumber(size.substr(x + 1), 150, 10000);
       if (!w || !h) {
         throw Failure{"--size takes WxH, 200 to 10000 by 150 to 10000 pixels, not \"" + size +
                       "\""};
       }
       r.width = *w;
       r.height = *h;
       // Lets later code tell a typed size from the default even when the two are equal.
       r.size_given = true;
     }},
    {"--axis", true, Bit(Action::Plot), kPlotOptions,
     [](CtlRequest& r, const std::string& o, const std::string& v) {
       r.axis = OneOf(o, v, {"shared", "percent", "unit"});
     }},
    {"--time", true, Bit(Action::Plot), kPlotOptions,
     [](CtlRequest& r, const std::string& o, const std::string& v) {
       r.time = OneOf(o, v, {"elapsed", "sample", "local"});
     }},
    {"--theme", true, Bit(Action::Plot), kPlotOptions,
     [](CtlRequest& r, const std::string& o, const std::string& v) {
       r.theme = OneOf(o, v, {"dark", "light"});
     }},
    {"--title", true, Bit(Action::Plot), kPlotOptions,
     [](CtlRequest& r, const std::string&, const std::string& v) {
       // A control character has no place in a heading, and none in an SVG's XML.
       if (OneLineText(v) != v) {
         throw Failure{"--title takes printable text, not \"" + OneLineText(v) + "\""};
       }
       r.title = v;
     }},
    {"--publish", true, kOnLogs, kPublishOptions,
     [](CtlRequest& r, const std::string&, const std::string& v) { r.publish = v; }},
    {"--station-id", true, kOnLogs, kPublishOptions,
     [](CtlRequest& r, const std::string&, const std::string& v) { r.station_id = v; }},
    {"--broker", true, Bit(Action::Watch), kWatchOptions,
     [](CtlRequest& r, const std::string&, const std::string& v) { r.broker = v; }},
    {"--station", true, Bit(Action::Watch) | Bit(Action::Export), kWatchOptions,
     [](CtlRequest& r, const std::string&, const std::string& v) { r.station = v; }},
    {"--database", true, Bit(Action::Export), kExportOptions,
     [](CtlRequest& r, const std::string&, const std::string& v) { r.database = v; }},
};

// Matches the whole word, so a shortened name or "--port=3" is unknown. The returned pointer leads
// into kOptions and stays valid for the life of the program.
const OptionRule* RuleOf(const std::string& name) {
  for (const OptionRule& rule : kOptions) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

// An option set aside in the first pass until the action is known. `rule` is never null, because
// an unknown name is refused before an entry is made.
struct GivenOption {
  const OptionRule* rule;
  std::string value;
};

// Unlike the command names, the action has to be typed in lower case, exactly as listed; "Read" is
// refused.
Action ActionByName(const std::string& name) {
  constexpr std::pair<std::string_view, Action> kActions[] = {
      {"frame", Action::Frame},   {"read", Action::Read},   {"send", Action::Send},
      {"log", Action::Log},       {"run", Action::Run},     {"plot", Action::Plot},
      {"watch", Action::Watch},   {"stats", Action::Stats}, {"cut", Action::Cut},
      {"export", Action::Export},
  };
  for (const auto& [text, action] : kActions) {
    if (name == text) return action;
  }
  throw Failure{"unknown action \"" + name + "\"; see --help"};
}

// The options a command frame carries beyond its channel and value: each only where it is used.
void CheckFrameOptions(const CtlRequest& r, const std::vector<GivenOption>& given) {
  // The table can tell only which actions take an option. These three depend on the command as
  // well, and --unit-code on the model, so r.command and r.model have to be set before this is
  // called.
  for (const GivenOption& g : given) {
    const std::string_view name = g.rule->name;
    const bool scaled = r.command == Command::SV_SET || r.command == Command::SV_FLOW_SET;
    if (name == "--scale" && !scaled) {
      throw Failure{"--scale belongs to SV_SET and SV_FLOW_SET (FV_SET's decimals are typed)"};
    }
    if (name == "--unit-code" && (r.command != Command::SV_FLOW_SET || r.model != 0)) {
      throw Failure{"--unit-code belongs to SV_FLOW_SET of the KVX-200 family (--model 0)"};
    }
    if (name == "--flow" && r.command != Command::SV_FLOW_SET) {
      throw Failure{"--flow belongs to SV_FLOW_SET"};
    }
  }
}

}  // namespace

// On success the result holds the request and an empty text, on refusal no request and the text.
// The actions on saved runs, watch and export return early, each with its own checks; frame and
// the actions on a port go on to the model, the command and the port. The order of the checks
// decides which refusal is told when a line has several mistakes.
CtlParse ParseCtlArgs(const std::vector<std::string>& args) {
  CtlRequest r;
  std::vector<std::string> positional;
  std::vector<GivenOption> given;
  try {
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      // Answers with a fresh request rather than the one being filled, and needs no action. Words
      // are read in order, so a mistake before --help is told instead, and a --help that directly
      // follows an option taking a value is read as that value.
      if (a == "--help" || a == "-h") return {CtlRequest{}, ""};
      // Only two dashes mark an option. A negative number such as "-5" therefore stays a
      // positional and is judged as a channel or value instead of failing as an unknown option.
      if (!a.starts_with("--")) {
        positional.push_back(a);
        continue;
      }
      const OptionRule* rule = RuleOf(a);
      if (!rule) throw Failure{"unknown option " + a};
      for (const GivenOption& g : given) {
        // Comparing rules is enough to find a repeat, since each name leads to one entry. Without
        // this the later value would silently replace the earlier one.
        if (g.rule == rule) throw Failure{a + " is given twice"};
      }
      std::string value;
      if (rule->takes_value) {
        if (i + 1 >= args.size()) throw Failure{a + " needs a value"};
        // The next word is taken whatever it looks like, so "--title --csv" sets the title to
        // "--csv". Advancing i keeps the loop from reading that word again.
        value = args[++i];
      }
      // Not applied yet, because the action may still follow: "--port 3 read" is as good as "read
      // --port 3".
      given.push_back({rule, value});
    }

    if (positional.empty()) {
      throw Failure{
          "no action given (frame, read, send, log, run, plot, stats, cut, watch or export); see "
          "--help"};
    }
    const std::string action = positional[0];
    r.action = ActionByName(action);
    for (const GivenOption& g : given) {
      // Tested before the value is looked at, so a misplaced option is told where it belongs and
      // not that its value is wrong.
      if ((g.rule->actions & Bit(r.action)) == 0) throw Failure{std::string(g.rule->elsewhere)};
      g.rule->apply(r, std::string(g.rule->name), g.value);
      // An empty value (an unset shell variable) would otherwise stand for the option left out:
      // no alarms, no publishing, the default folder, without a word. Only a title may be empty.
      if (g.rule->takes_value && g.value.empty() && g.rule->name != "--title") {
        throw Failure{std::string(g.rule->name) + " needs a value, not an empty one"};
      }
    }
    const bool watch = r.action == Action::Watch;
    if (watch && r.broker.empty()) throw Failure{std::string(kWatchOptions)};
    if ((Bit(r.action) & kOnRuns) != 0) {
      if (positional.size() < 2) throw Failure{action + " needs the CSV file of a saved run"};
      if (positional.size() > 2) throw Failure{"unexpected \"" + positional[2] + "\""};
      r.csv = positional[1];
      if (r.action == Action::Plot && r.out.empty()) {
        throw Failure{"plot needs --out FILE.png, .svg or .pdf"};
      }
      if (r.action == Action::Cut && r.out.empty()) throw Failure{"cut needs --out NEW.CSV"};
      // A picture needs two samples to span; a range may be one.
      if (r.action == Action::Plot && r.from && r.to && *r.from >= *r.to) {
        throw Failure{"--from must be before --to"};
      }
      // Reached by plot as well, but decisive for stats and cut, which accept "--from 5 --to 5" as
      // a range of one sample. With only one end given there is nothing to compare.
      if (r.from && r.to && *r.from > *r.to) throw Failure{"--from must not be after --to"};
      return {r, ""};
    }
    if (watch) {
      if (positional.size() > 1) throw Failure{"unexpected \"" + positional[1] + "\""};
      return {r, ""};
    }
    if (r.action == Action::Export) {
      if (positional.size() > 1) throw Failure{"unexpected \"" + positional[1] + "\""};
      // An option given with an empty value was refused while it was applied, so an empty field
      // here means that the option was left out. One text names all five, whichever is missing.
      if (r.database.empty() || r.station.empty() || r.from_time.empty() || r.to_time.empty() ||
          r.out.empty()) {
        throw Failure{std::string(kExportOptions)};
      }
      return {r, ""};
    }
    // The actions that need no model have returned by now. Both frame and the actions on a port
    // depend on it.
    if (r.model < 0) throw Failure{"--model 0 or 1 is required"};

    bool commands = r.action == Action::Frame || r.action == Action::Send;
    if (commands) {
      if (positional.size() < 2) throw Failure{"no command given"};
      auto command = CommandByName(positional[1]);
      if (!command) throw Failure{"unknown command \"" + positional[1] + "\""};
      r.command = *command;
      bool request =
          r.command == Command::REQUEST_ALL_DATA || r.command == Command::REQUEST_CH_DATA;
      // The two requests can be printed by frame but not sent, so they are turned away before
      // their channel is even read.
      if (request && r.action == Action::Send) {
        throw Failure{"send takes a CTRL_ command; use read to poll"};
      }
      CheckFrameOptions(r, given);
      // The index of the first positional not yet used. For "send SV_SET 3 12.5" it goes from 2 to
      // 3 after the channel and to 4 after the value, which equals the size, so nothing is left
      // over. REQUEST_ALL_DATA has no channel and leaves it at 2.
      std::size_t next = 2;
      if (r.command != Command::REQUEST_ALL_DATA) {
        if (positional.size() <= next) throw Failure{"no channel given (1 to 8)"};
        auto ch = WholeNumber(positional[next], 1, 8);
        if (!ch) throw Failure{"channel must be 1 to 8, not \"" + positional[next] + "\""};
        // The request counts channels from 0: "1" is stored as 0 and "8" as 7.
        r.channel = static_cast<int16_t>(*ch - 1);
        ++next;
      }
      if (TakesValue(r.command)) {
        if (positional.size() <= next) throw Failure{"no value given"};
        const std::string& value = positional[next++];
        if (r.command == Command::UNIT_SET) {
          r.args.unit =
              OneOf("the unit code of UNIT_SET", value, {0, 1, 2}, "0 (sccm), 1 (slpm) or 2 (per)");
        } else {
          // An empty text from ValueRefusal means that the value is accepted; any other text is
          // passed on as the refusal.
          std::string refusal = ValueRefusal(r.command, value);
          if (!refusal.empty()) throw Failure{refusal};
          // Kept as typed rather than as a number, because the digits after the "." set the
          // decimals of FV_SET, and "5.0" would lose its zero.
          r.args.value = value;
        }
      }
      if (r.command == Command::SV_FLOW_SET && r.args.flow.empty()) {
        throw Failure{"SV_FLOW_SET needs --flow ON or --flow OFF"};
      }
      // Whatever the command did not use is refused, so a surplus word, such as a value after
      // FLOW_ON and its channel, is never dropped unnoticed.
      if (positional.size() > next) throw Failure{"unexpected \"" + positional[next] + "\""};
    } else if (positional.size() > 1) {
      throw Failure{"unexpected \"" + positional[1] + "\""};
    }

    if (r.action != Action::Frame) {
      // Both sides are true when neither is given and both are false when both are given, so
      // equality covers the two mistakes and only exactly one of them passes.
      if ((r.port == 0) == r.device.empty()) throw Failure{"give either --port N or --device PATH"};
    }
    const bool run = r.action == Action::Run;
    if (r.action == Action::Log || run) {
      // Number accepts --seconds only from 1 up, so a value of 0 or less here means that the
      // option was not given.
      if (r.seconds <= 0) throw Failure{action + " needs --seconds S"};
      if (r.out.empty()) throw Failure{action + " needs --out FILE"};
    }
    if (run && r.program.empty()) throw Failure{"run needs --program FILE"};
  } catch (const Failure& f) {
    // The half-filled request is dropped, so a caller cannot act on part of a refused command
    // line.
    return {std::nullopt, f.text};
  }
  return {r, ""};
}
