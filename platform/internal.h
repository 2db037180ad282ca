// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// What the machine's units share among themselves: resets, the shown page and the rule of
// presenting it, the host pump and the wait loop. Only platform/*.cpp include this; callers use the
// public headers.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace platform {
class InputJournal;
}  // namespace platform

namespace platform::internal {

// ---- Power-on state, one reset per unit (PowerOn calls them all) ----
void ResetVga();       // planes and colour table all 0, nothing dirty
void ResetVideo();     // text mode 3, pages 0, cursor (0, 0), colour 0, clip the whole screen
void ResetKeyboard();  // buffer empty
void ResetJoystick();  // no stick, not initialised
void ResetClock();     // counts on from the host's time of day from now
void ResetDos();       // files closed, blocks freed, budget 560 KiB, no faults, no mapped names
void ResetQuit();      // no request, no handler

// ---- The shown page: the VGA's start address is the one record of it ----
bool GraphicsMode();             // true in mode 20, the only mode that presents
int ActivePage();                // 0 to 3
int VisualPage();                // 0 to 3, from the start address
void ShowPage(int page);         // moves the start address to page 0 to 3
void MarkVisualDirty();          // the shown page or the colour table changed
void MarkPageWritten(int page);  // a bulk write touched `page`; dirty when it is the shown one
bool VisualDirty();
void ClearVisualDirty();
void SetDefaultDac();  // the 256-colour table that mode 20 starts with

// ---- Presenting: every present of the shown page to the host goes through PresentAt ----
enum class PresentMoment {
  kPageCopied,    // a whole page was copied onto `page`
  kPageFlipped,   // SetVisualPage
  kDissolveStep,  // one of the dissolve's 32 steps
  kWait,          // a wait, before it sleeps
};
// Presents in mode 20 on every copy onto the shown page, every flip and dissolve step, and at
// a wait when the shown page or the colour table changed since the last present.
void PresentAt(PresentMoment moment, int page = -1);

// ---- Host ----
InputJournal* Journal();  // told of every input before it takes effect; may be null
void PumpHost();          // host.Pump(), then runs the quit handler if a quit was asked
// Sleeps until the host's clock reaches `deadline`, pumping and presenting on the way.
void WaitUntil(Cycles deadline);
Cycles ElapsedCycles();  // timer cycles since PowerOn
// Leaves `host` behind (it is going away) without resetting the machine's state.
void Detach(Host* host);

}  // namespace platform::internal
