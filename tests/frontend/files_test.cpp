// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "frontend/config/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/frontend/frontend_support.h"
#include "tests/support/data_files.h"
#include "tests/support/posix_calls.h"

namespace {

namespace fs = std::filesystem;
using fixtures::FakeEnvironment;
using fixtures::ReadText;
using fixtures::WriteText;

// Turns text into the byte vector that the saving calls take, one byte for each character, so a
// saved file can be read back with ReadText and compared as a string.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Lists every entry of the folder, not just the shots, so a comparison with the full list also
// shows up temporary files left behind. The names are sorted because directory_iterator gives them
// in no set order.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs `body` with the process's umask set to `mask`, and puts the old one back.
template <typename Body>
void WithUmask(mode_t mask, Body body) {
  // The umask belongs to the whole process, so it must not stay changed for later tests. A failed
  // ASSERT inside a lambda body returns only from that lambda, and the old mask is still put back.
  mode_t old = umask(mask);
  body();
  umask(old);
}

TEST(Screenshots, TakeTheFirstFreeNumberInAFolderMadeOnFirstUse) {
  fixtures::TempDir dir;
  fs::path folder = dir.path() / "Pictures" / "blorp";
  frontend::Environment env = FakeEnvironment({{"HOME", dir.path().string()}});
  WithUmask(022, [&] {
    frontend::Saved first = frontend::SaveScreenshotFile(folder.string(), Bytes("one"));
    EXPECT_EQ(first.error, "");
    EXPECT_EQ(first.path, (folder / "blorp0001.png").string());
    EXPECT_EQ(frontend::SavedText(first, env), "saved ~/Pictures/blorp/blorp0001.png\n");
  });
  // The modes follow from the umask of 022: a folder asked for with 0777 ends up as 0755, and a
  // file asked for with 0666 as 0644.
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms(0755));
  EXPECT_EQ(fs::status(folder / "blorp0001.png").permissions(), fs::perms(0644));
  // A file that another program put at the next number: the save must pass over it to 0003 and
  // leave its content alone.
  WriteText(folder / "blorp0002.png", "theirs");
  frontend::Saved third = frontend::SaveScreenshotFile(folder.string(), Bytes("three"));
  EXPECT_EQ(third.path, (folder / "blorp0003.png").string());
  EXPECT_EQ(ReadText(folder / "blorp0002.png"), "theirs");
  EXPECT_EQ(ReadText(folder / "blorp0003.png"), "three");
  EXPECT_EQ(Names(folder),
            (std::vector<std::string>{"blorp0001.png", "blorp0002.png", "blorp0003.png"}));
  // A stricter umask must be honoured too: 0777 without 077 is 0700 for the folder, and 0666
  // without 077 is 0600 for the picture.
  WithUmask(077, [&] {
    fs::path privateFolder = dir.path() / "private" / "shots";
    EXPECT_EQ(frontend::SaveScreenshotFile(privateFolder.string(), Bytes("x")).error, "");
    EXPECT_EQ(fs::status(privateFolder).permissions(), fs::perms(0700));
    EXPECT_EQ(fs::status(privateFolder / "blorp0001.png").permissions(), fs::perms(0600));
  });
}

