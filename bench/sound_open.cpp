// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// How long the window host's sound takes to open and how late its sleeps end, measured where
// the tests only check that it does: each tone after the device has rested (two seconds after
// a fade-out), the time from the speaker change to the device being open, in milliseconds;
// then, with no device to play to, how late a sleep of three ticks ends while a tone sounds.
//
// Usage: blorp_sound_open [tones]     (10 by default)
// The sound goes where the host sends it: SDL_AUDIODRIVER, or PULSE_SERVER for our own stream;
// the sleeps are timed with SDL's disk driver writing into a folder that is not there.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "sdl/sdl_host.h"

namespace {

double Seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Polls `done` every 100 us for up to `limit` seconds; whether it came true.
template <typename Done>
bool Within(double limit, Done done) {
  double until = Seconds() + limit;
  while (!done()) {
    if (Seconds() > until) return false;
    timespec pause{0, 100000};
    nanosleep(&pause, nullptr);
  }
  return true;
}

void Print(const char* what, std::vector<double> ms) {
  if (ms.empty()) {
    std::printf("%-44s none measured\n", what);
    return;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-44s median %7.2f ms   max %7.2f ms   (%zu)\n", what, ms[ms.size() / 2], ms.back(),
              ms.size());
}

}  // namespace

int main(int argc, char** argv) {
  int tones = argc > 1 ? std::atoi(argv[1]) : 10;
  const double hz = double(platform::kTimerHz);
  std::vector<double> openMs;
  {
    sdlhost::SdlHost host;
    for (int tone = 0; tone < tones; ++tone) {
      if (!Within(10, [&] { return host.SoundResting(); })) {
        std::fprintf(stderr, "blorp_sound_open: the device never rested (no sound?)\n");
        return 1;
      }
      platform::Cycles on = host.Now();
      host.Speaker(184);
      if (!Within(10, [&] { return !host.SoundResting(); })) break;
      openMs.push_back(double(host.Now() - on) / hz * 1000);
      host.SleepUntil(host.Now() + 3 * platform::kCyclesPerTick);
      host.Speaker(0);
    }
  }
  Print("from a tone to its device open", openMs);

  // No device: SDL's disk driver cannot open its file.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/nonexistent-blorp-folder/audio.raw", 1);
  std::vector<double> lateMs;
  {
    sdlhost::SdlHost host;
    for (int tone = 0; tone < tones; ++tone) {
      platform::Cycles on = host.Now(), until = on + 3 * platform::kCyclesPerTick;
      host.Speaker(184);
      host.SleepUntil(until);
      host.Speaker(0);
      lateMs.push_back(double(host.Now() - until) / hz * 1000);
    }
  }
  Print("a 3-tick sleep's lateness with no device", lateMs);
  return 0;
}
