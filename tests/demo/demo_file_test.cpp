// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The demo file on its own: every record kind through the writer and the reader, and each
// kind of file the reader must refuse or take only in part.
#include "frontend/demo/demo_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/data_files.h"
#include "tests/support/posix_calls.h"
#include "tests/support/sanitizers.h"

namespace {

using frontend::DataIdentity;
using frontend::Demo;
using frontend::DemoCall;
using frontend::DemoCursor;
using frontend::DemoHeader;
using frontend::DemoRecord;
using frontend::DemoStatus;
using frontend::DemoWriter;
using Kind = DemoRecord::Kind;

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The header the tests share. Its `data` is also what they hand to ReadDemo as the identity of the
// data file at hand, so both sides agree unless a test changes one of them on purpose.
DemoHeader Header() {
  DemoHeader h;
  h.program = "blorp test";
  h.data = {12345, 0x0123456789ABCDEFull};
  h.timeOfDay = 0x0C0000;
  h.checkEvery = 8;
  return h;
}

// A record of one kind, filled in further by `fill` when there is one. Without it the fields keep
// their defaults, and a plain kPumps then stands for a single pump: three in a row are expected
// back as one with count 3. `fill` runs before Make returns, so lambdas may capture loop variables
// by reference.
DemoRecord Make(Kind kind, const std::function<void(DemoRecord&)>& fill = nullptr) {
  DemoRecord r;
  r.kind = kind;
  if (fill) fill(r);
  return r;
}

// Every record kind, each code form (a value in the code itself, and a number after it),
// and the ends of every field. No two Pumps records stand together, so none merge.
std::vector<DemoRecord> AllKinds() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<DemoRecord> all;
  // The inner loops put `n` itself into the three kNow kinds too, so these also go up to
  // UINT64_MAX. Each pass opens with its one Pumps record and twelve others follow, which keeps
  // the Pumps apart.
  for (uint64_t n : {uint64_t(1), uint64_t(64), uint64_t(65), uint64_t(1000000), UINT64_MAX}) {
    all.push_back(Make(Kind::kPumps, [&](DemoRecord& r) { r.count = n; }));
    for (Kind now : {Kind::kNowAfterRead, Kind::kNowAfterWait, Kind::kNowAt})
      for (uint64_t d : {uint64_t(0), uint64_t(31), uint64_t(32), n})
        all.push_back(Make(now, [&](DemoRecord& r) { r.count = d; }));
  }
  all.push_back(Make(Kind::kKey, [](DemoRecord& r) { r.scanCode = 0x48, r.charCode = 0; }));
  all.push_back(Make(Kind::kKey, [](DemoRecord& r) { r.scanCode = 0xFF, r.charCode = 0xFF; }));
  // Each value goes into x and its negative into y, so both fields see either sign. The NaN asks
  // something of DemoRecord's ==: the tests compare whole records, and a plain comparison of
  // doubles would call a NaN unequal to itself.
  for (double x : {-1.0, 0.015625, 1.0, nan, -std::numeric_limits<double>::infinity()})
    all.push_back(Make(Kind::kStick,
                       [&](DemoRecord& r) { r.flag = true, r.x = x, r.y = -x, r.buttons = 3; }));
  all.push_back(Make(Kind::kStick, [](DemoRecord& r) { r.flag = false, r.buttons = UINT32_MAX; }));
  all.push_back(Make(Kind::kQuit));
  for (DemoCall c :
       {DemoCall::kSleepUntil, DemoCall::kPresent, DemoCall::kSpeaker, DemoCall::kWriteOutput})
    all.push_back(Make(Kind::kDelivered, [&](DemoRecord& r) { r.call = c; }));
  for (bool answer : {false, true}) {
    all.push_back(Make(Kind::kDisplayAvailable, [&](DemoRecord& r) { r.flag = answer; }));
    for (bool open : {false, true})
      all.push_back(
          Make(Kind::kSetDisplay, [&](DemoRecord& r) { r.open = open, r.flag = answer; }));
  }
  // The values run from -4294967296 to 4294967295. UINT32_MAX is widened before the minus sign is
  // applied; negated as an unsigned 32-bit number it would wrap to 1.
  for (int64_t d : {int64_t(0), int64_t(-1), int64_t(UINT32_MAX), -int64_t(UINT32_MAX) - 1})
    all.push_back(Make(Kind::kTimeOfDay, [&](DemoRecord& r) { r.signedValue = d; }));
  // All eight bytes of this digest differ, so bytes lost or put in another order show up. The next
  // record takes the two counts to their limit instead.
  all.push_back(Make(Kind::kCheck, [](DemoRecord& r) {
    r.count = 32, r.speakerChanges = 0, r.digest = 0xFEDCBA9876543210ull;
  }));
  all.push_back(Make(Kind::kCheck,
                     [](DemoRecord& r) { r.count = UINT64_MAX, r.speakerChanges = UINT64_MAX; }));
  // These make six end records in a row, so the test that sends them through a file also shows
  // that the reader does not stop at the first kEnd.
  for (int code : {0, 1, 124, -1, INT32_MAX, INT32_MIN})
    all.push_back(Make(Kind::kEnd, [&](DemoRecord& r) { r.signedValue = code; }));
  return all;
}

