// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Settings: the key table, the line reader and in-place writer, precedence and key bindings.
#include "frontend/config/settings.h"

#include <algorithm>
#include <charconv>

#include "frontend/config/shown.h"
#include "frontend/keys/keys.h"

namespace frontend {
namespace {

// Turns settings text into a Settings value and writes changes back into that text, and settles
// which values win and which host keys give which game input. The kKeys table pairs each key with
// a formatter and a parser; Scan runs the parsers line by line and notes where each value stands,
// and ApplySettings uses those notes to edit lines in place. Over a run, Merge lays the command
// line over the file's values, and Remember later picks out what changed since the start. Bindings
// are held as canonical key names, which ParseBinding checks and InputForKey and BindingsFrom look
// up.
constexpr std::string_view kSpace = " \t\r";
constexpr const char* kInputNames[kGameInputCount] = {"left", "right", "centre", "fire", "leave"};
constexpr const char* kNewFileHeader =
    "# blorp's settings: one \"key = value\" a line; lines starting with # are comments.";

// The result is a view into the same buffer, which Scan needs to work out a value's offset by
// subtracting pointers. Blank text gives a view with no data pointer, so Scan handles an empty
// value separately.
std::string_view Trim(std::string_view text) {
  size_t start = text.find_first_not_of(kSpace);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(kSpace) - start + 1);
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 text pass through
// untouched.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// ---- Values ----

std::string ParseFlag(std::string_view value, bool& out) {
  std::string v = Lower(value);
  if (v == "yes" || v == "true" || v == "on" || v == "1") {
    out = true;
  } else if (v == "no" || v == "false" || v == "off" || v == "0") {
    out = false;
  } else {
    // Quotes the value as the user typed it, not the lowercase copy, and leaves `out` as it was.
    return "'" + std::string(value) + "' is not yes or no";
  }
  return {};
}

// Accepts a number only if it fills the whole value: "80%" parses as 80 but stops at the percent
// sign, so it is refused. A number too big for int comes back as an error from from_chars. `out`
// is written only on success.
std::string ParseInt(std::string_view value, int low, int high, int& out) {
  int n = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (value.empty() || error != std::errc() || end != value.data() + value.size() || n < low ||
      n > high) {
    std::string text = "'";
    text.append(value);
    text += "' is not a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    return text;
  }
  out = n;
  return {};
}

std::string Flag(bool value) { return value ? "yes" : "no"; }

// The keys the game itself reads, always working whatever the bindings say; the keypad arrows
// give the same scan codes as the arrows.
struct OriginalKey {
  std::string_view name;
  GameInput input;
};
constexpr OriginalKey kOriginalKeys[] = {
    {"Left", GameInput::kLeft}, {"KP4", GameInput::kLeft},    {"Right", GameInput::kRight},
    {"KP6", GameInput::kRight}, {"Down", GameInput::kCentre}, {"KP2", GameInput::kCentre},
    {"Up", GameInput::kFire},   {"KP8", GameInput::kFire},    {"Escape", GameInput::kLeave},
};

// Compares exactly, so the caller must pass a name that has been through CanonicalKeyName; "left"
// would not match "Left".
std::optional<GameInput> OriginalInput(std::string_view canonical) {
  for (const OriginalKey& key : kOriginalKeys)
    if (key.name == canonical) return key.input;
  return std::nullopt;
}

// Reads a comma-separated list that replaces the input's whole binding. The names gather in a
// local list first, so one bad name refuses the entire line and leaves `s` unchanged.
std::string ParseBinding(std::string_view value, GameInput input, Settings& s) {
  std::vector<std::string> keys;
  while (!value.empty()) {
    size_t comma = value.find(',');
    std::string_view item = Trim(value.substr(0, comma));
    value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    // Stray commas are harmless, and a value with no names at all is valid: it clears the binding.
    if (item.empty()) continue;
    std::optional<std::string_view> name = CanonicalKeyName(item);
    if (!name) {
      std::string why = "'" + std::string(item) + "' is not a key name";
      std::vector<std::string_view> close = ClosestKeyNames(item);
      // Joins the suggestions into one phrase: three names read "(did you mean A, B or C?)", a
      // single one "(did you mean A?)". The closing part is added at the return.
      for (size_t i = 0; i < close.size(); ++i)
        why += std::string(i == 0                  ? " (did you mean "
                           : i + 1 == close.size() ? " or "
                                                   : ", ") +
               std::string(close[i]);
      return close.empty() ? why : why + "?)";
    }
    // The dereference relies on KeyFromName accepting each name that KeyName gives.
    Key key = *KeyFromName(*name);
    if (IsScreenshotKey(key)) return std::string(*name) + " is kept for screenshots";
    if (IsMuteKey(key)) return std::string(*name) + " is kept for the sound's mute";
    std::optional<GameInput> original = OriginalInput(*name);
    // Naming an original key for its own input is allowed though redundant: "Left" passes for
    // bind.left and is refused for bind.right.
    if (original && *original != input)
      return std::string(*name) + " is the game's own key for " + kInputNames[int(*original)];
    // `s` holds what the lines so far have set, so with "bind.left = A" followed by "bind.right =
    // A" the second line is refused. The input's own old list is not checked, since this line
    // replaces it.
    for (int other = 0; other < kGameInputCount; ++other) {
      const std::vector<std::string>& bound = s.bindings[other];
      if (other != int(input) && std::find(bound.begin(), bound.end(), *name) != bound.end())
        return std::string(*name) + " is already bound to " + kInputNames[other];
    }
    // Names are canonical by now, so the same key typed twice in different case is kept once, at
    // its first place.
    if (std::find(keys.begin(), keys.end(), *name) == keys.end()) keys.emplace_back(*name);
  }
  s.bindings[int(input)] = keys;
  return {};
}

// Writes the list in the form ParseBinding reads; no bound keys give an empty string.
std::string Binding(const Settings& s, GameInput input) {
  std::string out;
  for (const std::string& key : s.bindings[int(input)]) out += (out.empty() ? "" : ", ") + key;
  return out;
}

// ---- The keys ----

struct KeySpec {
  const char* name;
  // ApplySettings compares this text to tell whether a setting changed, and writes it to the file,
  // so `parse` must accept it and get the same value back.
  std::string (*format)(const Settings& s);
  std::string (*parse)(std::string_view value, Settings& s);  // why not, or empty
};

// The input is a template argument so that the lambdas capture nothing; a capturing lambda would
// not convert to the plain function pointers in KeySpec.
template <GameInput kInput>
KeySpec BindKey(const char* name) {
  return {name, [](const Settings& s) { return Binding(s, kInput); },
          [](std::string_view v, Settings& s) { return ParseBinding(v, kInput, s); }};
}

// A key's index here is what Line::key holds, and the order is the one in which ApplySettings adds
// new lines. Names must be lowercase, because Scan lowers the typed key before comparing. A new
// setting also needs its own line in Remember, or a change made while playing is not kept.
const KeySpec kKeys[] = {
    {"fullscreen", [](const Settings& s) { return Flag(s.window.fullscreen); },
     [](std::string_view v, Settings& s) { return ParseFlag(v, s.window.fullscreen); }},
    {"window.width", [](const Settings& s) { return std::to_string(s.window.width); },
     [](std::string_view v, Settings& s) { return ParseInt(v, 320, 16384, s.window.width); }},
    {"window.height", [](const Settings& s) { return std::to_string(s.window.height); },
     [](std::string_view v, Settings& s) { return ParseInt(v, 200, 16384, s.window.height); }},
    {"window.display", [](const Settings& s) { return std::to_string(s.window.display); },
     [](std::string_view v, Settings& s) { return ParseInt(v, 0, 63, s.window.display); }},
    {"volume", [](const Settings& s) { return std::to_string(s.volume); },
     [](std::string_view v, Settings& s) { return ParseInt(v, 0, 100, s.volume); }},
    {"mute", [](const Settings& s) { return Flag(s.mute); },
     [](std::string_view v, Settings& s) { return ParseFlag(v, s.mute); }},
    {"screenshots", [](const Settings& s) { return s.screenshots; },
     [](std::string_view v, Settings& s) {
       // Any text is taken as it is, so a line for this key is never reported as bad.
       s.screenshots = v;
       return std::string();
     }},
    {"screenshot.size",
     [](const Settings& s) { return std::string(ScreenshotSizeName(s.screenshotSize)); },
     [](std::string_view v, Settings& s) {
       std::optional<ScreenshotSize> size = ScreenshotSizeNamed(Lower(v));
       if (!size) return "'" + std::string(v) + "' is not exact or shown";
       s.screenshotSize = *size;
       return std::string();
     }},
    BindKey<GameInput::kLeft>("bind.left"),
    BindKey<GameInput::kRight>("bind.right"),
    BindKey<GameInput::kCentre>("bind.centre"),
    BindKey<GameInput::kFire>("bind.fire"),
    BindKey<GameInput::kLeave>("bind.leave"),
};
constexpr int kKeyCount = int(std::size(kKeys));

// ---- Lines ----

// One line as the reader saw it: the key it sets (or -1), whether it was used, and where its
// value stands, so the writer can put a new value in the same place.
struct Line {
  std::string text;  // without its line feed; a carriage return stays
  int key = -1;
  bool good = false;
  // Offsets into `text`, not views, so they stay right when the vector moves its lines during an
  // insertion.
  size_t valueStart = 0, valueEnd = 0;
};

// A final line feed does not produce an extra empty line: "a" and "a\n" both give one line, and
// ApplySettings notes the difference itself. Empty text gives no lines.
std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  while (!text.empty()) {
    size_t feed = text.find('\n');
    lines.push_back({std::string(text.substr(0, feed))});
    text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
  }
  return lines;
}

// Reads every line in order into `values`, marking each; the problems in file order.
std::vector<SettingsProblem> Scan(std::vector<Line>& lines, Settings& values) {
  std::vector<SettingsProblem> problems;
  for (size_t i = 0; i < lines.size(); ++i) {
    Line& line = lines[i];
    std::string_view text = line.text;
    std::string_view body = Trim(text);
    // A # starts a comment only as the first thing on a line; in "volume = 50 # loud" it belongs
    // to the value, which ParseInt then refuses.
    if (body.empty() || body[0] == '#') continue;
    int number = int(i + 1);
    // Only the first '=' separates, so a folder name may contain others.
    size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
      problems.push_back({number, "", "no '=' in this line; it is ignored"});
      continue;
    }
    std::string_view key = Trim(text.substr(0, equals));
    std::string_view value = Trim(text.substr(equals + 1));
    // In "volume = 80" the value spans offsets 9 to 11. An empty value has no position of its own,
    // so it is placed just after the last visible character: for "mute = " that is offset 6, right
    // behind the '='. A carriage return at the end stays outside the span.
    line.valueStart =
        value.empty() ? text.find_last_not_of(kSpace) + 1 : value.data() - text.data();
    line.valueEnd = line.valueStart + value.size();
    std::string name = Lower(key);
    for (int k = 0; k < kKeyCount; ++k)
      if (name == kKeys[k].name) line.key = k;
    if (line.key < 0) {
      problems.push_back({number, std::string(key), "unknown key; it is kept but not used"});
      continue;
    }
    // Parsing into a copy means a refused line changes nothing, while the binding parser still
    // sees the other inputs' keys.
    Settings tried = values;
    std::string error = kKeys[line.key].parse(value, tried);
    if (!error.empty()) {
      // Formatting a fresh Settings gives the default in the file's own spelling, such as "100"
      // for volume.
      std::string fallback = kKeys[line.key].format(Settings{});
      problems.push_back({number, std::string(key),
                          error + "; default " + (fallback.empty() ? "none" : fallback)});
      continue;
    }
    line.good = true;
    values = tried;
  }
  return problems;
}

