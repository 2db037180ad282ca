// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The BIOS keyboard: the 16-word ring buffer that holds 15 keystrokes, interrupt 16h
// functions 00h and 01h, and the kit's WaitKey and PollKey on top of them.
#include <array>

#include "platform/bios.h"
#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/machine.h"

namespace {

// One slot always stays free, so head == tail means empty: 15 keystrokes fit.
std::array<uint16_t, 16> ring;
size_t head = 0;  // next keystroke to take
size_t tail = 0;  // where the next keystroke goes

bool Empty() { return head == tail; }

uint16_t Take() {
  uint16_t keystroke = ring[head];
  head = (head + 1) % ring.size();
  return keystroke;
}

// Waits, presenting what changed, until a keystroke arrives after the buffer was last looked at.
uint16_t WaitForKeystroke() {
  platform::Host& host = platform::CurrentHost();
  for (;;) {
    if (!Empty()) return Take();
    platform::internal::PresentAt(platform::internal::PresentMoment::kWait);
    host.AwaitKeystroke(host.Now() + platform::kCyclesPerTick);
    platform::internal::PumpHost();
  }
}

}  // namespace

namespace platform {

bool PushKeystroke(uint8_t scanCode, uint8_t charCode) {
  InputJournal* journal = internal::Journal();
  if (journal != nullptr && !journal->Keystroke(scanCode, charCode)) return false;
  size_t next = (tail + 1) % ring.size();
  if (next == head) return false;
  ring[tail] = uint16_t(scanCode << 8 | charCode);
  tail = next;
  return true;
}

namespace internal {
void ResetKeyboard() { head = tail = 0; }
}  // namespace internal

}  // namespace platform

bool BiosKeyWaiting(uint16_t& keystroke) {
  platform::internal::PumpHost();
  if (Empty()) return false;
  keystroke = ring[head];
  return true;
}

uint16_t BiosReadKey() {
  platform::internal::PumpHost();
  return WaitForKeystroke();
}

void WaitKey() {
  platform::internal::PumpHost();
  head = tail;  // what was typed before the wait does not count
  WaitForKeystroke();
}

void PollKey(int16_t& key, int16_t& aux) {
  platform::internal::PumpHost();
  key = aux = 0;
  if (Empty()) return;
  uint16_t keystroke = Take();
  key = int16_t(keystroke & 0xFF);
  if (key == 0) aux = int16_t(keystroke >> 8);
}
