// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The stop signal: the operating system asking the program to end (SIGINT, SIGTERM, SIGHUP;
// on Windows Ctrl+C, Ctrl+Break, the console closed, logging off, shutting down), and a bell
// its handler rings for a thread that waits to act on it.
#pragma once

namespace frontend::system {

// ---- The handler (the program's start, one thread) ----
// Makes `onStop` the handler of every stop signal, in place of the one before. POSIX: it runs
// in a signal handler (so it must be async-signal-safe), interrupted calls restart, and SIGPIPE
// is ignored, so that output to a closed pipe just fails. Windows: it runs on the console's
// handler thread, or for logging off and shutting down without a console on a thread of a
// hidden window; for the console closed, logging off and shutting down, which end the process
// as soon as the handler returns, that thread then waits for the program to end itself.
void SetStopHandler(void (*onStop)());

// ---- The bell (any thread; ringing also from the handler) ----
// Made once and never closed, so that a late ring never reaches a handle since given to
// another file.
bool MakeStopBell();     // before a handler may ring (a ring before is lost); false: none had
void RingStopBell();     // async-signal-safe: wakes WaitForStopBell, or its next call
void WaitForStopBell();  // returns once the bell has rung since it last returned

}  // namespace frontend::system
