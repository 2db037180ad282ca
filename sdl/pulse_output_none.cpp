// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Where there is no PulseAudio client (Windows): never a server, so the sound is SDL's driver's
// (WASAPI first).
#include "sdl/pulse_output.h"

namespace sdlhost {

struct PulseOutput::State {};

std::unique_ptr<PulseOutput> PulseOutput::Open(int, uint64_t, Update, Lost, void*, bool) {
  return nullptr;
}
PulseOutput::PulseOutput(std::unique_ptr<State> state) : state_(std::move(state)) {}
PulseOutput::~PulseOutput() = default;
void PulseOutput::Poke() {}
double PulseOutput::DelaySeconds() const { return 0; }
double PulseOutput::HeardSeconds() const { return 0; }

}  // namespace sdlhost
