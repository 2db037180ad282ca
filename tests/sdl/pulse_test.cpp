// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The PulseAudio output on a private server: there or not at all, asked for more rarely,
// updated at once when poked, on a thread of its own that ends with it; a server gone or
// stopped holds nothing up, and is heard again once it is back.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/speaker/synth.h"
#include "frontend/timing/clock.h"
#include "sdl/pulse_output.h"
#include "sdl/sdl_host.h"
#include "tests/sdl/sdl_support.h"
#include "tests/support/data_files.h"
#include "tests/support/pulse_server.h"

namespace {

constexpr int kRate = 48000;
const uint64_t kStart = frontend::MonotonicNanos();  // the clock's cycle 0

// Threads of this process named `name`.
int ThreadsNamed(const std::string& name) {
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* e = readdir(tasks)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
      std::string line;
      if (std::getline(comm, line) && line == name) ++count;
    }
    closedir(tasks);
  }
  return count;
}

// Waits for this process to have `want` threads named `name`: a device closed to rest ends
// its thread just after the host says it rests, and a stream's thread names itself just after
// it starts.
::testing::AssertionResult ThreadsNamedBy(const std::string& name, int want) {
  return fixtures::WaitUntil(10s, std::to_string(want) + " threads named " + name,
                             [&] { return ThreadsNamed(name) == want; });
}

// The output's updates, as the host's would make them but with a synth of the test's own, and
// when each write began.
struct Updates {
  std::mutex mutex;
  frontend::SpeakerSynth synth{kRate};
  uint64_t generation = 0;
  std::vector<uint64_t> at;  // monotonic nanoseconds
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return at.size();
  }
};

frontend::AheadStream::Piece Update(void* user, frontend::AheadStream& ahead, int64_t until,
                                    int64_t most) {
  auto& u = *static_cast<Updates*>(user);
  std::lock_guard<std::mutex> lock(u.mutex);
  if (most != INT64_MAX) u.at.push_back(frontend::MonotonicNanos());  // a write's first update
  return ahead.Update(u.synth, frontend::NanosToCycles(frontend::MonotonicNanos() - kStart),
                      u.generation, until, most);
}

void NoteLost(void*) {}

TEST(Pulse, WithoutAServerThereIsNoOutputAndNoThread) {
  fixtures::TempDir dir;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string runtimeWas = runtime ? runtime : "";
  // Named outright, or looked for where a per-user server keeps its socket: nothing answers.
  for (bool named : {true, false}) {
    SCOPED_TRACE(named ? "PULSE_SERVER names a socket nobody listens on" : "none in its folder");
    if (named) {
      setenv("PULSE_SERVER", ("unix:" + (dir.path() / "none").string()).c_str(), 1);
    } else {
      unsetenv("PULSE_SERVER");
      setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
      setenv("PULSE_RUNTIME_PATH", (dir.path() / "pulse").c_str(), 1);
    }
    setenv("PULSE_COOKIE", (dir.path() / "cookie").c_str(), 1);
    Updates updates;
    EXPECT_EQ(sdlhost::PulseOutput::Open(kRate, kStart, &Update, &NoteLost, &updates), nullptr);
    EXPECT_EQ(ThreadsNamed("blorp-sound"), 0);
    EXPECT_EQ(updates.Count(), 0u);
  }
  unsetenv("PULSE_SERVER");
  unsetenv("PULSE_RUNTIME_PATH");
  if (runtime)
    setenv("XDG_RUNTIME_DIR", runtimeWas.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

// The server asks for more no more often than every 40 ms, and a poke brings an update at
// once; the output's thread lives as long as it does, and nothing is asked after it.
TEST(Pulse, TheServerAsksRarelyAndAPokeUpdatesAtOnce) {
  if (!fixtures::PulseServer::Installed())
    GTEST_SKIP() << "pulseaudio or parec is not installed (Debian pulseaudio, pulseaudio-utils)";
  fixtures::PulseServer server;
  ASSERT_TRUE(server.Ok());
  server.UseHere();
  // Recorded, the sink runs at the recording's short latency all along, as it does for the
  // tests of tones, rather than waking from idle with two seconds mixed ahead at once.
  ASSERT_TRUE(server.StartRecording());
  Updates updates;
  auto out = sdlhost::PulseOutput::Open(kRate, kStart, &Update, &NoteLost, &updates);
  ASSERT_NE(out, nullptr);
  // The loop's thread names itself once it runs, which may be a moment after the open.
  EXPECT_TRUE(ThreadsNamedBy("blorp-sound", 1));
  EXPECT_EQ(server.Streams(), 1);
  EXPECT_LE(out->DelaySeconds(), 0.02) << "from a change to its mixing";
  uint64_t from = frontend::MonotonicNanos();
  size_t first = updates.Count();
  // Time passing is what is checked: the requests the server makes in a second left alone, a
  // second being 25 of its 40 ms periods (one at the least).
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  size_t asked = updates.Count() - first;
  double seconds = double(frontend::MonotonicNanos() - from) / 1e9;
  EXPECT_GT(asked, 0u);
  EXPECT_LE(double(asked), 1 + seconds / 0.04) << "requests in " << seconds << " s";
  for (int poke = 0; poke < 3; ++poke) {
    size_t before = updates.Count();
    {
      std::lock_guard<std::mutex> lock(updates.mutex);
      updates.synth.Change(frontend::NanosToCycles(frontend::MonotonicNanos() - kStart),
                           poke % 2 ? 0 : 184);
      ++updates.generation;
    }
    out->Poke();
    EXPECT_TRUE(fixtures::WaitUntil(
        10s, "an update after a poke", [&] { return updates.Count() > before; }, 1ms))
        << "poke " << poke;
  }
  out.reset();
  EXPECT_EQ(ThreadsNamed("blorp-sound"), 0) << "the thread ends with the output";
  size_t calls = updates.Count();
  // Nothing is to happen: 50 ms is more than the server's 40 ms between requests.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(updates.Count(), calls) << "updated after the output was closed";
  unsetenv("PULSE_SERVER");
}

// The window host with no display and no SDL driver asked for, and a private server.
class PulseHost : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fixtures::PulseServer::Installed())
      GTEST_SKIP() << "pulseaudio or parec is not installed (Debian pulseaudio, pulseaudio-utils)";
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER"})
      unsetenv(name);
    server_ = std::make_unique<fixtures::PulseServer>();
    ASSERT_TRUE(server_->Ok());
    server_->UseHere();
  }
  void TearDown() override { unsetenv("PULSE_SERVER"); }
  fixtures::PulseServer& server() { return *server_; }

 private:
  std::unique_ptr<fixtures::PulseServer> server_;
};

