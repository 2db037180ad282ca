// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The operating system's services as the front end meets them on every system: folders with
// letters beyond ASCII, drive letters and backslashes, and a settings folder that cannot be had.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frontend/config/files.h"
#include "frontend/config/paths.h"
#include "frontend/config/settings.h"
#include "frontend/demo/demo_tap.h"
#include "frontend/system/paths.h"
#include "tests/frontend/frontend_support.h"
#include "tests/support/data_files.h"

namespace {

namespace fs = std::filesystem;
using fixtures::FakeEnvironment;
using frontend::system::FsPath;

// A folder named with umlauts, as UTF-8 text for the front end.
std::string Utf8Folder(const fixtures::TempDir& dir, const std::string& name) {
  std::u8string text = (dir.path() / fs::path(std::u8string(name.begin(), name.end()))).u8string();
  return std::string(text.begin(), text.end());
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(SystemPaths, FoldersWithLettersBeyondAsciiHoldSettingsShotsAndTheData) {
  fixtures::TempDir dir;
  const std::string folder = Utf8Folder(dir, "Spiel\xC3\xA4\xC3\xB6\xC3\xBC");  // Spieläöü
  // Settings: made in a folder that was not there, and read back.
  const std::string conf = folder + "/blorp/blorp.conf";
  frontend::SettingsFile loaded = frontend::LoadSettings(conf);
  EXPECT_EQ(loaded.error, "");
  frontend::Settings mine = loaded.parsed.values;
  mine.volume = 35;
  EXPECT_EQ(frontend::SaveSettings(loaded, mine), "");
  EXPECT_TRUE(fs::is_regular_file(FsPath(conf)));
  EXPECT_EQ(frontend::LoadSettings(conf).parsed.values.volume, 35);
  // Screenshots: numbered in the folder, made on first use.
  frontend::Saved shot = frontend::SaveScreenshotFile(folder + "/shots", Bytes("png"));
  EXPECT_EQ(shot.error, "");
  // The folder as it was given, and the name joined with the system's separator.
  EXPECT_EQ(shot.path, folder + "/shots" + fixtures::SystemSeparators("/blorp0001.png"));
  EXPECT_EQ(fixtures::ReadText(FsPath(shot.path)), "png");
  // --data: the folder, then the file itself, as it was given.
  fixtures::WriteText(FsPath(folder + "/blorp.dat"), "data");
  const std::string inFolder = folder + fixtures::SystemSeparators("/blorp.dat");
  for (const std::string& named : {folder, folder + "/blorp.dat"}) {
    SCOPED_TRACE(named);
    frontend::DataSearch search =
        frontend::FindDataFile("blorp.dat", named, FakeEnvironment({}), "");
    EXPECT_EQ(search.refused, "");
    EXPECT_EQ(search.found, named == folder ? inFolder : named);
  }
}

TEST(SystemPaths, DriveLettersAndBackslashesAreWindowsPaths) {
  struct Case {
    const char* path;
    bool absoluteOnPosix, absoluteOnWindows;
  };
  const Case cases[] = {
      {"/games/blorp.dat", true, true},      {"games/blorp.dat", false, false},
      {"C:\\Games\\blorp.dat", false, true}, {"c:/games/blorp.dat", false, true},
      {"C:blorp.dat", false, false},         {"\\\\server\\share\\blorp.dat", false, true},
      {"games\\blorp.dat", false, false},    {"", false, false},
  };
#ifdef _WIN32
  constexpr bool kWindows = true;
#else
  constexpr bool kWindows = false;
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(frontend::system::IsAbsolutePath(c.path),
              kWindows ? c.absoluteOnWindows : c.absoluteOnPosix);
  }
  // A screenshots setting of ~ and a backslash is the home folder's on Windows only.
  const frontend::Environment home = FakeEnvironment({{"HOME", "/h"}});
  EXPECT_EQ(frontend::ChooseScreenshotFolder(std::nullopt, "~\\shots", home),
            kWindows ? "/h\\shots" : "~\\shots");
  // The folder of a file at a drive's top is the drive's top, not its current folder.
  EXPECT_EQ(frontend::FolderOf("C:/blorp.conf"), kWindows ? "C:/" : "C:");
  EXPECT_EQ(frontend::FolderOf("C:\\Games\\blorp.conf"), kWindows ? "C:\\Games" : ".");
  // Folders made through backslashes: nested on Windows, one name with backslashes elsewhere.
  fixtures::TempDir dir;
  const std::string root = dir.path().string();
  EXPECT_EQ(frontend::MakeFolders(root + "/a\\b\\c"), "");
  EXPECT_EQ(fs::is_directory(dir.path() / "a" / "b" / "c"), kWindows);
  EXPECT_TRUE(fs::is_directory(FsPath(root + "/a\\b\\c")));
  frontend::Saved shot = frontend::SaveScreenshotFile(root + "/a\\b\\c", Bytes("png"));
  EXPECT_EQ(shot.error, "");
  EXPECT_EQ(fixtures::ReadText(FsPath(shot.path)), "png");
}

// What the front end adds to a folder is spelt as the system spells paths: on Windows a folder
// with a drive letter and backslashes gets no '/', on POSIX '/' as ever.
TEST(SystemPaths, WhatIsJoinedToAFolderUsesTheSystemsSeparator) {
#ifdef _WIN32
  const std::string sep = "\\";
#else
  const std::string sep = "/";
#endif
  fixtures::TempDir dir;
  fs::path base = dir.path();
  base.make_preferred();
  const std::string folder = base.string();
#ifdef _WIN32
  ASSERT_TRUE(folder.size() > 3 && folder[1] == ':' && folder[2] == '\\') << folder;
  ASSERT_EQ(folder.find('/'), std::string::npos) << folder;
#endif
  fixtures::WriteText(base / "blorp.dat", "data");
  fixtures::WriteText(base / "frames" / "frames.txt", "");
  const frontend::Saved shot = frontend::SaveScreenshotFile(folder + sep + "shots", Bytes("png"));
  struct Case {
    const char* what;
    std::string got, want;
  };
  const Case cases[] = {
      {"a screenshot", shot.path, folder + sep + "shots" + sep + "blorp0001.png"},
      {"its message, the home folder shown as ~",
       frontend::SavedText(shot, FakeEnvironment({{"HOME", folder}})),
       "saved ~" + sep + "shots" + sep + "blorp0001.png\n"},
      {"the settings file (%APPDATA%'s, or $XDG_CONFIG_HOME's)",
       frontend::DefaultSettingsPath(
           FakeEnvironment({{"APPDATA", folder}, {"XDG_CONFIG_HOME", folder}})),
       folder + sep + "blorp" + sep + "blorp.conf"},
      {"the data file found in the folder named",
       frontend::FindDataFile("blorp.dat", folder, FakeEnvironment({}), "").found,
       folder + sep + "blorp.dat"},
      {"a frames folder's list", frontend::FramesFolderRefusal(folder + sep + "frames"),
       folder + sep + "frames" + sep + "frames.txt is there already: frames go to a new folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got, c.want);
  }
}

TEST(SystemPaths, TheDataIsLookedForWhereTheSystemKeepsIt) {
  std::vector<std::string> looked;
  frontend::FolderProbe probe = [&](const std::string& folder,
                                    std::string_view) -> std::optional<std::string> {
    looked.push_back(folder);
    return std::nullopt;
  };
  frontend::DataSearch search = frontend::FindDataFile(
      "blorp.dat", std::nullopt, FakeEnvironment({{"HOME", "/h"}}), "/opt/blorp/blorp", probe);
  EXPECT_EQ(search.looked, looked);
  ASSERT_FALSE(looked.empty());
  EXPECT_EQ(looked.front(), "") << "the current folder first";
  EXPECT_EQ(looked.back(), fixtures::SystemSeparators("/opt/blorp"))
      << "the program's own folder last";
  // POSIX looks in XDG's folders and the install's share/ between them; Windows nowhere else.
  bool shared = std::find(looked.begin(), looked.end(), "/h/.local/share/blorp") != looked.end();
#ifdef _WIN32
  EXPECT_EQ(looked.size(), 2u);
  EXPECT_FALSE(shared);
#else
  EXPECT_TRUE(shared);
#endif
}

TEST(SystemPaths, ASettingsFolderThatCannotBeMadeSaysWhyInOneLineAndTheGameGoesOn) {
  fixtures::TempDir dir;
  const std::string root = dir.path().string();
  fixtures::WriteText(dir.path() / "file", "x");
  // Missing: made for the first save.
  frontend::SettingsFile missing = frontend::LoadSettings(root + "/new/blorp/blorp.conf");
  EXPECT_EQ(missing.error, "") << "a missing file is no error";
  frontend::Settings changed = missing.parsed.values;
  changed.mute = true;
  EXPECT_EQ(frontend::SaveSettings(missing, changed), "");
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "new" / "blorp" / "blorp.conf"));
  // A file where the folder should be: the defaults, and one line saying why not saved.
  frontend::SettingsFile blocked = frontend::LoadSettings(root + "/file/blorp/blorp.conf");
  EXPECT_EQ(blocked.parsed.values.volume, frontend::Settings{}.volume);
  // Linux finds it at the read, Windows when making the folder: either way the path and why.
  std::string error = frontend::SaveSettings(blocked, changed);
  EXPECT_EQ(error.rfind("settings not saved: " + root + "/file/blorp", 0), 0u) << error;
  EXPECT_NE(error.find(": Not a directory"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

}  // namespace
