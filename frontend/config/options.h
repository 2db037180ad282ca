// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The command line: one table of options that parses argv (GNU style, getopt_long) and prints
// --help, --version, the man page's options section and README's option table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace frontend {

// ---- Screenshot sizes ----
// What F12 saves: the 320 x 200 colour indices as the game drew them, or the picture as a
// window shows it, 4:3 at 1280 x 960 (the game's pixels are not square); both indexed, the
// same colours.
enum class ScreenshotSize { kExact, kShown };
std::optional<ScreenshotSize> ScreenshotSizeNamed(std::string_view name);  // "exact", "shown"
const char* ScreenshotSizeName(ScreenshotSize size);

// What the command line asked for; an option not given stays empty, so settings can fill it.
struct Options {
  // Window and sound.
  std::optional<bool> fullscreen;  // --fullscreen (true) or --window (false), last wins
  std::optional<int> scale;        // --scale N: a window N times 320 x 240, 1 to 16
  std::optional<int> volume;       // --volume, 0 to 100 per cent
  std::optional<bool> mute;        // --mute (true) or --sound (false), last wins
  // Files.
  std::optional<std::string> dataFile;           // --data: the data file, or the folder holding it
  std::optional<std::string> screenshots;        // --screenshots: the folder F12 saves into
  std::optional<std::string> config;             // --config: the settings file instead of the usual
  std::optional<ScreenshotSize> screenshotSize;  // --shot-size SIZE
  // Demos.
  std::optional<std::string> record;     // --record FILE
  std::optional<std::string> play;       // --play FILE
  std::optional<std::string> framesOut;  // --frames-out DIR
  bool headless = false;                 // --headless
  bool timedemo = false;                 // --timedemo
  bool digest = false;                   // --digest
  bool force = false;                    // --force
  bool operator==(const Options&) const = default;
};

// The program should end at once: `code` is its exit code, `out` and `err` what it prints on
// standard output and standard error first.
struct ExitRequest {
  int code = 0;
  std::string out;
  std::string err;
};

// ---- Parsing ----
// argv[0] is skipped; the arguments are copied, so argv is left as it was.
std::variant<Options, ExitRequest> ParseOptions(int argc, const char* const* argv);
std::variant<Options, ExitRequest> ParseOptions(const std::vector<std::string>& args);

// ---- Texts from the table ----
std::string VersionText();      // "blorp VERSION\n"
std::string UsageText();        // what --help prints
std::string OptionsSynopsis();  // the SYNOPSIS of blorp(6), every option, in roff
std::string OptionsRoff();      // the OPTIONS section of blorp(6), in roff
std::string ControlsRoff();     // its CONTROLS section: the keys a player meets
std::string KeyNamesRoff();     // the key names bind.* settings take, one paragraph
std::string OptionsMarkdown();  // README's option table, one row an option

}  // namespace frontend
