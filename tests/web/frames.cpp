// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// web_frames: what the desktop shows of a game left alone, to check the page's canvas against.
// Plays on the headless host with no input and prints, for each of the first COUNT frames, the
// FNV-1a 64 digest of its picture as 320 x 200 red, green, blue, alpha bytes (alpha 255),
// through the colour packing every host shares (the page's bytes in memory).
//
//   web_frames FOLDER TIME-OF-DAY COUNT    plays with FOLDER/blorp.dat, TIME-OF-DAY in ticks
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frontend/demo/scripted_run.h"
#include "frontend/picture/colours.h"
#include "game/game.h"
#include "platform/checksums.h"
#include "platform/headless.h"

int main(int argc, char** argv) {
  if (argc != 4 || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: web_frames FOLDER-WITH-BLORP.DAT TIME-OF-DAY COUNT\n");
    return 2;
  }
  platform::HeadlessHost::Options options;
  options.timeOfDay = uint32_t(std::strtoul(argv[2], nullptr, 10));
  size_t count = std::strtoul(argv[3], nullptr, 10);
  platform::HeadlessHost host(options);
  host.QuitAtFrame(int(count));
  frontend::RunScripted(host, BlorpMain);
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
