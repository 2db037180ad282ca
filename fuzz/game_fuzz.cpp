// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// fuzz_game: the whole program on an arbitrary blorp.dat: start-up, the calibration (when the
// first byte is odd), a short game and the way out. Input: one byte, then the data file.
// Every run must end as a game may end (fuzz/game_run.h): it plays and says goodbye, or it
// stops at start-up with its message, and leaves nothing behind.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/game_run.h"

namespace {

fuzz::MemoryFile* data_file = nullptr;

std::string folder;

// The game opens "blorp.dat" in the current folder: a folder of our own whose blorp.dat is a
// link to the memory file. The fuzzer's own folder is current again between inputs, since
// libFuzzer reads and writes its corpus by relative paths.
void MakePlayFolder() {
  if (!folder.empty()) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "blorp-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  folder = pattern;
  data_file = new fuzz::MemoryFile;
  std::filesystem::path link = std::filesystem::path(folder) / "blorp.dat";
  data_file->Write(nullptr, 0);
  std::filesystem::create_symlink(data_file->Path(), link);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MakePlayFolder();
  bool stick = size > 0 && (data[0] & 1);
  if (size > 0)
    data_file->Write(data + 1, size - 1);
  else
    data_file->Write(nullptr, 0);
  std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  fuzz::GameEnding ending = fuzz::RunShortGame(stick, 30, 0.4);
  std::filesystem::current_path(home);
  std::string fault = fuzz::FaultIn(ending);
  if (!fault.empty()) {
    std::fprintf(stderr, "game ended badly: %s (exit %d)\n--- output:\n%s\n", fault.c_str(),
                 ending.exitCode, ending.output.c_str());
    std::abort();
  }
  return 0;
}
