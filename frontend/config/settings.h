// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Settings kept between runs: plain "key = value" lines with # comments, read and rewritten in
// place so the user's comments, unknown keys and bad lines survive. Text functions are pure.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/config/options.h"
#include "frontend/config/paths.h"
#include "frontend/keys/keys.h"

namespace frontend {

// The game's inputs a host key can be bound to, in the order of their bind.* keys.
enum class GameInput { kLeft, kRight, kCentre, kFire, kLeave };
inline constexpr int kGameInputCount = 5;

// The window as the settings give it and as a host keeps it while the player changes it.
struct WindowSettings {
  int width = 960, height = 720;  // inside, in a window, pixels: 320 and 200 up to 16384
  bool fullscreen = false;
  int display = 0;  // the display index the window opens on, 0 to 63
  bool operator==(const WindowSettings&) const = default;
};

struct Settings {
  WindowSettings window;
  int volume = 100;  // per cent
  bool mute = false;
  std::string screenshots;  // the folder F12 saves into; empty: the usual one
  ScreenshotSize screenshotSize = ScreenshotSize::kExact;  // what F12 saves
  // Extra host keys for each game input, by key name (KeyNames), in the order given.
  std::array<std::vector<std::string>, kGameInputCount> bindings;
  bool operator==(const Settings&) const = default;
};

// A line the reader could not use: where it is and why, for the warning.
struct SettingsProblem {
  int line = 0;         // 1-based
  std::string key;      // as written; empty for a line with no '='
  std::string message;  // "volume: 'loud' is not a whole number from 0 to 100; default 100"
};

struct ParsedSettings {
  Settings values;  // defaults where a key is missing or its line is bad
  std::vector<SettingsProblem> problems;
  int keyLines = 0;  // lines that name a key the game knows, good values or not
};

// ---- Text ----
// Later lines win over earlier ones for the same key; a bad line counts as absent.
ParsedSettings ParseSettings(std::string_view text);
// `text` with every key whose value differs between `from` and `to` set to `to`'s value: the
// line in effect edited in place (its spelling and spacing kept), else a new line after a bad
// line for that key, else at the end. Keys that did not change are left alone.
std::string ApplySettings(std::string_view text, const Settings& from, const Settings& to);
// "blorp: FILE:LINE: MESSAGE", one line for standard error, its control bytes Printable.
std::string ProblemText(const std::string& file, const SettingsProblem& problem);

// ---- Precedence ----
// The command line over the file over the defaults.
Settings Merge(const Options& commandLine, const Settings& file);
// What to keep at the end: the file's values, except those the player changed while playing
// (`end` differs from `start`), so command-line choices are not written for good.
Settings Remember(const Settings& file, const Settings& start, const Settings& end);

// ---- Key bindings ----
const std::vector<std::string_view>& KeyNames();  // the PC keyboard keys a binding may name
std::optional<std::string_view> CanonicalKeyName(std::string_view name);  // any case
// Up to three key names close to one that is none ("Spacebar": Space), nearest first.
std::vector<std::string_view> ClosestKeyNames(std::string_view typed);
// The game input a host key gives: the original keys (arrows, keypad arrows, Escape) and the
// keys bound in `settings`; none for any other key.
std::optional<GameInput> InputForKey(const Settings& settings, std::string_view keyName);
// What the game reads for an input: the original key's BIOS keystroke, scan code << 8 | char.
uint16_t OriginalKeystroke(GameInput input);
// The host keys `settings` binds, each giving its input's original keystroke: what every
// host hands DecideKey.
KeyBindings BindingsFrom(const Settings& settings);

// ---- Files ----
// %APPDATA%\blorp\blorp.conf on Windows; else $XDG_CONFIG_HOME/blorp/blorp.conf, else
// $HOME/.config/blorp/blorp.conf; empty with none.
std::string DefaultSettingsPath(const Environment& env);

struct SettingsFile {
  std::string path;
  std::string text;  // as read; empty when the file does not exist
  ParsedSettings parsed;
  std::string error;  // why an existing file could not be read, Printable (the defaults are used)
};
SettingsFile LoadSettings(const std::string& path);  // a missing file is no error
// Writes `values` into the file as it is now, only when something changed: read, edited and
// replaced atomically under a lock (WithLock), so another copy's changes survive even when it
// ends at the same moment, and only into the player's own file (CheckOwnFile); stale
// temporaries beside it are removed. "settings not saved: PATH: reason", or empty on success.
std::string SaveSettings(const SettingsFile& loaded, const Settings& values);

// ---- The end of a session ----
// Whether a run keeps what the player changed while playing: a game, --record and --play in a
// window do; a headless replay shows no window to change.
bool KeepsPlayerChanges(const Options& commandLine);

// What a host hands back when it ends: the window and the mute as the player left them (the
// volume has no key to change it while playing).
struct PlayerChanges {
  WindowSettings window;
  bool mute = false;
};

// Keeps between runs what the player changed while playing. The program makes it from the
// settings file as read and the settings the run started with, and hands it to the host, which
// gives it the PlayerChanges once, when it ends.
class SessionEnd {
 public:
  SessionEnd() = default;  // no settings file: nothing is kept
  SessionEnd(SettingsFile file, Settings start);
  const Settings& Start() const { return start_; }
  // The settings `changes` leave the file with (Remember); none when no file is kept.
  std::optional<Settings> Kept(const PlayerChanges& changes) const;
  // Writes Kept(changes) into the file; an error line for standard error, empty when done.
  std::string Keep(const PlayerChanges& changes) const;

 private:
  SettingsFile file_;
  Settings start_;
};

}  // namespace frontend
