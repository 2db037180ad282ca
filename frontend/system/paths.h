// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The operating system's paths and known folders: what an absolute path is, the separators, the
// program's own file, the user's home, pictures and settings folders. Paths are UTF-8.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace frontend::system {

// A variable of the environment, empty counting as unset (frontend::Environment).
using Variables = std::function<std::optional<std::string>(const std::string& name)>;

// ---- Paths ----
// "/x"; on Windows also "C:\x", "C:/x", "\\server\share" and "\x" (the current drive's top).
bool IsAbsolutePath(std::string_view path);
bool IsSeparator(char c);  // '/'; on Windows '\' too
// What the front end puts between a folder and a name: '/', and '\' on Windows, where the
// system takes both but a player reads its paths spelt with '\' alone.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif
// Lists of folders ($XDG_DATA_DIRS) are colon-separated, on Windows semicolon-separated.
bool IsListSeparator(char c);
// A std::filesystem path of UTF-8 text, and back with kPathSeparator between the parts.
inline std::filesystem::path FsPath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string Utf8(const std::filesystem::path& path) {
  std::u8string text = path.generic_u8string();
  std::string out(text.begin(), text.end());
  std::replace(out.begin(), out.end(), '/', kPathSeparator);
  return out;
}

// ---- The program and the user ----
std::string ExecutablePath();  // the running program's file (/proc/self/exe); empty if unknown
// The user's home as the account has it (the password file's entry; Windows' profile folder),
// for when the environment has no $HOME; empty if unknown.
std::string AccountHome();

// ---- Where the data is kept ----
// Whether the data file is also looked for in the shared data folders (XDG's, the install's
// share/), as on POSIX; Windows keeps a game's data beside the program.
bool SearchesSharedDataFolders();

// ---- Known folders ----
// The folder settings go in by the system's own convention: Windows' %APPDATA%; none on POSIX,
// or without the variable, where the caller follows XDG's rules.
std::optional<std::string> SettingsRoot(const Variables& env);
// The user's pictures folder: what `xdg-user-dir PICTURES` prints (found on $PATH, run), or
// Windows' Pictures known folder; none when there is none.
std::optional<std::string> PicturesFolder(const Variables& env);

}  // namespace frontend::system
