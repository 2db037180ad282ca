// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The graphics kit: every routine the game calls for the screen (mode 20's pages, drawing,
// images, pixel reads), the keyboard, joystick 1, speaker tones and calibrated delays.
// Coordinates are 16-bit signed; input an operation cannot use is ignored without a report.
#pragma once

#include <cstdint>

// ---- Modes ----
int TestMode(int mode, int pages);  // 1 when mode 20 with 4 pages can be shown, else 0
int GetMode();                      // the mode in force (3 at power-on)
void SetMode(int mode);  // 20: all pages colour 0, page 0 active and shown, clip whole screen

// ---- Pages ----
void SetActivePage(int page);  // the page drawn on and read (0 to 3)
void SetVisualPage(int page);  // the page shown (0 to 3); presented at once
int GetActivePage();
int GetVisualPage();
void ErasePage();                            // every pixel of the active page becomes colour 0
void CopyPage(int source, int destination);  // whole page; presented when onto the shown page

// ---- Cursor, colour, clip ----
void MoveTo(int16_t x, int16_t y);  // the GraphicsCursor
int16_t GetX();
int16_t GetY();
void SetColor(int index);  // the current colour, taken modulo 256
uint8_t GetColor();
void SetClip(int16_t minx, int16_t maxx, int16_t miny, int16_t maxy);  // inclusive bounds

// ---- Drawing on the active page ----
// Pixels off the 320 x 200 page are never drawn; only LineTo and DrawImage obey the clip.
void LineTo(int16_t x, int16_t y);  // from the cursor to (x, y), both ends; the cursor moves there
void FillRect(int16_t minx, int16_t maxx, int16_t miny, int16_t maxy);  // bounds included
uint8_t GetPixel(int16_t x, int16_t y);  // colour of the pixel; 0 off the page

// ImageBuffer: width x height bytes, bottom row first, each row left to right; its lower-left
// corner goes at the cursor. Colour 0 is transparent to PutImage and DrawImage.
void GetImage(uint8_t* buffer, int16_t width, int16_t height);
void PutImage(const uint8_t* buffer, int16_t width, int16_t height);   // not clipped
void DrawImage(const uint8_t* buffer, int16_t width, int16_t height);  // clipped

// Covers the shown page with the current colour, four pixels at a time in a fixed scattered
// order, Stall(delay) after each group; shown as a dissolve of about half a second.
void DissolveToColor(uint16_t delay);

// ---- Keyboard ----
void WaitKey();  // drops waiting keystrokes, then waits for a new one and takes it
void PollKey(int16_t& key, int16_t& aux);  // key = character code; aux = scan code when key is 0

// ---- Joystick (n = 1) ----
int JoyInit(int n);     // 0 when present, -1 otherwise
int16_t JoyX(int n);    // X count 0 to 4095, larger to the right; -1 when unreadable
int JoyButtons(int n);  // bit 0 button 1, bit 1 button 2, set when pressed

// ---- Time ----
uint16_t MeasureSpeed();              // delay units in one clock tick; takes about one tick
void Stall(uint16_t count);           // waits count delay units
void Tone(int frequency, int ticks);  // frequency in Hz, until the clock has ticked `ticks` times