// With no SDL driver asked for and a server there, the host plays to it straight: a stream
// and a thread of its own only while there is sound, each tone heard on the sink's monitor
// whole, at its pitches, from a start without a click.
TEST_F(PulseHost, PlaysToTheServerOnlyWhileThereIsSound) {
  ASSERT_TRUE(server().StartRecording());
  tones::Played played;
  {
    sdlhost::SdlHost host;
    ASSERT_NO_FATAL_FAILURE(tones::PlayAfterRests(host, 3, played, [&](bool sounding) {
      EXPECT_EQ(server().Streams(), sounding ? 1 : 0) << (sounding ? "sounding" : "resting");
      EXPECT_TRUE(ThreadsNamedBy("blorp-sound", sounding ? 1 : 0));
    }));
  }
  tones::ExpectRuns(server().StopRecording(), played);
}

// The server gone under an open stream: the host closes it and goes on silent, trying the
// server again for each tone and finding none, its thread gone.
TEST_F(PulseHost, WhenTheServerGoesItGoesOnSilent) {
  {
    sdlhost::SdlHost host;
    // Open at the start, closed to rest, then open again for a tone.
    ASSERT_TRUE(tones::Rests(host));
    host.Speaker(184);
    ASSERT_TRUE(tones::Opens(host));
    EXPECT_TRUE(ThreadsNamedBy("blorp-sound", 1));
    server().Kill();
    EXPECT_TRUE(tones::Rests(host)) << "the stream closes once its server is gone";
    EXPECT_TRUE(ThreadsNamedBy("blorp-sound", 0));
    for (int tone = 0; tone < 3; ++tone) {
      platform::Cycles on = host.Now();
      host.Speaker(184);
      host.SleepUntil(on + platform::kCyclesPerTick);
      host.Speaker(0);
      EXPECT_TRUE(tones::Rests(host)) << "tone " << tone;
      EXPECT_TRUE(ThreadsNamedBy("blorp-sound", 0)) << "tone " << tone;
    }
  }
}

// A server that stops answering (SIGSTOP) holds nothing up: a game in a window (SDL's
// offscreen one) makes its frames and tones on, silent; once the server goes on again, a later
// tone is heard.
TEST_F(PulseHost, AStoppedServerHoldsNoFrameAndIsHeardAgainOnceItGoesOn) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ASSERT_TRUE(server().StartRecording());
  {
    sdlhost::SdlHost host;
    ASSERT_TRUE(host.SetDisplay(true));
    ASSERT_TRUE(tones::Rests(host)) << "opened at the start, then closed to rest";
    server().Freeze();
    // The game: frames at 70 a second, a tone starting every tenth; its own thread, so that a
    // game held up fails the test rather than holding it.
    constexpr int kFrames = 140;
    std::atomic<int> frames{0};
    std::thread game([&] {
      const std::vector<uint8_t> pixels(64000, 1), dac(768, 63);
      for (int frame = 0; frame < kFrames; ++frame) {
        platform::Cycles at = host.Now();
        host.Present(pixels.data(), dac.data());
        if (frame % 10 == 0) host.Speaker(184);
        if (frame % 10 == 4) host.Speaker(0);
        host.Pump();
        host.SleepUntil(at + platform::kTimerHz / 70);
        ++frames;
      }
    });
    // Two seconds of frames; a game held by the server hangs here.
    EXPECT_TRUE(fixtures::WaitUntil(20s, "the game's frames with the server stopped", [&] {
      return frames == kFrames;
    })) << "hung: the game's frames stopped with the server";
    server().Thaw();
    game.join();
    host.Speaker(0);
    // Tones until one finds a stream on the server, and then one more, heard whole.
    bool streaming = false;
    for (int tone = 0; tone < 20 && !streaming; ++tone) {
      ASSERT_TRUE(tones::Rests(host)) << "tone " << tone;
      platform::Cycles on = host.Now();
      host.Speaker(184);
      host.SleepUntil(on + platform::kTimerHz / 5);
      host.Speaker(0);
      streaming = server().Streams() == 1;
    }
    ASSERT_TRUE(streaming) << "no tone reached the server once it went on";
    ASSERT_TRUE(tones::Rests(host));
    platform::Cycles on = host.Now();
    host.Speaker(184);
    host.SleepUntil(on + platform::kTimerHz / 5);
    host.Speaker(0);
    ASSERT_TRUE(tones::Rests(host));
  }
  std::vector<float> heard = server().StopRecording();
  size_t sounding =
      size_t(std::count_if(heard.begin(), heard.end(), [](float v) { return v != 0; }));
  EXPECT_GE(sounding, size_t(48000 / 5)) << "a whole tone of 200 ms heard after the server went on";
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
