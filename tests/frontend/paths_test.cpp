// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "frontend/config/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/frontend/frontend_support.h"
#include "tests/support/data_files.h"
#include "tests/support/posix_calls.h"

namespace {

namespace fs = std::filesystem;
using fixtures::FakeEnvironment;
using fixtures::WriteText;

// Puts a data file in every place, then finds and removes them one after another. Each removal
// exposes the next place, so nine rounds prove the whole order.
TEST(DataSearch, LooksInEachPlaceInOrder) {
  fixtures::TempDir dir;
  const fs::path root = dir.path();
  const fs::path prefix = root / "prefix";
  // The program's path decides the last three places: share/games/blorp and share/blorp under the
  // prefix, then the folder holding the program.
  const std::string executable = (prefix / "games" / "blorp").string();
  // XDG_DATA_DIRS includes a relative entry and an empty one between the two good folders. Neither
  // appears in the expected places, so both must be passed over.
  frontend::Environment env = FakeEnvironment({
      {"HOME", (root / "home").string()},
      {"XDG_DATA_DIRS",
       (root / "sys1").string() + ":relative/skipped::" + (root / "sys2").string()},
  });
  // Every place, in the order looked at; each holds the file under a different spelling.
  const std::vector<fs::path> places = {
      root / "cwd",
      root / "home" / ".local" / "share" / "blorp",
      root / "sys1" / "blorp",
      root / "sys1" / "games" / "blorp",
      root / "sys2" / "blorp",
      root / "sys2" / "games" / "blorp",
      prefix / "share" / "games" / "blorp",
      prefix / "share" / "blorp",
      prefix / "games",
  };
  const char* spellings[] = {"blorp.dat", "BLORP.DAT", "Blorp.Dat"};
  std::vector<std::string> files;
  // Spellings repeat every three places: indexes 0, 3 and 6 get "blorp.dat", 1, 4 and 7
  // "BLORP.DAT", 2, 5 and 8 "Blorp.Dat". The current folder thus has the plain spelling that
  // files[0] is set to below.
  for (size_t i = 0; i < places.size(); ++i) {
    fs::path file = places[i] / spellings[i % 3];
    WriteText(file, "x");
    files.push_back(file.string());
  }
  std::vector<std::string> looked;
  // The current folder is reported as an empty string, not by its path.
  for (size_t i = 0; i < places.size(); ++i) looked.push_back(i == 0 ? "" : places[i].string());
  files[0] = "blorp.dat";  // found in the current folder, it is opened by its bare name

  // The current folder is the first place searched, so the test must stand in root/cwd for that
  // round to find its file.
  fixtures::InDirectory inCwd(root / "cwd");
  for (size_t i = 0; i < places.size(); ++i) {
    SCOPED_TRACE(places[i].string());
    frontend::DataSearch search =
        frontend::FindDataFile("blorp.dat", std::nullopt, env, executable);
    EXPECT_EQ(search.found, files[i]);
    // The search stops at the first hit and reports the places up to and including it: in round 2
    // that is the current folder, the home data folder and sys1/blorp.
    EXPECT_EQ(search.looked, std::vector<std::string>(looked.begin(), looked.begin() + i + 1));
    EXPECT_EQ(search.refused, "");
    // Clears the way for the next round. The first file needs its path rebuilt, as files[0] holds
    // just the bare name.
    fs::remove(i == 0 ? root / "cwd" / "blorp.dat" : fs::path(files[i]));
  }
  // By now the loop has removed the nine files, so this search visits the full list and comes back
  // empty.
  frontend::DataSearch none = frontend::FindDataFile("blorp.dat", std::nullopt, env, executable);
  EXPECT_EQ(none.found, "");
  EXPECT_EQ(none.looked, looked);
  std::string text = frontend::DataNotFoundText("blorp.dat", none, env);
  EXPECT_EQ(text.rfind("blorp: no blorp.dat found; looked in:\n  the current folder (", 0), 0u);
  // Starts at 1 because the check above covers the line for the current folder. The place under
  // the home folder is expected with a tilde.
  for (size_t i = 1; i < places.size(); ++i) {
    std::string shown = places[i].string();
    if (i == 1) shown = "~/.local/share/blorp";
    EXPECT_NE(text.find("\n  " + shown + "\n"), std::string::npos) << shown;
  }
}

// The file or folder the player names (--data, else $BLORP_DATA) is used ahead of the current
// folder's blorp.dat, and only it: holding no data file, it is refused with one line.
TEST(DataSearch, ANamedPlaceComesFirstAndHoldingNoDataIsRefused) {
  fixtures::TempDir dir;
  const fs::path root = dir.path();
  WriteText(root / "cwd" / "blorp.dat", "the current folder's");
  WriteText(root / "red.dat", "x");
  WriteText(root / "env.dat", "x");
  WriteText(root / "folder" / "BLORP.DAT", "x");
  fs::create_directories(root / "empty");
  fs::create_directories(root / "nested" / "blorp.dat");  // a folder named like the file
  // A FIFO exists but is no regular file, and opening one to read can block until a writer
  // appears, so the search has to refuse it by its type.
  ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
  // option stands for --data and variable for $BLORP_DATA. A row fills either found or refused and
  // leaves the other empty.
  struct Case {
    const char* what;
    std::optional<std::string> option, variable;
    std::string found, refused;  // refused: the line's end, after "blorp: "
  };
  const std::string r = root.string();
  // The option outranks the variable even when it names something missing: there is no falling
  // back to a good $BLORP_DATA. A folder is searched for the data file in any case, so r/folder
  // yields BLORP.DAT. A folder that is itself called blorp.dat counts as a folder without the
  // file, not as the file.
  const Case cases[] = {
      {"--data a file", r + "/red.dat", std::nullopt, r + "/red.dat", ""},
      {"--data a folder", r + "/folder", std::nullopt, r + "/folder/BLORP.DAT", ""},
      {"$BLORP_DATA a file", std::nullopt, r + "/env.dat", r + "/env.dat", ""},
      {"--data over $BLORP_DATA", r + "/red.dat", r + "/env.dat", r + "/red.dat", ""},
      {"--data missing", r + "/gone.dat", std::nullopt, "",
       "--data " + r + "/gone.dat: no such file or folder"},
      {"--data missing over a good $BLORP_DATA", r + "/gone.dat", r + "/env.dat", "",
       "--data " + r + "/gone.dat: no such file or folder"},
      {"$BLORP_DATA missing", std::nullopt, r + "/gone", "",
       "$BLORP_DATA " + r + "/gone: no such file or folder"},
      {"--data a folder without it", r + "/empty", std::nullopt, "",
       "--data " + r + "/empty: a folder with no blorp.dat in it"},
      {"--data a folder named as the file", r + "/nested/blorp.dat", std::nullopt, "",
       "--data " + r + "/nested/blorp.dat: a folder with no blorp.dat in it"},
      {"--data a FIFO", r + "/fifo", std::nullopt, "", "--data " + r + "/fifo: not a regular file"},
      {"--data /dev/zero", "/dev/zero", std::nullopt, "", "--data /dev/zero: not a regular file"},
  };
  // This folder holds a good blorp.dat, so a search that wrongly fell back to it would return a
  // file where a refusal is expected.
  fixtures::InDirectory inCwd(root / "cwd");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> vars = {{"HOME", "/h"}};
    // The variable is left out altogether when the row has none, rather than being set to an empty
    // string.
    if (c.variable) vars["BLORP_DATA"] = *c.variable;
    frontend::DataSearch search =
        frontend::FindDataFile("blorp.dat", c.option, FakeEnvironment(vars), "/usr/games/blorp");
    EXPECT_EQ(search.found, c.found);
    EXPECT_EQ(search.refused, c.refused.empty() ? "" : "blorp: " + c.refused + "\n");
    // The named place must be the one place looked at. Rows without an option set the variable, so
    // the dereference has a value to read.
    EXPECT_EQ(search.looked, std::vector<std::string>{c.option ? *c.option : *c.variable});
  }
}

