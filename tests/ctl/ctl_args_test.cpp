// SPDX-License-Identifier: MIT
#include "ctl/ctl_args.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Splits at white space with stream extraction, so runs of blanks count as one and the empty line
// gives no words at all, which is the "no action" case. Quotes mean nothing here. No word can come
// out empty or with a blank inside, so the tests that need such an argument build their vector by
// hand instead of calling this.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace

// Each row is split by Words, parsed, and must give an error and no request. The rows cover
// missing parts, values out of range, options given to an action that has no use for them, and
// leftover words. A new row should have a single flaw, or its fragment may depend on which check
// the parser makes first.
TEST(CtlArgs, RefusesBadInvocationsWithOneLine) {
  struct Case {
    const char* line;
    // A fragment of the message, not the whole, so the wording around it may change without
    // touching the table. It should still be specific enough to show which rule refused the line.
    // "--port N or --device PATH" stands for both ways to get the connection wrong: neither given,
    // and both given.
    const char* error_part;
  } cases[] = {
      {"", "no action"},
      {"frame SAFE_ON 1", "--model"},
      {"frame --model 2 SAFE_ON 1", "--model"},
      {"frame --model 1 SAFE_MAYBE 1", "unknown command"},
      {"frame --model 1 SAFE_ON 0", "channel must be 1 to 8"},
      {"frame --model 1 SAFE_ON 9", "channel must be 1 to 8"},
      {"frame --model 1 SAFE_ON 1.5", "channel must be 1 to 8"},
      {"frame --model 1 SAFE_ON", "no channel"},
      {"frame --model 1 SV_SET 1", "no value"},
      {"frame --model 1 SV_FLOW_SET 1 5", "--flow"},
      {"frame --model 1 SV_FLOW_SET 1 5 --flow MAYBE", "--flow takes ON or OFF"},
      {"frame --model 1 UNIT_SET 1 x", "unit code"},
      {"frame --model 1 SAFE_ON 1 7", "unexpected"},
      {"frame --model 1 SV_SET 1 5 --scale", "--scale needs a value"},
      {"fly --model 1", "unknown action"},
      {"--model 1 read", "--port N or --device PATH"},
      {"--port 1 --device /dev/null --model 1 read", "--port N or --device PATH"},
      {"--port 0 --model 1 read", "--port takes"},
      {"--port 1 --model 1 send REQUEST_ALL_DATA", "use read"},
      {"--port 1 --model 1 log --out x.csv", "--seconds"},
      {"--port 1 --model 1 log --seconds 5", "--out"},
      {"--port 1 --model 1 read --verbose", "unknown option"},
      {"--port 1 --model 1 run --seconds 5 --out a", "run needs --program"},
      {"--port 1 --model 1 run --program T --out a", "run needs --seconds"},
      {"--port 1 --model 1 run --program T --seconds 5", "run needs --out"},
      {"--port 1 --model 1 log --program T --seconds 5 --out a", "belong to run"},
      {"--port 1 --model 1 log --ramps R --seconds 5 --out a", "--ramps belongs to run"},
      {"--port 1 --model 1 read --channels 1", "belong to run"},
      {"--port 1 --model 1 read --alarms A", "--alarms belongs to log and run"},
      {"--port 1 --model 1 send FLOW_ON 3 --alarms A", "--alarms belongs to log and run"},
      {"--port 1 --model 1 run --program T --channels 0,1 --seconds 5 --out a", "--channels"},
      {"--port 1 --model 1 run --program T --channels 1,1 --seconds 5 --out a", "--channels"},
      {"--port 1 --model 1 run --program T --channels 1,,2 --seconds 5 --out a", "--channels"},
      {"--port 1 --model 1 run --program T --channels 2, --seconds 5 --out a", "--channels"},
      {"--port 1 --model 1 run --program T --channels 1.5 --seconds 5 --out a", "--channels"},
      {"plot --out a.png", "plot needs the CSV file"},
      {"plot a.CSV", "plot needs --out"},
      {"plot a.CSV b.CSV --out a.png", "unexpected \"b.CSV\""},
      {"stats", "stats needs the CSV file"},
      {"stats a.CSV --from 6 --to 5", "--from must not be after --to"},
      {"cut a.CSV --from 1", "cut needs --out"},
      {"stats a.CSV --out x.CSV", "--out belongs to log, run, plot, cut and export"},
      {"stats a.CSV --json", "--json belongs to read"},
      {"cut a.CSV --out b.CSV --channels 1", "belong to run"},
      {"cut a.CSV --out b.CSV --theme dark", "belong to plot"},
      {"plot a.CSV --out a.png --from 5 --to 5", "--from must be before --to"},
      {"plot a.CSV --out a.png --size 800", "--size takes WxH"},
      {"plot a.CSV --out a.png --size 100x600", "--size takes WxH"},
      {"plot a.CSV --out a.png --size 800x600x2", "--size takes WxH"},
      {"--port 1 --model 1 log --seconds 5 --out a --from 1 --to 2", "belong to plot"},
      {"plot a.CSV --out a.png --axis Percent", "--axis takes shared, percent, unit, not"},
      {"plot a.CSV --out a.png --axis", "--axis needs a value"},
      {"plot a.CSV --out a.png --time clock", "--time takes elapsed, sample, local, not"},
      {"plot a.CSV --out a.png --theme white", "--theme takes dark, light, not \"white\""},
      {"plot a.CSV --out a.png --title", "--title needs a value"},
      {"--port 1 --model 1 log --seconds 5 --out a --axis unit", "belong to plot"},
      {"--port 1 --model 1 log --seconds 5 --out a --title x", "belong to plot"},
      {"--port 1 --model 1 read --theme dark", "belong to plot"},
      {"--port 1 --model 1 read --publish mqtt://h", "belong to log and run"},
      {"--port 1 --model 1 log --seconds 5 --out a --publish", "--publish needs a value"},
      {"watch", "needs --broker URL"},
      {"watch --broker mqtt://h extra", "unexpected"},
      {"export --station s --from a --to b --out o.csv", "export needs --database CONNINFO"},
      {"export --database d --from a --to b --out o.csv", "export needs --database CONNINFO"},
      {"export --database d --station s --from a --to b --out o.csv extra", "unexpected"},
      {"--port 1 --model 1 read --database d", "export needs --database CONNINFO"},
      {"export --database d --station s --from a --to b --out o.csv --port 1", "belong to read"},
      {"--port 1 --model 1 read --broker mqtt://h", "belong to watch"},
      {"--port 1 --model 1 log --seconds 5 --out a --station s", "belong to watch"},
  };
  for (const auto& c : cases) {
    // The result carries a request or an error text. The error is streamed into the failure
    // message because a row can be refused for another reason than the one it is there for.
    CtlParse p = ParseCtlArgs(Words(c.line));
    EXPECT_FALSE(p.request.has_value()) << c.line;
    EXPECT_NE(p.error.find(c.error_part), std::string::npos) << c.line << " -> " << p.error;
    // The error has to stay one line even though it may quote what was typed, so a line feed
    // anywhere in it fails the row.
    EXPECT_EQ(p.error.find('\n'), std::string::npos) << c.line;
  }
}

