// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// A scripted game on the headless host, recorded through the watching host when asked.
#include "frontend/demo/scripted_run.h"

#include <memory>

#include "frontend/demo/demo_tap.h"
#include "platform/machine.h"

namespace frontend {

void AddKeys(platform::HeadlessHost& host, std::span<const ScriptedKey> keys) {
  for (const ScriptedKey& key : keys) host.KeyAtFrame(key.frame, key.scanCode, key.charCode);
}

ScriptedResult RunScripted(platform::HeadlessHost& host, const std::function<void()>& game) {
  return {host.Run(game), {}};
}

ScriptedResult RunScripted(platform::HeadlessHost& host, const std::function<void()>& game,
                           const ScriptedRecording& recording) {
  DemoTap tap(&host);
  ScriptedResult result;
  std::unique_ptr<DemoRecorder> recorder =
      DemoRecorder::Create(recording.demoPath, tap, recording.dataPath, &result.error);
  if (!recorder) {
    result.exitCode = 1;
    return result;
  }
  if (recording.atExit)
    tap.OnExit([&](int code) {
      recording.atExit(tap.Digest());
      return code;
    });
  result.exitCode = host.Run([&] {
    // The recorder sees the machine from its first power-on, as the game's own does.
    platform::PowerOn(recorder.get());
    game();
  });
  bool failed = recorder->WriteFailed();
  recorder.reset();
  if (failed) result.error = recording.demoPath + ": writing failed";
  return result;
}

}  // namespace frontend
