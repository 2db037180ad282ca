// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The committed demos replayed headless, each against NAME.expected beside it: the digest,
// the shots and hits, the outcome, the game's lines and every frame's own digest. A demo that
// stops matching fails naming the first thing that differs, frames first, and leaves what it
// got as NAME.expected.actual in the current folder. With BLORP_UPDATE_DEMOS=1 the expected
// files are rewritten instead (tests/demos/update-expected does that).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/demo/demo_file.h"
#include "frontend/demo/demo_host.h"
#include "frontend/demo/demo_tap.h"
#include "game/game.h"
#include "game/play.h"

namespace {

namespace fs = std::filesystem;

// A line of the game's output as text: the line end dropped, \r and other controls escaped.
std::string Escaped(const std::string& line) {
  std::string out;
  for (unsigned char c : line) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += char(c);
    }
  }
  return out;
}

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// What a replay came to, one fact a line; the frames' lines last.
std::vector<std::string> Summary(const frontend::ReplayStats& stats, int shots, int hits) {
  std::vector<std::string> lines = {
      "digest " + Hex(stats.digest.value),
      "shots " + std::to_string(shots) + " hits " + std::to_string(hits),
      "outcome " + stats.message,
      "frames " + std::to_string(stats.digest.frames),
      "speaker changes " + std::to_string(stats.digest.speakerChanges),
  };
  std::istringstream output(stats.output);
  for (std::string line; std::getline(output, line);) lines.push_back("output " + Escaped(line));
  for (size_t i = 0; i < stats.frameDigests.size(); ++i)
    lines.push_back("frame " + std::to_string(i + 1) + " " + Hex(stats.frameDigests[i]));
  return lines;
}

constexpr const char* kHeading =
    "# A headless replay of the demo beside this file; "
    "tests/demos/update-expected rewrites it.";

std::vector<std::string> ReadLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

void WriteLines(const fs::path& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << kHeading << "\n";
  for (const std::string& line : lines) out << line << "\n";
}

bool IsFrame(const std::string& line) { return line.rfind("frame ", 0) == 0; }

// The first difference, frames first (the earliest differing frame says most), then the rest
// in file order; empty when they agree.
std::string FirstDifference(const std::vector<std::string>& expected,
                            const std::vector<std::string>& got) {
  for (bool frames : {true, false}) {
    std::vector<std::string> a, b;
    std::copy_if(expected.begin(), expected.end(), std::back_inserter(a),
                 [&](const std::string& l) { return IsFrame(l) == frames; });
    std::copy_if(got.begin(), got.end(), std::back_inserter(b),
                 [&](const std::string& l) { return IsFrame(l) == frames; });
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
      std::string want = i < a.size() ? a[i] : "(nothing)";
      std::string have = i < b.size() ? b[i] : "(nothing)";
      if (want != have) return "expected '" + want + "', got '" + have + "'";
    }
  }
  return {};
}

void ReplayDemo(const std::string& name) {
  fs::path dir = BLORP_DEMOS_DIR;
  fs::path demoPath = dir / (name + ".demo"), expectedPath = dir / (name + ".expected");
  // Forced: after a deliberate change to the data set the pictures tell what changed.
  frontend::DemoOpenResult opened = frontend::OpenDemo(demoPath.string(), "blorp.dat", true);
  ASSERT_EQ(opened.status, frontend::DemoStatus::kOk) << opened.message;
  ASSERT_TRUE(opened.demo.complete) << name << ".demo was cut short: " << opened.message;
  const char* dataNote =
      opened.demo.otherData ? " (the demo was recorded on another blorp.dat)" : "";
  int shots = -1, hits = -1;
  frontend::ReplayStats stats = frontend::ReplayHeadless(
      opened.demo,
      [&] {
        // The replay's end unwinds the game; its counters are read on the way out, before
        // the next power-on clears them.
        struct Keep {
          int &shots, &hits;
          ~Keep() { shots = Shots(), hits = Hits(); }
        } keep{shots, hits};
        BlorpMain();
      },
      true);
  std::vector<std::string> got = Summary(stats, shots, hits);
  const char* update = std::getenv("BLORP_UPDATE_DEMOS");
  if (update != nullptr && std::string(update) == "1") {
    if (ReadLines(expectedPath) != got) WriteLines(expectedPath, got);
    return;
  }
  ASSERT_TRUE(fs::exists(expectedPath))
      << expectedPath << " is missing; tests/demos/update-expected writes it";
  std::string difference = FirstDifference(ReadLines(expectedPath), got);
  if (!difference.empty()) WriteLines(name + ".expected.actual", got);
  EXPECT_EQ(difference, "") << name << ".demo replays otherwise" << dataNote
                            << "; all it gave is in "
                            << fs::absolute(name + ".expected.actual").string();
  EXPECT_EQ(stats.outcome, frontend::ReplayOutcome::kFinished) << stats.message;
  // --frames-out numbers its frames for this many, and an ordinary demo's from frame00001.png.
  EXPECT_GE(frontend::MostFrames(opened.demo), stats.digest.frames);
  EXPECT_EQ(frontend::FrameName(1, frontend::FrameNameWidth(frontend::MostFrames(opened.demo))),
            "frame00001.png");
}

class Replay : public testing::Test {
 public:
  explicit Replay(std::string name) : name_(std::move(name)) {}
  void TestBody() override { ReplayDemo(name_); }

 private:
  std::string name_;
};

}  // namespace

// One test a committed demo, named after it: demo.Replay.NAME.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(BLORP_DEMOS_DIR))
    if (entry.path().extension() == ".demo") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    testing::RegisterTest("Replay", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                          [name]() -> testing::Test* { return new Replay(name); });
  }
  return RUN_ALL_TESTS();
}