// The header and then `blocks`, each a list of records; the trailer when `finish`.
std::vector<uint8_t> WriteDemo(const std::vector<std::vector<DemoRecord>>& blocks,
                               bool finish = true, const DemoHeader& header = Header()) {
  fixtures::TempDir dir;
  std::string path = (dir.path() / "d.demo").string();
  {
    // The writer has a scope of its own, so that it is gone before FileBytes reads the file. With
    // `finish` false this also makes the file of a recording that was killed: its blocks are
    // there, its trailer is not.
    DemoWriter writer;
    std::string error;
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot stand in a
    // function that has one to return. After a failed Open the rest therefore still runs.
    EXPECT_TRUE(writer.Open(path, header, &error)) << error;
    for (const auto& block : blocks) {
      for (const DemoRecord& r : block) writer.Add(r);
      // The caller sets the block borders, one block for each inner list, so a test knows which
      // records share a block.
      writer.EndBlock();
    }
    if (finish) writer.Finish();
  }
  return FileBytes(path);
}

// Reads a demo from its first record to its last through the cursor, which joins the blocks into a
// single sequence.
std::vector<DemoRecord> Records(const Demo& demo) {
  std::vector<DemoRecord> out;
  DemoCursor cursor(demo);
  DemoRecord r;
  while (cursor.Next(r)) out.push_back(r);
  return out;
}

// Encodes and decodes each record in memory, with no file or block around it. DecodeRecord returns
// how many bytes it used, so a result equal to the size shows that nothing was left over; 0 means
// the bytes hold no whole record.
TEST(DemoRecords, EveryKindComesBackAsWritten) {
  for (const DemoRecord& r : AllKinds()) {
    std::vector<uint8_t> bytes;
    frontend::EncodeRecord(r, bytes);
    DemoRecord back;
    EXPECT_EQ(frontend::DecodeRecord(bytes.data(), bytes.size(), back), bytes.size())
        << int(r.kind);
    EXPECT_TRUE(back == r) << int(r.kind) << " " << r.count;
    // Every byte is needed: any shorter piece holds no record.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
      EXPECT_EQ(frontend::DecodeRecord(bytes.data(), cut, back), 0u)
          << int(r.kind) << " cut " << cut;
  }
}

bool IsClock(const DemoRecord& r) {
  return r.kind == Kind::kNowAfterRead || r.kind == Kind::kNowAfterWait || r.kind == Kind::kNowAt;
}

TEST(DemoRecords, ThroughAFileInBlocks) {
  // Clock jumps past a day decode (above), but a file holding them is damaged (below).
  std::vector<DemoRecord> all = AllKinds();
  std::erase_if(all, [](const DemoRecord& r) {
    return IsClock(r) && r.count > frontend::kMaxDemoClockCycles;
  });
  std::vector<std::vector<DemoRecord>> blocks(3);
  for (size_t i = 0; i < all.size(); ++i) blocks[i * 3 / all.size()].push_back(all[i]);
  auto opened = frontend::ReadDemo(WriteDemo(blocks), Header().data, false);
  ASSERT_EQ(opened.status, DemoStatus::kOk) << opened.message;
  EXPECT_TRUE(opened.demo.complete);
  EXPECT_EQ(opened.demo.blocks, 3u);
  EXPECT_EQ(opened.demo.header.program, "blorp test");
  EXPECT_EQ(opened.demo.header.timeOfDay, 0x0C0000u);
  EXPECT_EQ(opened.demo.header.checkEvery, 8);
  EXPECT_EQ(Records(opened.demo), all);
}