// Checks the built-in list of folders with a probe in place of the disk, so the outcome does not
// depend on what is installed on the machine.
TEST(DataSearch, DefaultsWhenTheVariablesAreUnset) {
  std::vector<std::string> asked;
  // Notes each folder it is asked about and reports nothing found, which drives the search through
  // its complete list.
  frontend::FolderProbe probe = [&](const std::string& folder, std::string_view) {
    asked.push_back(folder);
    return std::optional<std::string>();
  };
  // XDG_DATA_HOME is relative and is therefore ignored in favour of ~/.local/share under HOME;
  // XDG_DATA_DIRS is unset, which brings in /usr/local/share and /usr/share.
  frontend::DataSearch search = frontend::FindDataFile(
      "blorp.dat", std::nullopt, FakeEnvironment({{"HOME", "/h"}, {"XDG_DATA_HOME", "rel"}}),
      "/usr/games/blorp", probe);
  // The program's prefix is /usr, so its share folders are the /usr/share ones already on the
  // list. They appear once, and what the program's location adds is /usr/games at the end.
  const std::vector<std::string> want = {"",
                                         "/h/.local/share/blorp",
                                         "/usr/local/share/blorp",
                                         "/usr/local/share/games/blorp",
                                         "/usr/share/blorp",
                                         "/usr/share/games/blorp",
                                         "/usr/games"};
  EXPECT_EQ(search.looked, want);
  // The same list again from the probe's side: a folder is not probed twice, and what is reported
  // as looked at is what was really asked for.
  EXPECT_EQ(asked, want);
}