// A value the reader would read back as written: one line, no spaces at its ends.
bool Writable(const std::string& value) {
  return value.find_first_of("\n\r") == std::string::npos && Trim(value).size() == value.size();
}

}  // namespace

ParsedSettings ParseSettings(std::string_view text) {
  ParsedSettings parsed;
  std::vector<Line> lines = SplitLines(text);
  parsed.problems = Scan(lines, parsed.values);
  for (const Line& line : lines) parsed.keyLines += line.key >= 0 ? 1 : 0;
  return parsed;
}

std::string ApplySettings(std::string_view text, const Settings& from, const Settings& to) {
  std::vector<Line> lines = SplitLines(text);
  bool endsWithFeed = !text.empty() && text.back() == '\n';
  bool appended = false;
  for (int k = 0; k < kKeyCount; ++k) {
    std::string value = kKeys[k].format(to);
    // A value that could not be read back, such as a folder name ending in a space, is skipped and
    // the file keeps its old line. An empty value counts as writable, so a setting can be cleared.
    if (value == kKeys[k].format(from) || !Writable(value)) continue;
    Settings scratch;
    // Scanned again for each changed key, because the previous edit may have shifted line numbers
    // and offsets. Only the marks on the lines matter; the values are thrown away.
    Scan(lines, scratch);
    // The last line of each sort is wanted, because later lines win: an edit to an earlier good
    // line would be overridden by the one after it.
    int lastGood = -1, lastBad = -1;
    for (int i = 0; i < int(lines.size()); ++i) {
      if (lines[i].key != k) continue;
      (lines[i].good ? lastGood : lastBad) = i;
    }
    if (lastGood >= 0) {
      Line& line = lines[lastGood];
      std::string edited = line.text.substr(0, line.valueStart);
      // Clearing a value also drops the blanks before it, so "screenshots = /x" becomes
      // "screenshots =". The loop stops at the '=' at the latest.
      if (value.empty()) {
        while (!edited.empty() && (edited.back() == ' ' || edited.back() == '\t'))
          edited.pop_back();
      }
      // The tail keeps whatever followed the value, including a carriage return.
      line.text = edited + value + line.text.substr(line.valueEnd);
      continue;
    }
    // A bad line stays as the user wrote it; the value goes after it so the two read together.
    Line added{std::string(kKeys[k].name) + " = " + value};
    if (lastBad >= 0) {
      lines.insert(lines.begin() + lastBad + 1, added);
    } else {
      // There are no lines only when the text was empty, so the header goes into new or empty
      // files alone.
      if (lines.empty()) lines.push_back({kNewFileHeader});
      lines.push_back(added);
      appended = true;
    }
  }
  // A file with Windows line ends keeps them on the lines added to it.
  bool crlf = !lines.empty() && lines.front().text.ends_with('\r');
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    out += lines[i].text;
    // The last line gets a line feed only if the text ended with one or a line was added at the
    // end; an edit in place leaves a missing final feed missing.
    if (i + 1 < lines.size() || endsWithFeed || appended) {
      if (crlf && !lines[i].text.ends_with('\r')) out += '\r';
      out += '\n';
    }
  }
  return out;
}

