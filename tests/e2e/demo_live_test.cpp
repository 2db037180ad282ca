// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// A game played in a real window and recorded: tests/demos/record-demos starts its own Xvfb
// and openbox, plays a short game with xdotool keys under `blorp --record --digest`, and keeps
// what the window was given live; a headless replay of the demo must give the same digest of
// every frame and speaker change, the same frame count, and the same shots and hits.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/data_files.h"

namespace {

namespace fs = std::filesystem;

struct ShellRun {
  int status = -1;  // the exit code, or -1
  std::string out;  // standard output and error
};

ShellRun Shell(const std::string& command) {
  ShellRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) run.out.append(buf, n);
  int status = pclose(pipe);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

// The lines of `text` that start with `word` and a space.
std::vector<std::string> Lines(const std::string& text, const std::string& word) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(word + " ", 0) == 0) found.push_back(line);
  return found;
}

TEST(DemoRecordedLive, ReplaysHeadlessAsItWasPresented) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool"}) {
    if (Shell(std::string("command -v ") + tool).status != 0) {
      const char* ci = std::getenv("CI");
      if (ci && std::string(ci) == "true") FAIL() << tool << " is missing";
      GTEST_SKIP() << tool << " is not installed (Debian packages xvfb, openbox, xdotool)";
    }
  }
  fixtures::TempDir dir;
  std::string folder = dir.path().string();
  ShellRun recorded = Shell(std::string(BLORP_RECORD_DEMOS) + " --build " + BLORP_BUILD_DIR +
                            " --out " + folder + " walk");
  ASSERT_EQ(recorded.status, 0) << recorded.out;
  std::ifstream in(dir.path() / "walk.live");
  std::string live((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  fs::copy_file(BLORP_DATA, dir.path() / "blorp.dat");
  ShellRun replayed =
      Shell("cd " + folder + " && " + BLORP_PROGRAM + " --play walk.demo --headless --digest");
  ASSERT_EQ(replayed.status, 0) << replayed.out;
  ASSERT_EQ(Lines(replayed.out, "replay").size(), 1u) << replayed.out;
  EXPECT_TRUE(Lines(replayed.out, "replay").front().ends_with(", exit code 0")) << replayed.out;
  ASSERT_EQ(Lines(live, "digest").size(), 1u) << live;
  EXPECT_EQ(Lines(replayed.out, "digest"), Lines(live, "digest")) << live << replayed.out;
  EXPECT_EQ(Lines(replayed.out, "shots"), Lines(live, "shots")) << live << replayed.out;
  // The walk fires twice.
  EXPECT_EQ(Lines(live, "shots").front().rfind("shots 2 hits ", 0), 0u) << live;
  // "demo PATH: N frames" live; "N frames, ..." replayed.
  std::string liveFrames = Lines(live, "demo").at(0);
  liveFrames = liveFrames.substr(liveFrames.rfind(": ") + 2);
  // Built with append: GCC 12 warns (-Wrestrict, wrongly) on a literal + string here.
  std::string framesLine = "\n";
  framesLine.append(liveFrames, 0, liveFrames.find(' ')).append(" frames, ");
  EXPECT_NE(replayed.out.find(framesLine), std::string::npos) << live << replayed.out;
}

}  // namespace
