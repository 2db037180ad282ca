// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The command line: the option table and everything printed from it.
#include "frontend/config/options.h"

#include <getopt.h>

#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/config/settings.h"
#include "frontend/config/version.h"
#include "frontend/keys/keys.h"

namespace frontend {
namespace {

// The help texts of --scale and --volume in the table spell these ranges out by hand, so a changed
// limit needs its help text changed too; the refusal from ParseNumber follows by itself.
constexpr int kMinScale = 1, kMaxScale = 16;
constexpr int kMinVolume = 0, kMaxVolume = 100;
constexpr const char* kTryHelp = "Try 'blorp --help'.\n";
constexpr size_t kHelpColumn = 26;  // where --help's descriptions start
constexpr size_t kHelpWidth = 80;   // --help's lines, at most
constexpr size_t kRoffWidth = 80;   // the man page's source lines, at most, as mandoc asks

// The values index kGroupTitles, and the printers walk them from 0 up, so a new group needs its
// title at the same position there.
enum class Group { kWindow, kFiles, kDemos, kInformation };
constexpr const char* kGroupTitles[] = {"Window and sound", "Files", "Demos", "Information"};

// What an option does to the result, given its value: why the value is refused, or empty.
using Apply = std::string (*)(Options& options, const char* value);

// One row of the table. Parsing reads the names, `argument` and `apply`; the printers read
// everything but `apply`.
struct OptionSpec {
  const char* longName;
  char shortName;        // 0 when there is only the long name
  const char* argument;  // the value's name in the help, nullptr when it takes none
  Group group;
  const char* help;
  // ParseOptions answers those two by name before it reaches the call through this pointer, so any
  // other row must have a function here.
  Apply apply;  // nullptr for --help and --version
};

// The whole text must be the number: from_chars skips no spaces and stops at the first character
// that does not fit, so "8x" leaves `end` at the x and is refused. A number too large for int
// comes back as an error, and 17 for --scale parses but fails the range. `out` is written only on
// success.
std::string ParseNumber(const char* value, int low, int high, std::optional<int>& out,
                        const char* option) {
  std::string_view text(value);
  int n = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || n < low ||
      n > high) {
    return "invalid value '" + std::string(text) + "' for --" + option + ": a whole number from " +
           std::to_string(low) + " to " + std::to_string(high);
  }
  out = n;
  return {};
}

std::string ParseName(const char* value, std::optional<std::string>& out, const char* option,
                      const char* what) {
  // An empty value arrives from "--data=" or a quoted empty argument. Whether the file or folder
  // exists is not looked at here.
  if (*value == '\0') return std::string("--") + option + " needs " + what;
  out = value;
  return {};
}

// The field and its value are template arguments, so each use is a plain function that fits Apply.
// `auto` lets the field be an optional<bool> or a bool. --fullscreen and --window set the same
// field to opposite values, which is how the last one given wins.
template <auto kField, bool kValue>
std::string SetFlag(Options& options, const char*) {
  options.*kField = kValue;
  return {};
}

// The one table: parsing, --help, the man page and README all come from it.
const OptionSpec kOptions[] = {
    {"fullscreen", 'f', nullptr, Group::kWindow, "start fullscreen",
     SetFlag<&Options::fullscreen, true>},
    {"window", 'w', nullptr, Group::kWindow, "start in a window",
     SetFlag<&Options::fullscreen, false>},
    {"scale", 0, "N", Group::kWindow, "open the window N times 320 x 240 (1 to 16)",
     [](Options& o, const char* v) {
       return ParseNumber(v, kMinScale, kMaxScale, o.scale, "scale");
     }},
    {"volume", 0, "PERCENT", Group::kWindow, "sound volume, 0 to 100",
     [](Options& o, const char* v) {
       return ParseNumber(v, kMinVolume, kMaxVolume, o.volume, "volume");
     }},
    {"mute", 0, nullptr, Group::kWindow, "start with the sound off", SetFlag<&Options::mute, true>},
    {"sound", 0, nullptr, Group::kWindow, "start with the sound on, even if the settings mute it",
     SetFlag<&Options::mute, false>},
    {"data", 0, "FILE", Group::kFiles, "the data file or its folder, if not in the current one",
     [](Options& o, const char* v) { return ParseName(v, o.dataFile, "data", "a file name"); }},
    {"screenshots", 0, "DIR", Group::kFiles, "save F12 screenshots in DIR",
     [](Options& o, const char* v) {
       return ParseName(v, o.screenshots, "screenshots", "a folder name");
     }},
    {"shot-size", 0, "SIZE", Group::kFiles, "F12 saves exact 320 x 200 or shown 4:3 (1280 x 960)",
     [](Options& o, const char* v) -> std::string {
       // An unknown name leaves the field empty, but the error text then makes ParseOptions drop
       // the whole Options, so the caller does not see it.
       o.screenshotSize = ScreenshotSizeNamed(v);
       if (o.screenshotSize) return {};
       return "invalid value '" + std::string(v) + "' for --shot-size: exact or shown";
     }},
    {"config", 0, "FILE", Group::kFiles, "read and keep the settings in FILE",
     [](Options& o, const char* v) { return ParseName(v, o.config, "config", "a file name"); }},
    {"record", 0, "FILE", Group::kDemos, "record the game played as the demo FILE",
     [](Options& o, const char* v) { return ParseName(v, o.record, "record", "a file name"); }},
    {"play", 0, "FILE", Group::kDemos, "play the demo FILE back in the window (Escape leaves)",
     [](Options& o, const char* v) { return ParseName(v, o.play, "play", "a file name"); }},
    {"headless", 0, nullptr, Group::kDemos, "replay flat out, no window or sound, report on stdout",
     SetFlag<&Options::headless, true>},
    {"timedemo", 0, nullptr, Group::kDemos, "the same, and time it: frames a second",
     SetFlag<&Options::timedemo, true>},
    {"frames-out", 0, "DIR", Group::kDemos, "write each frame of a demo as a PNG into DIR",
     [](Options& o, const char* v) {
       return ParseName(v, o.framesOut, "frames-out", "a folder name");
     }},
    {"digest", 0, nullptr, Group::kDemos, "print a digest of frames and sounds, shots and hits",
     SetFlag<&Options::digest, true>},
    {"force", 0, nullptr, Group::kDemos, "play a demo recorded on another data file",
     SetFlag<&Options::force, true>},
    {"help", 'h', nullptr, Group::kInformation, "print this help and exit", nullptr},
    {"version", 'V', nullptr, Group::kInformation, "print the version and exit", nullptr},
};
constexpr int kOptionCount = int(std::size(kOptions));

// The keys a player meets, for --help and the man page's CONTROLS.
struct Control {
  // At most 24 characters: UsageText puts two spaces before it and pads up to column 26.
  const char* keys;
  const char* what;
};
const Control kControls[] = {
    {"Left, Right arrow",
     "move the cannon 10 pixels (the keypad arrows work too); not while Ctrl or Alt is held"},
    {"Down arrow", "bring the cannon back to the middle"},
    {"Up arrow", "fire"},
    {"Escape", "leave the game"},
    {"joystick 1",
     "steer with the X axis (a game controller with its left stick or D-pad); button 1 or 2 "
     "(A or B) fires, once a frame while held; both buttons leave the game"},
    {"Alt+Enter", "switch between a window and the whole desktop"},
    {"F8", "sound off and on"},
    {"F12", "save the screen as blorp0001.png, blorp0002.png, ... in the screenshot folder"},
};

// The key names a bind.* setting takes: every key of the table but those the window keeps.
std::vector<std::string_view> BindableKeyNames() {
  std::vector<std::string_view> out;
  for (std::string_view name : KeyNames()) {
    // The result is dereferenced at once, so each name KeyNames lists must be one that KeyFromName
    // knows.
    Key key = *KeyFromName(name);
    if (!IsScreenshotKey(key) && !IsMuteKey(key)) out.push_back(name);
  }
  return out;
}

// `text` in lines of at most `width` columns, each after `indent` spaces.
std::string Wrapped(const std::string& text, size_t indent, size_t width) {
  // Fills lines greedily and breaks only at spaces, so a word longer than the room left by
  // `indent` gets a line of its own and sticks out. Empty text gives an empty result, with no
  // newline.
  std::string out, line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    // After the last word this is one past the end of the text, which ends the loop.
    start = end + 1;
    // The 1 is the space before the word. With an indent of 26 and a width of 80, a line of 50
    // characters and a word of 4 make 81, so the line is written out and the word starts the next
    // one.
    if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
      out += std::string(indent, ' ') + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) out += std::string(indent, ' ') + line + "\n";
  return out;
}

