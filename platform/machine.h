// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The machine as its hosts and tests see it: which host it runs on, the power-on of the whole
// program, the input a host delivers, and what the shown page looks like. The game calls only
// SetQuitHandler, to leave the way Escape does when the window is closed.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace platform {

// ---- Time units ----
constexpr Cycles kTimerHz = 1193182;           // timer cycles a second
constexpr Cycles kCyclesPerTick = 65536;       // one BIOS clock tick, 54.9254 ms
constexpr uint32_t kTicksPerDay = 0x1800B0;    // the tick count wraps at midnight
constexpr Cycles kCyclesPerDelayUnit = 8;      // one Stall unit, 6.7 microseconds
constexpr uint16_t kDelayUnitsPerTick = 8192;  // what MeasureSpeed gives; 7 x 8192 fits 16 bits

// ---- Power-on ----
// Makes `host` (the idle host when null) the machine's host and puts the whole program back to
// power-on: every unit of the machine (text mode 3, video memory and colour table cleared,
// keyboard buffer empty, no stick, files closed, all memory free, clock counting on from
// host->TimeOfDay(), random generator seeded from it), then every layer's registered reset.
void PowerOn(Host* host);
Host& CurrentHost();
// A layer above the machine registers its own reset here, once, when the program starts; every
// PowerOn runs them after the machine's, each putting back only its own layer. At most 8.
using LayerReset = void (*)();
bool AddLayerReset(LayerReset reset);  // true; false when all 8 places are taken

// ---- Input, delivered by a host from Pump() ----
// A keystroke into the BIOS buffer; false when the buffer was full and it was dropped.
bool PushKeystroke(uint8_t scanCode, uint8_t charCode);
// Joystick 1: connected or not, the X and Y axes from -1 (left, up) to +1 (right, down),
// buttons as bits (1 = button 1, 2 = button 2).
void SetStick(bool connected, double x, double y, unsigned buttons);
// The player closed the window or the process was told to stop.
void RequestQuit();

// ---- Watching the input (demo recording and replay) ----
// Told of each keystroke, stick state and quit request as it is delivered, from Pump() or
// anywhere else, before it takes effect; returning false holds it back (a held-back
// keystroke counts as dropped).
class InputJournal {
 public:
  virtual bool Keystroke(uint8_t scanCode, uint8_t charCode) = 0;
  virtual bool Stick(bool connected, double x, double y, unsigned buttons) = 0;
  virtual bool Quit() = 0;

 protected:
  ~InputJournal() = default;
};
// Installs `journal` (nullptr: none; Attach leaves it as it is); returns the one it replaces.
InputJournal* SetInputJournal(InputJournal* journal);

// ---- Leaving on request ----
// The handler runs once, at the next wait or input read after RequestQuit, and is expected
// to end the program. Without a handler a request ends the program with exit code 0.
using QuitHandler = void (*)();
void SetQuitHandler(QuitHandler handler);

// ---- Files the host places ----
// DosOpen of `dosName` (any case, as DOS names are) opens the host file `hostPath` instead: a
// host that finds the data file elsewhere than the current folder says so after PowerOn,
// which forgets every such mapping. At most 4 names; false when they are taken or a name is
// empty.
bool MapDosFile(const char* dosName, const char* hostPath);

// ---- What is shown ----
// The visual page as 64,000 colour indices, row by row.
void ComposeVisualPage(uint8_t* pixels);

// ---- Memory budget (DOS memory blocks) ----
// Bytes of free memory that DosAllocate can hand out; the default is 560 KiB.
void SetFreeMemory(uint32_t bytes);
// Blocks handed out and not yet given back.
int OutstandingBlocks();

// ---- File faults, for tests of failure paths ----
// After `bytes` more bytes have been read, every read fails (-1 from DosRead); -1 turns it off.
void FailReadsAfter(int64_t bytes);
// The next `count` seeks fail; 0 turns it off.
void FailSeeks(int count);

}  // namespace platform
