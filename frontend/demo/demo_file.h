// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Demo files: a header naming the program and the data file, then records in small blocks,
// each with its own length and CRC-32, then an optional trailer. Layout: docs/demo-format.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/checksums.h"

namespace frontend {

// ---- The data file a demo belongs to ----
struct DataIdentity {
  uint64_t size = 0;  // bytes
  uint64_t hash = 0;  // FNV-1a 64 of every byte
  bool operator==(const DataIdentity&) const = default;
};
// Nothing when the file cannot be read.
std::optional<DataIdentity> IdentifyDataFile(const std::string& path);

// ---- The header ----
inline constexpr uint16_t kDemoFormatVersion = 1;
inline constexpr size_t kDemoMagicBytes = 8;  // a demo's first bytes, its mark
// Whether a file's first `count` bytes (at least kDemoMagicBytes) are a demo's mark.
bool StartsAsDemo(const uint8_t* bytes, size_t count);
inline constexpr size_t kMaxProgramLength = 32;  // characters of the program's version
struct DemoHeader {
  uint16_t version = kDemoFormatVersion;
  std::string program;       // the recording program's version, 1 to 32 characters
  DataIdentity data;         // the data file it ran on
  uint32_t timeOfDay = 0;    // BIOS ticks since midnight when recording began
  uint16_t checkEvery = 32;  // presents between state checks; 0 = none
};

// ---- Records ----
// A host call that writes no record of its own, named when input arrived during it.
enum class DemoCall : uint8_t { kSleepUntil = 0, kPresent = 1, kSpeaker = 2, kWriteOutput = 3 };

struct DemoRecord {
  enum class Kind : uint8_t {
    kPumps,             // `count` Pump() calls; inputs written before it came in the first
    kNowAfterRead,      // Now() answered the previous answer + `count` cycles
    kNowAfterWait,      // Now() answered the last SleepUntil's `until` + `count` cycles
    kNowAt,             // Now() answered `count` cycles
    kKey,               // PushKeystroke(scanCode, charCode)
    kStick,             // SetStick(flag = connected, x, y, buttons)
    kQuit,              // RequestQuit()
    kDelivered,         // inputs written before it came during a `call`
    kDisplayAvailable,  // DisplayAvailable() answered `flag`
    kSetDisplay,        // SetDisplay(open) answered `flag`
    kTimeOfDay,         // TimeOfDay() answered the header's time of day + `signedValue`
    kCheck,             // after `count` presents and `speakerChanges` speaker changes: `digest`
    kEnd,               // Exit(`signedValue`)
  };
  Kind kind = Kind::kPumps;
  uint64_t count = 1;
  int64_t signedValue = 0;
  bool flag = false;
  bool open = false;
  uint8_t scanCode = 0, charCode = 0;
  double x = 0, y = 0;  // compared bit for bit
  unsigned buttons = 0;
  DemoCall call = DemoCall::kSleepUntil;
  uint64_t speakerChanges = 0;
  uint64_t digest = 0;
  bool operator==(const DemoRecord& other) const;
  bool IsInput() const { return kind == Kind::kKey || kind == Kind::kStick || kind == Kind::kQuit; }
};

// ---- Encoding (what the writer and the reader use) ----
std::vector<uint8_t> EncodeHeader(const DemoHeader& header);
// A block of `payload` (1 to 65,535 bytes of whole records), block `number` counted from 0.
std::vector<uint8_t> EncodeBlock(uint32_t number, const std::vector<uint8_t>& payload);
// The trailer after `blocks` blocks, `fileCrc` the CRC-32 of every byte before it.
std::vector<uint8_t> EncodeTrailer(uint32_t blocks, uint32_t fileCrc);
void EncodeRecord(const DemoRecord& record, std::vector<uint8_t>& out);
// Decodes one record from the front of `bytes`; the bytes it took, 0 when they hold none.
size_t DecodeRecord(const uint8_t* bytes, size_t count, DemoRecord& record);

// ---- Writing, as the game goes ----
class DemoWriter {
 public:
  DemoWriter() = default;
  ~DemoWriter();  // ends the last block; no trailer
  DemoWriter(const DemoWriter&) = delete;
  DemoWriter& operator=(const DemoWriter&) = delete;
  // Creates `path`, never replacing a file, and writes the header; false with `error` set
  // (a header that cannot be written leaves no file).
  bool Open(const std::string& path, const DemoHeader& header, std::string* error);
  // Called once, at the first write that fails, with "PATH: reason" (errno's message).
  void OnFailure(std::function<void(const std::string& reason)> callback);
  // A frame was presented; it is kept once the block holding the records before it is.
  void NoteFrame() { ++blockFrames_; }
  // Appends a record; a Pumps record right after another merges into it.
  void Add(const DemoRecord& record);
  // Writes the records added since the last block as one block and flushes it.
  void EndBlock();
  // Ends the last block, writes the trailer and closes the file.
  void Finish();
  bool Failed() const { return failed_; }              // a write failed; what followed was dropped
  uint64_t FramesKept() const { return framesKept_; }  // frames the written blocks replay to

