// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The game on damaged copies of the real blorp.dat: cut at every kind of boundary, with
// flipped bits, lying lengths, wrong types, missing and doubled entries, broken PCX and font
// fields, and random damage. Each copy is played in a process of its own, without and with the
// joystick; every one must end as a game may (it plays and says goodbye, or stops at start-up
// with its message) with no crash, no sanitizer report, no hang and nothing left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "fuzz/damage.h"

namespace {

TEST(DamagedDataFiles, EveryCopyEndsAsAGameMay) {
  std::ifstream in(BLORP_DAT_PATH, std::ios::binary);
  ASSERT_TRUE(in) << "the data file is built by the target blorp_dat: " << BLORP_DAT_PATH;
  std::vector<uint8_t> original((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());

  std::vector<fuzz::DamagedCopy> copies = fuzz::MakeDamagedCopies(original, 900);
  ASSERT_GE(copies.size(), 900u);
  // Copies that misbehave stay in damaged-copies/copy-N (their blorp.dat and log) to be replayed.
  std::filesystem::path work = std::filesystem::current_path() / "damaged-copies";
  int jobs = std::max(2, int(sysconf(_SC_NPROCESSORS_ONLN)));
  std::vector<fuzz::CopyOutcome> outcomes =
      fuzz::PlayCopies(copies, jobs, true, 300, work.string());

  std::map<std::string, int> endings;
  for (size_t i = 0; i < copies.size(); ++i) {
    ++endings[outcomes[i].ending];
    EXPECT_EQ(outcomes[i].fault, "") << "copy " << i << ": " << copies[i].what;
  }
  std::string summary;
  for (const auto& [ending, count] : endings)
    summary += std::to_string(count) + "  " + ending + "\n";
  std::cout << copies.size() << " damaged copies:\n" << summary;
  // The damage reaches both ways a game may end: some copies still play, some stop at start-up.
  EXPECT_GT(endings["exit 0: \"BLORP Version 1.04 \" .. \"Goodbye ! \""], 0) << summary;
  int stopped = 0;
  for (const auto& [ending, count] : endings)
    if (ending.rfind("exit 1:", 0) == 0) stopped += count;
  EXPECT_GT(stopped, 0) << summary;
  if (!HasFailure()) std::filesystem::remove_all(work);
}

}  // namespace