// The writer joins Pumps records that follow each other and adds up their counts. The key must
// stay between the two runs, or a replay would deliver it at another pump, so the six records come
// back as three.
TEST(DemoRecords, PumpsInARowBecomeOneRunAndInputsBreakIt) {
  DemoRecord pump = Make(Kind::kPumps),
             key = Make(Kind::kKey, [](DemoRecord&r) { r.scanCode = 1; });
  auto opened =
      frontend::ReadDemo(WriteDemo({{pump, pump, pump, key, pump, pump}}), std::nullopt, false);
  ASSERT_EQ(opened.status, DemoStatus::kOk);
  std::vector<DemoRecord> want = {Make(Kind::kPumps, [](DemoRecord& r) { r.count = 3; }), key,
                                  Make(Kind::kPumps, [](DemoRecord& r) { r.count = 2; })};
  EXPECT_EQ(Records(opened.demo), want);
}

// ---- Files refused, and files taken in part ----

DemoRecord Clock(Kind kind, uint64_t count) {
  return Make(kind, [&](DemoRecord& r) { r.count = count; });
}

std::vector<uint8_t> Encoded(const std::vector<DemoRecord>& records) {
  std::vector<uint8_t> out;
  for (const DemoRecord& r : records) frontend::EncodeRecord(r, out);
  return out;
}

TEST(DemoOpen, ADayOfClockIsTakenWhole) {
  // Exactly a day, in one record or in pieces, is still a demo.
  for (const auto& records :
       {std::vector<DemoRecord>{Clock(Kind::kNowAfterRead, frontend::kMaxDemoClockCycles)},
        std::vector<DemoRecord>{Clock(Kind::kNowAfterWait, frontend::kMaxDemoClockCycles / 2),
                                Clock(Kind::kNowAfterRead, frontend::kMaxDemoClockCycles / 2)}}) {
    auto opened = frontend::ReadDemo(WriteDemo({records}), Header().data, false);
    ASSERT_EQ(opened.status, DemoStatus::kOk) << opened.message;
    EXPECT_EQ(Records(opened.demo), records);
  }
}

struct BadCase {
  const char* name;
  std::function<std::vector<uint8_t>(std::vector<uint8_t>)> damage;  // from a good demo
  DemoStatus status;
  const char* says;
};