std::string ProblemText(const std::string& file, const SettingsProblem& problem) {
  // The key and the value quoted come from the file as written, control bytes and all.
  std::string where = "blorp: " + file + ":" + std::to_string(problem.line) + ": ";
  // The line feed is added after Printable has run, so it stays a real line end.
  return Printable(where + (problem.key.empty() ? "" : problem.key + ": ") + problem.message) +
         "\n";
}

Settings Merge(const Options& commandLine, const Settings& file) {
  Settings s = file;
  if (commandLine.fullscreen) s.window.fullscreen = *commandLine.fullscreen;
  // One scale sets both sides, replacing the file's size: 2 gives 640 by 480.
  if (commandLine.scale) {
    s.window.width = 320 * *commandLine.scale;
    s.window.height = 240 * *commandLine.scale;
  }
  if (commandLine.volume) s.volume = *commandLine.volume;
  if (commandLine.mute) s.mute = *commandLine.mute;
  if (commandLine.screenshots) s.screenshots = *commandLine.screenshots;
  if (commandLine.screenshotSize) s.screenshotSize = *commandLine.screenshotSize;
  return s;
}

// False only for a replay that is also headless or a timedemo; either option without `play` still
// keeps changes.
bool KeepsPlayerChanges(const Options& commandLine) {
  return !(commandLine.play && (commandLine.headless || commandLine.timedemo));
}

