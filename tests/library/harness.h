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
#include "tests/support/fixtures.h"

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::PowerOn(&host_);
    SetMode(20);
  }
  void TearDown() override {
    if (handle_ != 0) LibClose(handle_);
  }

  // Writes the library and opens it.
  uint16_t Open(const std::vector<uint8_t>& bytes) {
    std::string path = dir_.Write("blorp.dat", bytes);
    handle_ = LibOpen(path.c_str());
    return handle_;
  }
  uint16_t Open(const std::vector<fixtures::Entry>& entries) {
    return Open(fixtures::LibraryBytes(entries));
  }
  int32_t Position() const { return DosSeek(handle_, 0, kSeekCurrent); }

  platform::HeadlessHost host_;
  fixtures::TempDir dir_;
  uint16_t handle_ = 0;
};
