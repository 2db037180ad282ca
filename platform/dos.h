// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// DOS services: files opened for reading, memory blocks, standard output and the exit code.
// Handles are 16-bit, 0 is never a handle; memory is a budget that can run out (machine.h).
#pragma once

#include <cstdint>

// ---- Files ----
uint16_t DosOpen(const char* name);  // open a regular file for reading; 0 on any failure
// Reads up to `count` bytes at the file position; the bytes read (0 at the end), -1 on failure.
int32_t DosRead(uint16_t handle, void* buffer, uint16_t count);
enum DosSeekFrom { kSeekStart = 0, kSeekCurrent = 1, kSeekEnd = 2 };
// Moves the file position; the new position, or -1 on failure (before the start, bad handle).
int32_t DosSeek(uint16_t handle, int32_t offset, DosSeekFrom from);
bool DosClose(uint16_t handle);  // false when the handle was not open

// ---- Memory ----
void* DosAllocate(uint32_t bytes);  // a block of at least `bytes`, nullptr when memory is short
void DosFree(void* block);          // gives a block back; nullptr is ignored
uint32_t DosLargestFree();          // bytes of the largest block that can be had now

// ---- Break check ----
// Lets a quit request in: pumps the host, and a request waiting runs the quit handler now (which
// may end the program), as DOS looked for Ctrl-Break during its calls. For long loops that never
// wait.
void DosCheckBreak();

// ---- Process ----
void DosWrite(const char* bytes, uint32_t count);  // standard output, bytes as they are
void DosWriteLine(const char* text);  // the text, then a carriage return and a line feed
[[noreturn]] void DosExit(int code);  // ends the program with the exit code