// `send UNIT_SET 1 7` used to send unit byte 07, which no controller knows, and exit 0. Every value
// and option is taken only within the protocol's ranges and only where it is used; an option given
// twice is a script's mistake, not a choice of the last one.
TEST(CtlArgs, NothingOutsideTheProtocolIsTaken) {
  // The rows work in pairs around a limit: UNIT_SET takes 2 and refuses 3, FV_SET takes 1.234 and
  // refuses 1.2345. The same holds between actions: cut takes --from 3 --to 3, while the table
  // above has plot refusing --from 5 --to 5. When a range changes, both sides of its pair need a
  // look.
  struct Case {
    const char* line;
    const char* error_part;  // empty: taken
  } cases[] = {
      {"--port 1 --model 1 send UNIT_SET 1 7", "0 (sccm), 1 (slpm) or 2 (per), not \"7\""},
      {"--port 1 --model 1 send UNIT_SET 1 -1", "not \"-1\""},
      {"frame --model 0 UNIT_SET 1 3", "not \"3\""},
      {"frame --model 1 UNIT_SET 1 2", ""},
      {"frame --model 0 SV_FLOW_SET 1 5 --flow ON --unit-code 9", "--unit-code takes 0 (sccm)"},
      {"frame --model 0 SV_FLOW_SET 1 5 --flow ON --unit-code 2", ""},
      {"frame --model 1 SV_FLOW_SET 1 5 --flow ON --unit-code 1", "KVX-200 family"},
      {"frame --model 0 SV_SET 1 5 --unit-code 1", "--unit-code belongs to SV_FLOW_SET"},
      {"frame --model 1 SV_SET 1 5 --scale 5", "--scale takes 1, 10, 100 or 1000, not \"5\""},
      {"frame --model 1 SV_SET 1 5 --scale 0", "not \"0\""},
      {"frame --model 1 SV_SET 1 5 --scale 1000", ""},
      {"frame --model 1 FV_SET 1 100.0 --scale 10", "--scale belongs to SV_SET and SV_FLOW_SET"},
      {"frame --model 1 SAFE_ON 1 --flow ON", "--flow belongs to SV_FLOW_SET"},
      {"--port 1 --model 1 send SV_SET 3 5 --scale 10", "send takes the channel's own"},
      {"--port 1 --model 1 send SV_FLOW_SET 3 5 --flow ON --unit-code 1", "--unit-code belong"},
      {"--port 1 --model 1 read --csv --json", "--csv or --json, not both"},
      {"--port 1 --model 1 read --json --json", "--json is given twice"},
      {"--port 1 --port 2 --model 1 read", "--port is given twice"},
      {"--port 1 --model 1 --model 0 read", "--model is given twice"},
      {"--port 1 --model 1 log --seconds 5 --seconds 9 --out a", "--seconds is given twice"},
      {"--port 1 --model 1 log --seconds 5 --out a --out b", "--out is given twice"},
      {"frame --model 1 SV_FLOW_SET 1 5 --flow ON --flow OFF", "--flow is given twice"},
      {"plot a.CSV --out a.png --channels 1 --channels 2", "--channels is given twice"},
      {"frame --port 1 --model 1 SAFE_ON 1", "--port, --device and --baud belong to read"},
      {"frame --model 1 --baud 19200 SAFE_ON 1", "--port, --device and --baud belong to read"},
      {"plot a.CSV --out a.png --model 1", "--model belongs to frame"},
      {"watch --broker mqtt://h --port 1", "--port, --device and --baud belong to read"},
      {"--port 1 --model 1 read --seconds 5", "--seconds belongs to log and run"},
      {"--port 1 --model 1 read --out a.csv", "--out belongs to log, run, plot, cut and export"},
      {"plot a.CSV --out a.png --from 5", ""},
      {"plot a.CSV --out a.png --to 5", ""},
      {"stats a.CSV --to 5 --csv --channels 2", ""},
      {"cut a.CSV --out b.CSV --from 3 --to 3", ""},
      {"frame --model 1 FV_SET 1 1.2345", "FV_SET takes at most 3 decimals, not \"1.2345\""},
      {"frame --model 1 FV_SET 1 1.234", ""},
  };
  for (const auto& c : cases) {
    CtlParse p = ParseCtlArgs(Words(c.line));
    // This has to come before the search below: an empty fragment is found at position 0 of any
    // text, so find could not tell a row that must be taken from one that must be refused. The
    // continue keeps a taken row away from the refusal checks.
    if (*c.error_part == '\0') {
      EXPECT_TRUE(p.request.has_value()) << c.line << " -> " << p.error;
      continue;
    }
    EXPECT_FALSE(p.request.has_value()) << c.line;
    EXPECT_NE(p.error.find(c.error_part), std::string::npos) << c.line << " -> " << p.error;
    EXPECT_EQ(p.error.find('\n'), std::string::npos) << c.line;
  }
}

