// What the machine's units share among themselves: resets, the shown page's dirtiness, the
// host pump and the wait loop. Only platform/*.cpp include this; callers use the public headers.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace platform {
class InputJournal;
}  // namespace platform

namespace platform::internal {

// ---- Power-on state, one reset per unit (Attach calls them all) ----
void ResetVga();       // planes and colour table all 0, nothing dirty
void ResetVideo();     // text mode 3, pages 0, cursor (0, 0), colour 0, clip the whole screen
void ResetKeyboard();  // buffer empty
void ResetJoystick();  // no stick, not initialised
void ResetClock();     // counts on from the host's time of day from now
void ResetDos();       // files closed, blocks freed, budget 560 KiB, no faults
void ResetQuit();      // no request, no handler

// ---- The shown page ----
bool GraphicsMode();               // true in mode 20, the only mode that presents
int ActivePage();                  // 0 to 3
int VisualPage();                  // 0 to 3
void SetVisualStart(uint16_t offset);  // plane offset of the shown page, for dirtiness
void MarkVisualDirty();            // the shown page or the colour table changed
void MarkPageWritten(int page);    // a bulk write touched `page`; dirty when it is the shown one
bool VisualDirty();
void ClearVisualDirty();
void PresentIfDirty();             // presents when in mode 20 and something changed
void SetDefaultDac();              // the 256-colour table that mode 20 starts with

// ---- Host ----
InputJournal* Journal();           // told of every input before it takes effect; may be null
void PumpHost();                   // host.Pump(), then runs the quit handler if a quit was asked
// Sleeps until the host's clock reaches `deadline`, pumping and presenting on the way.
void WaitUntil(Cycles deadline);
Cycles ElapsedCycles();            // timer cycles since Attach
// Leaves `host` behind (it is going away) without resetting the machine's state.
void Detach(Host* host);

}  // namespace platform::internal
