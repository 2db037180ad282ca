// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Watches one row of a virtual X screen as the X server itself holds it: Xvfb started with
// -fbdir keeps its screen in a memory-mapped XWD file, so what this reads is what is on screen.
// Every change of the row is written as "monotonic-nanoseconds hash", one line each, until the
// process is told to stop (SIGTERM or SIGINT).
//
// Usage: blorp_screen_watch XVFB_SCREEN_FILE Y X0 WIDTH OUT
//        blorp_screen_watch --now      prints the monotonic clock, to mark times on the same clock
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/checksums.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnStop(int) { g_stop = 1; }

uint32_t Big32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

int64_t Monotonic() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--now") == 0) {
    std::printf("%lld\n", static_cast<long long>(Monotonic()));
    return 0;
  }
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s XVFB_SCREEN_FILE Y X0 WIDTH OUT\n", argv[0]);
    return 2;
  }
  const long y = std::atol(argv[2]), x0 = std::atol(argv[3]), width = std::atol(argv[4]);
  int fd = open(argv[1], O_RDONLY);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < 100) {
    std::perror(argv[1]);
    return 1;
  }
  const auto* file =
      static_cast<const uint8_t*>(mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0));
  if (file == MAP_FAILED) {
    std::perror("mmap");
    return 1;
  }
  // XWD header: header size at 0, bits per pixel at 44, bytes per line at 48, colour count at
  // 76; the pixels follow the header and 12 bytes per colour.
  const uint32_t headerSize = Big32(file), bitsPerPixel = Big32(file + 44),
                 bytesPerLine = Big32(file + 48), colours = Big32(file + 76);
  const size_t bytesPerPixel = bitsPerPixel / 8;
  const size_t start =
      headerSize + size_t(colours) * 12 + size_t(y) * bytesPerLine + size_t(x0) * bytesPerPixel;
  const size_t length = size_t(width) * bytesPerPixel;
  if (bytesPerPixel == 0 || y < 0 || x0 < 0 || width <= 0 || start + length > size_t(st.st_size)) {
    std::fprintf(stderr, "row %ld, columns %ld to %ld are not on the screen\n", y, x0,
                 x0 + width - 1);
    return 1;
  }
  FILE* out = std::fopen(argv[5], "w");
  if (!out) {
    std::perror(argv[5]);
    return 1;
  }
  std::signal(SIGTERM, OnStop);
  std::signal(SIGINT, OnStop);

  const uint8_t* row = file + start;
  uint64_t last = 0;
  bool first = true;
  const timespec pause{0, 100000};  // 0.1 ms between looks: the resolution of every figure
  while (!g_stop) {
    uint64_t hash = platform::Fnv1a64(row, length);
    if (first || hash != last) {
      std::fprintf(out, "%lld %llu\n", static_cast<long long>(Monotonic()),
                   static_cast<unsigned long long>(hash));
      std::fflush(out);
      last = hash;
      first = false;
    }
    nanosleep(&pause, nullptr);
  }
  std::fclose(out);
  return 0;
}