// Installed as Debian has it (/usr/games/blorp) or in a home prefix (~/.local/bin/blorp), the
// program finds the data installed beside it in share/games/blorp.
TEST(DataSearch, TheInstallFindsItsDataFromTheProgramsFolder) {
  // Both names are a single folder below the prefix, so share is found by going up one level from
  // the program's folder.
  for (const char* gamesFolder : {"games", "bin"}) {
    SCOPED_TRACE(gamesFolder);
    fixtures::TempDir dir;
    const fs::path prefix = dir.path() / "prefix";
    WriteText(prefix / "share" / "games" / "blorp" / "blorp.dat", "x");
    fs::create_directories(dir.path() / "cwd");
    fixtures::InDirectory elsewhere(dir.path() / "cwd");
    // The home folder and XDG_DATA_DIRS point at folders that were not created, so the prefix is
    // the one place that can supply the file.
    frontend::DataSearch search =
        frontend::FindDataFile("blorp.dat", std::nullopt,
                               FakeEnvironment({{"HOME", (dir.path() / "home").string()},
                                                {"XDG_DATA_DIRS", (dir.path() / "none").string()}}),
                               (prefix / gamesFolder / "blorp").string());
    EXPECT_EQ(search.found, (prefix / "share" / "games" / "blorp" / "blorp.dat").string());
  }
}

TEST(DataSearch, NamesDifferingOnlyInCaseAreFoundButNotFolders) {
  fixtures::TempDir dir;
  // A folder bearing the exact name must not be taken for the data file.
  fs::create_directories(dir.path() / "a" / "blorp.dat");
  EXPECT_EQ(frontend::FindInFolder((dir.path() / "a").string(), "blorp.dat"), std::nullopt);
  WriteText(dir.path() / "a" / "BLORP.DAT", "x");
  WriteText(dir.path() / "a" / "bLoRp.dAt", "x");
  // Two files now match when case is ignored, and the folder has the plain spelling as well.
  // BLORP.DAT is expected, which sorts ahead of bLoRp.dAt because capitals come first in ASCII.
  EXPECT_EQ(frontend::FindInFolder((dir.path() / "a").string(), "blorp.dat"),
            (dir.path() / "a" / "BLORP.DAT").string());
  // A folder that does not exist counts as holding nothing; it is not an error.
  EXPECT_EQ(frontend::FindInFolder((dir.path() / "missing").string(), "blorp.dat"), std::nullopt);
  // The --data folder is searched like the others.
  fixtures::InDirectory elsewhere(dir.path());
  frontend::DataSearch search = frontend::FindDataFile("blorp.dat", (dir.path() / "a").string(),
                                                       FakeEnvironment({{"HOME", "/h"}}), "");
  EXPECT_EQ(search.found, (dir.path() / "a" / "BLORP.DAT").string());
}