// One CtlParse is assigned anew for each line, so nothing carries over from the line before. The
// request is checked with ASSERT_TRUE because the lines after it dereference it; a refusal then
// ends the test with the parser's error instead of reading an empty optional.
TEST(CtlArgs, ReadsCommandsAsOperatorsTypeThem) {
  // Typed in lower case with a ctrl_ prefix, the command is still found as SV_FLOW_SET, and "on"
  // comes back as "ON". Code that reads the request can compare with the upper-case form alone.
  CtlParse p = ParseCtlArgs(Words("frame --model 0 ctrl_sv_flow_set 3 50.0 --flow on --scale 10"));
  ASSERT_TRUE(p.request) << p.error;
  EXPECT_EQ(p.request->action, CtlRequest::Action::Frame);
  EXPECT_EQ(p.request->command, Command::SV_FLOW_SET);
  // Channels are typed from 1 to 8 and held from 0 to 7, so the 3 typed above is held as 2.
  EXPECT_EQ(p.request->channel, 2);
  // The value stays the text that was typed. As a number, "50.0" would lose its last zero, and
  // with it the count of decimals.
  EXPECT_EQ(p.request->args.value, "50.0");
  EXPECT_EQ(p.request->args.flow, "ON");
  EXPECT_EQ(p.request->args.scale, 10);

  // This command takes no channel and no value. frame accepts it, while send refuses it and points
  // to read, as the first table shows.
  p = ParseCtlArgs(Words("frame --model 1 REQUEST_ALL_DATA"));
  ASSERT_TRUE(p.request) << p.error;
  EXPECT_EQ(p.request->command, Command::REQUEST_ALL_DATA);

  // Options may stand before the action as well as after it. A device path takes the place of a
  // port number here.
  p = ParseCtlArgs(Words("--device /dev/ttyUSB0 --model 1 --baud 19200 read --json"));
  ASSERT_TRUE(p.request) << p.error;
  EXPECT_EQ(p.request->device, "/dev/ttyUSB0");
  EXPECT_EQ(p.request->baud, 19200);
  EXPECT_EQ(p.request->format, CtlRequest::Format::Json);

  p = ParseCtlArgs(Words("--port 3 --model 0 log --seconds 10 --out run.csv"));
  ASSERT_TRUE(p.request) << p.error;
  EXPECT_EQ(p.request->action, CtlRequest::Action::Log);
  EXPECT_EQ(p.request->seconds, 10);

  p = ParseCtlArgs(
      Words("--port 2 --model 1 run --program T.Set --channels 3,1,8 --seconds 30 --out a.csv"));
  ASSERT_TRUE(p.request) << p.error;
  EXPECT_EQ(p.request->action, CtlRequest::Action::Run);
  EXPECT_EQ(p.request->program, "T.Set");
  EXPECT_EQ(p.request->seconds, 30);
  ASSERT_TRUE(p.request->channels);
  // The list 3,1,8 sets the places 2, 0 and 7. The array is ordered by channel, so the order in
  // which the channels were typed is not kept.
  EXPECT_EQ(*p.request->channels,
            (std::array<bool, 8>{true, false, true, false, false, false, false, true}));
  p = ParseCtlArgs(Words("--device /dev/pts/3 --model 0 run --program T.Set --seconds 5 --out a"));
  ASSERT_TRUE(p.request) << p.error;
  // Without --channels the optional stays empty, which is not the same as an array with no channel
  // chosen. Whoever runs the program can tell "none named" from a selection.
  EXPECT_FALSE(p.request->channels);
  EXPECT_EQ(p.request->ramps, "");
  p = ParseCtlArgs(
      Words("--device /dev/pts/3 --model 0 run --program T.Set --ramps R.Set --seconds 5 --out a"));
  ASSERT_TRUE(p.request) << p.error;
  EXPECT_EQ(p.request->ramps, "R.Set");

  // plot takes its file as a bare word after the action, and shares --channels with run. Its
  // --from and --to are read as whole seconds, unlike the time texts of export.
  p = ParseCtlArgs(
      Words("plot run.CSV --out run.svg --channels 2,3 --from 60 --to 120 --size 800x400"));
  ASSERT_TRUE(p.request) << p.error;
  EXPECT_EQ(p.request->action, CtlRequest::Action::Plot);
  EXPECT_EQ(p.request->csv, "run.CSV");
  EXPECT_EQ(p.request->out, "run.svg");
  EXPECT_EQ(*p.request->channels,
            (std::array<bool, 8>{false, true, true, false, false, false, false, false}));
  EXPECT_EQ(p.request->from, 60);
  EXPECT_EQ(p.request->to, 120);
  EXPECT_EQ(p.request->width, 800);
  EXPECT_EQ(p.request->height, 400);
  // Tells a size that was typed from the width and height the request holds anyway. The next plot
  // line has no --size and must leave this false.
  EXPECT_TRUE(p.request->size_given);
  // An axis left out is an empty text, but a title left out is an empty optional. The title needs
  // the difference because it may be given as an empty text, which the last test of this file
  // checks; an axis may not.
  EXPECT_EQ(p.request->axis, "");
  EXPECT_FALSE(p.request->title);
  p =
      ParseCtlArgs(Words("plot run.CSV --out run.pdf --axis unit --time local --theme dark "
                         "--title Week"));
  ASSERT_TRUE(p.request) << p.error;
  EXPECT_FALSE(p.request->size_given);
  EXPECT_EQ(p.request->axis, "unit");
  EXPECT_EQ(p.request->time, "local");
  EXPECT_EQ(p.request->theme, "dark");
  EXPECT_EQ(p.request->title, "Week");

  // Help needs neither an action nor a port nor a model, so it must be answered before the checks
  // that demand them.
  p = ParseCtlArgs(Words("--help"));
  ASSERT_TRUE(p.request);
  EXPECT_EQ(p.request->action, CtlRequest::Action::Help);
}

