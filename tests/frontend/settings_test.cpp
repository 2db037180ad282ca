// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "frontend/config/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "game/play.h"
#include "tests/frontend/frontend_support.h"
#include "tests/support/data_files.h"
#include "tests/support/posix_calls.h"

namespace {

using frontend::ApplySettings;
using frontend::GameInput;
using frontend::ParseSettings;
using frontend::Settings;

using fixtures::ReadText;
using fixtures::WriteText;

// The filled-in settings that the parse, write, merge and save tests share. The key names are in
// the spelling the parser stores, so the text in ReadsEveryKey, which writes them as space and
// kp0, still compares equal. A value changed here must be changed in that text as well.
Settings Everything() {
  Settings s;
  s.window.fullscreen = true;
  s.window.width = 1280;
  s.window.height = 960;
  s.window.display = 1;
  s.volume = 35;
  s.mute = true;
  s.screenshots = "~/shots";
  s.screenshotSize = frontend::ScreenshotSize::kShown;
  s.bindings[int(GameInput::kFire)] = {"Space", "KP0"};
  s.bindings[int(GameInput::kLeave)] = {"Q"};
  return s;
}

TEST(Settings, ReadsEveryKey) {
  // The lines differ in layout on purpose: no blanks around the equals sign, extra blanks, a
  // carriage return before the line feed, a capital in Volume and Shown, small letters in space
  // and kp0. Equality with Everything() then shows that none of these matter.
  frontend::ParsedSettings parsed = ParseSettings(
      "# mine\n"
      "fullscreen = yes\n"
      "window.width=1280\n"
      "  window.height  =  960  \r\n"
      "window.display = 1\n"
      "Volume = 35\n"
      "mute = on\n"
      "screenshots = ~/shots\n"
      "screenshot.size = Shown\n"
      "bind.fire = space,  kp0\n"
      "bind.leave = Q\n");
  EXPECT_TRUE(parsed.problems.empty());
  EXPECT_EQ(parsed.values, Everything());
}

TEST(Settings, WritesNewKeysThatReadBackTheSame) {
  // ApplySettings takes a text and two sets of values and writes into the text what differs
  // between them. From an empty text and the defaults, it has to add a line for each value that
  // Everything() changes, and parsing those lines must give the same values back.
  std::string text = ApplySettings("", Settings{}, Everything());
  // With a start position of 0, rfind can match at the very beginning only, so this is a test for
  // a prefix.
  EXPECT_EQ(text.rfind("# ", 0), 0u) << "a new file starts with a comment saying what it is";
  frontend::ParsedSettings parsed = ParseSettings(text);
  EXPECT_TRUE(parsed.problems.empty());
  EXPECT_EQ(parsed.values, Everything());
  EXPECT_NE(text.find("bind.fire = Space, KP0\n"), std::string::npos) << text;
  // Nothing changed, nothing rewritten; a key that keeps its default is not added.
  EXPECT_EQ(ApplySettings(text, Everything(), Everything()), text);
  EXPECT_EQ(ApplySettings("", Settings{}, Settings{}), "");
}

// One faulty line with the one problem it must give. The key is empty when the line has no equals
// sign, since there is then nothing to name.
struct BadLine {
  const char* line;
  const char* key;
  const char* message;
};

TEST(Settings, BadLinesGetAWarningAndTheDefault) {
  const BadLine cases[] = {
      {"volume = loud", "volume", "'loud' is not a whole number from 0 to 100; default 100"},
      {"volume = 101", "volume", "'101' is not a whole number from 0 to 100; default 100"},
      {"fullscreen = maybe", "fullscreen", "'maybe' is not yes or no; default no"},
      {"screenshot.size = big", "screenshot.size", "'big' is not exact or shown; default exact"},
      {"window.width = 100", "window.width",
       "'100' is not a whole number from 320 to 16384; default 960"},
      {"bind.fire = Space, Hyperspace", "bind.fire",
       "'Hyperspace' is not a key name; default none"},
      {"bind.fire = Spacebar", "bind.fire",
       "'Spacebar' is not a key name (did you mean Space?); default none"},
      {"bind.fire = spcae", "bind.fire",
       "'spcae' is not a key name (did you mean Space?); default none"},
      {"bind.leave = Ctrl", "bind.leave",
       "'Ctrl' is not a key name (did you mean LeftCtrl or RightCtrl?); default none"},
      {"bind.fire = KP", "bind.fire",
       "'KP' is not a key name (did you mean KP0, KP1 or KP2?); default none"},
      {"bind.fire = Left", "bind.fire", "Left is the game's own key for left; default none"},
      {"bind.fire = F12", "bind.fire", "F12 is kept for screenshots; default none"},
      {"bind.left = f8", "bind.left", "F8 is kept for the sound's mute; default none"},
      {"colour = green", "colour", "unknown key; it is kept but not used"},
      {"just words", "", "no '=' in this line; it is ignored"},
  };
  for (const BadLine& c : cases) {
    SCOPED_TRACE(c.line);
    // The comment in front puts the faulty line second, so the expected number 2 shows that lines
    // are counted from 1 and that comments count too.
    frontend::ParsedSettings parsed = ParseSettings(std::string("# first\n") + c.line + "\n");
    ASSERT_EQ(parsed.problems.size(), 1u);
    EXPECT_EQ(parsed.problems[0].line, 2);
    EXPECT_EQ(parsed.problems[0].key, c.key);
    EXPECT_EQ(parsed.problems[0].message, c.message);
    // A list of keys is taken whole or not at all: for "Space, Hyperspace" the good name Space is
    // dropped along with the bad one, and the values equal the defaults.
    EXPECT_EQ(parsed.values, Settings{});
  }
  EXPECT_EQ(frontend::ProblemText("/h/.config/blorp/blorp.conf", {4, "volume", "'x' is bad"}),
            "blorp: /h/.config/blorp/blorp.conf:4: volume: 'x' is bad\n");
}

TEST(Settings, WarningsShowControlBytesEscaped) {
  struct Case {
    std::string line;
    const char* warning;
  };
  // Control bytes come out as escapes, among them the two bytes C2 9B, a control character in
  // UTF-8, while the two bytes of a printable letter (C3 BC) pass unchanged. The string with a NUL
  // needs its length given, as a plain char pointer would end at the NUL. The literal after \x9b
  // is split because the 1 that follows would otherwise be read as another hex digit.
  const Case cases[] = {
      {"volume = \x1b[2J",
       "blorp: f:1: volume: '\\x1b[2J' is not a whole number from 0 to 100; "
       "default 100\n"},
      {std::string("vol\0ume = 1", 12),
       "blorp: f:1: vol\\0ume: unknown key; it is kept but not used\n"},
      {"mute = y\res\tno", "blorp: f:1: mute: 'y\\res\\tno' is not yes or no; default no\n"},
      {"bell\a\x7f\xc2\x9b"
       "1m = 2",
       "blorp: f:1: bell\\x07\\x7f\\xc2\\x9b1m: unknown key; it is kept but not used\n"},
      {"fullscreen = gr\xc3\xbcn",
       "blorp: f:1: fullscreen: 'gr\xc3\xbcn' is not yes or no; default no\n"},
  };
  for (const Case& c : cases) {
    frontend::ParsedSettings parsed = ParseSettings(c.line);
    ASSERT_EQ(parsed.problems.size(), 1u) << c.warning;
    EXPECT_EQ(frontend::ProblemText("f", parsed.problems[0]), c.warning);
  }
  // The file's name too, and what the problem says, whoever made it.
  EXPECT_EQ(frontend::ProblemText("a\x1b]0;b\x07", {2, "k\r", "'\x1b' is bad"}),
            "blorp: a\\x1b]0;b\\x07:2: k\\r: '\\x1b' is bad\n");
}

TEST(Settings, AKeyBoundTwiceIsRefusedTheSecondTime) {
  // The second line says space in small letters, yet clashes with Space: names are compared
  // without regard to case. Its whole list is refused, so Q is not bound either and kLeave stays
  // empty, while the first line keeps its key.
  frontend::ParsedSettings parsed = ParseSettings("bind.fire = Space\nbind.leave = space, Q\n");
  ASSERT_EQ(parsed.problems.size(), 1u);
  EXPECT_EQ(parsed.problems[0].line, 2);
  EXPECT_EQ(parsed.problems[0].message, "Space is already bound to fire; default none");
  EXPECT_EQ(parsed.values.bindings[int(GameInput::kFire)], std::vector<std::string>{"Space"});
  EXPECT_TRUE(parsed.values.bindings[int(GameInput::kLeave)].empty());
}

TEST(Settings, EditsInPlaceKeepingCommentsUnknownKeysAndBadLines) {
  const std::string text =
      "# blorp, my way\n"
      "  fullscreen   =  no   \n"
      "colour = green\n"
      "volume = loud\n"
      "\n"
      "window.width = 800\n"
      "# the later line wins\n"
      "window.width = 1024\n";
  // The later width wins when reading, so 1024 is the value in force and the later line is the one
  // an edit has to change. Changing the 800 would have no effect on the next read.
  frontend::ParsedSettings before = ParseSettings(text);
  EXPECT_EQ(before.values.window.width, 1024);
  Settings after = before.values;
  after.window.fullscreen = true;
  after.volume = 40;
  after.window.width = 1600;
  after.mute = true;
  // Four changes, three ways of writing them. A key with a good line has just its value replaced,
  // the blanks around it kept. The bad volume line stays and the new one goes right below it,
  // where it wins as the later line. A key with no line, here mute, is added at the end.
  EXPECT_EQ(ApplySettings(text, before.values, after),
            "# blorp, my way\n"
            "  fullscreen   =  yes   \n"
            "colour = green\n"
            "volume = loud\n"
            "volume = 40\n"
            "\n"
            "window.width = 800\n"
            "# the later line wins\n"
            "window.width = 1600\n"
            "mute = yes\n");
  // A file without a last line feed, with Windows line ends, gets a line of its own.
  const std::string windows = "volume = 10\r\nmute = no";
  // The new lines take the carriage return that the file already uses, and mute gets the line end
  // it lacked before anything is added after it. The width is written because 1600 differs from
  // the default 960 that this text leaves in force; the height is the same on both sides and is
  // not added.
  EXPECT_EQ(ApplySettings(windows, ParseSettings(windows).values, after),
            "volume = 40\r\nmute = yes\r\nfullscreen = yes\r\nwindow.width = 1600\r\n");
}

TEST(Settings, LinesWithNulsAreKeptWhole) {
  using namespace std::string_literals;
  // The s suffix makes a std::string of the literal's full length, NULs included. Both values hold
  // a NUL and so are bad, which gives the two problems below; the comment line gives none,
  // whatever bytes it holds. Since 40 was never accepted, volume is changed by a new line below
  // the bad one.
  const std::string text = "volume = 40\0\nmute = yes\0no\n# \0\xff\n"s;
  frontend::ParsedSettings before = ParseSettings(text);
  ASSERT_EQ(before.problems.size(), 2u) << "a NUL is a byte of the value, not its end";
  Settings after = before.values;
  after.volume = 55;
  EXPECT_EQ(ApplySettings(text, before.values, after),
            "volume = 40\0\nvolume = 55\nmute = yes\0no\n# \0\xff\n"s);
}

TEST(Settings, CommandLineOverFileOverDefaults) {
  frontend::Options commandLine;
  // Options left unset on the command line take nothing away from the file. That is why fullscreen
  // and mute can be set to false below and still win: an option that is set to false is not the
  // same as one that is unset.
  EXPECT_EQ(frontend::Merge(commandLine, Everything()), Everything());
  commandLine.fullscreen = false;
  commandLine.scale = 2;
  commandLine.volume = 90;
  commandLine.mute = false;
  commandLine.screenshots = "/tmp/s";
  commandLine.screenshotSize = frontend::ScreenshotSize::kExact;
  Settings merged = frontend::Merge(commandLine, Everything());
  Settings want = Everything();
  want.window.fullscreen = false;
  // A scale of 2 replaces both the width and the height from the file by 640 x 480, which is 320 x
  // 240 twice over. The display and the key bindings have no option set here and stay as in the
  // file.
  want.window.width = 640;
  want.window.height = 480;
  want.volume = 90;
  want.mute = false;
  want.screenshots = "/tmp/s";
  want.screenshotSize = frontend::ScreenshotSize::kExact;
  EXPECT_EQ(merged, want);
}

TEST(Settings, RemembersOnlyWhatChangedWhilePlaying) {
  Settings file = Everything();
  Settings start = file;
  start.volume = 90;  // from the command line
  start.window.fullscreen = false;
  Settings end = start;
  end.window.fullscreen = true;  // Alt+Enter while playing
  end.window.width = 1000;
  // Remember compares the end with the start, not with the file. Volume is 90 at both ends, so the
  // file's 35 stays; the width went from 1280 to 1000 during play, so 1000 is kept.
  Settings kept = frontend::Remember(file, start, end);
  Settings want = file;
  want.window.fullscreen = true;
  want.window.width = 1000;
  want.window.height = start.window.height;
  EXPECT_EQ(kept, want);
  // The start differs from the file in volume and fullscreen, yet nothing is taken over, because
  // nothing changed between start and end.
  EXPECT_EQ(frontend::Remember(file, start, start), file);
}

TEST(Settings, EveryRunButAHeadlessReplayKeepsThePlayersChanges) {
  const struct {
    std::vector<std::string> args;
    bool keeps;
  } cases[] = {
      {{}, true},
      {{"--record", "a.demo"}, true},
      {{"--play", "a.demo"}, true},
      {{"--play", "a.demo", "--frames-out", "out", "--digest"}, true},
      {{"--play", "a.demo", "--headless"}, false},
      {{"--play", "a.demo", "--timedemo"}, false},
  };
  for (const auto& c : cases) {
    // The first argument is the program's own name, as in argv, and the options follow it.
    std::vector<std::string> args = {"blorp"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto parsed = frontend::ParseOptions(args);
    // ParseOptions returns a variant, and std::get would throw on any other alternative, so the
    // test stops here if the arguments were refused.
    ASSERT_TRUE(std::holds_alternative<frontend::Options>(parsed)) << args.size();
    EXPECT_EQ(frontend::KeepsPlayerChanges(std::get<frontend::Options>(parsed)), c.keeps)
        << (c.args.empty() ? "a game" : c.args.back());
  }
}

TEST(Settings, TheSessionsEndWritesWhatThePlayerChangedAndNoMore) {
  fixtures::TempDir dir;
  std::string path = (dir.path() / "blorp.conf").string();
  WriteText(path, "# mine\nvolume = 40\nwindow.width = 800\nwindow.height = 600\n");
  frontend::SettingsFile loaded = frontend::LoadSettings(path);
  frontend::Options commandLine;
  commandLine.scale = 3;  // a window of 960 x 720 for this run only
  commandLine.mute = true;
  // Here the file and the run differ: the file has 800 x 600 and sound on, the run starts at 960 x
  // 720 and muted. SessionEnd needs both, the file to write into and the start to tell what the
  // player changed.
  const Settings start = frontend::Merge(commandLine, loaded.parsed.values);
  const frontend::SessionEnd end(loaded, start);
  EXPECT_EQ(end.Start(), start);

  // Left as it started: the command line's choices are not written.
  frontend::PlayerChanges same{start.window, start.mute};
  // Kept gives the settings the file should hold, or no value when there is no file; Keep writes
  // them and returns an error text, empty when all went well. The check has to come before the
  // optional is read below.
  ASSERT_TRUE(end.Kept(same).has_value());
  EXPECT_EQ(*end.Kept(same), loaded.parsed.values);
  EXPECT_EQ(end.Keep(same), "");
  EXPECT_EQ(ReadText(path), "# mine\nvolume = 40\nwindow.width = 800\nwindow.height = 600\n");

  // Moved to the second display, made fullscreen and unmuted: each is kept, the size is not.
  frontend::PlayerChanges changed = same;
  changed.window.display = 1;
  changed.window.fullscreen = true;
  // The run began muted by the command line, so unmuting counts as a change, though the result,
  // false, is what the file already meant. The window still has its starting 960 x 720, so the
  // file's 800 x 600 stays.
  changed.mute = false;
  EXPECT_EQ(end.Keep(changed), "");
  Settings want = loaded.parsed.values;
  want.window.display = 1;
  want.window.fullscreen = true;
  want.mute = false;
  EXPECT_EQ(frontend::LoadSettings(path).parsed.values, want);
  EXPECT_EQ(ReadText(path).rfind("# mine\n", 0), 0u) << "the file is edited in place";

  // With no settings file there is nothing to keep.
  const frontend::SessionEnd none;
  EXPECT_FALSE(none.Kept(changed).has_value());
  EXPECT_EQ(none.Keep(changed), "");
}

// --sound undoes a remembered mute for the run; the file keeps it unless the player changes it.
TEST(Settings, SoundOnTheCommandLineBeatsARememberedMuteForThisRunOnly) {
  fixtures::TempDir dir;
  std::string path = (dir.path() / "blorp.conf").string();
  WriteText(path, "mute = yes\n");
  frontend::SettingsFile loaded = frontend::LoadSettings(path);
  auto parsed = frontend::ParseOptions(std::vector<std::string>{"blorp", "--sound"});
  ASSERT_TRUE(std::holds_alternative<frontend::Options>(parsed));
  const Settings start = frontend::Merge(std::get<frontend::Options>(parsed), loaded.parsed.values);
  EXPECT_FALSE(start.mute);
  const frontend::SessionEnd end(loaded, start);
  EXPECT_EQ(end.Keep({start.window, start.mute}), "");
  EXPECT_EQ(ReadText(path), "mute = yes\n");
  // Muted with F8 and unmuted again is no change; muted and left so, it is kept.
  EXPECT_EQ(end.Keep({start.window, true}), "");
  // The run started with sound on, so ending muted is a change and yes is what gets kept. The file
  // said so already, and reading it again must still give a muted game.
  EXPECT_TRUE(frontend::LoadSettings(path).parsed.values.mute);
}

// A file whose only lines are bad values of the game's keys is still the settings file: the
// change goes in beside them (a file naming no setting at all is refused, above).
TEST(Settings, AFileOfBadValuesIsStillEdited) {
  fixtures::TempDir dir;
  std::string path = (dir.path() / "blorp.conf").string();
  WriteText(path, "volume = loud\n");
  frontend::SettingsFile loaded = frontend::LoadSettings(path);
  ASSERT_EQ(loaded.parsed.problems.size(), 1u);
  Settings mine = loaded.parsed.values;
  mine.mute = true;
  // The loaded volume is the default, as loud was not accepted, and it is the same in both sets of
  // values. So only mute is written and the bad line stays for the player to correct.
  EXPECT_EQ(frontend::SaveSettings(loaded, mine), "");
  EXPECT_EQ(ReadText(path), "volume = loud\nmute = yes\n");
}

TEST(Settings, BoundKeysGiveTheGameItsOriginalKeystrokes) {
  Settings s = Everything();
  struct Case {
    const char* key;
    std::optional<GameInput> input;
  };
  // The first three keys come from the bindings in Everything(), the next five are the game's own
  // keys and work without any binding. Names match without regard to case. A key that is not bound
  // and a name that is no key both give no input.
  const Case cases[] = {
      {"Space", GameInput::kFire},  {"kp0", GameInput::kFire},     {"q", GameInput::kLeave},
      {"Up", GameInput::kFire},     {"KP4", GameInput::kLeft},     {"right", GameInput::kRight},
      {"Down", GameInput::kCentre}, {"Escape", GameInput::kLeave}, {"W", std::nullopt},
      {"Hyperspace", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(frontend::InputForKey(s, c.key), c.input) << c.key;
  EXPECT_EQ(frontend::InputForKey(Settings{}, "Space"), std::nullopt);
  // What the play loop compares: the scan code for the arrows, the character for Escape.
  EXPECT_EQ(frontend::OriginalKeystroke(GameInput::kLeft) >> 8, kLeftScan);
  EXPECT_EQ(frontend::OriginalKeystroke(GameInput::kRight) >> 8, kRightScan);
  EXPECT_EQ(frontend::OriginalKeystroke(GameInput::kCentre) >> 8, kDownScan);
  EXPECT_EQ(frontend::OriginalKeystroke(GameInput::kFire) >> 8, kUpScan);
  // A keystroke holds the scan code in its high byte and the character in its low byte, so the
  // arrows are compared after a shift by 8 and Escape after a mask with 0xFF.
  EXPECT_EQ(frontend::OriginalKeystroke(GameInput::kLeave) & 0xFF, kEscapeChar);
  for (std::string_view name : frontend::KeyNames())
    EXPECT_EQ(frontend::CanonicalKeyName(name), name);
  EXPECT_EQ(frontend::CanonicalKeyName("pageup"), "PageUp");
}

// ---- The file ----

TEST(Settings, DefaultPathFollowsXdgConfigHome) {
  auto env = fixtures::FakeEnvironment;
  EXPECT_EQ(frontend::DefaultSettingsPath(env({{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}})),
            "/c" + fixtures::SystemSeparators("/blorp/blorp.conf"));
  // What is added to the folder is joined with the system's separator.
  const std::string underHome = "/h" + fixtures::SystemSeparators("/.config/blorp/blorp.conf");
  // A relative XDG_CONFIG_HOME is passed over as if it were not set, and the path is built from
  // HOME with .config added. Otherwise the file's place would depend on the folder the game was
  // started from.
  EXPECT_EQ(frontend::DefaultSettingsPath(env({{"XDG_CONFIG_HOME", "rel"}, {"HOME", "/h"}})),
            underHome);
  EXPECT_EQ(frontend::DefaultSettingsPath(env({{"HOME", "/h"}})), underHome);
}

TEST(Settings, FileIsWrittenOnlyWhenSomethingChangedAndKeepsItsMode) {
  fixtures::TempDir dir;
  // The folder new does not exist yet. Loading from it is no error and gives the defaults, and the
  // first save that has something to write makes the folder.
  std::string path = (dir.path() / "new" / "blorp.conf").string();
  frontend::SettingsFile loaded = frontend::LoadSettings(path);
  EXPECT_EQ(loaded.error, "");
  EXPECT_EQ(loaded.parsed.values, Settings{});
  EXPECT_EQ(frontend::SaveSettings(loaded, Settings{}), "");
  EXPECT_FALSE(std::filesystem::exists(path)) << "nothing changed, so nothing is written";
  EXPECT_EQ(frontend::SaveSettings(loaded, Everything()), "");
  EXPECT_EQ(frontend::LoadSettings(path).parsed.values, Everything());

  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  frontend::SettingsFile again = frontend::LoadSettings(path);
  EXPECT_EQ(frontend::SaveSettings(again, Everything()), "");
  struct stat same;
  ASSERT_EQ(stat(path.c_str(), &same), 0);
  // A file put in place of another has an inode number of its own, so an equal number shows that
  // the save left the file alone, which equal text could not show.
  EXPECT_EQ(same.st_ino, before.st_ino) << "an unchanged file is not replaced";
  Settings quieter = Everything();
  quieter.volume = 5;
  EXPECT_EQ(frontend::SaveSettings(again, quieter), "");
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  // The mask drops the file type from st_mode and leaves the permission bits, so that they can be
  // compared with the 0640 set above.
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(frontend::LoadSettings(path).parsed.values, quieter);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "new"))
    EXPECT_EQ(entry.path().filename(), "blorp.conf") << "a temporary file was left behind";
}

TEST(Settings, AnotherCopysChangesSurviveAndALinkStaysALink) {
  fixtures::TempDir dir;
  std::filesystem::path real = dir.path() / "dotfiles" / "blorp.conf";
  std::filesystem::create_directories(real.parent_path());
  WriteText(real, "# shared\nvolume = 50\n");
  std::filesystem::path link = dir.path() / "blorp.conf";
  std::filesystem::create_symlink(real, link);
  frontend::SettingsFile loaded = frontend::LoadSettings(link.string());
  WriteText(real, "# shared\nvolume = 50\nmute = yes\n");  // another copy, meanwhile
  // These values are from before the other copy wrote, and so have mute off. The save must apply
  // just the difference from what was loaded, fullscreen, to the text as it is now; writing all
  // values would undo the other copy's mute.
  Settings mine = loaded.parsed.values;
  mine.window.fullscreen = true;
  EXPECT_EQ(frontend::SaveSettings(loaded, mine), "");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadText(real), "# shared\nvolume = 50\nmute = yes\nfullscreen = yes\n");
}

TEST(Settings, AFileThatCannotBeReadIsNeverWrittenOver) {
  fixtures::TempDir dir;
  std::string folderAsFile = dir.path().string();
  // A folder can never be read as a settings file, not even by root, so this case works for any
  // user. The defaults returned with the error are not the player's settings, and saving after
  // such a load must fail instead of writing them.
  frontend::SettingsFile loaded = frontend::LoadSettings(folderAsFile);
  EXPECT_EQ(loaded.error, folderAsFile + ": not a regular file");
  EXPECT_EQ(loaded.parsed.values, Settings{});
  EXPECT_NE(frontend::SaveSettings(loaded, Everything()), "");
  EXPECT_TRUE(std::filesystem::is_directory(folderAsFile));
}

TEST(Settings, OldFileStaysWholeWhenTheNewOneCannotBeWritten) {
  fixtures::TempDir dir;
  std::filesystem::path path = dir.path() / "blorp.conf";
  const std::string old = "# keep me\nvolume = 50\n";
  WriteText(path, old);
  frontend::SettingsFile loaded = frontend::LoadSettings(path.string());
  Settings changed = loaded.parsed.values;
  // The old text is 22 bytes and fits under the limit of 64 set below, while a path of 200
  // characters makes the new text too long to be written in full.
  changed.screenshots = std::string(200, 'x');
  // A file size limit makes the write fail even for root, whom permission bits do not stop.
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with an error, which becomes the "File too large" in the message.
  sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error = frontend::SaveSettings(loaded, changed);
  // The limit and the signal belong to the whole process, so both are put back before the checks,
  // which may print and write files of their own.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(error, "settings not saved: " + path.string() + ": File too large");
  EXPECT_EQ(ReadText(path), old);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename(), "blorp.conf") << "a temporary file was left behind";
}

