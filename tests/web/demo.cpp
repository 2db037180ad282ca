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
#include <string>

#include "frontend/demo/demo_host.h"
#include "frontend/demo/scripted_run.h"
#include "game/game.h"

namespace {

#ifndef __EMSCRIPTEN__
int Record(const char* demoPath) {
  platform::HeadlessHost host;
  // Fire, step right twice firing, back to the middle, fire again, and leave.
  constexpr uint8_t kRight = 0x4D, kDown = 0x50, kUp = 0x48;
  constexpr frontend::ScriptedKey kScript[] = {{4, kUp, 0},     {7, kRight, 0},  {8, kUp, 0},
                                               {11, kRight, 0}, {12, kUp, 0},    {16, kDown, 0},
                                               {20, kUp, 0},    {40, 0x01, 0x1B}};
  frontend::AddKeys(host, kScript);
  frontend::ScriptedRecording recording;
  recording.demoPath = demoPath;
  frontend::ScriptedResult result = frontend::RunScripted(host, BlorpMain, recording);
  if (!result.error.empty()) std::fprintf(stderr, "web_demo: %s\n", result.error.c_str());
  return result.error.empty() ? 0 : 1;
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