 private:
  void FlushRun();
  void Write(const std::vector<uint8_t>& bytes);
  void Flush();
  void Fail(int error);
  FILE* file_ = nullptr;
  std::string path_;
  bool failed_ = false;
  std::string failure_;  // errno's message for the failed write
  std::function<void(const std::string&)> onFailure_;
  uint64_t blockFrames_ = 0;  // frames since the last block written
  uint64_t framesKept_ = 0;
  std::vector<uint8_t> block_;  // records of the block being filled
  DemoRecord run_;              // the Pumps record still growing
  bool runOpen_ = false;
  uint32_t blocks_ = 0;
  uint32_t fileCrc_ = 0;  // of every byte written so far
};

// ---- Reading ----
enum class DemoStatus {
  kOk,
  kUnreadable,
  kNotADemo,
  kNewerFormat,
  kOtherData,
  kTruncated,
  kCorrupt,
  kTooBig,
};

// A demo holds at most this (64 MiB): its clock moves at most a day, and a day of idle play
// comes to about 4 MB; a bigger file is refused before it is read.
inline constexpr uint64_t kMaxDemoBytes = uint64_t(64) << 20;

// No game runs a day: a clock record that moves the clock more than this, or clock records
// that together move it more (their counts added up), make a demo damaged.
inline constexpr uint64_t kMaxDemoClockCycles = 86400ull * 1193182;  // a day of timer cycles

struct Demo {
  DemoHeader header;
  std::vector<uint8_t> records;  // every whole block's records, one after the other
  uint32_t blocks = 0;           // whole blocks read
  bool complete = false;         // the trailer was there: the recording ended cleanly
  bool otherData = false;        // recorded on another data file, opened by force
};

struct DemoOpenResult {
  DemoStatus status = DemoStatus::kOk;
  std::string message;  // one line; for kOk a note, or empty
  Demo demo;
};

// `data`: the data file the replay will use (nothing: not checked). A demo recorded on
// another data file is refused unless `force`. A cut-off last block or a missing trailer
// is no error: the demo holds what came before, and `message` says so. A block that runs past
// the end of a file ending in a whole trailer is damage, not a cut.
DemoOpenResult ReadDemo(const std::vector<uint8_t>& bytes, const std::optional<DataIdentity>& data,
                        bool force, const std::string& name = "demo");
// Looks at the header before reading on, and refuses a file over kMaxDemoBytes unread.
DemoOpenResult OpenDemo(const std::string& path, const std::string& dataPath, bool force);
// The process's exit code for a status: 0 for kOk, kRefusedExitCode for every refusal.
inline constexpr int kRefusedExitCode = 2;  // a command line, or a file it names, refused
int DemoExitCode(DemoStatus status);

// The most frames a replay of `demo` can present, as its records tell: up to the check after
// its last one when it has checks and is on its own data file; else one a clock read, as the
// game reads the clock for every frame it paces.
uint64_t MostFrames(const Demo& demo);

// The records of an opened demo, in order.
class DemoCursor {
 public:
  explicit DemoCursor(const Demo& demo) : bytes_(&demo.records) {}
  // False at the end (an opened demo's records always decode).
  bool Next(DemoRecord& record);

 private:
  const std::vector<uint8_t>* bytes_;
  size_t at_ = 0;
};

}  // namespace frontend