TEST(DemoOpen, EachKindOfBadFileIsToldApart) {
  const DemoRecord pump = Make(Kind::kPumps);
  const std::vector<uint8_t> good =
      WriteDemo({{pump, Make(Kind::kQuit), pump}, {Make(Kind::kEnd)}});
  const size_t headerSize = frontend::EncodeHeader(Header()).size();
  // The good demo's header, then blocks made by hand: (number, payload).
  auto blocks = [&](std::vector<std::pair<uint32_t, std::vector<uint8_t>>> made) {
    return [=](std::vector<uint8_t> b) {
      b.resize(headerSize);
      for (const auto& [number, payload] : made) {
        std::vector<uint8_t> block = frontend::EncodeBlock(number, payload);
        b.insert(b.end(), block.begin(), block.end());
      }
      return b;
    };
  };
  auto flip = [](size_t at) {
    return [at](std::vector<uint8_t> b) {
      b[at] ^= 0x20;
      return b;
    };
  };
  const BadCase cases[] = {
      {"empty", [](auto) { return std::vector<uint8_t>{}; }, DemoStatus::kNotADemo,
       "not a blorp demo"},
      {"text",
       [](auto) {
         return std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'};
       },
       DemoStatus::kNotADemo, "not a blorp demo"},
      {"magic", flip(3), DemoStatus::kNotADemo, "not a blorp demo"},
      {"newer",
       [&](std::vector<uint8_t> b) {
         DemoHeader newer = Header();
         newer.version = 2;
         std::vector<uint8_t> header = frontend::EncodeHeader(newer);
         std::copy(header.begin(), header.end(), b.begin());
         return b;
       },
       DemoStatus::kNewerFormat, "format 2, newer than this program reads (1)"},
      // A flipped bit in the version (format 257, format 33) is damage, not a newer program's.
      {"version high byte", flip(9), DemoStatus::kCorrupt, "header damaged"},
      {"version low byte", flip(8), DemoStatus::kCorrupt, "header damaged"},
      {"newer, its header cut",
       [&](std::vector<uint8_t> b) {
         b[8] = 2;
         return std::vector<uint8_t>(b.begin(), b.begin() + long(headerSize) - 1);
       },
       DemoStatus::kTruncated, "cut short inside its header"},
      {"magic only",
       [](std::vector<uint8_t> b) { return std::vector<uint8_t>(b.begin(), b.begin() + 8); },
       DemoStatus::kTruncated, "cut short inside its header"},
      {"header cut",
       [&](std::vector<uint8_t> b) {
         return std::vector<uint8_t>(b.begin(), b.begin() + long(headerSize) - 1);
       },
       DemoStatus::kTruncated, "cut short inside its header"},
      {"header byte", flip(12), DemoStatus::kCorrupt, "header damaged"},
      {"block byte", flip(headerSize + 8), DemoStatus::kCorrupt, "block 0 fails its CRC"},
      {"block tag", flip(headerSize), DemoStatus::kCorrupt, "block 0 has a bad tag"},
      {"second block byte", flip(headerSize + 10 + 8), DemoStatus::kCorrupt,
       "block 1 fails its CRC"},
      {"blocks swapped", blocks({{1, {0x00}}, {0, {0x00}}}), DemoStatus::kCorrupt,
       "block 0 fails its CRC"},
      {"bad record", blocks({{0, {0x00, 0xFF}}}), DemoStatus::kCorrupt,
       "block 0 holds a bad record"},
      {"record across blocks", blocks({{0, {0x84, 0x48}}, {1, {0x00}}}), DemoStatus::kCorrupt,
       "block 0 holds a bad record"},
      {"empty block", blocks({{0, {}}}), DemoStatus::kCorrupt, "block 0 is empty"},
      {"clock jump of 2^62", blocks({{0, Encoded({Clock(Kind::kNowAfterRead, 1ull << 62)})}}),
       DemoStatus::kCorrupt, "block 0 moves the clock past a day"},
      {"clock jump past a day",
       blocks({{0, Encoded({Clock(Kind::kNowAfterWait, frontend::kMaxDemoClockCycles + 1)})}}),
       DemoStatus::kCorrupt, "block 0 moves the clock past a day"},
      {"clock set past a day", blocks({{0, Encoded({Clock(Kind::kNowAt, UINT64_MAX)})}}),
       DemoStatus::kCorrupt, "block 0 moves the clock past a day"},
      {"clock past a day in steps",
       blocks({{0, Encoded({Clock(Kind::kNowAfterRead, frontend::kMaxDemoClockCycles)})},
               {1, Encoded({Clock(Kind::kNowAfterRead, 1)})}}),
       DemoStatus::kCorrupt, "block 1 moves the clock past a day"},
      {"end mark byte", flip(good.size() - 2), DemoStatus::kCorrupt, "end mark does not match"},
      {"bytes after the end mark",
       [](std::vector<uint8_t> b) {
         b.push_back(0);
         return b;
       },
       DemoStatus::kCorrupt, "bytes after its end mark"},
  };
  for (const BadCase& c : cases) {
    auto opened = frontend::ReadDemo(c.damage(good), Header().data, false, "x.demo");
    EXPECT_EQ(opened.status, c.status) << c.name;
    EXPECT_NE(opened.message.find(c.says), std::string::npos) << c.name << ": " << opened.message;
    EXPECT_EQ(opened.message.rfind("x.demo: ", 0), 0u) << c.name;
    EXPECT_EQ(opened.message.find('\n'), std::string::npos) << c.name;
    EXPECT_EQ(frontend::DemoExitCode(opened.status), 2) << c.name;
    EXPECT_TRUE(opened.demo.records.empty()) << c.name;
  }
  EXPECT_EQ(frontend::DemoExitCode(DemoStatus::kOk), 0);
}

