// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Demos from the command line. A recording wraps the window host in the recorder before the
// machine's power-on; a replay answers the machine from the demo, over the window host at the
// recorded pace or over nothing at all as fast as it goes.
#include "sdl/demos.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

#include "frontend/config/files.h"
#include "frontend/demo/demo_file.h"
#include "frontend/demo/demo_host.h"
#include "frontend/demo/demo_tap.h"
#include "frontend/demo/replay_report.h"
#include "frontend/system/stop.h"
#include "game/game.h"
#include "game/play.h"
#include "game/startup.h"
#include "platform/machine.h"
#include "sdl/sdl_host.h"

namespace sdlhost {

namespace {

using frontend::Options;
using frontend::ReplayStats;

void Print(FILE* stream, const std::string& text) {
  std::fputs(text.c_str(), stream);
  std::fflush(stream);
}

// The emulated DOS opens blorp.dat where the search found it; after each power-on, which
// forgets where files are.
void MapDataFile(const std::string& dataPath) {
  if (!dataPath.empty() && dataPath != kLibraryName)
    platform::MapDosFile(kLibraryName, dataPath.c_str());
}

// ---- The replay's end ----

// The replay that a stop signal ends; the window host hears the signal too.
std::atomic<frontend::DemoReplay*> signalledReplay{nullptr};

void OnStopSignal() {
  if (frontend::DemoReplay* replay = signalledReplay.load()) replay->Leave();
  SdlHost::NoteStopSignal();
}

// The game's own counters, now: what a game came to.
frontend::Score GameScore() { return frontend::Score{Shots(), Hits()}; }

int Play(const Options& options, const HostConfig& config, const std::string& dataPath) {
  const std::string& path = *options.play;
  frontend::DemoOpenResult opened = frontend::OpenDemo(path, dataPath, options.force);
  if (opened.status != frontend::DemoStatus::kOk) {
    Print(stderr, "blorp: " + opened.message + "\n");
    return frontend::DemoExitCode(opened.status);
  }
  if (!opened.message.empty()) Print(stderr, "blorp: " + opened.message + "\n");
  const bool headless = options.headless || options.timedemo;
  // The folder is looked at before any window opens.
  if (options.framesOut) {
    if (std::string error = frontend::FramesFolderRefusal(*options.framesOut); !error.empty()) {
      Print(stderr, "blorp: " + error + "\n");
      return frontend::kRefusedExitCode;
    }
  }

  std::unique_ptr<SdlHost> window;
  if (!headless) window = std::make_unique<SdlHost>(config);
  std::unique_ptr<frontend::DemoTap> tap;
  if (options.framesOut) {
    tap = std::make_unique<frontend::DemoTap>(window.get());
    std::string error = tap->WriteFramesTo(*options.framesOut, frontend::MostFrames(opened.demo));
    if (!error.empty()) {
      Print(stderr, "blorp: " + error + "\n");
      return frontend::kRefusedExitCode;
    }
  }
  frontend::ReplayOptions replayOptions;
  replayOptions.inner = tap ? static_cast<platform::Host*>(tap.get()) : window.get();
  frontend::DemoReplay replay(opened.demo, replayOptions);
  frontend::system::SetStopHandler(OnStopSignal);
  signalledReplay = &replay;
  frontend::Score score;
  std::function<void()> game = frontend::ScoredGame(BlorpMain, GameScore, score);
  ReplayStats stats = replay.Run([&] {
    MapDataFile(dataPath);
    game();
  });
  signalledReplay = nullptr;

  int code = frontend::ReplayExitCode(stats, opened.demo);
  if (tap && !tap->FrameError().empty()) {
    Print(stderr, "blorp: " + tap->FrameError() + "\n");
    code = 1;
  }
  // The game's lines went to standard output only through the window host.
  Print(headless ? stdout : stderr, frontend::ReplayReport(stats, score, headless, options.digest));
  if (window) {
    window->Speaker(0);  // a replay left mid-tone
    // The player's changes to the window are kept, as after a game.
    window->End();
  }
  return code;
}

// Refused before the window opens, with exit code 2; otherwise it ends as the game does.
int Record(const Options& options, const HostConfig& config, const std::string& dataPath) {
  const std::string& path = *options.record;
  if (std::string refusal = frontend::NewFileRefusal(path); !refusal.empty()) {
    Print(stderr, "blorp: " + refusal + "\n");
    return frontend::kRefusedExitCode;
  }
  static SdlHost host(config);
  static frontend::DemoTap tap(&host);
  std::string error;
  frontend::RecordOptions recordOptions;
  // Said at once, so the player knows before the game ends; the game goes on.
  recordOptions.onWriteFailed = [](const std::string& reason) {
    Print(stderr, "blorp: " + reason + "; the demo stops here, the game goes on\n");
  };
  static std::unique_ptr<frontend::DemoRecorder> recorder =
      frontend::DemoRecorder::Create(path, tap, dataPath, &error, recordOptions);
  if (!recorder) {
    Print(stderr, "blorp: " + error + "\n");
    host.Exit(frontend::kRefusedExitCode);
  }
  const bool digest = options.digest;
  tap.OnExit([path, digest](int code) {
    // What the player saw and heard, for comparing with a replay of the demo.
    frontend::RecordingEnd end =
        frontend::EndOfRecording(path, *recorder, tap.Digest().frames, code);
    if (digest) end.text += frontend::DigestText(tap.Digest().value, GameScore());
    Print(stderr, end.text);
    return end.code;
  });
  platform::PowerOn(recorder.get());
  MapDataFile(dataPath);
  BlorpMain();
}

}  // namespace

std::optional<int> RunDemoMode(const Options& options, const HostConfig& config,
                               const std::string& dataPath) {
  if (options.play) return Play(options, config, dataPath);
  if (options.record) return Record(options, config, dataPath);
  return std::nullopt;
}

}  // namespace sdlhost
