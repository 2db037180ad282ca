// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// A fresh machine in mode 20 for each library test, and a library file written for it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "library/library.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "tests/support/data_files.h"
#include "tests/support/mode20.h"

class LibraryTest : public fixtures::LibraryOnMode20 {
 protected:
  // Writes the library and opens it.
  uint16_t Open(const std::vector<uint8_t>& bytes) { return OpenLibrary(bytes); }
  uint16_t Open(const std::vector<fixtures::Entry>& entries) {
    return OpenLibrary(fixtures::LibraryBytes(entries));
  }
  int32_t Position() const { return DosSeek(handle_, 0, kSeekCurrent); }
};