// Every bit of a whole demo is covered by a CRC: flipped, the demo is refused, never taken as
// one cut short. A flip in a block's length that sends it past the file's end is damage too,
// as the file ends in a whole trailer.
TEST(DemoOpen, EverySingleBitFlipOfAWholeDemoIsRefused) {
  std::vector<DemoRecord> keys;
  for (int i = 0; i < 120; ++i)
    keys.push_back(Make(Kind::kKey, [&](DemoRecord& r) { r.scanCode = uint8_t(i); }));
  const std::vector<uint8_t> good = WriteDemo(
      {{Make(Kind::kPumps), Make(Kind::kQuit)}, keys, {Make(Kind::kPumps)}, {Make(Kind::kEnd)}});
  ASSERT_EQ(frontend::ReadDemo(good, Header().data, false).status, DemoStatus::kOk);
  int pastTheEnd = 0;
  for (size_t bit = 0; bit < good.size() * 8; ++bit) {
    std::vector<uint8_t> bad = good;
    bad[bit / 8] ^= uint8_t(1u << (bit % 8));
    auto opened = frontend::ReadDemo(bad, Header().data, false, "x.demo");
    EXPECT_NE(opened.status, DemoStatus::kOk) << "bit " << bit << ": " << opened.message;
    EXPECT_TRUE(opened.demo.records.empty()) << "bit " << bit;
    if (opened.message.find("length runs past the end of the file") != std::string::npos)
      ++pastTheEnd;
  }
  // The high bits of every block's length, at least, send it past the end.
  EXPECT_GE(pastTheEnd, 4 * 4);
}

// With no trailer, a block that runs past the end is a cut only when its bytes are not all
// there: a damaged length over a whole block is damage all the same.
TEST(DemoOpen, AnUnfinishedDemoWithADamagedLengthIsRefused) {
  const DemoRecord quit = Make(Kind::kQuit);
  const std::vector<uint8_t> unfinished = WriteDemo({{quit}, {quit, Make(Kind::kPumps)}}, false);
  const size_t lastLength = unfinished.size() - 9 + 1;  // the last block is 9 bytes
  for (size_t bit = 0; bit < 16; ++bit) {
    std::vector<uint8_t> bad = unfinished;
    bad[lastLength + bit / 8] ^= uint8_t(1u << (bit % 8));
    auto opened = frontend::ReadDemo(bad, Header().data, false);
    EXPECT_EQ(opened.status, DemoStatus::kCorrupt) << "bit " << bit << ": " << opened.message;
  }
  // Cut inside that block, the demo holds the block before.
  auto cut = frontend::ReadDemo({unfinished.begin(), unfinished.end() - 1}, Header().data, false);
  ASSERT_EQ(cut.status, DemoStatus::kOk) << cut.message;
  EXPECT_EQ(Records(cut.demo), std::vector<DemoRecord>{quit});
  EXPECT_NE(cut.message.find("last block is cut short"), std::string::npos) << cut.message;
}