std::string JoinedKeyNames() {
  std::string out;
  for (std::string_view name : BindableKeyNames())
    out += (out.empty() ? "" : ", ") + std::string(name);
  return out;
}
// Above every character code, so a long-only option cannot be mistaken for a short one: --scale,
// at index 2, is 258.
constexpr int kLongOnlyBase = 256;  // getopt's value for a long-only option: base + its index

// An option with a letter uses that letter for both spellings, so -f and --fullscreen come back
// from getopt as the same value and need no separate handling.
int ValueOf(int index) {
  return kOptions[index].shortName != 0 ? kOptions[index].shortName : kLongOnlyBase + index;
}

// No option has the value 0, so a 0 in optopt finds nothing, which UnknownOption relies on.
const OptionSpec* FindByValue(int value) {
  for (int i = 0; i < kOptionCount; ++i)
    if (ValueOf(i) == value) return &kOptions[i];
  return nullptr;
}

// "-f, --fullscreen" or "    --scale N": the left column of --help.
std::string HelpName(const OptionSpec& spec) {
  // The four spaces take the place of "-f, ", so the long names line up whether or not there is a
  // letter.
  std::string name = spec.shortName != 0 ? std::string("-") + spec.shortName + ", " : "    ";
  name += std::string("--") + spec.longName;
  if (spec.argument != nullptr) name += std::string(" ") + spec.argument;
  return name;
}

