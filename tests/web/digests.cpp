// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// web_digests: one scripted game on the headless host, printed as plain text (every frame's
// time and digest, every tone, the output and the exit code). Built natively and for Node, the
// two prints must be the same: the compiled game plays the native one's game.
//
//   web_digests FOLDER    plays with FOLDER/blorp.dat
#include <unistd.h>

#include <cstdio>

#include "frontend/demo/scripted_run.h"
#include "game/game.h"
#include "platform/headless.h"

int main(int argc, char** argv) {
  if (argc != 2 || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: web_digests FOLDER-WITH-BLORP.DAT\n");
    return 2;
  }
  platform::HeadlessHost host;
  // Right, fire, left twice, fire, back to the middle, fire twice, then Escape.
  constexpr uint8_t kRight = 0x4D, kLeft = 0x4B, kDown = 0x50, kUp = 0x48;
  constexpr frontend::ScriptedKey kScript[] = {{3, kRight, 0}, {5, kUp, 0},  {8, kLeft, 0},
                                               {9, kLeft, 0},  {12, kUp, 0}, {15, kDown, 0},
                                               {18, kUp, 0},   {19, kUp, 0}, {30, 0x01, 0x1B}};
  frontend::AddKeys(host, kScript);
  int code = frontend::RunScripted(host, BlorpMain).exitCode;
  for (size_t i = 0; i < host.Frames().size(); ++i) {
    const platform::PresentedFrame& frame = host.Frames()[i];
    std::printf("frame %zu %llu %016llx\n", i, (unsigned long long)frame.time,
                (unsigned long long)frame.digest);
  }
  for (const platform::SoundedTone& tone : host.Tones())
    std::printf("tone %u %llu %llu\n", tone.divisor, (unsigned long long)tone.start,
                (unsigned long long)tone.length);
  std::printf("output");
  for (unsigned char c : host.Output()) std::printf(" %02x", c);
  std::printf("\nexit %d\n", code);
  return 0;
}
