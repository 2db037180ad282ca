// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The data library: one file of named entries, each a 128-byte header and its bytes, looked up
// by name from the start of the file every time; and the display of its image entries in
// mode 20. One shared header buffer, name buffer and display buffers: not reentrant.
// Limits: names of at most 13 characters; a negative dataLength ends the scan (not found);
// images are cut at the page's edges and PCX scan lines after 640 bytes.
#pragma once

#include <cstdint>

#include "library/library_format.h"

// ---- Entries ----
uint16_t LibOpen(const char* name);  // a handle, 0 when it cannot be opened
// The entry's dataLength with the file on its first data byte; -1 rewind failed, -2 not found
// (also: a header read failed, a name of more than 13 characters, a negative dataLength).
// `name` is matched upper-cased (a to z only); the first entry of that name wins.
int32_t LibFind(const char* name, uint16_t handle);
// Reads on from the file position: 0 all `count` bytes read, -1 read failed, -2 the file
// ended first (what came is at the start of `buffer`). A count of 0 reads nothing.
int16_t LibRead(void* buffer, uint16_t count, uint16_t handle);
int16_t LibClose(uint16_t handle);  // 0 always

// ---- Images, on the active page at the GraphicsCursor ----
// 0 shown, -1 rewind failed, -2 not found, -3 not an image that can be shown: entryType not
// 1, 2 or 3, or a PCX whose 128-byte header is not whole in the entry, cannot be read, does
// not start with 10, or gives no width or height. keepPalette 0 lets a PCX image of version
// 5 or more load its 256 colours before its first pixel; other values leave the table alone.
// PCX: upper-left corner at the cursor, x rounded down to a multiple of 4, at most 320 x 200;
// a line whose data runs out or fails to read is not drawn, nor any after it.
// Pixel runs: lower-left corner at the cursor, rows upward, imageWidth pixels wide; a partial
// record at the end is ignored. The cursor, current colour and active page are kept.
int16_t LibShowImage(const char* name, int16_t keepPalette, uint16_t handle);

// ---- Power-on ----
void LibraryReset();  // buffers back to their start; every PowerOn

// ---- For tests ----
const uint8_t* LibHeaderBuffer();  // the last header read, 128 bytes
