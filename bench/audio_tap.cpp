// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Reads a recording written into a named pipe (parec's record of the null sink's monitor, or
// SDL's disk sound driver), as it is written, and notes when each piece came: the times of the
// samples, where the file alone would only give their order. A writer that closes the pipe and
// opens it again starts a new segment.
//
// Usage: blorp_audio_tap FIFO OUT.raw OUT.times
// OUT.raw gets every byte read, segments one after another. OUT.times gets one line a read,
// "monotonic-nanoseconds segment bytes-of-the-segment-so-far", and "open"/"end" lines
// "monotonic-nanoseconds open|end segment". Runs until SIGTERM or SIGINT.
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace {

volatile sig_atomic_t g_stop = 0;
void OnStop(int) { g_stop = 1; }

long long Monotonic() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FIFO OUT.raw OUT.times\n", argv[0]);
    return 2;
  }
  FILE* raw = std::fopen(argv[2], "wb");
  FILE* times = std::fopen(argv[3], "w");
  if (!raw || !times) {
    std::perror("output");
    return 1;
  }
  // No SA_RESTART: a stop signal must end an open() that waits for the next writer.
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  static char buffer[1 << 16];
  for (long segment = 0; !g_stop; ++segment) {
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
      if (errno == EINTR) break;
      std::perror(argv[1]);
      return 1;
    }
    std::fprintf(times, "%lld open %ld\n", Monotonic(), segment);
    long long got = 0;
    for (;;) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      long long now = Monotonic();
      if (n < 0 && errno == EINTR && !g_stop) continue;
      if (n <= 0) break;
      std::fwrite(buffer, 1, size_t(n), raw);
      got += n;
      std::fprintf(times, "%lld %ld %lld\n", now, segment, got);
    }
    std::fprintf(times, "%lld end %ld\n", Monotonic(), segment);
    close(fd);
  }
  std::fclose(raw);
  std::fclose(times);
  return 0;
}
