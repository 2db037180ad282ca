// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// A fresh machine for each test: powered on with its own headless host, in mode 20; and for the
// tests that read data through the game's library, a library file of their own, opened.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "library/library.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/machine.h"
#include "tests/support/data_files.h"

namespace fixtures {

// Mode 20, page 0 shown and active, every layer's state as at power-on.
class Mode20 : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::PowerOn(&host);
    SetMode(20);
  }
  platform::HeadlessHost host;
};

// The same with a library: OpenLibrary writes the bytes to a fresh folder and opens them with
// LibOpen; the test's end closes them.
class LibraryOnMode20 : public Mode20 {
 protected:
  void TearDown() override {
    if (handle_ != 0) LibClose(handle_);
  }
  uint16_t OpenLibrary(const std::vector<uint8_t>& bytes) {
    handle_ = LibOpen(dir_.Write("blorp.dat", bytes).c_str());
    return handle_;
  }

  TempDir dir_;
  uint16_t handle_ = 0;
};

}  // namespace fixtures