TEST(Paths, HomeIsShownAsTilde) {
  // The trailing slash on HOME is deliberate input: it must neither stop the match nor leave a gap
  // or a double slash after the tilde.
  frontend::Environment env = FakeEnvironment({{"HOME", "/home/ann/"}});
  EXPECT_EQ(frontend::ShowHome("/home/ann/Pictures/blorp/blorp0003.png", env),
            "~/Pictures/blorp/blorp0003.png");
  EXPECT_EQ(frontend::ShowHome("/home/ann", env), "~");
  // The home path must end at a folder boundary: /home/anna begins with the same letters as
  // /home/ann but lies outside it.
  EXPECT_EQ(frontend::ShowHome("/home/anna/x", env), "/home/anna/x");
  EXPECT_EQ(frontend::ShowHome("blorp0001.png", env), "blorp0001.png");
}

struct FolderCase {
  const char* name;
  std::optional<std::string> commandLine;
  std::string setting;
  std::map<std::string, std::string> vars;
  std::optional<std::string> xdgUserDir;
  std::string userDirs;  // the user-dirs.dirs file's text; none when empty
  std::string want;
};

// A folder named is used as it is spelt; one found is spelt with the system's separator.
TEST(ScreenshotFolder, CommandLineThenSettingThenPicturesThenCurrentFolder) {
  const std::string home = "/home/ann";
  using fixtures::SystemSeparators;
  // Early rows also fill in the lower-ranked sources, so a wrong order shows. A folder named on
  // the command line or in the settings is used as it is, whereas a pictures folder gets /blorp
  // added. The relative XDG_PICTURES_DIR "p" is ignored and the next source gives /x/blorp. In the
  // user-dirs row $HOME is expanded and \" becomes a plain quote. With no source at all the result
  // is empty, meaning the current folder.
  const FolderCase cases[] = {
      {"command line", "/shots", "/set", {{"XDG_PICTURES_DIR", "/p"}}, "/x", "", "/shots"},
      {"setting", std::nullopt, "~/set", {{"XDG_PICTURES_DIR", "/p"}}, "/x", "", home + "/set"},
      {"variable",
       std::nullopt,
       "",
       {{"XDG_PICTURES_DIR", "/p/"}},
       "/x",
       "",
       SystemSeparators("/p/blorp")},
      {"relative variable",
       std::nullopt,
       "",
       {{"XDG_PICTURES_DIR", "p"}},
       "/x",
       "",
       SystemSeparators("/x/blorp")},
      {"xdg-user-dir",
       std::nullopt,
       "",
       {},
       "/home/ann/Bilder",
       "",
       SystemSeparators("/home/ann/Bilder/blorp")},
      {"user-dirs.dirs",
       std::nullopt,
       "",
       {},
       std::nullopt,
       "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n",
       SystemSeparators(home + "/My \"Pics\"/blorp")},
      // No /home/ann/Pictures here: the home folder itself (the next test has both).
      {"pictures set to home", std::nullopt, "", {}, home, "", SystemSeparators(home + "/blorp")},
      {"nothing", std::nullopt, "", {}, std::nullopt, "", ""},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures::TempDir dir;
    std::map<std::string, std::string> vars = c.vars;
    // Set after the row's own variables are copied. XDG_CONFIG_HOME points into the temporary
    // folder, so the user-dirs.dirs of whoever runs the test is not read.
    vars["HOME"] = home;
    vars["XDG_CONFIG_HOME"] = dir.path().string();
    if (!c.userDirs.empty()) WriteText(dir.path() / "user-dirs.dirs", c.userDirs);
    // Answers from the row instead of running a program.
    frontend::PicturesLookup lookup = [&](const frontend::Environment&) { return c.xdgUserDir; };
    EXPECT_EQ(
        frontend::ChooseScreenshotFolder(c.commandLine, c.setting, FakeEnvironment(vars), lookup),
        c.want);
  }
}

