// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The test programs' main on Windows: GoogleTest's, but the tests tests/CMakeLists.txt lists as
// not applying there are left out, each said as "[  SKIPPED ]" with the reason (ctest counts
// it skipped). Listing the tests still lists them all, so the names are every build's.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Skip {
  const char* module;   // the program's module: "frontend", "game", ...; none at the end
  const char* pattern;  // Suite.Case, '*' and '?' as in --gtest_filter
  const char* reason;
};
constexpr Skip kSkips[] = {
#include "windows_skips.inc"
};

bool Matches(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern[0] == '*')
    return Matches(pattern.substr(1), name) || (!name.empty() && Matches(pattern, name.substr(1)));
  return !name.empty() && (pattern[0] == '?' || pattern[0] == name[0]) &&
         Matches(pattern.substr(1), name.substr(1));
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
    parts.push_back(text.substr(start, colon - start));
  parts.push_back(text.substr(start));
  return parts;
}

bool MatchesAny(const std::vector<std::string>& patterns, const std::string& name) {
  for (const std::string& pattern : patterns)
    if (Matches(pattern, name)) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!GTEST_FLAG_GET(list_tests)) {
    std::string filter = GTEST_FLAG_GET(filter);
    size_t minus = filter.find('-');
    std::string positive = filter.substr(0, minus);
    std::vector<std::string> wanted = Split(positive.empty() ? std::string("*") : positive);
    std::vector<std::string> unwanted =
        minus == std::string::npos ? std::vector<std::string>{} : Split(filter.substr(minus + 1));
    std::string skipped;
    const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
    for (int i = 0; i < tests.total_test_suite_count(); ++i) {
      const testing::TestSuite& suite = *tests.GetTestSuite(i);
      for (int j = 0; j < suite.total_test_count(); ++j) {
        std::string name = std::string(suite.name()) + "." + suite.GetTestInfo(j)->name();
        if (!MatchesAny(wanted, name) || MatchesAny(unwanted, name)) continue;
        for (const Skip& skip : kSkips) {
          if (skip.module == nullptr) break;
          if (std::string_view(skip.module) != BLORP_TEST_MODULE || !Matches(skip.pattern, name))
            continue;
          std::printf("[  SKIPPED ] %s.%s: not on Windows: %s\n", BLORP_TEST_MODULE, name.c_str(),
                      skip.reason);
          skipped += ":" + name;
          break;
        }
      }
    }
    if (!skipped.empty()) {
      GTEST_FLAG_SET(
          filter,
          positive + "-" + (minus == std::string::npos ? "" : filter.substr(minus + 1)) + skipped);
    }
  }
  return RUN_ALL_TESTS();
}