TEST(Settings, ReadOnlyFolderFailsWithItsReasonAndKeepsTheFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  fixtures::TempDir dir;
  std::filesystem::path path = dir.path() / "blorp.conf";
  WriteText(path, "volume = 50\n");
  frontend::SettingsFile loaded = frontend::LoadSettings(path.string());
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  std::string error = frontend::SaveSettings(loaded, Everything());
  // Write permission on the folder is restored before the checks, so that its files can be removed
  // again however they turn out.
  chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(error,
            "settings not saved: " + dir.path().string() + "/blorp.conf.lock: Permission denied");
  EXPECT_EQ(ReadText(path), "volume = 50\n");
}

// The settings as they were before a save that must not happen: what, whose, how linked.
struct Untouched {
  std::string text;
  struct stat st;
};
Untouched Snapshot(const std::filesystem::path& path) {
  Untouched was{ReadText(path), {}};
  // lstat looks at a link itself, not at what it points to, so a link replaced by a plain file
  // would show. This is EXPECT because GoogleTest's ASSERT macros work only in functions that
  // return void.
  EXPECT_EQ(lstat(path.c_str(), &was.st), 0) << path;
  return was;
}
// The text alone would miss a file replaced by an equal one, so the inode, owner, link count and
// mode are compared as well.
void ExpectUntouched(const std::filesystem::path& path, const Untouched& was) {
  struct stat now;
  ASSERT_EQ(lstat(path.c_str(), &now), 0) << path;
  EXPECT_EQ(ReadText(path), was.text) << path;
  EXPECT_EQ(now.st_ino, was.st.st_ino) << path << " was replaced";
  EXPECT_EQ(now.st_uid, was.st.st_uid) << path;
  EXPECT_EQ(now.st_nlink, was.st.st_nlink) << path;
  EXPECT_EQ(now.st_mode, was.st.st_mode) << path;
}