// A file of any size is looked at before it is read: one that is no demo or is over the limit
// is refused at once, and the data file is hashed as it streams, so neither takes memory for
// its size (checked in a child process held to a little more address space than it has).
TEST(DemoOpen, AHugeFileIsLookedAtBeforeItIsRead) {
  fixtures::TempDir dir;
  std::string data = dir.Write("blorp.dat", {1, 2, 3});
  auto sparse = [&](const std::string& name, const std::vector<uint8_t>& start, uint64_t size) {
    std::string path = dir.Write(name, start);
    EXPECT_EQ(truncate(path.c_str(), off_t(size)), 0);
    return path;
  };
  DemoHeader header = Header();
  header.data = *frontend::IdentifyDataFile(data);
  const std::vector<uint8_t> head = WriteDemo({{Make(Kind::kQuit)}}, true, header);
  const std::string noDemo = sparse("zeros.demo", {}, 3ull << 30);
  const std::string tooBig = sparse("big.demo", head, frontend::kMaxDemoBytes + 1);
  const std::string bigData = sparse("big.dat", {}, 256ull << 20);
  struct Case {
    std::string path;
    DemoStatus status;
    std::string says;
  } const cases[] = {
      {noDemo, DemoStatus::kNotADemo, noDemo + ": not a blorp demo"},
      {tooBig, DemoStatus::kTooBig,
       tooBig + ": too big to be a demo (67108865 bytes; a demo holds at most 67108864)"},
  };
  for (const Case& c : cases) {
    auto opened = frontend::OpenDemo(c.path, data, false);
    EXPECT_EQ(opened.status, c.status) << c.path;
    EXPECT_EQ(opened.message, c.says);
    EXPECT_EQ(frontend::DemoExitCode(opened.status), 2);
  }
  // Just under the limit the body is read and its blocks checked.
  const std::string under = sparse("under.demo", head, frontend::kMaxDemoBytes);
  EXPECT_EQ(frontend::OpenDemo(under, data, false).status, DemoStatus::kCorrupt);

  // The streamed hash is the hash of every byte, across many reads.
  std::vector<uint8_t> bytes(300000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + i / 251);
  EXPECT_EQ(frontend::IdentifyDataFile(dir.Write("long.dat", bytes)),
            (DataIdentity{bytes.size(), platform::Fnv1a64(bytes.data(), bytes.size())}));

  if (fixtures::kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space";
  std::vector<uint8_t> zeros(1 << 16);
  uint64_t zerosHash = platform::kFnv1a64Basis;
  for (int i = 0; i < 256 * 16; ++i)
    zerosHash = platform::Fnv1a64(zeros.data(), zeros.size(), zerosHash);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Room for a few buffers, not for any of these files.
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (32u << 20);
    rlimit limit{room, room};
    if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(10);
    for (const Case& c : cases)
      if (frontend::OpenDemo(c.path, data, false).status != c.status) _exit(11);
    auto id = frontend::IdentifyDataFile(bigData);
    if (!id || id->size != 256ull << 20 || id->hash != zerosHash) _exit(12);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit set, 11: a demo, 12: the data file";
}

TEST(DemoOpen, AnotherDataFileIsRefusedUnlessForced) {
  const std::vector<uint8_t> good = WriteDemo({{Make(Kind::kQuit), Make(Kind::kPumps)}});
  // The same length and a hash that differs only in its last digit, so the hash alone must tell
  // the two files apart.
  const DataIdentity other{12345, 0x0123456789ABCDEEull};
  auto refused = frontend::ReadDemo(good, other, false);
  EXPECT_EQ(refused.status, DemoStatus::kOtherData);
  EXPECT_NE(
      refused.message.find("another data file (12345 bytes, FNV-1a 64 0123456789abcdef; this one: "
                           "12345 bytes, 0123456789abcdee)"),
      std::string::npos)
      << refused.message;
  EXPECT_EQ(frontend::DemoExitCode(refused.status), 2);
  // Force turns the refusal into kOk without hiding it: otherData is set and the message still
  // tells of it.
  auto forced = frontend::ReadDemo(good, other, true);
  EXPECT_EQ(forced.status, DemoStatus::kOk);
  EXPECT_TRUE(forced.demo.otherData);
  EXPECT_NE(forced.message.find("replayed by force"), std::string::npos);
  EXPECT_EQ(Records(forced.demo).size(), 2u);
}

// A file's first bytes tell a demo from anything else (a data file, say), whatever its name;
// what follows them does not count, and fewer than the mark are none.
TEST(DemoOpen, TheFirstBytesTellADemo) {
  const std::vector<uint8_t> demo = WriteDemo({{Make(Kind::kQuit)}});
  std::vector<uint8_t> flipped = demo;
  flipped[3] ^= 0x20;  // the mark in another case
  const std::string data = "BLORPDA\x1a";
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t count;
    bool isDemo;
  } cases[] = {
      {"a whole demo", demo, demo.size(), true},
      {"its mark alone", demo, frontend::kDemoMagicBytes, true},
      {"one byte short of its mark", demo, frontend::kDemoMagicBytes - 1, false},
      {"the mark in another case", flipped, flipped.size(), false},
      {"another file", std::vector<uint8_t>(data.begin(), data.end()), data.size(), false},
      {"nothing", {}, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(frontend::StartsAsDemo(c.bytes.data(), c.count), c.isDemo) << c.name;
}

// A recording stopped by a crash or a kill: every whole block is kept, the rest is ignored.
TEST(DemoOpen, ACutShortEndKeepsTheWholeBlocks) {
  const DemoRecord key = Make(Kind::kKey, [](DemoRecord& r) { r.scanCode = 0x4D; });
  const DemoRecord pumps = Make(Kind::kPumps, [](DemoRecord& r) { r.count = 2; });
  const std::vector<uint8_t> full = WriteDemo({{key, pumps}, {Make(Kind::kQuit), pumps}});
  const std::vector<uint8_t> unfinished =
      WriteDemo({{key, pumps}, {Make(Kind::kQuit), pumps}}, false);
  // The trailer is the whole difference between a finished and an unfinished file, and the cuts
  // below count on its 9 bytes.
  ASSERT_EQ(unfinished.size() + 9, full.size());
  // The second block is 9 bytes, and so is the trailer.
  for (size_t cut : {size_t(0), size_t(1), size_t(6), size_t(7), size_t(9)}) {
    // Each pass drops the trailer and `cut` bytes more. 0 leaves both blocks whole; 1, 6 and 7
    // break off the second; 9 takes all of it, so the file ends exactly where the first block
    // does.
    auto opened = frontend::ReadDemo(std::vector<uint8_t>(full.begin(), full.end() - long(9 + cut)),
                                     std::nullopt, false);
    ASSERT_EQ(opened.status, DemoStatus::kOk) << cut << ": " << opened.message;
    EXPECT_FALSE(opened.demo.complete);
    EXPECT_NE(opened.message.find("replays up to"), std::string::npos) << opened.message;
    std::vector<DemoRecord> want = {key, pumps};
    if (cut == 0) want = {key, pumps, Make(Kind::kQuit), pumps};
    EXPECT_EQ(Records(opened.demo), want) << cut;
  }
  // Here 4 of the trailer's 9 bytes are lost. Both blocks still give their four records, but an
  // end mark cut short counts as none, unlike a damaged one of full length, which is refused.
  auto endCut =
      frontend::ReadDemo(std::vector<uint8_t>(full.begin(), full.end() - 4), std::nullopt, false);
  EXPECT_EQ(endCut.status, DemoStatus::kOk);
  EXPECT_EQ(Records(endCut.demo).size(), 4u);
  EXPECT_FALSE(endCut.demo.complete);
}

TEST(DemoOpen, FilesOnDisk) {
  fixtures::TempDir dir;
  std::string data = dir.Write("blorp.dat", {1, 2, 3});
  auto id = frontend::IdentifyDataFile(data);
  ASSERT_TRUE(id);
  uint8_t bytes[] = {1, 2, 3};
  EXPECT_EQ(*id, (DataIdentity{3, platform::Fnv1a64(bytes, 3)}));
  DemoHeader header = Header();
  header.data = *id;
  std::string demo = dir.Write("a.demo", WriteDemo({{Make(Kind::kQuit)}}, true, header));
  EXPECT_EQ(frontend::OpenDemo(demo, data, false).status, DemoStatus::kOk);
  auto missing = frontend::OpenDemo((dir.path() / "none.demo").string(), data, false);
  EXPECT_EQ(missing.status, DemoStatus::kUnreadable);
  EXPECT_EQ(frontend::OpenDemo(dir.path().string(), data, false).status, DemoStatus::kUnreadable);
  EXPECT_EQ(frontend::OpenDemo(demo, (dir.path() / "none.dat").string(), false).status,
            DemoStatus::kUnreadable);
  EXPECT_EQ(frontend::DemoExitCode(missing.status), 2);

  // The writer never replaces a file, and refuses a header it could not read back.
  DemoWriter writer;
  std::string error;
  EXPECT_FALSE(writer.Open(demo, Header(), &error));
  EXPECT_NE(error.find("cannot create"), std::string::npos);
  EXPECT_EQ(FileBytes(demo).size(), WriteDemo({{Make(Kind::kQuit)}}, true, header).size());
  DemoHeader unnamed = Header();
  unnamed.program = std::string(33, 'x');
  EXPECT_FALSE(writer.Open((dir.path() / "b.demo").string(), unnamed, &error));
}

TEST(DemoChecksums, KnownValues) {
  const uint8_t text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(platform::Crc32(text, 9), 0xCBF43926u);  // the CRC-32 check value
  EXPECT_EQ(platform::Crc32(text + 4, 5, platform::Crc32(text, 4)), 0xCBF43926u);
  EXPECT_EQ(platform::Fnv1a64(nullptr, 0), 0xCBF29CE484222325ull);
  const uint8_t a[] = {'a'};
  EXPECT_EQ(platform::Fnv1a64(a, 1), 0xAF63DC4C8601EC8Cull);
}

}  // namespace
