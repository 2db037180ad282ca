// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Paths and known folders on POSIX: /proc/self/exe, the password file, xdg-user-dir.
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <vector>

#include "frontend/system/paths.h"

// PicturesFolder passes this to the child, which so sees the process's real environment; `env`
// decides only where the program is looked for.
extern char** environ;

namespace frontend::system {

bool IsAbsolutePath(std::string_view path) { return !path.empty() && path[0] == '/'; }

bool IsSeparator(char c) { return c == '/'; }

bool IsListSeparator(char c) { return c == ':'; }

std::string ExecutablePath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

bool SearchesSharedDataFolders() { return true; }

std::string AccountHome() {
  // The entry lives in storage the C library reuses, so its path is copied into the returned
  // string at once.
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return {};
}

std::optional<std::string> SettingsRoot(const Variables&) { return std::nullopt; }

std::optional<std::string> PicturesFolder(const Variables& env) {
  std::string program;
  // Colon-separated absolute folders; relative and empty entries are skipped.
  std::stringstream folders(env("PATH").value_or("/usr/bin:/bin"));
  std::string dir;
  while (std::getline(folders, dir, ':')) {
    if (!IsAbsolutePath(dir)) continue;
    std::string candidate = dir + "/xdg-user-dir";
    struct stat st;
    // A directory that may be searched passes X_OK too; the regular-file test keeps one of that
    // name from being picked.
    if (access(candidate.c_str(), X_OK) == 0 && stat(candidate.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode)) {
      program = candidate;
      break;
    }
  }
  if (program.empty()) return std::nullopt;
  int pipeFds[2];
  // Both ends close in the child at exec; the duplicate made as its stdout does not carry the flag
  // and stays open.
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
  // Closed before the loop below: while the parent holds a write end, read never reports end of
  // file and the loop would hang.
  close(pipeFds[1]);
  std::string output;
  if (spawned == 0) {
    char buffer[512];
    for (;;) {
      ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      // Past 4096 bytes the output is still read but dropped, so the child cannot block on a full
      // pipe. The size is tested before appending, so at most 4095 + 512 = 4607 bytes are kept.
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
  // Empty output fails the first test; a newline still inside means several lines, which count as
  // no folder.
  if (!IsAbsolutePath(output) || output.find('\n') != std::string::npos) return std::nullopt;
  return output;
}

}  // namespace frontend::system