// A settings file set up by `make` in `folder`; the path the game is given.
using MakeSettings = std::function<std::filesystem::path(const std::filesystem::path& folder)>;

// One kind of file that a save must refuse. The path given to the game and the file to check may
// differ: for a link the check is on its target, for a hard link on the other name.
struct Refused {
  const char* name;
  bool asRoot;  // chowns to another user, which only root may
  MakeSettings make;
  std::filesystem::path checked;  // relative to the folder: the file that must stay as it was
  const char* why;                // the refusal after "settings not saved: FOLDER/"
};

TEST(Settings, OnlyThePlayersOwnFileIsRewritten) {
  using std::filesystem::path;
  constexpr uid_t kSomeoneElse = 65534;
  // One comment and one line without an equals sign: no setting at all, and the "only 1 line the
  // game cannot read" expected below, as the comment is not counted.
  const std::string kText = "# not blorp's\nroot:x:0:0:root:/root:/bin/bash\n";
  auto file = [&](const path& p) {
    WriteText(p, kText);
    return p;
  };
  auto link = [](const path& target, const path& name) {
    std::filesystem::create_symlink(target, name);
    return name;
  };
  const Refused cases[] = {
      {"read-only", false,
       [&](const path& d) {
         path p = file(d / "blorp.conf");
         // This case runs for root too, whom the mode would not stop from writing. The refusal
         // must therefore come from looking at the permission bits, not from a failed write.
         chmod(p.c_str(), 0444);
         return p;
       },
       "blorp.conf", "blorp.conf: read-only (its owner may not write it); not rewritten"},
      {"hard-linked", false,
       [&](const path& d) {
         path p = file(d / "blorp.conf");
         // Putting a new file in place of blorp.conf would leave the name other with the old file
         // and a link count of 1. The check on other would see that count drop from 2.
         std::filesystem::create_hard_link(p, d / "other");
         return p;
       },
       "other", "blorp.conf: has 2 hard links; not rewritten, so they stay one file"},
      {"linked to a hard-linked file", false,
       [&](const path& d) {
         file(d / "passwd");
         std::filesystem::create_hard_link(d / "passwd", d / "other");
         return link(d / "passwd", d / "blorp.conf");
       },
       "other", "passwd: has 2 hard links; not rewritten, so they stay one file"},
      // What root owns, root may write: a file with no setting in it is not taken for one.
      {"linked to a file of yours with no settings", false,
       [&](const path& d) { return link(file(d / "passwd"), d / "blorp.conf"); }, "passwd",
       "passwd: names no setting, only 1 line the game cannot read; not rewritten"},
      {"linked to nothing", false,
       [&](const path& d) { return link(d / "gone", d / "blorp.conf"); }, "blorp.conf",
       "blorp.conf: a symbolic link to no regular file of yours; not followed"},
      {"someone else's", true,
       [&](const path& d) {
         path p = file(d / "blorp.conf");
         EXPECT_EQ(chown(p.c_str(), kSomeoneElse, kSomeoneElse), 0);
         return p;
       },
       "blorp.conf",
       "blorp.conf: owned by someone else (user 65534); not rewritten, so it keeps its owner"},
      {"linked to someone else's", true,
       [&](const path& d) {
         path p = file(d / "passwd");
         EXPECT_EQ(chown(p.c_str(), kSomeoneElse, kSomeoneElse), 0);
         return link(p, d / "blorp.conf");
       },
       "passwd", "blorp.conf: a symbolic link to no regular file of yours; not followed"},
  };
  bool root = geteuid() == 0;
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.asRoot && !root) continue;  // the test below says it was left out
    fixtures::TempDir dir;
    std::filesystem::path given = c.make(dir.path());
    frontend::SettingsFile loaded = frontend::LoadSettings(given.string());
    Untouched checked = Snapshot(dir.path() / c.checked), named = Snapshot(given);
    Settings mine = loaded.parsed.values;
    // A real change is needed here: with nothing changed, a save writes nothing and succeeds, and
    // the refusal would not be reached.
    mine.mute = true;
    EXPECT_EQ(frontend::SaveSettings(loaded, mine),
              "settings not saved: " + dir.path().string() + "/" + c.why);
    ExpectUntouched(dir.path() / c.checked, checked);
    ExpectUntouched(given, named);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.starts_with(".blorp"); }),
              0)
        << "a temporary file was left behind";
  }
  if (!root)
    GTEST_SKIP() << "only root can give a file to another user, so those cases were left out";
}

