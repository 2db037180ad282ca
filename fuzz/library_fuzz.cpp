// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// fuzz_library: the lookup and the reads over arbitrary library bytes.
// Input: one flag byte, a 16-bit piece size, then the library file itself.
// Every LibFind and LibRead result is checked against a plain walk over the same bytes, and
// every byte a read delivers against the bytes of the file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "library/library.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace {

struct Expected {
  bool any_negative = false;  // a seek past 2^31 - 1: the lookup may fail either way
  int32_t result = -2;
  int64_t data_at = -1;  // file offset of the entry's first data byte when found
};

int32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                 uint32_t(b[at + 3]) << 24);
}

std::string Upper(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return out;
}

// The lookup as the file format defines it, with the two refusals every reader must make:
// a name longer than 13 characters and a negative dataLength end the lookup with -2.
Expected Walk(const std::vector<uint8_t>& file, const std::string& name) {
  Expected e;
  if (name.size() > 13) return e;
  std::string wanted = Upper(name);
  int64_t pos = 0;
  for (;;) {
    if (pos + kEntryHeaderSize > int64_t(file.size())) return e;
    bool match = std::memcmp(&file[pos], wanted.data(), wanted.size()) == 0 &&
                 file[pos + wanted.size()] == 0;
    int32_t length = Le32(file, size_t(pos) + kDataLengthOffset);
    if (length < 0) return e;
    if (match) {
      e.result = length;
      e.data_at = pos + kEntryHeaderSize;
      return e;
    }
    pos += kEntryHeaderSize + int64_t(length);
    if (pos > INT32_MAX) {
      e.any_negative = true;
      return e;
    }
  }
}

// The names the file's own headers hold, as a reader would ask for them.
std::vector<std::string> NamesIn(const std::vector<uint8_t>& file) {
  std::vector<std::string> names;
  int64_t pos = 0;
  while (names.size() < 12 && pos + kEntryHeaderSize <= int64_t(file.size())) {
    const char* at = reinterpret_cast<const char*>(&file[pos]);
    names.emplace_back(at, strnlen(at, 13));
    int32_t length = Le32(file, size_t(pos) + kDataLengthOffset);
    if (length < 0) break;
    pos += kEntryHeaderSize + int64_t(length);
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::MemoryFile memory;
  fuzz::Bytes in(data, size);
  uint8_t flags = in.U8();
  uint16_t piece = in.U16();
  std::vector<uint8_t> file(in.Rest(), in.Rest() + in.RestSize());

  fuzz::FreshMachine();
  const char* path = memory.Write(file);
  uint16_t handle = LibOpen(path);
  FUZZ_CHECK(handle != 0);

  // Faults come only where the flags ask; then results need only be among the documented ones.
  bool faults = (flags & 3) != 0;
  if (flags & 1) platform::FailSeeks(1 + (flags >> 4));
  if (flags & 2) platform::FailReadsAfter(int64_t(piece) * 3);

  std::vector<std::string> names = NamesIn(file);
  for (const char* fixed : {"qvz7b.pcx", "MODERN28.FGF", "sterlg13.fgf", "", "ABCDEFGHIJKLMN"})
    names.push_back(fixed);

  std::vector<uint8_t> buffer(65535);
  for (const std::string& name : names) {
    Expected e = Walk(file, name);
    int32_t found = LibFind(name.c_str(), handle);
    if (faults) {
      FUZZ_CHECK(found >= -2);
    } else if (e.any_negative) {
      FUZZ_CHECK(found == -1 || found == -2);
    } else {
      if (found != e.result)
        std::fprintf(stderr, "LibFind(\"%s\") gave %d where the file says %d\n", name.c_str(),
                     int(found), int(e.result));
      FUZZ_CHECK(found == e.result);
      if (found >= 0)
        FUZZ_CHECK(std::memcmp(LibHeaderBuffer(), &file[size_t(e.data_at) - kEntryHeaderSize],
                               kEntryHeaderSize) == 0);
    }
    if (found < 0) continue;

    // Take the entry (and whatever follows it) in pieces, at most 256 KiB in all.
    int64_t at = faults ? -1 : e.data_at;
    int64_t left = std::min<int64_t>(int64_t(found) + 64, 256 * 1024);
    uint16_t step = piece ? piece : uint16_t(std::min<int64_t>(left, 65535));
    while (left > 0) {
      uint16_t count = uint16_t(std::min<int64_t>(left, step));
      std::fill(buffer.begin(), buffer.begin() + count, 0xA5);
      int16_t got = LibRead(buffer.data(), count, handle);
      if (at < 0) {
        FUZZ_CHECK(got == 0 || got == -1 || got == -2);
        if (got != 0) break;
      } else {
        int64_t there = std::max<int64_t>(0, int64_t(file.size()) - at);
        int64_t arrived = std::min<int64_t>(there, count);
        FUZZ_CHECK(got == (arrived == count ? 0 : -2));
        if (arrived)
          FUZZ_CHECK(std::memcmp(buffer.data(), &file[size_t(at)], size_t(arrived)) == 0);
        at += arrived;
        if (got != 0) break;
      }
      left -= count;
    }
  }

  // A read of nothing moves nothing; a handle that is not open fails the rewind.
  FUZZ_CHECK(LibRead(buffer.data(), 0, handle) == 0);
  LibClose(handle);
  FUZZ_CHECK(LibFind("QVZ7B.PCX", handle) == -1);
  platform::FailSeeks(0);
  platform::FailReadsAfter(-1);
  return 0;
}
