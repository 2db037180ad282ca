// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "frontend/config/options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "frontend/config/settings.h"

namespace {

using frontend::ExitRequest;
using frontend::Options;
using frontend::ParseOptions;

// Puts the program name first, because getopt starts reading at index 1 and would skip a real
// option placed at index 0. Args({}) is therefore the bare command "blorp", with one element.
std::vector<std::string> Args(std::initializer_list<const char*> rest) {
  std::vector<std::string> args{"blorp"};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

// Builds the label for SCOPED_TRACE, so that a failure names the command line it came from.
std::string Joined(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& a : args) out += a + " ";
  return out;
}

// Returns the whole file as text. A file that can't be opened gives an empty string rather than an
// error, so callers notice it when a search for expected text comes back empty.
std::string ReadAll(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A command line and the complete result it should parse to.
struct Accepted {
  std::vector<std::string> args;
  Options want;
};

TEST(Options, ParsesEachOptionIntoTheResult) {
  // Starts from default Options and applies one change, so a row states just what differs from the
  // defaults. As the whole struct is compared, an option that disturbs some other field fails its
  // row.
  auto with = [](auto change) {
    Options o;
    change(o);
    return o;
  };
  // The rows cover both ways of giving a value, "--scale 3" and "--scale=16", and the ends of
  // ranges: 16 for scale, 0 and 100 for volume. Where two options oppose each other the later one
  // wins, as "-f --window" ends windowed and "--sound --mute" ends muted.
  const Accepted cases[] = {
      {Args({}), Options{}},
      {Args({"--fullscreen"}), with([](Options& o) { o.fullscreen = true; })},
      {Args({"-f"}), with([](Options& o) { o.fullscreen = true; })},
      {Args({"-f", "--window"}), with([](Options& o) { o.fullscreen = false; })},
      {Args({"-w"}), with([](Options& o) { o.fullscreen = false; })},
      {Args({"--scale", "3"}), with([](Options& o) { o.scale = 3; })},
      {Args({"--scale=16"}), with([](Options& o) { o.scale = 16; })},
      {Args({"--volume", "0"}), with([](Options& o) { o.volume = 0; })},
      {Args({"--volume=100", "--mute"}), with([](Options& o) {
         o.volume = 100;
         o.mute = true;
       })},
      {Args({"--sound"}), with([](Options& o) { o.mute = false; })},
      {Args({"--mute", "--sound"}), with([](Options& o) { o.mute = false; })},
      {Args({"--sound", "--mute"}), with([](Options& o) { o.mute = true; })},
      {Args({"--data", "/srv/blorp.dat"}), with([](Options& o) { o.dataFile = "/srv/blorp.dat"; })},
      {Args({"--screenshots", "shots dir"}), with([](Options& o) { o.screenshots = "shots dir"; })},
      {Args({"--shot-size", "shown"}),
       with([](Options& o) { o.screenshotSize = frontend::ScreenshotSize::kShown; })},
      {Args({"--shot-size=shown", "--shot-size=exact"}),
       with([](Options& o) { o.screenshotSize = frontend::ScreenshotSize::kExact; })},
      {Args({"--config=/tmp/b.conf"}), with([](Options& o) { o.config = "/tmp/b.conf"; })},
      {Args({"--record", "a.dem", "--digest"}), with([](Options& o) {
         // --digest is accepted with a recording as well as with playback.
         o.record = "a.dem";
         o.digest = true;
       })},
      {Args({"--play", "a.dem", "--headless", "--timedemo", "--digest", "--frames-out", "out",
             "--force"}),
       with([](Options& o) {
         // The demo switches are tried together with --play because they are refused without it,
         // as the rows of the refusal test show.
         o.play = "a.dem";
         o.headless = o.timedemo = o.digest = o.force = true;
         o.framesOut = "out";
       })},
      // Long names may be shortened while they stay unambiguous, as getopt_long allows.
      {Args({"--full", "--vol", "7"}), with([](Options& o) {
         o.fullscreen = true;
         o.volume = 7;
       })},
  };
  for (const Accepted& c : cases) {
    // Adds the command line to the failures raised in this round of the loop.
    SCOPED_TRACE(Joined(c.args));
    auto result = ParseOptions(c.args);
    // The message reads the ExitRequest, which std::get allows just when the variant holds one;
    // gtest evaluates the streamed text after the check has failed, when that is so. Stopping here
    // also keeps the std::get below from throwing.
    ASSERT_TRUE(std::holds_alternative<Options>(result)) << std::get<ExitRequest>(result).err;
    EXPECT_EQ(std::get<Options>(result), c.want);
  }
}

// A command line that must be turned down and the text expected for it, without the newline and
// hint that the loop appends.
struct Refused {
  std::vector<std::string> args;
  std::string line;  // the one line naming the problem, before the hint
};

TEST(Options, RefusesWithOneLineAndTheHintAndExitCodeTwo) {
  // "-fullscreen" is read as a cluster of short options: f is good, so the complaint is about u.
  // "--f" could be fullscreen, frames-out or force. Numbers must be digits from end to end, so
  // "2x" and " 2" are refused, and a value too big for 64 bits gets the ordinary range message.
  // "--force --headless" complains of --headless, so the checks on demo options follow an order of
  // their own, not that of the command line.
  const Refused cases[] = {
      {Args({"--bogus"}), "blorp: unrecognized option '--bogus'"},
      {Args({"-x"}), "blorp: invalid option -- 'x'"},
      {Args({"-fullscreen"}), "blorp: invalid option -- 'u'"},
      {Args({"--f"}), "blorp: option '--f' is ambiguous"},
      {Args({"--scale"}), "blorp: option '--scale' requires an argument"},
      {Args({"--mute=yes"}), "blorp: option '--mute' doesn't allow an argument"},
      {Args({"--scale", "0"}), "blorp: invalid value '0' for --scale: a whole number from 1 to 16"},
      {Args({"--scale", "17"}),
       "blorp: invalid value '17' for --scale: a whole number from 1 to 16"},
      {Args({"--scale", "2x"}),
       "blorp: invalid value '2x' for --scale: a whole number from 1 to 16"},
      {Args({"--scale", " 2"}),
       "blorp: invalid value ' 2' for --scale: a whole number from 1 to 16"},
      {Args({"--volume", "-1"}),
       "blorp: invalid value '-1' for --volume: a whole number from 0 to 100"},
      {Args({"--volume", "99999999999999999999"}),
       "blorp: invalid value '99999999999999999999' for --volume: a whole number from 0 to 100"},
      {Args({"--volume="}), "blorp: invalid value '' for --volume: a whole number from 0 to 100"},
      {Args({"--data="}), "blorp: --data needs a file name"},
      {Args({"--screenshots", ""}), "blorp: --screenshots needs a folder name"},
      {Args({"--shot-size", "4:3"}), "blorp: invalid value '4:3' for --shot-size: exact or shown"},
      {Args({"level2"}), "blorp: unexpected argument 'level2'"},
      // The first problem is the one told, even with --help after it.
      {Args({"--bogus", "--help"}), "blorp: unrecognized option '--bogus'"},
      // Demo options that do not go together.
      {Args({"--record", "a.demo", "--play", "b.demo"}),
       "blorp: --record and --play do not go together"},
      {Args({"--headless"}), "blorp: --headless needs --play FILE"},
      {Args({"--record", "a.demo", "--timedemo"}), "blorp: --timedemo needs --play FILE"},
      {Args({"--frames-out", "out"}), "blorp: --frames-out needs --play FILE"},
      {Args({"--force", "--mute"}), "blorp: --force needs --play FILE"},
      {Args({"--force", "--headless"}), "blorp: --headless needs --play FILE"},
      {Args({"--digest"}), "blorp: --digest needs --play FILE or --record FILE"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    auto result = ParseOptions(c.args);
    // Guards the std::get below, which would throw if the command line had been accepted.
    ASSERT_TRUE(std::holds_alternative<ExitRequest>(result));
    const ExitRequest& exit = std::get<ExitRequest>(result);
    EXPECT_EQ(exit.code, 2);
    // A refusal leaves the standard output text empty and puts its message in err; help and
    // version do the reverse.
    EXPECT_EQ(exit.out, "");
    // An exact comparison, so a second problem reported after the first would fail it.
    EXPECT_EQ(exit.err, c.line + "\nTry 'blorp --help'.\n");
  }
}

// These options end parsing as soon as they are met: the "--bogus" after the help option is not
// reported, whereas the refusal test has "--bogus" first and gets the error.
TEST(Options, HelpAndVersionPrintOnStandardOutputAndExitZero) {
  // "--hel" is about as short as the name can go, since "--he" would fit --headless as well.
  for (const char* word : {"--help", "-h", "--hel"}) {
    auto result = ParseOptions(Args({"--mute", word, "--bogus"}));
    ASSERT_TRUE(std::holds_alternative<ExitRequest>(result)) << word;
    EXPECT_EQ(std::get<ExitRequest>(result).code, 0);
    // Compared with the whole usage text, so the earlier --mute must add nothing to it.
    EXPECT_EQ(std::get<ExitRequest>(result).out, frontend::UsageText());
    EXPECT_EQ(std::get<ExitRequest>(result).err, "");
  }
  for (const char* word : {"--version", "-V"}) {
    auto result = ParseOptions(Args({word}));
    ASSERT_TRUE(std::holds_alternative<ExitRequest>(result)) << word;
    EXPECT_EQ(std::get<ExitRequest>(result).code, 0);
    EXPECT_EQ(std::get<ExitRequest>(result).out, frontend::VersionText());
    EXPECT_EQ(std::get<ExitRequest>(result).err, "");
  }
  std::string version = frontend::VersionText();
  // rfind with position 0 can match just at the start, which makes this a test for a prefix. The
  // number comes from the build's definition of the project version.
  EXPECT_EQ(version.rfind(std::string("blorp ") + BLORP_PROJECT_VERSION, 0), 0u) << version;
  // The first newline must also be the last character, so the version is one line and ends
  // properly.
  EXPECT_EQ(version.find('\n'), version.size() - 1) << version;
}

TEST(Options, HelpListsEveryOptionWithinEightyColumns) {
  std::string help = frontend::UsageText();
  EXPECT_EQ(help.rfind("Usage: blorp [OPTION]...\n", 0), 0u);
  // Names are written as the help prints them, with the short form first and the placeholder for a
  // value last.
  for (const char* name :
       {"-f, --fullscreen", "-w, --window", "--scale N", "--volume PERCENT", "--mute", "--sound",
        "--data FILE", "--screenshots DIR", "--shot-size SIZE", "--config FILE", "--record FILE",
        "--play FILE", "--headless", "--timedemo", "--frames-out DIR", "--digest", "--force",
        "-h, --help", "-V, --version"}) {
    // The two spaces before and the one after tie the match to the option's own entry, so a
    // mention such as "--mute" inside another option's description is less likely to pass for it.
    EXPECT_NE(help.find(std::string("  ") + name + " "), std::string::npos) << name;
  }
  std::istringstream lines(help);
  // getline drops the newline, so 80 counts just the characters of the line itself.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

// The keys a player meets, and every name a bind.* setting takes, from the key table.
TEST(Options, HelpAndManPageListTheControlsAndTheKeyNames) {
  const std::string help = frontend::UsageText();
  // The built page is read, not its template, which is why the placeholders further down must be
  // gone from it.
  const std::string page = ReadAll(BLORP_MAN_PAGE_PATH);
  const size_t controls = help.find("\nControls:\n");
  ASSERT_NE(controls, std::string::npos) << help;
  // Written exactly as the help and the man page spell them; the same string is looked for in
  // both.
  for (const char* keys : {"Left, Right arrow", "Down arrow", "Up arrow", "Escape", "joystick 1",
                           "Alt+Enter", "F8", "F12"}) {
    // Starts at the Controls heading, so a mention earlier in the help does not count.
    EXPECT_NE(help.find(std::string("\n  ") + keys + " ", controls), std::string::npos) << keys;
    // In the man page a control is a tagged paragraph with its keys in bold on a line of their
    // own.
    EXPECT_NE(page.find(std::string(".TP\n.B ") + keys + "\n"), std::string::npos) << keys;
  }
  EXPECT_NE(page.find(frontend::ControlsRoff()), std::string::npos);
  EXPECT_NE(page.find(frontend::KeyNamesRoff()), std::string::npos);
  // A placeholder still in the page would mean that the build did not fill in that part.
  EXPECT_EQ(page.find("@CONTROLS@"), std::string::npos);
  EXPECT_EQ(page.find("@KEYNAMES@"), std::string::npos);
  // The names after the bind.* sentence, as a list: every bindable one, F8 and F12 not.
  const size_t from = help.find("bind.leave");
  ASSERT_NE(from, std::string::npos);
  // The + 2 steps over the colon and the newline. The list then runs to the end of the help, so
  // text added after the key names would be read as more names and fail the comparison.
  std::string list = help.substr(help.find(":\n", from) + 2);
  std::vector<std::string> listed;
  std::string name;
  // The extra comma closes the last name, which has no separator of its own. With "A,\nB" the
  // comma stores A, the newline finds nothing gathered and stores nothing, and the added comma
  // stores B. Spaces are dropped, which removes both indentation and the gaps after commas.
  for (char c : list + ",") {
    if (c == ',' || c == '\n') {
      if (!name.empty()) listed.push_back(name);
      name.clear();
    } else if (c != ' ') {
      name += c;
    }
  }
  std::vector<std::string> want;
  // Built in the order KeyNames gives, so the help must list the names in that order too.
  for (std::string_view key : frontend::KeyNames())
    if (key != "F8" && key != "F12") want.emplace_back(key);
  EXPECT_EQ(listed, want);
}

// GNU getopt_long may reorder the argument array it is given, moving "--mute" ahead of "stray", so
// the parser must not let that reach the caller's own array.
TEST(Options, LeavesTheCallersArgumentsAsTheyWere) {
  // The closing null pointer follows the convention for argv and is not part of the count of 3.
  const char* argv[] = {"blorp", "stray", "--mute", nullptr};
  auto result = ParseOptions(3, argv);
  // The stray word makes this a refusal, so the arguments are checked after a parse that failed.
  ASSERT_TRUE(std::holds_alternative<ExitRequest>(result));
  EXPECT_STREQ(argv[1], "stray");
  EXPECT_STREQ(argv[2], "--mute");
  // A second parse starts afresh, whatever the first left in getopt's state.
  const char* again[] = {"blorp", "--mute", nullptr};
  auto second = ParseOptions(2, again);
  ASSERT_TRUE(std::holds_alternative<Options>(second));
  // getopt keeps its position in global variables. Resuming from where the first parse stopped
  // would step past this short command line and miss --mute.
  EXPECT_EQ(std::get<Options>(second).mute, true);
}

// Ties three things together: the form of the generated roff, its escaping, and its presence in
// the built man page.
TEST(Options, ManPageSectionComesFromTheTable) {
  std::string roff = frontend::OptionsRoff();
  EXPECT_EQ(roff.rfind(".SH OPTIONS\n", 0), 0u);
  // In the page itself this reads \fB\-f\fR, bold on, an escaped minus, and back to roman; the
  // doubled backslashes are C++ escapes.
  EXPECT_NE(roff.find(".TP\n\\fB\\-f\\fR, \\fB\\-\\-fullscreen\\fR\nstart fullscreen\n"),
            std::string::npos);
  EXPECT_NE(roff.find("\\fB\\-\\-scale\\fR \\fIN\\fR\n"), std::string::npos);
  EXPECT_NE(roff.find(".SS Demos\n"), std::string::npos);
  // roff would read a bare hyphen in an option's name as a hyphen, not a minus.
  EXPECT_EQ(roff.find("--"), std::string::npos);
  std::string page = ReadAll(BLORP_MAN_PAGE_PATH);
  // Searches for the section as one block, so a changed, missing or reordered option in the page
  // fails.
  EXPECT_NE(page.find(roff), std::string::npos) << "blorp.6 was not built from the table";
  EXPECT_EQ(page.find("@OPTIONS@"), std::string::npos);
}

TEST(Options, ReadmeHoldsExactlyTheOptionTable) {
  std::string table = frontend::OptionsMarkdown();
  // Fixes the heading and rule of the table at its very start, so nothing may come before them in
  // the generated text.
  EXPECT_EQ(table.rfind("| option | what it does |\n|---|---|\n", 0), 0u);
  EXPECT_NE(table.find("| `-f`, `--fullscreen` | start fullscreen |\n"), std::string::npos);
  std::string readme = ReadAll(BLORP_README_PATH);
  // The table's rows end in a newline, so the extra one after it demands a blank line, as the two
  // in front do. An additional row in the README, above or below, would break the match, which is
  // what makes the comparison exact.
  EXPECT_NE(readme.find("\n\n" + table + "\n"), std::string::npos)
      << "README.md's option table differs from the program's; `blorpdoc markdown` prints it:\n"
      << table;
}

}  // namespace
