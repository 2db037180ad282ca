// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// demo_stick_recorder OUT.demo: records a game played with joystick 1 on the headless host,
// since no stick can be driven in a real window from outside. Run in a folder holding
// blorp.dat; prints the digest and the shots and hits of what was presented, as --record does.
#include <cstdio>
#include <string>

#include "frontend/demo/replay_report.h"
#include "frontend/demo/scripted_run.h"
#include "game/game.h"
#include "game/play.h"
#include "platform/headless.h"
#include "platform/machine.h"

namespace {

using platform::HeadlessHost;

constexpr platform::Cycles kTick = platform::kCyclesPerTick;
constexpr uint8_t kEnterScan = 0x1C, kEnterChar = 13;

struct StickAt {
  int tick;
  int count;  // what JoyX reads: 6 at the left, 70 centred, 134 at the right
  double y;
  unsigned buttons;
};

// The calibration with the stick where each screen asks, then steering both ways at both
// speeds, shots from each button and from a button held, and both buttons to leave.
constexpr StickAt kScript[] = {
    {0, 70, 0, 0},   {12, 6, -1, 0},  {22, 134, 1, 0}, {32, 70, 0, 0},  {60, 134, 0, 0},
    {75, 70, 0, 1},  {78, 70, 0, 0},  {90, 50, 0, 0},  {100, 6, 0, 2},  {115, 70, 0, 0},
    {130, 70, 0, 1}, {160, 90, 0, 1}, {170, 70, 0, 0}, {180, 70, 0, 3},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: demo_stick_recorder OUT.demo (in a folder holding blorp.dat)\n", stderr);
    return 2;
  }
  HeadlessHost host;
  for (const StickAt& s : kScript)
    host.StickAt(s.tick * kTick, true, HeadlessHost::AxisForCount(s.count), s.y, s.buttons);
  for (int tick : {10, 20, 30}) host.KeyAt(tick * kTick, kEnterScan, kEnterChar);
  frontend::ScriptedRecording recording;
  recording.demoPath = argv[1];
  recording.atExit = [](const frontend::DemoDigest& digest) {
    std::fputs(frontend::DigestText(digest.value, {Shots(), Hits()}).c_str(), stdout);
  };
  frontend::ScriptedResult result = frontend::RunScripted(host, BlorpMain, recording);
  if (!result.error.empty()) {
    std::fprintf(stderr, "demo_stick_recorder: %s\n", result.error.c_str());
    return 1;
  }
  return result.exitCode;
}