// Each refused command line ends here: exit code 2, nothing on standard output, and the hint after
// the message.
ExitRequest Refuse(const std::string& message) {
  return {2, "", "blorp: " + message + "\n" + kTryHelp};
}

// The message for getopt's '?': an unknown short option, an unknown or ambiguous long one, or a
// long one given a value it does not take.
std::string UnknownOption(int optopt_value, const char* word) {
  // For an unknown short option optopt holds its letter, below 256 and owned by no row. It is
  // tested first because the letter may sit in a cluster such as -fx, where the whole word would
  // mislead.
  if (optopt_value != 0 && optopt_value < kLongOnlyBase && FindByValue(optopt_value) == nullptr)
    return std::string("invalid option -- '") + char(optopt_value) + "'";
  std::string_view text(word != nullptr ? word : "");
  std::string_view name = text.substr(0, text.find('='));
  // A known option gets this far only when it was given a value it does not take, as in
  // "--mute=1".
  if (const OptionSpec* spec = FindByValue(optopt_value))
    return std::string("option '--") + spec->longName + "' doesn't allow an argument";
  // getopt accepts a shortened long name that fits one option, so the prefixes are counted to tell
  // ambiguous from unknown: "--s" fits scale, sound, screenshots and shot-size, four matches,
  // while "--x" fits none. The length test keeps a bare "--" from matching every option.
  int matches = 0;
  if (name.size() > 2) {
    for (const OptionSpec& spec : kOptions)
      if (std::string_view(spec.longName).starts_with(name.substr(2))) ++matches;
  }
  if (matches > 1) return "option '" + std::string(name) + "' is ambiguous";
  return "unrecognized option '" + std::string(text) + "'";
}

// roff: hyphens as minus signs, backslashes as \e, so option names print as typed.
// The demo options that go together: --record and --play exclude each other, the replay's own
// options need --play, --digest a demo. Why the combination is refused, or empty.
std::string DemoCombination(const Options& o) {
  if (o.record && o.play) return "--record and --play do not go together";
  // Checked in the order listed, so --force and --headless without --play are refused with the
  // message about --headless.
  if (!o.play) {
    for (auto [given, name] : {std::pair{o.headless, "--headless"},
                               {o.timedemo, "--timedemo"},
                               {o.framesOut.has_value(), "--frames-out"},
                               {o.force, "--force"}})
      if (given) return std::string(name) + " needs --play FILE";
  }
  if (o.digest && !o.play && !o.record) return "--digest needs --play FILE or --record FILE";
  return {};
}

// Both replacements happen in a single pass over the input, so the backslashes added for hyphens
// are not escaped again.
std::string Roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '-')
      out += "\\-";
    else if (c == '\\')
      out += "\\e";
    else
      out += c;
  }
  return out;
}

// `text` as roff source lines; one that would start with a dot or a quote, which roff reads
// as a request, starts with the zero-width \& instead.
std::string RoffLines(const std::string& text) {
  // Escaping comes before wrapping, so the width counts the characters of the source, with "\-" as
  // two. The check for a leading dot or quote must wait until after wrapping, when it is settled
  // which word starts each line.
  std::string wrapped = Wrapped(Roff(text), 0, kRoffWidth), out;
  for (size_t start = 0; start < wrapped.size();) {
    // Wrapped ends each line with a newline, so the search succeeds; the + 1 takes the newline
    // along.
    size_t end = wrapped.find('\n', start) + 1;
    if (wrapped[start] == '.' || wrapped[start] == '\'') out += "\\&";
    out.append(wrapped, start, end - start);
    start = end;
  }
  return out;
}

}  // namespace

