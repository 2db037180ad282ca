// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Where things are: the environment, the data file's search, and the screenshot folder.
#include "frontend/config/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontend/system/files.h"
#include "frontend/system/paths.h"

namespace frontend {
namespace {

using system::FsPath;
using system::Kind;
using system::kPathSeparator;
using system::Utf8;

bool IsAbsolute(const std::string& path) { return system::IsAbsolutePath(path); }

std::string Join(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (system::IsSeparator(folder.back())) return folder + std::string(name);
  return folder + kPathSeparator + std::string(name);
}

bool IsRegularFile(const std::string& path) {
  std::optional<system::Status> st = system::StatusOf(path, true);
  return st && st->kind == Kind::kRegular;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Colon-separated (Windows: semicolon-separated) absolute folders; relative and empty entries
// are skipped, as XDG says.
std::vector<std::string> SplitFolders(const std::string& list) {
  std::vector<std::string> out;
  std::string item;
  for (char c : list) {
    if (!system::IsListSeparator(c)) {
      item += c;
      continue;
    }
    if (IsAbsolute(item)) out.push_back(item);
    item.clear();
  }
  if (IsAbsolute(item)) out.push_back(item);
  return out;
}

std::string Normal(const std::string& path) {
  std::string out = Utf8(FsPath(path).lexically_normal());
  if (out.size() > 1 && system::IsSeparator(out.back())) out.pop_back();
  return out;
}

std::string ExpandTilde(const std::string& path, const Environment& env) {
  // "~\shots" too on Windows, where either separator ends the ~.
  if (path == "~" || (path.size() > 1 && path[0] == '~' && system::IsSeparator(path[1]))) {
    std::string home = HomeFolder(env);
    if (!home.empty()) return home + path.substr(1);
  }
  return path;
}

// XDG_PICTURES_DIR="$HOME/Pictures" from user-dirs.dirs: a double-quoted value, absolute or
// starting with $HOME, with backslash escapes, as xdg-user-dirs-update writes it.
std::optional<std::string> PicturesFromUserDirs(const Environment& env) {
  std::string home = HomeFolder(env);
  std::optional<std::string> config = env("XDG_CONFIG_HOME");
  std::string folder = config && IsAbsolute(*config) ? *config
                       : home.empty()                ? std::string()
                                                     : home + kPathSeparator + ".config";
  if (folder.empty()) return std::nullopt;
  std::ifstream in(FsPath(folder + kPathSeparator + "user-dirs.dirs"));
  std::string line, found;
  bool have = false;
  while (std::getline(in, line)) {
    constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, kKey.size(), kKey) != 0) continue;
    std::string value;
    bool closed = false;
    for (size_t i = start + kKey.size(); i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value += line[i];
      }
    }
    if (!closed) continue;
    if (value.starts_with("$HOME")) {
      if (home.empty()) continue;
      value = home + value.substr(5);
    }
    if (!IsAbsolute(value)) continue;
    found = value;  // the last assignment wins, as in the shell that the file is written for
    have = true;
  }
  if (!have) return std::nullopt;
  return found;
}

}  // namespace

Environment ProcessEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
  };
}

std::string HomeFolder(const Environment& env) {
  if (std::optional<std::string> home = env("HOME")) return *home;
  return system::AccountHome();
}

std::string CurrentFolder() {
  std::error_code error;
  std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::string() : Utf8(here);
}

std::string AbsolutePath(const std::string& path, const std::string& from) {
  if (IsAbsolute(path) || from.empty()) return path;
  return Normal(path.empty() ? from : from + kPathSeparator + path);
}

std::string ShowHome(const std::string& path, const Environment& env) {
  std::string home = HomeFolder(env);
  while (home.size() > 1 && system::IsSeparator(home.back())) home.pop_back();
  // Windows spells one folder with either separator.
  auto same = [](char a, char b) {
    return a == b || (system::IsSeparator(a) && system::IsSeparator(b));
  };
  if (home.size() > 1 && path.size() >= home.size() &&
      std::equal(home.begin(), home.end(), path.begin(), same) &&
      (path.size() == home.size() || system::IsSeparator(path[home.size()])))
    return std::string("~").append(path, home.size());
  return path;
}

std::optional<std::string> FindInFolder(const std::string& folder, std::string_view name) {
  std::string exact = Join(folder, name);
  if (IsRegularFile(exact)) return exact;
  std::optional<std::vector<std::string>> names =
      system::FolderNames(folder.empty() ? "." : folder);
  if (!names) return std::nullopt;
  // Several spellings in one folder: the first in byte order, whatever order readdir gives.
  std::vector<std::string> matches;
  for (const std::string& entry : *names) {
    if (SameIgnoringCase(entry, name) && IsRegularFile(Join(folder, entry)))
      matches.push_back(entry);
  }
  if (matches.empty()) return std::nullopt;
  return Join(folder, *std::min_element(matches.begin(), matches.end()));
}

