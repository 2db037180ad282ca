// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// blorp: the game in a real window, with the player's options, settings and files around it.
// Standard output is the game's own; everything the port itself says goes to standard error.
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <variant>

#include "frontend/config/options.h"
#include "frontend/config/paths.h"
#include "frontend/config/settings.h"
#include "frontend/system/stop.h"
#include "game/game.h"
#include "game/startup.h"
#include "platform/machine.h"
#include "sdl/console.h"
#include "sdl/demos.h"
#include "sdl/sdl_host.h"

namespace {

void OnStopSignal() { sdlhost::SdlHost::NoteStopSignal(); }

void Say(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

sdlhost::HostConfig HostConfigFor(const frontend::Settings& s, const frontend::Options& options,
                                  const frontend::Environment& env) {
  sdlhost::HostConfig config;
  config.window = s.window;
  config.volume = s.volume;
  config.mute = s.mute;
  config.screenshots = frontend::ChooseScreenshotFolder(options.screenshots, s.screenshots, env);
  config.screenshotSize = s.screenshotSize;
  config.bindings = frontend::BindingsFrom(s);
  return config;
}

int Run(int argc, char** argv) {
  sdlhost::PrepareStandardStreams();
  auto parsed = frontend::ParseOptions(sdlhost::CommandLineArguments(argc, argv));
  if (const auto* request = std::get_if<frontend::ExitRequest>(&parsed)) {
    std::fwrite(request->out.data(), 1, request->out.size(), stdout);
    Say(request->err);
    return request->code;
  }
  const frontend::Options& options = std::get<frontend::Options>(parsed);
  frontend::Environment env = frontend::ProcessEnvironment();

  // The game opens its data file in the current folder, as it always has; found elsewhere,
  // the emulated DOS is told where. A file or folder the player named that holds none is a
  // refusal, before any window. Found nowhere, the game still tries and says so on standard
  // output, as it did; the places looked at go to standard error first.
  frontend::DataSearch data =
      frontend::FindDataFile(kLibraryName, options.dataFile, env, frontend::ExecutablePath());
  if (!data.refused.empty()) {
    Say(data.refused);
    return 2;
  }
  if (data.found.empty()) Say(frontend::DataNotFoundText(kLibraryName, data, env));

  // The command line over the settings file over the defaults; a bad line is named and
  // counts as absent.
  std::string settingsPath = options.config ? *options.config : frontend::DefaultSettingsPath(env);
  frontend::SettingsFile file;
  if (!settingsPath.empty()) file = frontend::LoadSettings(settingsPath);
  if (!file.error.empty()) Say("blorp: " + file.error + "\n");
  for (const frontend::SettingsProblem& problem : file.parsed.problems)
    Say(frontend::ProblemText(settingsPath, problem));
  frontend::Settings start = frontend::Merge(options, file.parsed.values);
  // What the player changes while playing is kept when the host ends, as it hands it back;
  // only against the file as read and the settings the run started with, so command-line
  // choices are not written for good.
  static const frontend::SessionEnd end(std::move(file), start);

  // Output to a closed pipe must not end the game; its writes just fail. The terminal or
  // console gone ends the game as SIGINT and SIGTERM do.
  frontend::system::SetStopHandler(OnStopSignal);

  sdlhost::HostConfig config = HostConfigFor(start, options, env);
  if (frontend::KeepsPlayerChanges(options)) config.end = &end;
  std::string dataPath = data.found.empty() ? std::string(kLibraryName) : data.found;
  if (std::optional<int> code = sdlhost::RunDemoMode(options, config, dataPath)) return *code;

  static sdlhost::SdlHost host(std::move(config));
  platform::PowerOn(&host);
  if (dataPath != kLibraryName) platform::MapDosFile(kLibraryName, dataPath.c_str());
  BlorpMain();
}

}  // namespace

int main(int argc, char** argv) {
  // Memory that cannot be had while setting up or replaying (a limit set on the process, say)
  // ends the program in one line, not in an abort.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    Say("blorp: out of memory; stopped\n");
    return 1;
  }
}
