// SPDX-License-Identifier: MIT
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "simulator.h"

namespace {

// Printed by --help and by nothing else. The defaults and limits described here are plain text, so
// a change to an option in ParseArguments has to be repeated here by hand.
constexpr const char* kHelp =
    R"(kvx-sim: a KVX-200 or KVX-1000 flow controller on a pseudo-terminal.

Usage: kvx-sim --folder DIR --port N --model 0|1 [options]

Opens a pseudo-terminal in raw mode and links it as DIR/COMN, where the station looks for port N
(the station's program folder). Prints the device path first, then one line per frame received:
time, hex bytes, meaning, and "accepted", "ignored: why" or "rejected: why". Replies follow the
controller's byte layouts: the 179-byte all-channel report (KVX-1000) and the 27-byte record of
each present channel (KVX-200); absent channels do not answer. SIGINT or SIGTERM ends it and
removes the link; SIGUSR1 makes it vanish like a pulled cable, SIGUSR2 brings it back.

Required:
  --folder DIR        folder to put the link COMN in (the station's program folder)
  --port N            port number N: the link is DIR/COMN
  --model 0|1         controller family: 0 KVX-200 (per-channel records), 1 KVX-1000 (all-channel)

  A COMN already in DIR is replaced only when it is a link to a pseudo-terminal, as kvx-sim makes
  them; anything else (an operator's link to a real device, a file) makes kvx-sim refuse to start
  with status 2, unless
  --replace           takes it over (it is removed at exit like kvx-sim's own link)

Plant:
  --channels LIST     present channels as operators number them, e.g. 1,2,4 (default 1,2,3,5,6,8;
                      4 and 7 show as absent). Every channel has its own unit and scale; PV follows
                      SV (at most full scale) with a 1 s lag and a little noise while flow is on
                      and falls to 0 when it is off; the totalizer adds PV per minute while it
                      runs; RELAY is on while flow is on and PV is within 2 % of full scale of SV
  --seed S            seed of the PV noise and of the fault choices (default 1)

Line:
  --log FILE          append the frame lines to FILE instead of standard output
  --delay MS          time from a request to its reply (default 20)
  --pace-baud B       send replies at the pace of B baud, 10 bits a byte (179 bytes at 9600 take
                      about 186 ms); default: each reply leaves in one write

Faults (0 or absent: off):
  --drop-every N      never send the Nth, 2Nth, ... reply
  --late MS           send every reply MS after its request, e.g. 800, after the read window
  --cut-short N       send only the first N bytes of every reply
  --corrupt-every N   invert one byte of the Nth, 2Nth, ... reply
  --noise-ms MS       send a burst of 1 to 8 random bytes every MS while no reply is under way
  --vanish-after S    close the pseudo-terminal and remove the link S seconds after start
                      (as SIGUSR1 does); SIGUSR2 brings the device back on a new pseudo-terminal
  --stuck-channel N   channel N's plant stops following its set value: PV falls to 0 while SV
                      and flow stay as commanded (an empty cylinder, a stuck valve)
  --stuck-after S     ... S seconds after start (default 0)
  --stuck-for S       ... and follows again S seconds later (default: never)

  --help              show this text

Example: kvx-sim --folder build/src --port 3 --model 1
)";

// The simulator that OnSignal acts on. main sets it once OpenSimulator has succeeded and clears it
// when RunSimulator returns; a handler takes no argument of its own, so the pointer has to be
// global.
Simulator* running = nullptr;

// Raises one flag and returns. A signal can interrupt an allocation or a stream write, so closing
// the terminal or logging from here could deadlock or corrupt state. SIGINT and SIGTERM share the
// last branch.
void OnSignal(int signal) {
  if (!running) return;
  if (signal == SIGUSR1)
    running->vanish = true;
  else if (signal == SIGUSR2)
    running->come_back = true;
  else
    running->stop = true;
}

// Status 2 marks a start refused because of its arguments or surroundings, as LinkRefused does in
// main. std::exit runs no destructors of locals, which is acceptable because every call comes
// before OpenSimulator, when there is no link to remove.
[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "kvx-sim: " << message << "\nTry kvx-sim --help.\n";
  std::exit(2);
}

// Accepts text only if strtol consumes all of it and the value lies in low to high, both included:
// "12x" stops at the x and is refused. A number too big for long saturates at the limit of long,
// so the range test catches it too.
long Number(const std::string& option, const std::string& text, long low, long high) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The empty test is needed on its own: for "" strtol leaves end on the terminating zero, which
  // looks like a complete parse of 0.
  if (text.empty() || *end != '\0' || value < low || value > high)
    Fail(option + " needs a whole number from " + std::to_string(low) + " to " +
         std::to_string(high) + ", not \"" + text + "\"");
  return value;
}

double Seconds(const std::string& option, const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // Written as a negated range so that "nan", which strtod accepts, fails as well: every
  // comparison with NaN is false. Fractions such as "1.5" pass.
  if (text.empty() || *end != '\0' || !(value >= 0 && value <= 86400))
    Fail(option + " needs seconds from 0 to 86400, not \"" + text + "\"");
  return value;
}

// Turns operators' numbers 1 to 8 into indices 0 to 7: "1,2,4" gives 0, 1, 3. An empty item, as in
// "1,,2", is refused by Number, while a trailing comma adds no item. Duplicates and order are
// kept.
std::vector<int> ChannelList(const std::string& text) {
  std::vector<int> channels;
  std::stringstream items(text);
  for (std::string item; std::getline(items, item, ',');)
    channels.push_back(int(Number("--channels", item, 1, 8)) - 1);
  return channels;
}

// log_file stays outside SimOptions because main opens the file and hands the simulator just a
// callback. Empty means standard output.
struct Parsed {
  SimOptions options;
  std::string log_file;
};

// Reads the arguments left to right; a repeated option overwrites the earlier value. Errors end
// the process through Fail, so a returned Parsed has passed every check. --help exits as soon as
// it is reached, before the required options are checked.
Parsed ParseArguments(int argc, char** argv) {
  Parsed parsed;
  SimOptions& o = parsed.options;
  bool have_folder = false, have_port = false, have_model = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help") {
      std::cout << kHelp;
      std::exit(0);
    }
    // Options without a value must be handled before the next check, or --replace as the last
    // argument would be reported as lacking one.
    if (option == "--replace") {
      o.replace_link = true;
      continue;
    }
    // The name has not been looked up yet, so a misspelt last option also ends here; hence the
    // two-way message.
    if (i + 1 >= argc) Fail("unknown option or missing value: " + option);
    // Advances i past the value, so the loop does not read it as an option. The value is taken
    // whatever it looks like, even when it begins with "--".
    const std::string value = argv[++i];
    if (option == "--folder") {
      o.folder = value;
      have_folder = true;
    } else if (option == "--port") {
      o.port = int(Number(option, value, 1, 255));
      have_port = true;
    } else if (option == "--model") {
      o.model = int(Number(option, value, 0, 1));
      have_model = true;
    } else if (option == "--channels") {
      o.channels = ChannelList(value);
    } else if (option == "--log") {
      parsed.log_file = value;
    } else if (option == "--seed") {
      o.seed = uint32_t(Number(option, value, 0, 4294967295L));
    } else if (option == "--delay") {
      o.delay_ms = int(Number(option, value, 0, 60000));
    } else if (option == "--pace-baud") {
      o.pace_baud = int(Number(option, value, 0, 4000000));
    } else if (option == "--drop-every") {
      o.faults.drop_every = int(Number(option, value, 0, 1000000));
    } else if (option == "--late") {
      o.faults.late_ms = int(Number(option, value, 0, 60000));
    } else if (option == "--cut-short") {
      o.faults.cut_short = int(Number(option, value, 0, 1000));
    } else if (option == "--corrupt-every") {
      o.faults.corrupt_every = int(Number(option, value, 0, 1000000));
    } else if (option == "--noise-ms") {
      o.faults.noise_ms = int(Number(option, value, 0, 3600000));
    } else if (option == "--vanish-after") {
      o.faults.vanish_after_s = Seconds(option, value);
    } else if (option == "--stuck-channel") {
      // Stored as an index like the channel list: 3 on the command line becomes 2.
      o.faults.stuck_channel = int(Number(option, value, 1, 8)) - 1;
    } else if (option == "--stuck-after") {
      o.faults.stuck_after_s = Seconds(option, value);
    } else if (option == "--stuck-for") {
      o.faults.stuck_for_s = Seconds(option, value);
    } else {
      Fail("unknown option " + option);
    }
  }
  // Presence is tracked by separate flags because a value cannot show it: model 0 is a valid
  // choice.
  if (!have_folder || !have_port || !have_model) Fail("--folder, --port and --model are required");
  if (!std::filesystem::is_directory(o.folder)) Fail(o.folder.string() + " is not a folder");
  return parsed;
}

}  // namespace