std::string ExecutablePath() { return system::ExecutablePath(); }

namespace {

// Why the place the player named holds no data file, or empty when it does (`found` set).
std::string NamedPlaceProblem(const std::string& place, std::string_view name,
                              const FolderProbe& probe, std::string& found) {
  std::optional<system::Status> st = system::StatusOf(place, true);
  if (!st) return errno == ENOENT ? "no such file or folder" : std::strerror(errno);
  if (st->kind == Kind::kFolder) {
    if (std::optional<std::string> path = probe(place, name)) {
      found = *path;
      return {};
    }
    return "a folder with no " + std::string(name) + " in it";
  }
  if (st->kind != Kind::kRegular) return "not a regular file";
  found = place;
  return {};
}

}  // namespace

DataSearch FindDataFile(std::string_view name, const std::optional<std::string>& dataOption,
                        const Environment& env, const std::string& executable,
                        const FolderProbe& probe) {
  DataSearch search;
  // A place the player names (--data, else $BLORP_DATA) is the one used: holding no data
  // file, it is refused rather than passed over for another that may be a different game.
  std::optional<std::string> named = dataOption ? dataOption : env("BLORP_DATA");
  if (named) {
    search.looked.push_back(*named);
    std::string why = NamedPlaceProblem(*named, name, probe, search.found);
    if (!why.empty())
      search.refused = "blorp: " + std::string(dataOption ? "--data " : "$BLORP_DATA ") +
                       ShowHome(*named, env) + ": " + why + "\n";
    return search;
  }
  auto look = [&](const std::string& place) {
    if (!search.found.empty()) return;
    if (std::find(search.looked.begin(), search.looked.end(), place) != search.looked.end()) return;
    search.looked.push_back(place);
    if (std::optional<std::string> path = probe(place, name)) search.found = *path;
  };
  look("");
  if (!system::SearchesSharedDataFolders()) {
    // Windows: the current folder, then the program's own.
    if (IsAbsolute(executable)) look(Normal(Utf8(FsPath(executable).parent_path())));
    return search;
  }
  std::optional<std::string> dataHome = env("XDG_DATA_HOME");
  std::string home = HomeFolder(env);
  if (dataHome && IsAbsolute(*dataHome)) {
    look(Normal(*dataHome + "/blorp"));
  } else if (!home.empty()) {
    look(Normal(home + "/.local/share/blorp"));
  }
  std::optional<std::string> dataDirs = env("XDG_DATA_DIRS");
  std::vector<std::string> dirs = SplitFolders(dataDirs.value_or(""));
  if (dirs.empty()) dirs = {"/usr/local/share", "/usr/share"};
  for (const std::string& dir : dirs) {
    look(Normal(dir + "/blorp"));
    look(Normal(dir + "/games/blorp"));
  }
  if (IsAbsolute(executable)) {
    // games/blorp (and bin/blorp, a home install) reaches the install's share/ one folder up.
    std::string folder = Utf8(FsPath(executable).parent_path());
    look(Normal(folder + "/../share/games/blorp"));
    look(Normal(folder + "/../share/blorp"));
    look(Normal(folder));
  }
  return search;
}

std::string DataNotFoundText(std::string_view name, const DataSearch& search,
                             const Environment& env) {
  std::string text = "blorp: no " + std::string(name) + " found; looked in:\n";
  for (const std::string& place : search.looked) {
    if (place.empty()) {
      std::string cwd = CurrentFolder();
      text +=
          "  the current folder" + (cwd.empty() ? std::string() : " (" + ShowHome(cwd, env) + ")");
      text += "\n";
    } else {
      text += "  " + ShowHome(place, env) + "\n";
    }
  }
  return text;
}

std::optional<std::string> RunXdgUserDir(const Environment& env) {
  return system::PicturesFolder(env);
}

std::string ChooseScreenshotFolder(const std::optional<std::string>& commandLine,
                                   const std::string& setting, const Environment& env,
                                   const PicturesLookup& lookup) {
  if (commandLine && !commandLine->empty()) return *commandLine;
  if (!setting.empty()) return ExpandTilde(setting, env);
  std::optional<std::string> pictures = env("XDG_PICTURES_DIR");
  if (!pictures || !IsAbsolute(*pictures)) pictures = lookup(env);
  if (!pictures) pictures = PicturesFromUserDirs(env);
  // xdg-user-dir prints the home folder itself when nothing is set, even where ~/Pictures is
  // there: the usual folder then, else the home folder as it says; never the current folder.
  std::string home = HomeFolder(env);
  if (pictures && IsAbsolute(*pictures) && !home.empty() && Normal(*pictures) == Normal(home)) {
    std::error_code error;
    std::string usual = Join(Normal(home), "Pictures");
    if (std::filesystem::is_directory(FsPath(usual), error)) pictures = usual;
  }
  if (pictures && IsAbsolute(*pictures)) return Join(Normal(*pictures), "blorp");
  return {};
}

}  // namespace frontend