// With no user-dirs file xdg-user-dir prints the home folder: ~/Pictures where it is there,
// else the home folder, never the current one; from the variable or the file alike.
TEST(ScreenshotFolder, APicturesFolderThatIsHomeMeansPicturesWhereThereIsOne) {
  // Says whether ~/Pictures exists and which source reports the home folder as the pictures
  // folder.
  struct Case {
    const char* name;
    bool havePictures;
    bool fromVariable;  // $XDG_PICTURES_DIR rather than xdg-user-dir
    const char* want;   // under the home folder
  };
  const Case cases[] = {
      {"xdg-user-dir, ~/Pictures there", true, false, "/Pictures/blorp"},
      {"xdg-user-dir, no ~/Pictures", false, false, "/blorp"},
      {"variable, ~/Pictures there", true, true, "/Pictures/blorp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures::TempDir dir;
    // A real folder is needed here, since the choice depends on whether Pictures exists on the
    // disk.
    std::string home = (dir.path() / "ann").string();
    fs::create_directories(home);
    if (c.havePictures) fs::create_directories(home + "/Pictures");
    // HOME ends in a slash while the sources give the same folder without one, so the two must be
    // recognised as equal despite the spelling.
    std::map<std::string, std::string> vars = {{"HOME", home + "/"},
                                               {"XDG_CONFIG_HOME", home + "/.config"}};
    if (c.fromVariable) vars["XDG_PICTURES_DIR"] = home;
    frontend::PicturesLookup lookup = [&](const frontend::Environment&) {
      return std::optional<std::string>(home);
    };
    // For a home of T/ann the result is T/ann/Pictures/blorp when Pictures exists and T/ann/blorp
    // when it does not.
    EXPECT_EQ(frontend::ChooseScreenshotFolder(std::nullopt, "", FakeEnvironment(vars), lookup),
              home + fixtures::SystemSeparators(c.want));
  }
}

TEST(ScreenshotFolder, RunsXdgUserDirOnlyWhereItIsOnThePath) {
  fixtures::TempDir dir;
  // PATH names just a folder that was not made, so the tool cannot be found and the result is
  // empty.
  frontend::Environment noTool = FakeEnvironment({{"PATH", (dir.path() / "empty").string()}});
  EXPECT_EQ(frontend::RunXdgUserDir(noTool), std::nullopt);
  fs::path bin = dir.path() / "bin";
  // The script fails unless its first argument is PICTURES, which checks how it is called. echo
  // ends its line with a newline that must be gone from the result.
  WriteText(bin / "xdg-user-dir",
            "#!/bin/sh\n[ \"$1\" = PICTURES ] || exit 1\necho /home/ann/Bilder\n");
  // A file must be executable to be run from PATH.
  ASSERT_EQ(chmod((bin / "xdg-user-dir").c_str(), 0755), 0);
  // The missing folder comes first, so the lookup must carry on to the next PATH entry.
  frontend::Environment withTool =
      FakeEnvironment({{"PATH", (dir.path() / "empty").string() + ":" + bin.string()}});
  EXPECT_EQ(frontend::RunXdgUserDir(withTool), "/home/ann/Bilder");
  // This one prints a folder and then exits with 3: the exit status decides, and the printed text
  // is dropped.
  WriteText(bin / "xdg-user-dir", "#!/bin/sh\necho /ignored\nexit 3\n");
  EXPECT_EQ(frontend::RunXdgUserDir(withTool), std::nullopt) << "a failed run gives nothing";
}

}  // namespace
