// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Fixtures for the surroundings' tests: a made-up environment and small file helpers.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "frontend/config/paths.h"
#include "frontend/system/paths.h"

namespace fixtures {

// An environment holding just `vars`; every other variable is unset.
inline frontend::Environment FakeEnvironment(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end() || it->second.empty()) return std::nullopt;
    return it->second;
  };
}

// `text` with each '/' spelt as the front end joins paths on this system ('\' on Windows).
inline std::string SystemSeparators(std::string text) {
  std::replace(text.begin(), text.end(), '/', frontend::system::kPathSeparator);
  return text;
}

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

}  // namespace fixtures
