// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Paths and known folders on Windows: drive letters and both separators, the module's file,
// the profile, %APPDATA% and the Pictures known folder.
#include <windows.h>
// After windows.h, which these need.
#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

#include "frontend/system/paths.h"
#include "platform/host_files.h"

namespace frontend::system {
namespace {

// A known folder's path in UTF-8 with '\' between its parts; empty if Windows has none.
std::string KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR wide = nullptr;
  std::string out;
  if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &wide) == S_OK && wide != nullptr)
    out = Utf8(std::filesystem::path(std::wstring(wide)));
  CoTaskMemFree(wide);
  return out;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsListSeparator(char c) { return c == ';'; }

bool IsAbsolutePath(std::string_view path) {
  if (!path.empty() && IsSeparator(path[0])) return true;  // \\server\share, or \x on this drive
  return path.size() >= 3 && IsLetter(path[0]) && path[1] == ':' && IsSeparator(path[2]);
}

std::string ExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size())
      return Utf8(std::filesystem::path(std::wstring(buffer.data(), length)));
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

bool SearchesSharedDataFolders() { return false; }

std::string AccountHome() { return KnownFolder(FOLDERID_Profile); }

std::optional<std::string> SettingsRoot(const Variables& env) {
  std::optional<std::string> appData = env("APPDATA");
  if (appData && IsAbsolutePath(*appData)) return Utf8(FsPath(*appData));
  return std::nullopt;
}

std::optional<std::string> PicturesFolder(const Variables&) {
  std::string pictures = KnownFolder(FOLDERID_Pictures);
  if (pictures.empty()) return std::nullopt;
  return pictures;
}

}  // namespace frontend::system
