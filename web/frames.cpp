// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// web_frames: what the desktop shows of a game left alone, to check the page's canvas against.
// Plays on the headless host with no input and prints, for each of the first COUNT frames, the
// FNV-1a 64 digest of its picture as 320 x 200 red, green, blue, alpha bytes (alpha 255),
// through the desktop's own colour conversion.
//
//   web_frames FOLDER TIME-OF-DAY COUNT    plays with FOLDER/blorp.dat, TIME-OF-DAY in ticks
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "frontend/picture/screenshot.h"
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
  host.Run(BlorpMain);
  for (size_t i = 0; i < count && i < host.Frames().size(); ++i) {
    const platform::PresentedFrame& frame = host.Frames()[i];
    std::array<uint8_t, 768> palette = frontend::Palette8(frame.dac.data());
    uint64_t hash = platform::kFnv1a64Basis;
    for (uint8_t index : frame.pixels) {
      const uint8_t rgba[4] = {palette[3 * index], palette[3 * index + 1], palette[3 * index + 2],
                               255};
      hash = platform::Fnv1a64(rgba, 4, hash);
    }
    std::printf("%016llx\n", (unsigned long long)hash);
  }
  return 0;
}