TEST(Settings, TwoCopiesEndingTogetherBothKeepTheirChange) {
  fixtures::TempDir dir;
  std::string path = (dir.path() / "blorp.conf").string();
  // Each round two processes load the same file, wait at one gate, and save a different key.
  constexpr int kRounds = 60;
  for (int round = 0; round < kRounds; ++round) {
    WriteText(path, "# shared\nvolume = 50\n");
    // The ready pipe carries one byte from each copy to the parent once it has loaded. Nothing is
    // ever written to the gate; closing its write end is the signal to go.
    int ready[2], gate[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(gate), 0);
    pid_t copies[2];
    for (int copy = 0; copy < 2; ++copy) {
      copies[copy] = fork();
      ASSERT_GE(copies[copy], 0);
      if (copies[copy] == 0) {
        close(ready[0]);
        // The copy must close its own write end of the gate. A read reports the end of a pipe only
        // when no process holds a write end, so it would otherwise wait for itself forever.
        close(gate[1]);
        frontend::SettingsFile loaded = frontend::LoadSettings(path);
        Settings mine = loaded.parsed.values;
        if (copy == 0)
          mine.window.fullscreen = true;  // Alt+Enter in one
        else
          mine.mute = true;  // F8 in the other
        char byte = 0;
        bool signalled = write(ready[1], &byte, 1) == 1;
        bool opened = read(gate[0], &byte, 1) == 0;  // the gate opens as the parent closes it
        // _exit leaves without running the exit handlers inherited from the test program. The
        // status is 0 only if the signal, the wait and the save all worked.
        _exit(signalled && opened && frontend::SaveSettings(loaded, mine).empty() ? 0 : 1);
      }
    }
    // With the parent's own write end closed, the read below returns 0 if a copy dies before its
    // byte is sent, and the loop ends instead of hanging.
    close(ready[1]);
    close(gate[0]);
    char bytes[2];
    size_t got = 0;
    while (got < 2) {
      ssize_t n = read(ready[0], bytes + got, 2 - got);
      if (n <= 0) break;
      got += size_t(n);
    }
    close(gate[1]);  // both loaded: let them save at once
    close(ready[0]);
    for (pid_t copy : copies) {
      int status = 0;
      ASSERT_EQ(waitpid(copy, &status, 0), copy);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    // This check waits until the gate is open and both copies have been collected, so that a
    // failure leaves no process behind.
    ASSERT_EQ(got, 2u);
    Settings want;
    want.volume = 50;
    want.window.fullscreen = true;
    want.mute = true;
    // Both changes must be in the file. Had each copy written the text it loaded, the later save
    // would have erased the earlier one's change.
    ASSERT_EQ(frontend::LoadSettings(path).parsed.values, want)
        << "round " << round << ": " << ReadText(path);
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename(), "blorp.conf") << "a lock or temporary file was left";
}

TEST(Settings, SavingRemovesOnlyItsOwnStaleTemporaries) {
  fixtures::TempDir dir;
  const std::filesystem::path folder = dir.path();
  const std::string path = (folder / "blorp.conf").string();
  WriteText(path, "volume = 50\n");
  struct Left {
    const char* name;
    bool old;
    bool removed;
  };
  // Only a name of .blorp- and exactly six letters or digits can be a leftover of a save. Ab3xY is
  // one short, Ab3xYz9 one long, and Ab-xYz has a hyphen among its six. Fresh1 fits but is new,
  // and may belong to a save still running.
  std::vector<Left> left = {
      {".blorp-Ab3xYz", true, true},       {".blorp-Fresh1", false, false},
      {".blorp-shot-Ab3xYz", true, false}, {".blorp-Ab3xY", true, false},
      {".blorp-Ab3xYz9", true, false},     {"blorp-Ab3xYz", true, false},
      {".blorp-Ab-xYz", true, false},      {".blorp-Ab3xYz.png", true, false},
  };
  for (const Left& l : left) WriteText(folder / l.name, "half a file");
  // Folder, Linked and Others have six letters too, so their names fit, and it is their kind or
  // owner that must protect them. They join the list after the loop that writes files, which would
  // otherwise write through the link into blorp.conf.
  std::filesystem::create_directory(folder / ".blorp-Folder");
  std::filesystem::create_symlink(folder / "blorp.conf", folder / ".blorp-Linked");
  left.push_back({".blorp-Folder", true, false});
  left.push_back({".blorp-Linked", true, false});
  if (geteuid() == 0) {
    WriteText(folder / ".blorp-Others", "theirs");
    ASSERT_EQ(chown((folder / ".blorp-Others").c_str(), 65534, 65534), 0);
    left.push_back({".blorp-Others", true, false});
  }
  const timespec twoHoursAgo[2] = {{std::time(nullptr) - 2 * 60 * 60, 0},
                                   {std::time(nullptr) - 2 * 60 * 60, 0}};
  for (const Left& l : left) {
    if (l.old) {
      // The flag sets the times of the link itself. Without it the call would age blorp.conf, and
      // the link would be kept merely for being new.
      ASSERT_EQ(utimensat(AT_FDCWD, (folder / l.name).c_str(), twoHoursAgo, AT_SYMLINK_NOFOLLOW), 0)
          << l.name;
    }
  }

  frontend::SettingsFile loaded = frontend::LoadSettings(path);
  Settings mine = loaded.parsed.values;
  mine.mute = true;
  EXPECT_EQ(frontend::SaveSettings(loaded, mine), "");
  for (const Left& l : left)
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(folder / l.name)), !l.removed)
        << l.name;
  EXPECT_EQ(ReadText(folder / "blorp.conf"), "volume = 50\nmute = yes\n");
}

TEST(Settings, AFailedSaveSaysWhatWasNotSavedWithoutControlBytes) {
  fixtures::TempDir dir;
  std::filesystem::path folder = dir.path() / "\x1b[31mred";
  std::filesystem::path path = folder / "blorp.conf";
  WriteText(path, "volume = 50\n");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  frontend::SettingsFile loaded = frontend::LoadSettings(path.string());
  frontend::SessionEnd end(loaded, loaded.parsed.values);
  frontend::PlayerChanges changes{loaded.parsed.values.window, true};
  // SessionEnd::Keep puts the program's name in front of the save's message and a line feed after
  // it, ready to print. The escape byte in the folder's name must appear as the four characters
  // \x1b, so that a terminal does not act on it.
  EXPECT_EQ(end.Keep(changes), "blorp: settings not saved: " + dir.path().string() +
                                   "/\\x1b[31mred/blorp.conf: read-only (its owner may not write "
                                   "it); not rewritten\n");
  EXPECT_EQ(ReadText(path), "volume = 50\n");
}

}  // namespace