// Compares with ScreenshotSizeName, so the spellings stand in one place. The match is exact, case
// included, and a new size must be added to this list to be found.
std::optional<ScreenshotSize> ScreenshotSizeNamed(std::string_view name) {
  for (ScreenshotSize size : {ScreenshotSize::kExact, ScreenshotSize::kShown})
    if (name == ScreenshotSizeName(size)) return size;
  return std::nullopt;
}

const char* ScreenshotSizeName(ScreenshotSize size) {
  return size == ScreenshotSize::kShown ? "shown" : "exact";
}

std::variant<Options, ExitRequest> ParseOptions(const std::vector<std::string>& args) {
  // getopt_long wants writable char pointers and may reorder them. They point into `copies`, which
  // must therefore keep its size and outlive the parse; optarg points there too, and the options
  // keep strings of their own.
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (std::string& s : copies) argv.push_back(s.data());
  argv.push_back(nullptr);
  int argc = int(copies.size());

  std::vector<option> longOptions;
  std::string shortOptions = ":";  // ':' first: a missing value is told apart from a bad option
  for (int i = 0; i < kOptionCount; ++i) {
    const OptionSpec& spec = kOptions[i];
    // With a null flag pointer getopt_long returns the last member, the value FindByValue looks
    // up.
    longOptions.push_back({spec.longName,
                           spec.argument != nullptr ? required_argument : no_argument, nullptr,
                           ValueOf(i)});
    // For the present table the string comes to ":fwhV", as no option with a letter takes a value.
    if (spec.shortName != 0) {
      shortOptions += spec.shortName;
      if (spec.argument != nullptr) shortOptions += ':';
    }
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  Options options;
  optind = 0;  // 0, not 1: glibc starts afresh, forgetting any earlier parse
  // Silences getopt's own messages, so that Refuse alone words what the player reads.
  opterr = 0;
  for (;;) {
    int value = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
    if (value == -1) break;
    if (value == '?') {
      // getopt has already stepped past the bad word, so it is the one before optind; the bounds
      // test keeps the index inside argv.
      return Refuse(UnknownOption(optopt, optind > 0 && optind <= argc ? argv[optind - 1] : ""));
    }
    if (value == ':') {
      const OptionSpec* spec = FindByValue(optopt);
      // BSD's getopt (MinGW's) says ':' for a value given to an option that takes none, too.
      if (spec != nullptr && spec->argument == nullptr)
        return Refuse(UnknownOption(optopt, optind > 0 && optind <= argc ? argv[optind - 1] : ""));
      std::string name = spec != nullptr ? std::string("--") + spec->longName : "?";
      return Refuse("option '" + name + "' requires an argument");
    }
    const OptionSpec* spec = FindByValue(value);
    if (spec == nullptr) return Refuse("unexpected option");
    // Answered on the spot, so order matters: "--help --scale 99" prints the help, while "--scale
    // 99 --help" is refused for the scale.
    if (std::strcmp(spec->longName, "help") == 0) return ExitRequest{0, UsageText(), ""};
    if (std::strcmp(spec->longName, "version") == 0) return ExitRequest{0, VersionText(), ""};
    std::string error = spec->apply(options, optarg);
    if (!error.empty()) return Refuse(error);
  }
  // getopt moves words that are not options to the end, so optind now stands at the first of them,
  // if there is one; the program takes none.
  if (optind < argc) return Refuse("unexpected argument '" + std::string(argv[optind]) + "'");
  // Waits until everything is read, so --headless may come before the --play it needs.
  if (std::string error = DemoCombination(options); !error.empty()) return Refuse(error);
  return options;
}

std::variant<Options, ExitRequest> ParseOptions(int argc, const char* const* argv) {
  std::vector<std::string> args;
  // A string cannot be built from a null pointer, so a null entry becomes an empty argument.
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  // Parsing starts after the first entry, so an empty list gets a program name to skip.
  if (args.empty()) args.emplace_back("blorp");
  return ParseOptions(args);
}

std::string VersionText() { return std::string("blorp ") + BLORP_VERSION + "\n"; }

std::string UsageText() {
  std::string text =
      "Usage: blorp [OPTION]...\n"
      "Steer the cannon, fire the beam straight up, and hit the saucers.\n";
  for (int g = 0; g < int(std::size(kGroupTitles)); ++g) {
    text += std::string("\n") + kGroupTitles[g] + ":\n";
    for (const OptionSpec& spec : kOptions) {
      if (int(spec.group) != g) continue;
      std::string line = "  " + HelpName(spec);
      // A name needs two spaces after it. "--screenshots DIR" takes 23 columns with its indent and
      // is padded by 3; a name ending past column 24 would put its description on the next line.
      line += line.size() + 2 <= kHelpColumn ? std::string(kHelpColumn - line.size(), ' ')
                                             : "\n" + std::string(kHelpColumn, ' ');
      // Not wrapped, so a help text must fit in the 54 columns left to keep the line within 80.
      text += line + spec.help + "\n";
    }
  }
  text += "\nControls:\n";
  for (const Control& control : kControls) {
    std::string line = std::string("  ") + control.keys;
    // The subtraction is unsigned, so the keys must end before column 26; "Left, Right arrow" ends
    // at 19 and gets 7 spaces.
    text += line + std::string(kHelpColumn - line.size(), ' ');
    // Wrapped indents its first line as well; those 26 columns are cut off because the key name
    // already fills them.
    text += Wrapped(control.what, kHelpColumn, kHelpWidth).substr(kHelpColumn);
  }
  text +=
      "\nSettings are kept in $XDG_CONFIG_HOME/blorp/blorp.conf, by default\n"
      "~/.config/blorp/blorp.conf; the command line wins over them. The keys\n"
      "bind.left, bind.right, bind.centre, bind.fire and bind.leave name extra keys\n"
      "for each input, from these:\n";
  text += Wrapped(JoinedKeyNames(), 2, kHelpWidth);
  return text;
}

// One source line an option, which roff then fills into a paragraph.
std::string OptionsSynopsis() {
  std::string text = ".B blorp\n";
  for (const OptionSpec& spec : kOptions) {
    text += "[";
    if (spec.shortName != 0) text += std::string("\\fB\\-") + spec.shortName + "\\fR | ";
    text += "\\fB" + Roff(std::string("--") + spec.longName) + "\\fR";
    // An option and its argument stay on one line.
    if (spec.argument != nullptr) text += std::string("\\ \\fI") + spec.argument + "\\fR";
    text += "]\n";
  }
  return text;
}

std::string ControlsRoff() {
  std::string text = ".SH CONTROLS\n";
  for (const Control& control : kControls)
    text += ".TP\n.B " + Roff(control.keys) + "\n" + RoffLines(control.what);
  return text;
}

std::string KeyNamesRoff() { return RoffLines(JoinedKeyNames()); }

std::string OptionsRoff() {
  std::string text = ".SH OPTIONS\n";
  for (int g = 0; g < int(std::size(kGroupTitles)); ++g) {
    text += std::string(".SS ") + kGroupTitles[g] + "\n";
    for (const OptionSpec& spec : kOptions) {
      if (int(spec.group) != g) continue;
      // .TP takes the next source line as the tag and what follows as the indented text, so the
      // names must stay on one line and the help start a new one.
      text += ".TP\n";
      if (spec.shortName != 0) text += std::string("\\fB\\-") + spec.shortName + "\\fR, ";
      text += "\\fB" + Roff(std::string("--") + spec.longName) + "\\fR";
      if (spec.argument != nullptr) text += std::string(" \\fI") + spec.argument + "\\fR";
      text += "\n";
      // Written without RoffLines, so a help text must not begin with a dot or a quote, which roff
      // would read as a request.
      text += Roff(spec.help);
      text += "\n";
    }
  }
  return text;
}

std::string OptionsMarkdown() {
  std::string text = "| option | what it does |\n|---|---|\n";
  for (int g = 0; g < int(std::size(kGroupTitles)); ++g) {
    for (const OptionSpec& spec : kOptions) {
      if (int(spec.group) != g) continue;
      std::string name = std::string("`--") + spec.longName;
      if (spec.argument != nullptr) name += std::string(" ") + spec.argument;
      name += "`";
      if (spec.shortName != 0) name = std::string("`-") + spec.shortName + "`, " + name;
      std::string help = spec.help;
      // All groups share one table without headings, so the demo options are marked in the text
      // itself.
      if (spec.group == Group::kDemos) help = "demos: " + help;
      // A vertical bar in a help text would start another cell.
      text += "| " + name + " | " + help + " |\n";
    }
  }
  return text;
}

}  // namespace frontend
