// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// What the fuzz targets share: a library file held in memory under a path the machine's DOS can
// open, a reset machine per input, and a watch on video memory outside the page being drawn.
// A broken promise ends the run with abort(), which libFuzzer reports and keeps as a crash.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace fuzz {

// Stops the run with a message that says which promise broke.
#define FUZZ_CHECK(cond)                                                              \
  do {                                                                                \
    if (!(cond)) {                                                                    \
      std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                   \
    }                                                                                 \
  } while (0)

// One memory file per process, rewritten for every input: no disk traffic between inputs.
class MemoryFile {
 public:
  MemoryFile() {
    fd_ = memfd_create("blorp-fuzz", 0);
    if (fd_ < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() { close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  const char* Write(const uint8_t* data, size_t size) {
    if (ftruncate(fd_, 0) != 0 || (size && pwrite(fd_, data, size, 0) != ssize_t(size))) {
      std::perror("memory file");
      std::abort();
    }
    return path_.c_str();
  }
  const char* Write(const std::vector<uint8_t>& bytes) { return Write(bytes.data(), bytes.size()); }
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// The machine at power-on for every input, on a fresh headless host that never runs a program
// (a new host each time, so its record of frames and tones never grows across inputs).
inline platform::HeadlessHost& FreshMachine() {
  static std::optional<platform::HeadlessHost> host;
  platform::HeadlessHost::Options o;
  o.keepPixels = false;
  host.emplace(o);
  platform::PowerOn(&*host);
  return *host;
}

// Little-endian reads from the fuzzer's bytes, giving zeros once they run out.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t U16() {
    uint16_t lo = U8();
    return uint16_t(lo | (U8() << 8));
  }
  uint32_t U32() {
    uint32_t lo = U16();
    return lo | (uint32_t(U16()) << 16);
  }
  const uint8_t* Rest() const { return data_ + at_; }
  size_t RestSize() const { return size_ - at_; }
  void Skip(size_t n) { at_ = n > RestSize() ? size_ : at_ + n; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A copy of the four planes, to show that drawing on one page touched nothing outside it
// (no other page, and not the spare bytes after page 3).
class PlaneWatch {
 public:
  // Puts a pattern into every plane, so that what a drawing writes stands out.
  void Fill(uint8_t seed) {
    static std::array<uint8_t, 65536 + 256> pattern = [] {
      std::array<uint8_t, 65536 + 256> p{};
      for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 7 + (i >> 8) * 13);
      return p;
    }();
    for (int p = 0; p < 4; ++p) std::memcpy(VgaPlane(p), &pattern[uint8_t(seed + 61 * p)], 65536);
  }
  void Take() {
    for (int p = 0; p < 4; ++p) std::memcpy(copy_[p].data(), VgaPlane(p), 65536);
  }
  uint8_t Before(int plane, uint16_t offset) const { return copy_[plane & 3][offset]; }
  // True when no byte of any plane changed.
  bool Unchanged() const {
    for (int p = 0; p < 4; ++p)
      if (std::memcmp(VgaPlane(p), copy_[p].data(), 65536)) return false;
    return true;
  }
  // True when no byte outside [start, start + 16,000) of any plane changed.
  bool OnlyPageChanged(int page) const {
    size_t start = VgaPageStart(page), end = start + size_t(kPageBytes);
    for (int p = 0; p < 4; ++p) {
      const uint8_t* now = VgaPlane(p);
      if (std::memcmp(now, copy_[p].data(), start) ||
          std::memcmp(now + end, copy_[p].data() + end, 65536 - end))
        return false;
    }
    return true;
  }
  // Calls changed(plane, offset, now) for every byte of the page that changed.
  template <class F>
  void ForEachChange(int page, F changed) const {
    size_t start = VgaPageStart(page);
    for (int p = 0; p < 4; ++p) {
      const uint8_t* now = VgaPlane(p) + start;
      const uint8_t* before = copy_[p].data() + start;
      if (!std::memcmp(now, before, size_t(kPageBytes))) continue;
      for (size_t i = 0; i < size_t(kPageBytes); ++i)
        if (now[i] != before[i]) changed(p, start + i, now[i]);
    }
  }

 private:
  std::array<std::array<uint8_t, 65536>, 4> copy_;
};

}  // namespace fuzz
