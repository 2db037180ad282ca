// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// web_demo: a demo recorded on the headless host, and its replay described in plain text with
// nothing that depends on the machine it ran on. Built natively and for Node, the two replays
// of the same demo must print the same: the compiled game replays the native one's game.
//
//   web_demo record FOLDER DEMO    plays a scripted game with FOLDER/blorp.dat into DEMO
//   web_demo replay FOLDER DEMO    replays DEMO flat out and prints its outcome and digests
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "frontend/demo/demo_host.h"
#include "game/game.h"
#include "platform/headless.h"
#include "platform/machine.h"

namespace {

#ifndef __EMSCRIPTEN__
int Record(const char* demoPath) {
  platform::HeadlessHost host;
  // Fire, step right twice firing, back to the middle, fire again, and leave.
  constexpr uint8_t kRight = 0x4D, kDown = 0x50, kUp = 0x48;
  const struct {
    int frame;
    uint8_t scan, character;
  } script[] = {{4, kUp, 0},  {7, kRight, 0}, {8, kUp, 0},  {11, kRight, 0},
                {12, kUp, 0}, {16, kDown, 0}, {20, kUp, 0}, {40, 0x01, 0x1B}};
  for (const auto& key : script) host.KeyAtFrame(key.frame, key.scan, key.character);
  std::string error;
  std::unique_ptr<frontend::DemoRecorder> recorder =
      frontend::DemoRecorder::Create(demoPath, host, "blorp.dat", &error);
  if (!recorder) {
    std::fprintf(stderr, "web_demo: %s\n", error.c_str());
    return 1;
  }
  host.Run([&] {
    platform::PowerOn(recorder.get());
    BlorpMain();
  });
  bool failed = recorder->WriteFailed();
  recorder.reset();
  return failed ? 1 : 0;
}
#endif

int Replay(const char* demoPath) {
  frontend::DemoOpenResult opened = frontend::OpenDemo(demoPath, "blorp.dat", false);
  if (opened.status != frontend::DemoStatus::kOk) {
    std::fprintf(stderr, "web_demo: %s\n", opened.message.c_str());
    return 1;
  }
  frontend::ReplayStats stats = frontend::ReplayHeadless(opened.demo, [] { BlorpMain(); });
  std::printf("outcome %d exit %d: %s\n", int(stats.outcome), stats.exitCode,
              stats.message.c_str());
  std::printf("frames %llu speaker changes %llu last frame %016llx digest %016llx\n",
              (unsigned long long)stats.digest.frames,
              (unsigned long long)stats.digest.speakerChanges,
              (unsigned long long)stats.digest.lastFrame, (unsigned long long)stats.digest.value);
  std::printf("score line: %s\n", stats.scoreLine.c_str());
  return stats.outcome == frontend::ReplayOutcome::kFinished ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && chdir(argv[2]) == 0) {
#ifndef __EMSCRIPTEN__
    if (std::strcmp(argv[1], "record") == 0) return Record(argv[3]);
#endif
    if (std::strcmp(argv[1], "replay") == 0) return Replay(argv[3]);
  }
  std::fprintf(stderr, "usage: web_demo record|replay FOLDER-WITH-BLORP.DAT DEMO\n");
  return 2;
}