// A wrong variable in a script must not move gas: VALUE is taken only when the whole text is one
// number, and nothing is sent otherwise.
TEST(CtlArgs, ValueIsTakenOnlyWhenTheWholeTextIsOneNumber) {
  // The command is part of the row because the rules differ: SV_SET takes 1.25e2, FV_SET refuses
  // 1.5e2. The channel is the same for all rows. A sign is allowed, but a value below zero is not:
  // "+12.5" is taken and "-3" refused.
  struct Case {
    const char* command;
    std::string value;
    bool taken;
  } cases[] = {
      {"SV_SET", "12.5", true},
      {"SV_SET", "+12.5", true},
      {"SV_SET", "-3", false},
      {"SV_SET", ".5", true},
      {"SV_SET", "5.", true},
      {"SV_SET", "1.25e2", true},
      {"SV_SET", "125E-1", true},
      {"SV_FLOW_SET", "50", true},
      {"FV_SET", "100.0", true},
      {"SV_SET", "", false},
      {"SV_SET", "NaN", false},
      {"SV_SET", "inf", false},
      {"SV_SET", "abc", false},
      {"SV_SET", "12abc", false},
      {"SV_SET", "1 5 0", false},
      {"SV_SET", " 12", false},
      {"SV_SET", "12 ", false},
      {"SV_SET", ".", false},
      {"SV_SET", "1.2.3", false},
      {"SV_SET", "+-5", false},
      {"SV_SET", "1e", false},
      {"SV_SET", "1e+", false},
      {"SV_SET", "1d2", false},
      {"SV_SET", "0x10", false},
      {"SV_SET", "1,5", false},
      {"SV_FLOW_SET", "5%", false},
      {"FV_SET", "abc", false},
      // The digits after the "." set a full scale's decimals; an exponent would shift them.
      {"FV_SET", "1.5e2", false},
  };
  for (const auto& c : cases) {
    // Built word by word, since Words would change the very cases under test: " 12" would lose its
    // blank, the empty value would vanish, and "1 5 0" would turn into three arguments and be
    // refused for its extra words, not for its value.
    std::vector<std::string> args = {"frame", "--model", "1", c.command, "3", c.value};
    // SV_FLOW_SET is refused without --flow. Left out, the row with 50 would fail, and the one
    // with 5% could be refused for the missing option instead of its value.
    if (std::string(c.command) == "SV_FLOW_SET") args.insert(args.end(), {"--flow", "ON"});
    CtlParse p = ParseCtlArgs(args);
    EXPECT_EQ(p.request.has_value(), c.taken) << c.command << " \"" << c.value << "\"";
    if (p.request) {
      // A taken value is handed on exactly as typed: "+12.5" keeps its sign and ".5" gains no
      // zero.
      EXPECT_EQ(p.request->args.value, c.value);
    } else {
      // The error must quote the whole refused value, which shows that the value was the reason
      // and not some other part of the line. The quotation marks also make a blank visible, as in
      // "12 ", and an empty value appears as "".
      EXPECT_NE(p.error.find("\"" + c.value + "\""), std::string::npos) << p.error;
      EXPECT_EQ(p.error.find('\n'), std::string::npos) << p.error;
    }
  }
}

