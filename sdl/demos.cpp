// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Demos from the command line. A recording wraps the window host in the recorder before the
// machine's power-on; a replay answers the machine from the demo, over the window host at the
// recorded pace or over nothing at all as fast as it goes.
#include "sdl/demos.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "frontend/config/files.h"
#include "frontend/config/paths.h"
#include "frontend/demo/demo_file.h"
#include "frontend/picture/screenshot.h"
#include "frontend/timing/clock.h"
#include "game/game.h"
#include "game/play.h"
#include "game/startup.h"
#include "platform/machine.h"
#include "sdl/sdl_host.h"

namespace sdlhost {

namespace {

using frontend::Options;
using frontend::ReplayOutcome;
using frontend::ReplayStats;

void Print(FILE* stream, const std::string& text) {
  std::fputs(text.c_str(), stream);
  std::fflush(stream);
}

// The demo options that only mean something beside --play; the first one given, if any.
const char* ReplayOnlyOption(const Options& o) {
  if (o.headless) return "--headless";
  if (o.timedemo) return "--timedemo";
  if (o.framesOut) return "--frames-out";
  if (o.force) return "--force";
  return nullptr;
}

// Refused like any other bad command line: the reason, then exit code 2.
int Refuse(const std::string& reason) {
  Print(stderr, "blorp: " + reason + "\nTry 'blorp --help'.\n");
  return 2;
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

void OnStopSignal(int) {
  if (frontend::DemoReplay* replay = signalledReplay.load()) replay->Leave();
  SdlHost::NoteStopSignal();
}

// The program a replay runs: the game, noting its counters as the replay's end unwinds it
// (the next power-on puts them back to 0).
std::function<void()> ScoredGame(Score& score) {
  return [&score] {
    struct Keep {
      Score& score;
      ~Keep() { score = GameScore(); }
    } keep{score};
    BlorpMain();
  };
}

// A finished replay ends as the game did; one the player left, or that ran to the end of a
// demo known to be cut short, has done all it could; a replay out of step with its demo, or
// a complete demo that ran out early, failed.
int ReplayExitCode(const ReplayStats& stats, const frontend::Demo& demo) {
  switch (stats.outcome) {
    case ReplayOutcome::kFinished:
      return stats.exitCode;
    case ReplayOutcome::kLeft:
      return 0;
    case ReplayOutcome::kDemoEnded:
      return demo.complete ? 1 : 0;
    default:
      return 1;
  }
}

std::string Report(const ReplayStats& stats, const Score& score, bool timing, bool digest) {
  std::string text = stats.message + "\n";
  if (timing) {
    char line[200];
    double perSecond = stats.wallSeconds > 0 ? double(stats.digest.frames) / stats.wallSeconds : 0;
    std::snprintf(line, sizeof line,
                  "%llu frames, %.2f s of game time in %.3f s: %.1f times as fast, %.0f frames a "
                  "second\n",
                  static_cast<unsigned long long>(stats.digest.frames), stats.gameSeconds,
                  stats.wallSeconds, stats.speedUp, perSecond);
    text += line;
  }
  if (digest) text += DigestText(stats.digest.value, score);
  return text;
}

int Play(const Options& options, const HostConfig& config, const std::string& dataPath) {
  const std::string& path = *options.play;
  frontend::DemoOpenResult opened = frontend::OpenDemo(path, dataPath, options.force);
  if (opened.status != frontend::DemoStatus::kOk) {
    Print(stderr, "blorp: " + opened.message + "\n");
    return frontend::DemoExitCode(opened.status);
  }
  if (!opened.message.empty()) Print(stderr, "blorp: " + opened.message + "\n");
  const bool headless = options.headless || options.timedemo;

  std::unique_ptr<SdlHost> window;
  if (!headless) window = std::make_unique<SdlHost>(config);
  std::unique_ptr<DemoTap> tap;
  if (options.framesOut) {
    tap = std::make_unique<DemoTap>(window.get());
    std::string error = tap->WriteFramesTo(*options.framesOut);
    if (!error.empty()) {
      Print(stderr, "blorp: " + error + "\n");
      return 1;
    }
  }
  frontend::ReplayOptions replayOptions;
  replayOptions.inner = tap ? static_cast<platform::Host*>(tap.get()) : window.get();
  frontend::DemoReplay replay(opened.demo, replayOptions);
  // glibc's signal() keeps the handler and restarts the calls it interrupts.
  for (int stop : {SIGINT, SIGTERM, SIGHUP}) std::signal(stop, OnStopSignal);
  signalledReplay = &replay;
  Score score;
  std::function<void()> game = ScoredGame(score);
  ReplayStats stats = replay.Run([&] {
    MapDataFile(dataPath);
    game();
  });
  signalledReplay = nullptr;

  int code = ReplayExitCode(stats, opened.demo);
  if (tap && !tap->FrameError().empty()) {
    Print(stderr, "blorp: " + tap->FrameError() + "\n");
    code = 1;
  }
  // The game's lines went to standard output only through the window host.
  Print(headless ? stdout : stderr, Report(stats, score, headless, options.digest));
  if (window) window->Speaker(0);  // a replay left mid-tone
  return code;
}

[[noreturn]] void Record(const Options& options, const HostConfig& config,
                         const std::string& dataPath) {
  const std::string& path = *options.record;
  static SdlHost host(config);
  static DemoTap tap(&host);
  std::string error;
  static std::unique_ptr<frontend::DemoRecorder> recorder =
      frontend::DemoRecorder::Create(path, tap, dataPath, &error);
  if (!recorder) {
    Print(stderr, "blorp: " + error + "\n");
    host.Exit(1);
  }
  const bool digest = options.digest;
  tap.OnExit([path, digest](int) {
    // What the player saw and heard, for comparing with a replay of the demo.
    std::string text = "demo " + path + ": " + std::to_string(tap.Digest().frames) + " frames\n";
    if (recorder->WriteFailed())
      text = "blorp: " + path + ": writing stopped early; the demo replays up to there\n";
    if (digest) text += DigestText(tap.Digest().value, GameScore());
    Print(stderr, text);
  });
  platform::PowerOn(recorder.get());
  MapDataFile(dataPath);
  BlorpMain();
}

}  // namespace

std::optional<int> RunDemoMode(const Options& options, const HostConfig& config,
                               const std::string& dataPath) {
  if (options.record && options.play) return Refuse("--record and --play do not go together");
  if (!options.play) {
    if (const char* option = ReplayOnlyOption(options))
      return Refuse(std::string(option) + " needs --play FILE");
  }
  if (options.digest && !options.play && !options.record)
    return Refuse("--digest needs --play FILE or --record FILE");
  if (options.play) return Play(options, config, dataPath);
  if (options.record) Record(options, config, dataPath);
  return std::nullopt;
}

Score GameScore() { return Score{Shots(), Hits()}; }

std::string DigestText(uint64_t digest, const Score& score) {
  char text[96];
  std::snprintf(text, sizeof text, "digest %016llx\nshots %d hits %d\n",
                static_cast<unsigned long long>(digest), score.shots, score.hits);
  return text;
}

// ---- DemoTap ----

struct DemoTap::State {
  platform::Host* next = nullptr;
  frontend::DemoDigest digest;
  platform::Cycles clock = 0;  // without `next`: moved by waits only
  std::function<void(int)> onExit;
  // Frames to files.
  std::string folder;
  FILE* index = nullptr;
  platform::Cycles firstFrame = 0;
  std::string error;

