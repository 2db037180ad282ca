// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Where things are: the environment, the data file's search, and the screenshot folder.
#include "frontend/config/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace frontend {
namespace {

bool IsAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string Join(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Colon-separated absolute folders; relative and empty entries are skipped, as XDG says.
std::vector<std::string> SplitFolders(const std::string& list) {
  std::vector<std::string> out;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ':'))
    if (IsAbsolute(item)) out.push_back(item);
  return out;
}

std::string Normal(const std::string& path) {
  std::string out = std::filesystem::path(path).lexically_normal().string();
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string ExpandTilde(const std::string& path, const Environment& env) {
  if (path == "~" || path.starts_with("~/")) {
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
                                                     : home + "/.config";
  if (folder.empty()) return std::nullopt;
  std::ifstream in(folder + "/user-dirs.dirs");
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
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return {};
}

std::string CurrentFolder() {
  std::error_code error;
  std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::string() : here.string();
}

std::string AbsolutePath(const std::string& path, const std::string& from) {
  if (IsAbsolute(path) || from.empty()) return path;
  return Normal(path.empty() ? from : from + "/" + path);
}

std::string ShowHome(const std::string& path, const Environment& env) {
  std::string home = HomeFolder(env);
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  if (home.size() > 1 && path.starts_with(home) &&
      (path.size() == home.size() || path[home.size()] == '/'))
    return std::string("~").append(path, home.size());
  return path;
}

std::optional<std::string> FindInFolder(const std::string& folder, std::string_view name) {
  std::string exact = Join(folder, name);
  if (IsRegularFile(exact)) return exact;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return std::nullopt;
  // Several spellings in one folder: the first in byte order, whatever order readdir gives.
  std::vector<std::string> matches;
  while (const dirent* entry = readdir(dir)) {
    if (SameIgnoringCase(entry->d_name, name) && IsRegularFile(Join(folder, entry->d_name)))
      matches.emplace_back(entry->d_name);
  }
  closedir(dir);
  if (matches.empty()) return std::nullopt;
  return Join(folder, *std::min_element(matches.begin(), matches.end()));
}

std::string ExecutablePath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

namespace {

// Why the place the player named holds no data file, or empty when it does (`found` set).
std::string NamedPlaceProblem(const std::string& place, std::string_view name,
                              const FolderProbe& probe, std::string& found) {
  struct stat st;
  if (stat(place.c_str(), &st) != 0)
    return errno == ENOENT ? "no such file or folder" : std::strerror(errno);
  if (S_ISDIR(st.st_mode)) {
    if (std::optional<std::string> path = probe(place, name)) {
      found = *path;
      return {};
    }
    return "a folder with no " + std::string(name) + " in it";
  }
  if (!S_ISREG(st.st_mode)) return "not a regular file";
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
    std::string folder = std::filesystem::path(executable).parent_path().string();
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
      std::error_code error;
      std::string cwd = std::filesystem::current_path(error).string();
      text += "  the current folder" + (error ? std::string() : " (" + ShowHome(cwd, env) + ")");
      text += "\n";
    } else {
      text += "  " + ShowHome(place, env) + "\n";
    }
  }
  return text;
}

std::optional<std::string> RunXdgUserDir(const Environment& env) {
  std::string program;
  for (const std::string& dir : SplitFolders(env("PATH").value_or("/usr/bin:/bin"))) {
    std::string candidate = dir + "/xdg-user-dir";
    if (access(candidate.c_str(), X_OK) == 0 && IsRegularFile(candidate)) {
      program = candidate;
      break;
    }
  }
  if (program.empty()) return std::nullopt;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char arg0[] = "xdg-user-dir", arg1[] = "PICTURES";
  char* argv[] = {arg0, arg1, nullptr};
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  std::string output;
  if (spawned == 0) {
    char buffer[512];
    for (;;) {
      ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      if (output.size() < 4096) output.append(buffer, size_t(got));
    }
  }
  close(pipeFds[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  if (!IsAbsolute(output) || output.find('\n') != std::string::npos) return std::nullopt;
  return output;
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
    std::string usual = Normal(home) + "/Pictures";
    if (std::filesystem::is_directory(usual, error)) pictures = usual;
  }
  if (pictures && IsAbsolute(*pictures)) return Normal(*pictures) + "/blorp";
  return {};
}

}  // namespace frontend