int main(int argc, char** argv) {
  Parsed parsed = ParseArguments(argc, argv);
  Simulator sim(parsed.options);
  std::ofstream log_file;
  if (!parsed.log_file.empty()) {
    // Opened before the pseudo-terminal, so an unwritable log stops the start while there is no
    // link yet. Append mode keeps the lines of earlier runs.
    log_file.open(parsed.log_file, std::ios::app);
    if (!log_file) Fail("cannot write " + parsed.log_file);
  }
  std::ostream& out = log_file.is_open() ? static_cast<std::ostream&>(log_file) : std::cout;
  // endl flushes each line, so someone following the file or a pipe sees a frame when it is
  // logged. The lambda holds a reference to out, which lives until main returns.
  sim.log = [&out](const std::string& line) { out << line << std::endl; };
  try {
    OpenSimulator(sim);
  } catch (const LinkRefused& error) {
    std::cerr << "kvx-sim: " << error.what() << "\n";
    // LinkRefused derives from std::runtime_error, so its handler must stand before the general
    // one, or a refused link would end with status 1.
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "kvx-sim: " << error.what() << "\n";
    return 1;
  }
  // Goes to standard output even when a log file is used, and is flushed, so a script can wait for
  // this line to learn the device.
  std::cout << sim.pty.slave_path << std::endl;
  if (log_file.is_open())
    out << "device " << sim.pty.slave_path << " linked as " << sim.pty.link.string() << std::endl;

  // Set before the handlers are installed, so the first signal they catch already finds the
  // simulator.
  running = &sim;
  struct sigaction action {};
  // sa_flags stays 0, without SA_RESTART: a blocking call interrupted by a signal can fail with
  // EINTR instead of resuming as if no flag had been raised.
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2}) sigaction(signal, &action, nullptr);
  // Without this, writing a log line to a pipe whose reader has gone would kill the process on the
  // spot, before RunSimulator could return.
  std::signal(SIGPIPE, SIG_IGN);

  RunSimulator(sim);
  // The handlers stay installed, so a signal arriving from here on must find null and not a
  // simulator about to be destroyed.
  running = nullptr;
  return 0;
}