// Channel, unit code, model, --from and --to go through the same strictness. "1e0" and "1.0" both
// equal 1 and are still refused. Only the refusal is checked here, not its wording.
TEST(CtlArgs, WholeNumbersAreStrictToo) {
  for (const char* line :
       {"frame --model 1 SAFE_ON 3x", "frame --model 1 SAFE_ON 3e",
        "frame --model 1 UNIT_SET 1 1abc", "frame --model 1e0x SAFE_ON 1",
        // A number only in another notation: digits are what a whole number is.
        "frame --model 1 SAFE_ON 1e0", "frame --model 1.0 SAFE_ON 1", "frame --model +1 SAFE_ON 1",
        "stats run.CSV --from 1e3", "stats run.CSV --to 60.0", "stats run.CSV --from 0x10"}) {
    EXPECT_FALSE(ParseCtlArgs(Words(line)).request.has_value()) << line;
  }
  // The blank before the 1 has to reach the parser, and Words would strip it and pass a plain 1.
  std::vector<std::string> blank = {"frame", "--model", " 1", "SAFE_ON", "1"};
  EXPECT_FALSE(ParseCtlArgs(blank).request.has_value());
}

// One time comes without an offset and one with +01:00, and both must come back character for
// character. The parser does not convert them.
TEST(CtlArgs, ExportTakesItsTimesAsText) {
  // --from and --to are seconds for plot and ISO 8601 times for export.
  const CtlParse p = ParseCtlArgs(
      Words("export --database dbname=kvx --station bay4 --from 2026-12-15T22:00:00 --to "
            "2026-12-16T06:00:00+01:00 --out night.csv"));
  ASSERT_TRUE(p.request) << p.error;
  EXPECT_EQ(p.request->action, CtlRequest::Action::Export);
  EXPECT_EQ(p.request->database, "dbname=kvx");
  EXPECT_EQ(p.request->station, "bay4");
  EXPECT_EQ(p.request->from_time, "2026-12-15T22:00:00");
  EXPECT_EQ(p.request->to_time, "2026-12-16T06:00:00+01:00");
  // The seconds field stays empty for export, so the two meanings of --from are never both set in
  // one request.
  EXPECT_FALSE(p.request->from.has_value());
  EXPECT_EQ(p.request->out, "night.csv");
}

