// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The sound path's own cost, without a window or the game: the window host's speaker sounding
// the shot for the first tick of every frame (three ticks), as firing every frame does, for a
// while; then each of the program's threads, processor time (schedstat, nanoseconds) and
// wakeups (voluntary and nonvoluntary switches) over that while, one line each.
//
// Usage: blorp_sound_cost [seconds]     (10 by default)
// The sound goes where the host sends it: SDL_AUDIODRIVER, or PULSE_SERVER for our own stream.
#include <dirent.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/machine.h"
#include "sdl/sdl_host.h"

namespace {

struct Use {
  std::string name;
  double nanos = 0;
  long voluntary = 0, involuntary = 0;
};

// Every thread of this process now, by thread id.
std::map<std::string, Use> Threads() {
  std::map<std::string, Use> all;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return all;
  while (dirent* e = readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    std::string dir = std::string("/proc/self/task/") + e->d_name + "/";
    Use u;
    std::ifstream(dir + "comm") >> u.name;
    std::ifstream(dir + "schedstat") >> u.nanos;
    std::ifstream status(dir + "status");
    for (std::string line; std::getline(status, line);) {
      std::istringstream words(line);
      std::string key;
      words >> key;
      if (key == "voluntary_ctxt_switches:") words >> u.voluntary;
      if (key == "nonvoluntary_ctxt_switches:") words >> u.involuntary;
    }
    all[e->d_name] = u;
  }
  closedir(tasks);
  return all;
}

double Seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  sdlhost::SdlHost host;
  const platform::Cycles tick = platform::kCyclesPerTick;
  // Past the start and a tone, so the device is open and sounding as firing keeps it.
  platform::Cycles at = host.Now() + 20 * tick;
  host.SleepUntil(at);
  std::map<std::string, Use> before = Threads();
  double start = Seconds();
  while (Seconds() - start < seconds) {
    host.Speaker(184);
    host.SleepUntil(at += tick);
    host.Speaker(0);
    host.SleepUntil(at += 2 * tick);
  }
  double took = Seconds() - start;
  std::map<std::string, Use> after = Threads();
  std::printf("%.1f s, a shot every three ticks\n", took);
  for (const auto& [id, u] : after) {
    Use b = before.count(id) ? before[id] : Use{};
    std::printf("%-14s %6.3f %%  %5.0f voluntary/s  %5.0f nonvoluntary/s\n", u.name.c_str(),
                (u.nanos - b.nanos) / took / 1e7, (u.voluntary - b.voluntary) / took,
                (u.involuntary - b.involuntary) / took);
  }
}
