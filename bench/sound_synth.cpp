// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// What the sound callback's own work costs: one device buffer of the speaker's tone rendered by
// the synth, at the shot's pitch (two partials below 20 kHz) and at lower ones (dozens).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "frontend/speaker/synth.h"

namespace {

constexpr int kRate = 48000;
constexpr size_t kBuffer = 480;  // the SDL host's device buffer, 10 ms

void BM_RenderBuffer(benchmark::State& state) {
  frontend::SpeakerSynth synth(kRate);
  synth.Change(0, uint32_t(state.range(0)));
  std::vector<float> out(kBuffer);
  double cycle = 0;
  for (auto _ : state) {
    synth.Render(out.data(), out.size(), cycle);
    cycle += double(kBuffer) * synth.CyclesPerSample();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kBuffer));
}
// 184: the shot, 6485 Hz; 1193: 1000 Hz; 5423: 220 Hz.
BENCHMARK(BM_RenderBuffer)->Arg(184)->Arg(1193)->Arg(5423)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