// The name a log publishes under and the name watch looks for are separate options with separate
// fields, station_id and station. The first table has log refusing --station.
TEST(CtlArgs, PublishAndWatchTakeTheirBrokers) {
  CtlParse log = ParseCtlArgs(
      Words("--port 2 --model 1 log --seconds 5 --out a.csv --publish mqtt://h:1 --station-id s"));
  ASSERT_TRUE(log.request) << log.error;
  EXPECT_EQ(log.request->publish, "mqtt://h:1");
  EXPECT_EQ(log.request->station_id, "s");
  // watch needs no port or model: it reads the broker only.
  CtlParse watch = ParseCtlArgs(Words("watch --broker mqtts://h --station bay4"));
  ASSERT_TRUE(watch.request) << watch.error;
  EXPECT_EQ(watch.request->action, CtlRequest::Action::Watch);
  EXPECT_EQ(watch.request->broker, "mqtts://h");
  EXPECT_EQ(watch.request->station, "bay4");
}

// A name left empty, as an unset shell variable leaves it, would quietly fall back to the
// Ramps.Set beside the program.
TEST(CtlArgs, AnEmptyRampsFileIsRefused) {
  // The arguments are listed directly because Words cannot produce an empty one. The rest of the
  // line is a complete run, so the empty file name is its only flaw.
  const CtlParse p = ParseCtlArgs({"--device", "/dev/pts/3", "--model", "0", "run", "--program",
                                   "T.Set", "--ramps", "", "--seconds", "5", "--out", "a"});
  EXPECT_FALSE(p.request);
  // The whole message is compared. --ramps has its own wording and does not share the general one
  // tested below.
  EXPECT_EQ(p.error, "--ramps needs a FILE");
}

// Any other option left empty stood for the option left out: `--publish "$BROKER"` with the
// variable unset logged without publishing, `--alarms ""` watched no rule, without a word.
TEST(CtlArgs, AnOptionGivenAnEmptyValueIsRefused) {
  // A complete log line that each row adds its options to, so that the empty value is the only
  // thing wrong with it. The row for --station-id also names a real broker for --publish.
  const std::vector<std::string> log = {"--device",  "/dev/pts/3", "--model", "1",    "log",
                                        "--seconds", "5",          "--out",   "a.csv"};
  const struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--alarms", ""}, "--alarms needs a value, not an empty one"},
      {{"--folder", ""}, "--folder needs a value, not an empty one"},
      {{"--publish", ""}, "--publish needs a value, not an empty one"},
      {{"--publish", "mqtt://localhost", "--station-id", ""},
       "--station-id needs a value, not an empty one"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each row. Added to one shared vector, the options would pile up, and the
    // second row would still carry the empty --alarms of the first and report that instead.
    std::vector<std::string> args = log;
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CtlParse p = ParseCtlArgs(args);
    EXPECT_FALSE(p.request) << c.error;
    EXPECT_EQ(p.error, c.error);
  }
  // The exception to the rule: an empty title is a choice of its own and not the same as leaving
  // --title out. A general check for empty values has to let this one through.
  const CtlParse plot = ParseCtlArgs({"plot", "run.CSV", "--out", "a.png", "--title", ""});
  EXPECT_TRUE(plot.request) << "a title may be empty: " << plot.error;
}
