// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// DOS: files opened read-only on handles 5 to 24, memory blocks charged to a budget, standard
// output and the exit. Test hooks inject read and seek failures.
#include "platform/dos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/host_files.h"
#include "platform/internal.h"
#include "platform/machine.h"

namespace {

constexpr int kFirstHandle = 5;  // 0 to 4 are the standard devices
constexpr int kHandleCount = 20;
constexpr uint32_t kDefaultFreeMemory = 560 * 1024;
constexpr int32_t kMaxPosition = INT32_MAX;

struct OpenFile {
  int fd = -1;
  int64_t position = 0;  // bytes from the start
};

std::array<OpenFile, kHandleCount> files;
int64_t readBudget = -1;  // bytes that may still be read; -1 without a fault
int seekFailures = 0;

uint32_t freeMemory = kDefaultFreeMemory;  // bytes, a multiple of 16

// DOS names the host placed elsewhere, upper case, and where they are.
struct MappedFile {
  std::string dosName, hostPath;
};
constexpr size_t kMaxMappedFiles = 4;
std::array<MappedFile, kMaxMappedFiles> mappedFiles;

std::string UpperCase(const char* name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

const char* HostName(const char* dosName) {
  std::string upper = UpperCase(dosName);
  for (const MappedFile& m : mappedFiles)
    if (!m.dosName.empty() && m.dosName == upper) return m.hostPath.c_str();
  return dosName;
}

// Each live block and what it was charged. Blocks still out when the process ends go with
// the machine's memory, as they would at a DOS exit.
struct BlockTable : std::unordered_map<void*, uint32_t> {
  ~BlockTable() {
    for (auto& [block, charge] : *this) std::free(block);
  }
};
BlockTable blocks;

OpenFile* Find(uint16_t handle) {
  if (handle < kFirstHandle || handle >= kFirstHandle + kHandleCount) return nullptr;
  OpenFile& f = files[handle - kFirstHandle];
  return f.fd >= 0 ? &f : nullptr;
}

void CloseAll() {
  for (OpenFile& f : files) {
    if (f.fd >= 0) close(f.fd);
    f = OpenFile{};
  }
}

void FreeAll() {
  for (auto& [block, charge] : blocks) std::free(block);
  blocks.clear();
}

}  // namespace

uint16_t DosOpen(const char* name) {
  if (name == nullptr || *name == '\0') return 0;
  size_t slot = 0;
  while (slot < files.size() && files[slot].fd >= 0) ++slot;
  if (slot == files.size()) return 0;
  int fd = platform::OpenRegularFile(HostName(name));
  if (fd < 0) return 0;
  files[slot] = OpenFile{fd, 0};
  return uint16_t(kFirstHandle + slot);
}

int32_t DosRead(uint16_t handle, void* buffer, uint16_t count) {
  OpenFile* f = Find(handle);
  if (f == nullptr || (buffer == nullptr && count > 0)) return -1;
  if (count == 0) return 0;
  if (readBudget == 0) return -1;
  int64_t got = platform::ReadAt(f->fd, buffer, count, uint64_t(f->position));
  if (got < 0) return -1;
  if (readBudget > 0) {
    if (got > readBudget) {  // the fault falls inside this read
      readBudget = 0;
      return -1;
    }
    readBudget -= got;
  }
  f->position += got;
  return int32_t(got);
}

int32_t DosSeek(uint16_t handle, int32_t offset, DosSeekFrom from) {
  OpenFile* f = Find(handle);
  if (f == nullptr) return -1;
  if (seekFailures > 0) {
    --seekFailures;
    return -1;
  }
  int64_t base;
  switch (from) {
    case kSeekStart:
      base = 0;
      break;
    case kSeekCurrent:
      base = f->position;
      break;
    case kSeekEnd: {
      struct stat st;
      if (fstat(f->fd, &st) != 0) return -1;
      base = st.st_size;
      break;
    }
    default:
      return -1;
  }
  int64_t target = base + offset;
  if (target < 0 || target > kMaxPosition) return -1;
  f->position = target;
  return int32_t(target);
}

bool DosClose(uint16_t handle) {
  OpenFile* f = Find(handle);
  if (f == nullptr) return false;
  close(f->fd);
  *f = OpenFile{};
  return true;
}

void* DosAllocate(uint32_t bytes) {
  if (bytes == 0) return nullptr;
  uint64_t charge = (uint64_t(bytes) + 15) & ~uint64_t(15);
  if (charge > freeMemory) return nullptr;
  // Exactly the bytes asked for, so a sanitizer catches a read past the end.
  void* block = std::malloc(bytes);
  if (block == nullptr) return nullptr;
  blocks.emplace(block, uint32_t(charge));
  freeMemory -= uint32_t(charge);
  return block;
}

void DosFree(void* block) {
  auto it = blocks.find(block);
  if (it == blocks.end()) return;
  freeMemory += it->second;
  std::free(block);
  blocks.erase(it);
}

uint32_t DosLargestFree() { return freeMemory; }

void DosCheckBreak() { platform::internal::PumpHost(); }

void DosWrite(const char* bytes, uint32_t count) {
  if (bytes == nullptr || count == 0) return;
  platform::CurrentHost().WriteOutput(bytes, count);
}

void DosWriteLine(const char* text) {
  if (text != nullptr) DosWrite(text, uint32_t(std::strlen(text)));
  DosWrite("\r\n", 2);
}

void DosExit(int code) {
  platform::CurrentHost().Exit(code);
  std::abort();  // a host whose Exit came back has broken its promise
}

namespace platform {

void SetFreeMemory(uint32_t bytes) { freeMemory = bytes & ~uint32_t(15); }
int OutstandingBlocks() { return int(blocks.size()); }
void FailReadsAfter(int64_t bytes) { readBudget = bytes < 0 ? -1 : bytes; }
void FailSeeks(int count) { seekFailures = count < 0 ? 0 : count; }

bool MapDosFile(const char* dosName, const char* hostPath) {
  if (dosName == nullptr || *dosName == '\0' || hostPath == nullptr || *hostPath == '\0')
    return false;
  std::string upper = UpperCase(dosName);
  for (MappedFile& m : mappedFiles) {
    if (m.dosName.empty() || m.dosName == upper) {
      m = MappedFile{upper, hostPath};
      return true;
    }
  }
  return false;
}

namespace internal {
void ResetDos() {
  CloseAll();
  FreeAll();
  freeMemory = kDefaultFreeMemory;
  readBudget = -1;
  seekFailures = 0;
  mappedFiles = {};
}
}  // namespace internal

}  // namespace platform
