// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The window's picture against a headless replay's frames, for the tests that record a game in
// a real window (--record) and replay it headless (--frames-out): the replay's frames, a grab
// of the window, whether the grab shows a frame, and keys pressed one at a time, each once the
// picture shows the one before.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/real_window.h"
#include "tests/e2e/x11_client.h"
#include "tests/support/png_files.h"

namespace e2e {

inline constexpr int kWidth = 320, kHeight = 200;
inline constexpr int kWindowWidth = 960, kWindowHeight = 720;  // the window as it opens
inline constexpr int kBelowTargets = 36;  // the first row under the targets, which move

using Picture = std::vector<uint32_t>;  // 0xRRGGBB, row by row

// What a headless replay of a demo gives: its frames, its report and its exit code.
struct Replay {
  std::vector<Picture> frames;  // in order, 320 x 200
  std::string report;
  int code = -1;
};

// `demo` in `dir` replayed by `program` with --headless --digest --frames-out dir/frames.
inline Replay ReplayHeadless(const fs::path& dir, const std::string& demo,
                             const std::string& program = BLORP_PROGRAM) {
  Replay replay;
  fs::path frames = dir / "frames";
  fs::remove_all(frames);
  std::string command = "cd '" + dir.string() + "' && '" + program + "' --play '" + demo +
                        "' --headless --digest --frames-out frames 2>&1; echo \"code $?\"";
  replay.report = Capture(command);
  size_t code = replay.report.rfind("code ");
  if (code != std::string::npos) replay.code = std::stoi(replay.report.substr(code + 5));
  std::ifstream list(frames / "frames.txt");
  for (std::string line; std::getline(list, line);) {
    fixtures::PngImage png = fixtures::ReadPng((frames / line.substr(0, line.find(' '))).string());
    if (!png.ok || png.width != kWidth || png.height != kHeight) return Replay{};
    Picture picture;
    for (uint8_t index : png.indices) {
      const png::Colour& c = png.palette.at(index);
      picture.push_back(uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue);
    }
    replay.frames.push_back(std::move(picture));
  }
  return replay;
}

// The first line of `text` starting with `word` and a space, or empty.
inline std::string LineOf(const std::string& text, const std::string& word) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(word + " ", 0) == 0) return line;
  return {};
}

// A grab of `width` x `height` pixels.
struct Screen {
  int width = 0, height = 0;
  Picture pixels;
};

// The window `id` on `connection`, grabbed; empty when it cannot be read.
inline Screen GrabScreen(void* connection, const std::string& id) {
  Screen screen;
  if (id.empty() ||
      !x11client::Grab(connection, std::stoul(id), screen.width, screen.height, screen.pixels))
    return Screen{};
  return screen;
}

// Whether `screen` shows `frame` 4:3 in a 960 x 720 window whose top left is (x0, y0), rows
// from `firstRow` on: the pixel at the centre of each source pixel has that pixel's colour.
inline bool Shows(const Screen& screen, int x0, int y0, const Picture& frame, int firstRow = 0) {
  if (x0 < 0 || y0 < 0 || x0 + kWindowWidth > screen.width || y0 + kWindowHeight > screen.height)
    return false;
  for (int sy = firstRow; sy < kHeight; ++sy) {
    int wy = y0 + (2 * sy + 1) * kWindowHeight / (2 * kHeight);
    for (int sx = 0; sx < kWidth; ++sx) {
      int wx = x0 + (2 * sx + 1) * kWindowWidth / (2 * kWidth);
      if (screen.pixels[size_t(wy) * size_t(screen.width) + size_t(wx)] != frame[sy * kWidth + sx])
        return false;
    }
  }
  return true;
}

// Whether the picture anywhere in `screen` is one of `frames`.
inline bool ShowsOneOf(const Screen& screen, const std::vector<Picture>& frames) {
  for (int y = 0; y + kWindowHeight <= screen.height; ++y)
    for (int x = 0; x + kWindowWidth <= screen.width; ++x)
      for (const Picture& frame : frames)
        if (Shows(screen, x, y, frame)) return true;
  return false;
}

