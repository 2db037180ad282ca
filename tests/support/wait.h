// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Waiting in a test for the state it checks, never for a fixed time: a condition polled until
// it holds or a generous limit passes, the failure naming what was waited for and how long.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace fixtures {

using namespace std::chrono_literals;

// ---- Waiting for a state ----
// Polls `ready` every `every` until it holds (success) or `limit` has passed (a failure that
// says "waited N s for WHAT"); `ready` is asked once more at the limit, so a state reached
// during the last sleep still counts. For ASSERT_TRUE(WaitUntil(...)) or a plain bool.
template <typename Ready>
::testing::AssertionResult WaitUntil(std::chrono::milliseconds limit, const std::string& what,
                                     Ready&& ready, std::chrono::milliseconds every = 10ms) {
  auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (ready()) return ::testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(every);
  }
  if (ready()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "waited " << std::chrono::duration<double>(limit).count() << " s for " << what;
}

}  // namespace fixtures
