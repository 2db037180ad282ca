// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// web_frames: what the desktop shows of a demo, to check the page's canvas against. Replays the
// demo over the headless host and prints, for each of the first COUNT frames, the FNV-1a 64
// digest of its picture as 320 x 200 red, green, blue, alpha bytes (alpha 255), through the
// colour packing every host shares (the page's bytes in memory).
//
//   web_frames FOLDER DEMO COUNT    replays DEMO with FOLDER/blorp.dat
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frontend/demo/demo_file.h"
#include "frontend/demo/demo_host.h"
#include "frontend/picture/colours.h"
#include "game/game.h"
#include "platform/checksums.h"
#include "platform/headless.h"

int main(int argc, char** argv) {
  if (argc != 4 || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: web_frames FOLDER-WITH-BLORP.DAT DEMO COUNT\n");
    return 2;
  }
  frontend::DemoOpenResult opened = frontend::OpenDemo(argv[2], "blorp.dat", false);
  if (opened.status != frontend::DemoStatus::kOk) {
    std::fprintf(stderr, "web_frames: %s\n", opened.message.c_str());
    return 1;
  }
  size_t count = std::strtoul(argv[3], nullptr, 10);
  // The headless host keeps every frame; its clock moves as the replay keeps the pace.
  platform::HeadlessHost host;
  frontend::ReplayOptions options;
  options.inner = &host;
  frontend::DemoReplay replay(opened.demo, options);
  frontend::ReplayStats stats = replay.Run([] { BlorpMain(); });
  if (stats.outcome != frontend::ReplayOutcome::kFinished &&
      stats.outcome != frontend::ReplayOutcome::kDemoEnded) {
    std::fprintf(stderr, "web_frames: %s\n", stats.message.c_str());
    return 1;
  }
  for (size_t i = 0; i < count && i < host.Frames().size(); ++i) {
    const platform::PresentedFrame& frame = host.Frames()[i];
    uint32_t colours[256];
    frontend::PackColours(frame.dac.data(), frontend::kRgbaBytes, colours);
    std::vector<uint32_t> rgba(frame.pixels.size());
    for (size_t p = 0; p < rgba.size(); ++p) rgba[p] = colours[frame.pixels[p]];
    uint64_t hash =
        platform::Fnv1a64(reinterpret_cast<const uint8_t*>(rgba.data()), rgba.size() * 4);
    std::printf("%016llx\n", (unsigned long long)hash);
  }
  return 0;
}
