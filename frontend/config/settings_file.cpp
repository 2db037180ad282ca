// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Settings: the file's place, reading it, and writing it back through an atomic replace.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "frontend/config/files.h"
#include "frontend/config/settings.h"
#include "frontend/config/shown.h"
#include "frontend/system/paths.h"
#include "platform/host_files.h"

namespace frontend {
namespace {

// A settings file is a few hundred bytes; anything this big is not one, and is left alone.
constexpr size_t kMaxSettingsBytes = 1 << 20;

struct ReadResult {
  bool exists = false;
  std::string text;
  std::string error;
};

ReadResult ReadText(const std::string& path) {
  ReadResult result;
  int fd = platform::OpenRegularFile(path);
  if (fd == -1) {
    if (errno != ENOENT) result.error = path + ": " + std::strerror(errno);
    return result;
  }
  result.exists = true;
  if (fd == platform::kNotRegularFile) {
    result.error = path + ": not a regular file";
  } else {
    char buffer[4096];
    for (;;) {
      ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        result.error = path + ": " + std::strerror(errno);
        break;
      }
      if (got == 0) break;
      result.text.append(buffer, size_t(got));
      if (result.text.size() > kMaxSettingsBytes) {
        result.error = path + ": larger than a settings file can be";
        break;
      }
    }
  }
  if (fd >= 0) close(fd);
  if (!result.error.empty()) result.text.clear();
  return result;
}

// A temporary left by a copy of the game killed while writing is this old at least; one being
// written now is younger.
constexpr int kStaleTemporarySeconds = 60 * 60;

// SaveSettings' work: why the settings were not written ("PATH: reason"), or empty.
std::string WriteSettings(const SettingsFile& loaded, const Settings& values) {
  // A file that could not be read is never written over: it may be the user's, whole.
  if (!loaded.error.empty()) return loaded.error + " (not read, so not written)";
  // Nothing the player changed is a line to write, whatever the file says now.
  if (ApplySettings("", loaded.parsed.values, values).empty()) return {};
  if (std::string error = MakeFolders(FolderOf(loaded.path)); !error.empty()) return error;
  // Read, edited and replaced under the lock, so two copies ending together both keep their
  // change: the second reads what the first wrote.
  return WithLock(loaded.path, [&]() -> std::string {
    OwnFile own = CheckOwnFile(loaded.path);
    if (!own.refusal.empty()) return own.refusal;
    ReadResult now = ReadText(own.target);
    if (!now.error.empty()) return now.error;
    // A file none of whose lines names a setting is some other file the path leads to (a link
    // to a system file, say, which root owns as it owns the game): it is left as it is.
    ParsedSettings read = ParseSettings(now.text);
    if (read.keyLines == 0 && !read.problems.empty())
      return own.target + ": names no setting, only " + std::to_string(read.problems.size()) +
             (read.problems.size() == 1 ? " line" : " lines") +
             " the game cannot read; not rewritten";
    std::string updated = ApplySettings(now.text, loaded.parsed.values, values);
    if (updated == now.text) return {};
    RemoveStaleTemporaries(FolderOf(own.target), kStaleTemporarySeconds);
    return ReplaceFile(own.target, updated);
  });
}

}  // namespace

std::string DefaultSettingsPath(const Environment& env) {
  // Windows' %APPDATA%\blorp\blorp.conf; elsewhere, and without it, XDG's rules.
  constexpr char kSeparator = system::kPathSeparator;
  const std::string file = std::string("blorp") + kSeparator + "blorp.conf";
  if (std::optional<std::string> root = system::SettingsRoot(env)) return *root + kSeparator + file;
  std::optional<std::string> config = env("XDG_CONFIG_HOME");
  if (config && system::IsAbsolutePath(*config)) return *config + kSeparator + file;
  std::string home = HomeFolder(env);
  if (home.empty()) return {};
  return home + kSeparator + ".config" + kSeparator + file;
}

SettingsFile LoadSettings(const std::string& path) {
  SettingsFile file;
  file.path = path;
  ReadResult read = ReadText(path);
  file.error = Printable(read.error);  // the path may come from anywhere
  file.text = read.text;
  file.parsed = ParseSettings(file.text);
  return file;
}

std::string SaveSettings(const SettingsFile& loaded, const Settings& values) {
  std::string error = WriteSettings(loaded, values);
  return error.empty() ? error : Printable("settings not saved: " + error);
}

SessionEnd::SessionEnd(SettingsFile file, Settings start)
    : file_(std::move(file)), start_(std::move(start)) {}

std::optional<Settings> SessionEnd::Kept(const PlayerChanges& changes) const {
  if (file_.path.empty()) return std::nullopt;
  Settings ended = start_;
  ended.window = changes.window;
  ended.mute = changes.mute;
  return Remember(file_.parsed.values, start_, ended);
}

std::string SessionEnd::Keep(const PlayerChanges& changes) const {
  std::optional<Settings> kept = Kept(changes);
  if (!kept) return {};
  std::string error = SaveSettings(file_, *kept);
  return error.empty() ? error : "blorp: " + error + "\n";
}

}  // namespace frontend