// The next shot takes the number after the highest there, never a gap, and never wraps round.
TEST(Screenshots, TakeTheNumberAfterTheHighest) {
  // Only names of the form blorp, four or five digits, .png count towards the highest number. In
  // "other names" the ending, the one digit, the six digits and the prefix each rule a file out,
  // so numbering starts at 0001. After 9999 the number grows to five digits, and after 99999 the
  // save is refused.
  struct Case {
    const char* what;
    std::vector<std::string> there;
    std::string next;  // empty: refused
  } const cases[] = {
      {"a gap", {"blorp0001.png", "blorp0003.png"}, "blorp0004.png"},
      {"the first gone", {"blorp0002.png"}, "blorp0003.png"},
      {"other names",
       {"blorp0007.txt", "blorp7.png", "blorp123456.png", "xblorp0009.png"},
       "blorp0001.png"},
      {"the last four-digit one", {"blorp9999.png"}, "blorp10000.png"},
      {"five digits", {"blorp0001.png", "blorp10041.png"}, "blorp10042.png"},
      {"the last number", {"blorp99999.png"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::TempDir dir;
    for (const std::string& name : c.there) WriteText(dir.path() / name, "theirs");
    frontend::Saved saved = frontend::SaveScreenshotFile(dir.path().string(), Bytes("new"));
    for (const std::string& name : c.there) EXPECT_EQ(ReadText(dir.path() / name), "theirs");
    // A refused save gives an error and no path, and the folder must hold exactly as many files as
    // before.
    if (c.next.empty()) {
      EXPECT_EQ(saved.path, "");
      EXPECT_EQ(saved.error, dir.path().string() +
                                 ": blorp99999.png, the last number, is taken; move the shots "
                                 "elsewhere to take more");
      EXPECT_EQ(Names(dir.path()).size(), c.there.size()) << "a temporary file was left";
      continue;
    }
    EXPECT_EQ(saved.error, "");
    EXPECT_EQ(saved.path, (dir.path() / c.next).string());
    EXPECT_EQ(ReadText(dir.path() / c.next), "new");
  }
}

TEST(Screenshots, CopiesSavingAtOnceNeverOverwriteEachOther) {
  fixtures::TempDir dir;
  const std::string folder = dir.path().string();
  constexpr int kCopies = 6, kShots = 8;
  // One row per thread, made before any thread starts, so each thread appends only to its own row
  // and no lock is needed.
  std::vector<std::vector<std::string>> paths(kCopies);
  std::vector<std::thread> copies;
  for (int c = 0; c < kCopies; ++c) {
    // The copy number is captured by value because the loop goes on changing c while the thread
    // runs. The rest is captured by reference and outlives the threads, which are joined below.
    copies.emplace_back([&, c] {
      for (int s = 0; s < kShots; ++s) {
        std::string content = "copy " + std::to_string(c) + " shot " + std::to_string(s);
        paths[c].push_back(frontend::SaveScreenshotFile(folder, Bytes(content)).path);
      }
    });
  }
  for (std::thread& t : copies) t.join();
  std::set<std::string> all;
  for (int c = 0; c < kCopies; ++c) {
    for (int s = 0; s < kShots; ++s) {
      // Stops here if a save failed, before an empty path is read as a file.
      ASSERT_FALSE(paths[c][s].empty());
      all.insert(paths[c][s]);
      EXPECT_EQ(ReadText(paths[c][s]), "copy " + std::to_string(c) + " shot " + std::to_string(s));
    }
  }
  // 6 copies of 8 shots must give 48 different paths: had two threads been given the same one, the
  // set would be smaller.
  EXPECT_EQ(all.size(), size_t(kCopies * kShots));
  EXPECT_EQ(Names(dir.path()).size(), size_t(kCopies * kShots)) << "temporary files were left";
  // With four-digit, zero-padded numbers the last path in string order is also the highest number.
  // 48 different names ending at 0048 mean that the race skipped no number.
  EXPECT_EQ(*all.rbegin(), folder + fixtures::SystemSeparators("/blorp0048.png"));
}

TEST(Screenshots, FailuresSayWhy) {
  fixtures::TempDir dir;
  frontend::Environment env = FakeEnvironment({{"HOME", dir.path().string()}});
  // A plain file where a parent folder is needed, so making the folder below it must fail.
  WriteText(dir.path() / "file", "x");
  std::string underFile = (dir.path() / "file" / "shots").string();
  frontend::Saved saved = frontend::SaveScreenshotFile(underFile, Bytes("x"));
  EXPECT_EQ(saved.path, "");
  EXPECT_EQ(saved.error, underFile + ": Not a directory");
  // The message shortens the home folder to ~, while the error itself keeps the full path.
  EXPECT_EQ(frontend::SavedText(saved, env),
            "screenshot not saved: ~/file/shots: Not a directory\n");

  // A picture that cannot be written leaves nothing behind.
  fs::create_directory(dir.path() / "shots");
  // This overload takes a callable that writes the picture and returns an error text, so a full
  // disk can be imitated without one.
  saved = frontend::SaveScreenshotFile((dir.path() / "shots").string(),
                                       [](int) { return std::string("No space left on device"); });
  EXPECT_EQ(saved.error, (dir.path() / "shots").string() + ": No space left on device");
  EXPECT_TRUE(Names(dir.path() / "shots").empty());

  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  fs::create_directory(dir.path() / "locked");
  // Mode 0555 lets the folder be listed and entered, but no file can be created in it.
  ASSERT_EQ(chmod((dir.path() / "locked").c_str(), 0555), 0);
  saved = frontend::SaveScreenshotFile((dir.path() / "locked").string(), Bytes("x"));
  chmod((dir.path() / "locked").c_str(), 0755);
  EXPECT_EQ(frontend::SavedText(saved, env), "screenshot not saved: ~/locked: Permission denied\n");
}

TEST(Screenshots, TheCurrentFolderWhenNoneIsChosen) {
  fixtures::TempDir dir;
  fixtures::InDirectory here(dir.path());
  frontend::Saved saved = frontend::SaveScreenshotFile("", Bytes("x"));
  // With no folder given, the path is the bare file name, with no separator in front.
  EXPECT_EQ(saved.path, "blorp0001.png");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"blorp0001.png"});
}

TEST(Files, MakeFoldersLikeMkdirP) {
  fixtures::TempDir dir;
  std::string deep = (dir.path() / "a" / "b" / "c").string();
  EXPECT_EQ(frontend::MakeFolders(deep), "");
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_EQ(frontend::MakeFolders(deep + "/"), "") << "an existing folder is fine";
  WriteText(dir.path() / "f", "x");
  // Something that exists but is not a folder is an error, unlike the existing folder above.
  EXPECT_EQ(frontend::MakeFolders((dir.path() / "f").string()),
            (dir.path() / "f").string() + ": Not a directory");
}

TEST(Files, ReplaceKeepsTheModeAndFollowsLinks) {
  fixtures::TempDir dir;
  fs::path real = dir.path() / "real.conf";
  WriteText(real, "old");
  // 0600 differs from the 0644 that a new file gets under the common umask of 022, so losing the
  // old mode in the replacement would show.
  ASSERT_EQ(chmod(real.c_str(), 0600), 0);
  fs::path link = dir.path() / "link.conf";
  fs::create_symlink(real, link);
  // Writing through the link must change the file it points to; replacing the link itself would
  // leave real.conf with the old text.
  EXPECT_EQ(frontend::ReplaceFile(link.string(), "new"), "");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadText(real), "new");
  EXPECT_EQ(fs::status(real).permissions(), fs::perms(0600));
  // With no earlier file to take a mode from, the umask decides: 0666 without 022 is 0644.
  WithUmask(022,
            [&] { EXPECT_EQ(frontend::ReplaceFile((dir.path() / "fresh").string(), ""), ""); });
  EXPECT_EQ(fs::status(dir.path() / "fresh").permissions(), fs::perms(0644));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"fresh", "link.conf", "real.conf"}));
}

}  // namespace
