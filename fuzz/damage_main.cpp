// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// damage_run: plays the game on damaged copies of a blorp.dat and tells how each ended.
//   damage_run BLORP_DAT [--copies N] [--jobs J] [--no-stick] [--seconds S] [--game-seconds G]
//   [--work DIR] [--list]
// Every copy runs in a process of its own under the headless host: a short game without the
// joystick, then one with it (the calibration screens first). --seconds is the wall-clock
// limit of one copy's process, --game-seconds the game's own time after which it is hung. Prints
// the counts of endings and every copy that crashed, hung, left something behind or ended in a way
// a game may not; exits 1 when there was any such copy. The folder of a faulty copy (its blorp.dat,
// its log) is kept.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "fuzz/damage.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: damage_run BLORP_DAT [--copies N] [--jobs J] [--no-stick] [--seconds S] "
                 "[--game-seconds G] [--work DIR] [--list]\n");
    return 2;
  }
  size_t copies = 500;
  int jobs = int(sysconf(_SC_NPROCESSORS_ONLN));
  bool stick = true, list = false;
  unsigned seconds = 120;
  double gameSeconds = 30;
  std::string work =
      (std::filesystem::temp_directory_path() / ("blorp-damage-" + std::to_string(getpid())))
          .string();
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&] {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "damage_run: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return std::string(argv[++i]);
    };
    if (a == "--copies")
      copies = std::stoul(value());
    else if (a == "--jobs")
      jobs = std::stoi(value());
    else if (a == "--seconds")
      seconds = unsigned(std::stoul(value()));
    else if (a == "--game-seconds")
      gameSeconds = std::stod(value());
    else if (a == "--work")
      work = value();
    else if (a == "--no-stick")
      stick = false;
    else if (a == "--list")
      list = true;
    else {
      std::fprintf(stderr, "damage_run: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "damage_run: cannot read %s\n", argv[1]);
    return 2;
  }
  std::vector<uint8_t> original((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  std::vector<fuzz::DamagedCopy> made = fuzz::MakeDamagedCopies(original, copies);
  if (list) {
    for (size_t i = 0; i < made.size(); ++i)
      std::printf("%zu\t%zu bytes\t%s\n", i, made[i].bytes.size(), made[i].what.c_str());
    return 0;
  }

  std::vector<fuzz::CopyOutcome> outcomes =
      fuzz::PlayCopies(made, jobs, stick, seconds, work, gameSeconds);
  std::map<std::string, int> endings;
  int faults = 0;
  for (size_t i = 0; i < made.size(); ++i) {
    ++endings[outcomes[i].ending];
    if (!outcomes[i].fault.empty()) {
      ++faults;
      std::printf("FAULT copy %zu (%s): %s; kept in %s/copy-%zu\n", i, made[i].what.c_str(),
                  outcomes[i].fault.c_str(), work.c_str(), i);
    }
  }
  std::printf(
      "%zu damaged copies of %s (%zu bytes), %s\n", made.size(), argv[1], original.size(),
      stick ? "each played without and with the joystick" : "each played without the joystick");
  for (const auto& [ending, count] : endings) std::printf("%6d  %s\n", count, ending.c_str());
  std::printf("%d faults\n", faults);
  if (!faults) {
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
  }
  return faults ? 1 : 0;
}