// Compares with `start`, not with the file: with 50 in the file and a run started at 80 by the
// command line, ending at 80 keeps 50, while ending at 30 keeps 30.
Settings Remember(const Settings& file, const Settings& start, const Settings& end) {
  Settings kept = file;
  auto keep = [](auto& out, const auto& before, const auto& after) {
    if (after != before) out = after;
  };
  keep(kept.window.fullscreen, start.window.fullscreen, end.window.fullscreen);
  // Width and height go together: half of a window size the player chose is not one.
  if (end.window.width != start.window.width || end.window.height != start.window.height) {
    kept.window.width = end.window.width;
    kept.window.height = end.window.height;
  }
  keep(kept.window.display, start.window.display, end.window.display);
  keep(kept.volume, start.volume, end.volume);
  keep(kept.mute, start.mute, end.mute);
  keep(kept.screenshots, start.screenshots, end.screenshots);
  keep(kept.screenshotSize, start.screenshotSize, end.screenshotSize);
  for (int i = 0; i < kGameInputCount; ++i)
    keep(kept.bindings[i], start.bindings[i], end.bindings[i]);
  return kept;
}

const std::vector<std::string_view>& KeyNames() {
  // Built on the first call and then shared. It relies on the Key values running without gaps
  // between kNone and kCount, and the views need KeyName's text to last as long as the program.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    for (int k = int(Key::kNone) + 1; k < int(Key::kCount); ++k) out.push_back(KeyName(Key(k)));
    return out;
  }();
  return names;
}