// Whether `screen`, a window's own grab, shows one of `frames` below the targets.
inline bool ShowsOneBelowTargets(const Screen& screen, const std::vector<Picture>& frames) {
  for (const Picture& frame : frames)
    if (Shows(screen, 0, 0, frame, kBelowTargets)) return true;
  return false;
}

// The id of the window named `name` (a regular expression) on `display`, or empty.
inline std::string FindWindow(const std::string& display, const std::string& name) {
  std::string id =
      Capture("DISPLAY=" + display + " xdotool search --name '" + name + "' 2>/dev/null");
  return id.substr(0, id.find('\n'));
}

// Polls `ready` every 50 ms for up to `limit`: whether it came true.
template <typename Check>
bool WaitUntil(std::chrono::milliseconds limit, Check ready) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// Keys for a game in a window, each pressed once the picture has settled and the next once
// this one has shown (a shot counted, the cannon moved): the game takes one key a frame, and
// none while a hit's explosion stands. `last` is the settled picture.
class KeysByPicture {
 public:
  KeysByPicture(std::function<Screen()> grab, std::function<void(const std::string&)> press)
      : grab_(std::move(grab)), press_(std::move(press)) {}

  // The picture below the targets (which move every frame).
  static Picture Below(const Screen& screen) {
    size_t from = size_t(kWindowHeight * kBelowTargets / kHeight + 1) * size_t(screen.width);
    return screen.pixels.size() > from
               ? Picture(screen.pixels.begin() + long(from), screen.pixels.end())
               : Picture();
  }

  // Into `last`, once the picture below the targets stays the same a while (30 s at most).
  bool Settle() {
    last = Screen();
    return WaitUntil(30s, [&] {
      Screen now = grab_();
      bool settled = !now.pixels.empty() && Below(now) == Below(last);
      if (!settled) {
        last = now;
        // Time is what is checked here: the same picture 600 ms apart, longer than a hit's
        // explosion stands, is one the game has stopped changing.
        std::this_thread::sleep_for(600ms);
      }
      return settled;
    });
  }

  // `key` pressed, until the picture below the targets changes (20 s at most).
  bool Press(const std::string& key) {
    Picture before = Below(last);
    press_(key);
    return WaitUntil(20s, [&] {
      Screen now = grab_();
      return !now.pixels.empty() && Below(now) != before;
    });
  }

  // Settles, then each of `keys` pressed and settled: empty, or what did not come.
  std::string PressEach(const std::vector<std::string>& keys) {
    if (!Settle()) return "the picture never settled";
    for (const std::string& key : keys) {
      if (!Press(key)) return "the game never showed " + key;
      if (!Settle()) return "the picture never settled after " + key;
    }
    return {};
  }

  Screen last;

 private:
  std::function<Screen()> grab_;
  std::function<void(const std::string&)> press_;
};

// The demo recorded live as `demo` in `dir`, replayed headless: the same digest as the live run
// printed in `liveErrors`, and `last`, the window's settled picture at the end, is its last
// frame below the targets, and not `start`.
inline void ExpectTheReplayEndsAsShown(const fs::path& dir, const std::string& demo,
                                       const std::string& liveErrors, const Screen& last,
                                       const Picture& start) {
  Replay replay = ReplayHeadless(dir, demo);
  ASSERT_FALSE(replay.frames.empty()) << replay.report;
  EXPECT_EQ(LineOf(replay.report, "digest"), LineOf(liveErrors, "digest")) << replay.report;
  EXPECT_TRUE(Shows(last, 0, 0, replay.frames.back(), kBelowTargets));
  EXPECT_FALSE(Shows(last, 0, 0, start, kBelowTargets));
}

}  // namespace e2e
