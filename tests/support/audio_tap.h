// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// What SDL's disk audio driver writes, over every opening of the device: the driver writes
// the file it is given anew each time the device opens, so it is given a named pipe, which
// this reads from a thread of its own until asked for the samples.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace fixtures {

class AudioTap {
 public:
  // Makes the pipe at `path` (in a folder of the test's) and starts reading it.
  explicit AudioTap(std::string path) : path_(std::move(path)) {
    if (mkfifo(path_.c_str(), 0600) != 0) return;
    // Opened for writing too, the pipe always has a writer: the driver's opening never
    // waits, and its closing between two openings is no end of file.
    fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ >= 0) thread_ = std::thread([this] { Read(); });
  }
  ~AudioTap() { Samples(); }
  AudioTap(const AudioTap&) = delete;
  AudioTap& operator=(const AudioTap&) = delete;

  bool Ok() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  // Once the device is closed for good: every sample written, in order (48 kHz float mono).
  std::vector<float> Samples() {
    if (thread_.joinable()) {
      done_ = true;
      thread_.join();
    }
    if (fd_ >= 0) close(fd_), fd_ = -1;
    std::vector<float> s(bytes_.size() / sizeof(float));
    std::memcpy(s.data(), bytes_.data(), s.size() * sizeof(float));
    return s;
  }

 private:
  // Reads as it comes; once done, until the pipe has stayed empty for 100 ms.
  void Read() {
    char buffer[65536];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      int ready = poll(&p, 1, 100);
      if (ready == 0 && done_) return;
      if (ready <= 0) continue;
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) bytes_.insert(bytes_.end(), buffer, buffer + n);
    }
  }

  std::string path_;
  int fd_ = -1;
  std::atomic<bool> done_{false};
  std::thread thread_;
  std::vector<char> bytes_;
};

}  // namespace fixtures