namespace {

// Edits (insertions, deletions, replacements, in any case) from `a` to `b`.
size_t EditDistance(const std::string& a, const std::string& b) {
  // Only one row of the usual table is kept: after pass i, row[j] is the cost of turning the first
  // i characters of `a` into the first j of `b`. `diagonal` saves the previous row's entry before
  // it is overwritten. Two swapped letters cost 2, as in "spcae" and "space". Letter case counts,
  // so the caller lowers both words.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::vector<std::string_view> ClosestKeyNames(std::string_view typed) {
  constexpr size_t kMost = 3;
  const std::string word = Lower(typed);
  if (word.empty()) return {};
  // One name a start of the other first (Spacebar, Esc), then names holding the word (Ctrl),
  // then names a slip or two away (Spcae); in the table's order within each.
  struct Near {
    int kind;
    size_t distance;
    size_t order;
    std::string_view name;
  };
  std::vector<Near> near;
  const std::vector<std::string_view>& names = KeyNames();
  for (size_t i = 0; i < names.size(); ++i) {
    std::string name = Lower(names[i]);
    size_t distance = EditDistance(word, name);
    // The length test keeps one- and two-letter key names from matching every longer word that
    // happens to start with them.
    if (name.starts_with(word) || (name.size() >= 3 && word.starts_with(name)))
      near.push_back({0, distance, i, names[i]});
    else if (word.size() >= 3 && name.find(word) != std::string::npos)
      near.push_back({1, distance, i, names[i]});
    else if (distance <= 2 && distance * 2 <= word.size())
      near.push_back({2, distance, i, names[i]});
  }
  // The sort must be stable, so that names of equal kind and distance stay in table order.
  std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) {
    return a.kind != b.kind ? a.kind < b.kind : a.distance < b.distance;
  });
  std::vector<std::string_view> out;
  for (size_t i = 0; i < near.size() && i < kMost; ++i) out.push_back(near[i].name);
  return out;
}

// Going to a Key and back gives each key a single spelling, which lets the bindings be compared as
// plain strings.
std::optional<std::string_view> CanonicalKeyName(std::string_view name) {
  std::optional<Key> key = KeyFromName(name);
  if (!key) return std::nullopt;
  return KeyName(*key);
}

std::optional<GameInput> InputForKey(const Settings& settings, std::string_view keyName) {
  std::optional<std::string_view> name = CanonicalKeyName(keyName);
  if (!name) return std::nullopt;
  // Original keys are checked first, so no binding can take them over.
  if (std::optional<GameInput> original = OriginalInput(*name)) return original;
  for (int i = 0; i < kGameInputCount; ++i) {
    const std::vector<std::string>& bound = settings.bindings[i];
    if (std::find(bound.begin(), bound.end(), *name) != bound.end()) return GameInput(i);
  }
  return std::nullopt;
}

uint16_t OriginalKeystroke(GameInput input) {
  // Scan code << 8 | character: the arrows have no character, Escape has 27.
  switch (input) {
    case GameInput::kLeft:
      return 0x4B00;
    case GameInput::kRight:
      return 0x4D00;
    case GameInput::kCentre:
      return 0x5000;
    case GameInput::kFire:
      return 0x4800;
    case GameInput::kLeave:
      return 0x011B;
  }
  // Reached only if `input` holds a value outside the enum.
  return 0;
}

// Lists only the extra keys, not the original ones. Each keystroke is split into scan code and
// character, so Escape's 0x011B becomes 0x01 and 0x1B. A name that is no key is skipped.
KeyBindings BindingsFrom(const Settings& settings) {
  KeyBindings bindings;
  for (int i = 0; i < kGameInputCount; ++i) {
    uint16_t stroke = OriginalKeystroke(GameInput(i));
    for (const std::string& name : settings.bindings[i])
      if (std::optional<Key> key = KeyFromName(name))
        bindings.push_back({*key, {uint8_t(stroke >> 8), uint8_t(stroke & 0xFF)}});
  }
  return bindings;
}

}  // namespace frontend
