// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Where things are: the environment, the data file's search, and the folder screenshots go to.
// Every lookup takes the environment and the filesystem probe as arguments, so tests can fake them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frontend {

// ---- Environment ----
// A variable's value; an empty one counts as unset, as the XDG rules say.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;
Environment ProcessEnvironment();                // the process's own variables
std::string HomeFolder(const Environment& env);  // $HOME, else the account's (system/paths.h)
// `path` with the home folder shown as ~ ("~/Pictures/blorp/blorp0003.png").
std::string ShowHome(const std::string& path, const Environment& env);
std::string CurrentFolder();  // getcwd; empty if it cannot be told
// A relative `path` taken from the folder `from` (an empty one is `from` itself), without . and
// .. steps; an absolute path, or any path when `from` is empty, as it is.
std::string AbsolutePath(const std::string& path, const std::string& from);

// ---- Data file ----
// The path of a regular file in `folder` named `name` in any case (blorp.dat, BLORP.DAT), or
// none. An empty folder is the current one, and the path found is then the bare name.
using FolderProbe =
    std::function<std::optional<std::string>(const std::string& folder, std::string_view name)>;
std::optional<std::string> FindInFolder(const std::string& folder, std::string_view name);
std::string ExecutablePath();  // the running program's file (system/paths.h); empty if unknown

struct DataSearch {
  std::string found;                // empty when nowhere had it
  std::vector<std::string> looked;  // each place looked at, in order, until it was found
  std::string refused;  // the named place holds no data file: the line for standard error
};
// Looks for `name` in the file or folder the player names, `dataOption` (--data), else
// $BLORP_DATA, and only there: one that is missing, not a regular file or a folder without the
// file is `refused`. Named nowhere, it looks where the game itself does, the current folder,
// then $XDG_DATA_HOME/blorp (~/.local/share/blorp), each $XDG_DATA_DIRS entry's blorp and
// games/blorp (/usr/local/share, /usr/share), then the install the program runs from (its
// folder's ../share/games/blorp and ../share/blorp) and the program's own folder (a build tree);
// on Windows the current folder, then the program's own folder.
DataSearch FindDataFile(std::string_view name, const std::optional<std::string>& dataOption,
                        const Environment& env, const std::string& executable,
                        const FolderProbe& probe = FindInFolder);
// The lines for standard error when the search found nothing, naming every place looked at.
std::string DataNotFoundText(std::string_view name, const DataSearch& search,
                             const Environment& env);

// ---- Screenshots ----
// The user's pictures folder as `xdg-user-dir PICTURES` prints it (on Windows, the Pictures
// known folder); none when it is not there.
using PicturesLookup = std::function<std::optional<std::string>(const Environment& env)>;
std::optional<std::string> RunXdgUserDir(const Environment& env);  // found on $PATH, run
// The folder F12 saves into: `commandLine`, else `setting` (a leading ~ is the home folder),
// else the pictures folder's blorp subfolder ($XDG_PICTURES_DIR, else xdg-user-dir, else
// user-dirs.dirs in the config folder), else the current folder (empty). A pictures folder
// that is the home folder itself (what xdg-user-dir prints when none is set) is ~/Pictures
// where that folder exists, else the home folder.
std::string ChooseScreenshotFolder(const std::optional<std::string>& commandLine,
                                   const std::string& setting, const Environment& env,
                                   const PicturesLookup& lookup = RunXdgUserDir);

}  // namespace frontend
