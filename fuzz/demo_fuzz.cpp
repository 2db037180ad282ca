// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// fuzz_demo: arbitrary bytes read as a demo file. Input: one flag byte, then either the demo
// file itself (flag bit 0 clear) or records that go into valid blocks behind a valid header
// (bit 0 set), so that the replay sees records the CRCs would otherwise keep out.
// Every read must end in one of the reader's results; every record it takes must come back
// the same through the encoder; an opened demo (forced past its data file) is replayed
// against a small program that makes every kind of host call, and the replay must end with
// an outcome, never a hang, a crash or a read outside the demo.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "frontend/demo/demo_file.h"
#include "frontend/demo/demo_host.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos.h"
#include "platform/kit.h"

namespace {

// A loop over the machine's services with no wait that only pumps, so that every turn
// asks the demo for a clock read and the replay moves on.
void Exerciser() {
  if (TestMode(20, 4) == 0) DosExit(1);
  SetMode(20);
  int stick = JoyInit(1);
  for (int turn = 0; turn < 400; ++turn) {
    int16_t key = 0, aux = 0;
    PollKey(key, aux);
    if (key == 27) break;
    if (stick == 0) {
      SetColor(JoyX(1) & 0xFF);
      if (JoyButtons(1) == 3) break;
    }
    FillRect(int16_t(turn % 300), int16_t(turn % 300 + 10), 0, 20);
    CopyPage(0, 0);
    if (turn % 7 == 0) Tone(440 + turn, 1);
    Stall(uint16_t(100 + aux));
  }
  SetMode(3);
  DosWriteLine("done");
  DosExit(0);
}

// The records in blocks of up to 97 bytes (cut wherever, so records may straddle them)
// behind a header with checks every 4 presents; the trailer when flag bit 1 is set.
std::vector<uint8_t> Wrapped(uint8_t flags, const uint8_t* data, size_t size) {
  frontend::DemoHeader header;
  header.program = "fuzz";
  header.data = {1, 2};
  header.checkEvery = 4;
  std::vector<uint8_t> out = frontend::EncodeHeader(header);
  uint32_t blocks = 0;
  for (size_t at = 0; at < size; at += 97) {
    std::vector<uint8_t> payload(data + at, data + std::min(size, at + 97));
    std::vector<uint8_t> block = frontend::EncodeBlock(blocks++, payload);
    out.insert(out.end(), block.begin(), block.end());
  }
  if (flags & 2) {
    std::vector<uint8_t> trailer =
        frontend::EncodeTrailer(blocks, platform::Crc32(out.data(), out.size()));
    out.insert(out.end(), trailer.begin(), trailer.end());
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  std::vector<uint8_t> bytes = (flags & 1) ? Wrapped(flags, data + 1, size - 1)
                                           : std::vector<uint8_t>(data + 1, data + size);
  size = bytes.size();
  frontend::DemoOpenResult opened = frontend::ReadDemo(bytes, frontend::DataIdentity{1, 2}, true);
  FUZZ_CHECK(!opened.message.empty() || opened.status == frontend::DemoStatus::kOk);
  if (opened.status != frontend::DemoStatus::kOk) {
    FUZZ_CHECK(frontend::DemoExitCode(opened.status) == 2);
    FUZZ_CHECK(opened.demo.records.empty());
    return 0;
  }
  FUZZ_CHECK(opened.demo.records.size() <= size);
  frontend::DemoCursor cursor(opened.demo);
  frontend::DemoRecord record;
  size_t records = 0;
  while (cursor.Next(record)) {
    std::vector<uint8_t> again;
    frontend::EncodeRecord(record, again);
    frontend::DemoRecord back;
    FUZZ_CHECK(frontend::DecodeRecord(again.data(), again.size(), back) == again.size());
    FUZZ_CHECK(back == record);
    ++records;
  }
  FUZZ_CHECK(records <= opened.demo.records.size());

  fuzz::FreshMachine();
  frontend::ReplayStats stats = frontend::ReplayHeadless(opened.demo, Exerciser);
  FUZZ_CHECK(!stats.message.empty());
  FUZZ_CHECK(stats.outcome != frontend::ReplayOutcome::kLeft);
  FUZZ_CHECK(stats.digest.frames <= 2 * 400 + 2);
  return 0;
}
