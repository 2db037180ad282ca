// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The stop signal on POSIX: SIGINT, SIGTERM and SIGHUP (the terminal gone) end the program;
// SIGQUIT keeps its default. The bell is an eventfd, whose write and read are
// async-signal-safe.
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>

#include "frontend/system/stop.h"

namespace frontend::system {
namespace {

std::atomic<void (*)()> g_onStop{nullptr};
std::atomic<int> g_bell{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void OnSignal(int) {
  if (void (*onStop)() = g_onStop.load()) onStop();
}

}  // namespace

void SetStopHandler(void (*onStop)()) {
  g_onStop = onStop;
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int stop : {SIGINT, SIGTERM, SIGHUP}) sigaction(stop, &action, nullptr);
}

bool MakeStopBell() {
  static const int made = eventfd(0, EFD_CLOEXEC);
  g_bell = made;
  return made >= 0;
}

void RingStopBell() {
  int saved = errno;
  int fd = g_bell;
  if (fd >= 0) {
    uint64_t one = 1;
    ssize_t ignored = write(fd, &one, sizeof one);
    (void)ignored;  // a full counter already wakes the reader
  }
  errno = saved;
}

void WaitForStopBell() {
  int fd = g_bell;
  if (fd < 0) return;
  for (;;) {
    uint64_t count;
    ssize_t n = read(fd, &count, sizeof count);
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

}  // namespace frontend::system