  void WriteFrame(const uint8_t* pixels, const uint8_t* dac, platform::Cycles now) {
    if (digest.frames == 1) firstFrame = now;
    std::vector<uint8_t> bytes = frontend::EncodeScreenshot(pixels, dac);
    char name[32];
    std::snprintf(name, sizeof name, "frame%05llu.png",
                  static_cast<unsigned long long>(digest.frames));
    error = frontend::WriteNewFile(folder + "/" + name, bytes);
    if (!error.empty()) return;
    double seconds = double(now - firstFrame) / double(platform::kTimerHz);
    if (std::fprintf(index, "%s %.6f\n", name, seconds) < 0 || std::fflush(index) != 0)
      error = folder + "/frames.txt: " + std::strerror(errno);
  }
};

DemoTap::DemoTap(platform::Host* next) : state_(std::make_unique<State>()) { state_->next = next; }

DemoTap::~DemoTap() {
  if (state_->index) std::fclose(state_->index);
}

std::string DemoTap::WriteFramesTo(const std::string& folder) {
  State& s = *state_;
  std::string error = frontend::MakeFolders(folder);
  if (!error.empty()) return error;
  s.folder = folder;
  std::string path = folder + "/frames.txt";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0 && errno == EEXIST) return path + " is there already: frames go to a new folder";
  if (fd < 0) return path + ": " + std::strerror(errno);
  s.index = fdopen(fd, "w");
  if (!s.index) {
    close(fd);
    return path + ": " + std::strerror(errno);
  }
  return {};
}

const std::string& DemoTap::FrameError() const { return state_->error; }
const frontend::DemoDigest& DemoTap::Digest() const { return state_->digest; }
void DemoTap::OnExit(std::function<void(int)> callback) { state_->onExit = std::move(callback); }

bool DemoTap::DisplayAvailable() { return state_->next ? state_->next->DisplayAvailable() : true; }

bool DemoTap::SetDisplay(bool open) { return state_->next ? state_->next->SetDisplay(open) : true; }

void DemoTap::Present(const uint8_t* pixels, const uint8_t* dac) {
  State& s = *state_;
  if (s.next) s.next->Present(pixels, dac);
  s.digest.Frame(pixels, dac);
  if (s.index && s.error.empty()) s.WriteFrame(pixels, dac, Now());
}

platform::Cycles DemoTap::Now() { return state_->next ? state_->next->Now() : state_->clock; }

void DemoTap::SleepUntil(platform::Cycles until) {
  if (state_->next) return state_->next->SleepUntil(until);
  state_->clock = std::max(state_->clock, until);
}

void DemoTap::AwaitKeystroke(platform::Cycles until) {
  if (state_->next) return state_->next->AwaitKeystroke(until);
  SleepUntil(until);
}

void DemoTap::Pump() {
  if (state_->next) state_->next->Pump();
}

void DemoTap::Speaker(uint32_t divisor) {
  if (state_->next) state_->next->Speaker(divisor);
  state_->digest.Speaker(divisor);
}

uint32_t DemoTap::TimeOfDay() {
  return state_->next ? state_->next->TimeOfDay() : frontend::LocalTimeOfDayTicks();
}

void DemoTap::WriteOutput(const char* bytes, size_t count) {
  if (state_->next) state_->next->WriteOutput(bytes, count);
}

void DemoTap::Exit(int code) {
  if (state_->onExit) state_->onExit(code);
  if (state_->next) state_->next->Exit(code);
  std::fflush(nullptr);
  std::exit(code);
}

}  // namespace sdlhost
