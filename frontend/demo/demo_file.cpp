// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Demo files: the header, the record codes, blocks with their own CRC-32, the trailer, and
// the checks that tell a damaged or foreign file from a demo cut short by a crash.
#include "frontend/demo/demo_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "frontend/system/files.h"
#include "platform/host_files.h"

namespace frontend {

using platform::Crc32;
using platform::Fnv1a64;

namespace {

constexpr uint8_t kMagic[kDemoMagicBytes] = {'B', 'L', 'O', 'R', 'P', 'D', 'E', 'M'};
constexpr uint8_t kBlockTag = 'B', kTrailerTag = 'E';
constexpr size_t kBlockHead = 7;    // tag, length (2), CRC (4)
constexpr size_t kTrailerSize = 9;  // tag, block count (4), CRC (4)
// The header: magic, version and the program's length (11 bytes), the program's version,
// then 26 bytes of data file, time of day, check interval and CRC.
constexpr size_t HeaderSize(size_t programLength) { return 11 + programLength + 26; }
constexpr size_t kMaxHeaderSize = HeaderSize(kMaxProgramLength);
// A block is written once it holds this much, so a crash loses little; the length field
// could hold up to 65,535.
constexpr size_t kBlockTarget = 4000;

// Record codes. The first 128 carry a small value in the code itself: the runs of empty
// pumps and the clock reads a frame is made of.
constexpr uint8_t kPumpsShort = 0x00;      // 0x00-0x3F: 1 to 64 pumps
constexpr uint8_t kAfterReadShort = 0x40;  // 0x40-0x5F: previous read + 0 to 31
constexpr uint8_t kAfterWaitShort = 0x60;  // 0x60-0x7F: the wait's until + 0 to 31
constexpr uint8_t kPumpsLong = 0x80, kAfterReadLong = 0x81, kAfterWaitLong = 0x82, kNowAt = 0x83;
constexpr uint8_t kKey = 0x84, kStick = 0x85, kQuit = 0x86, kDelivered = 0x87;
constexpr uint8_t kDisplayAvailable = 0x88;  // + answer
constexpr uint8_t kSetDisplay = 0x8A;        // + 2 x open + answer
constexpr uint8_t kTimeOfDay = 0x8E, kCheck = 0x8F, kEnd = 0x90;

void PutLe(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}
uint64_t GetLe(const uint8_t* bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value |= uint64_t(bytes[i]) << (8 * i);
  return value;
}

void PutVarint(std::vector<uint8_t>& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(uint8_t(value | 0x80));
    value >>= 7;
  }
  out.push_back(uint8_t(value));
}
uint64_t ZigZag(int64_t value) { return (uint64_t(value) << 1) ^ uint64_t(value >> 63); }
int64_t UnZigZag(uint64_t value) { return int64_t(value >> 1) ^ -int64_t(value & 1); }

void PutDouble(std::vector<uint8_t>& out, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  PutLe(out, bits, 8);
}

// Reads from a record's bytes; any read past the end or overlong number spoils it.
class Reader {
 public:
  Reader(const uint8_t* bytes, size_t count) : bytes_(bytes), count_(count) {}
  uint8_t U8() {
    if (at_ >= count_) return Spoil(), 0;
    return bytes_[at_++];
  }
  uint64_t Le(int bytes) {
    if (count_ - at_ < size_t(bytes)) return Spoil(), 0;
    uint64_t value = GetLe(bytes_ + at_, bytes);
    at_ += size_t(bytes);
    return value;
  }
  uint64_t Varint() {
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      uint8_t byte = U8();
      if (!ok_) return 0;
      if (shift == 63 && byte > 1) break;  // more than 64 bits
      value |= uint64_t(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) return value;
    }
    return Spoil(), 0;
  }
  double Double() {
    uint64_t bits = Le(8);
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
  }
  void Spoil() { ok_ = false; }
  bool ok() const { return ok_; }
  size_t used() const { return at_; }

 private:
  const uint8_t* bytes_;
  size_t count_;
  size_t at_ = 0;
  bool ok_ = true;
};

std::string Hex(uint64_t value) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Opens a regular file for reading; -1 with `error` set. Non-blocking, so a named pipe
// cannot hold the open.
int OpenRegularFile(const std::string& path, struct stat& st, std::string* error) {
  int fd = platform::OpenRegularFile(path);
  if (fd < 0) {
    if (error) *error = fd == -1 ? std::strerror(errno) : "not a regular file";
    return -1;
  }
  if (fstat(fd, &st) != 0) {
    if (error) *error = std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

// Reads `fd` to its end, or until `limit` bytes, handing each piece to `take`; the errno of a
// failed read, or 0.
int ReadPieces(int fd, uint64_t limit, const std::function<void(const uint8_t*, size_t)>& take) {
  uint8_t chunk[1 << 16];
  while (limit > 0) {
    ssize_t got = read(fd, chunk, size_t(std::min<uint64_t>(sizeof chunk, limit)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    take(chunk, size_t(got));
    limit -= uint64_t(got);
  }
  return 0;
}

// Reads from `fd` into `bytes` until it holds `limit` bytes or the file ends.
int ReadUpTo(int fd, std::vector<uint8_t>& bytes, size_t limit) {
  if (bytes.size() >= limit) return 0;
  return ReadPieces(fd, limit - bytes.size(), [&](const uint8_t* piece, size_t count) {
    bytes.insert(bytes.end(), piece, piece + count);
  });
}

std::string TooBig(uint64_t size) {
  return "too big to be a demo (" + std::to_string(size) + " bytes; a demo holds at most " +
         std::to_string(kMaxDemoBytes) + ")";
}

// Adds a clock record's count to `moved`, the clock's movement so far; false once either
// passes a day, which no game reaches and a wait would take that long to reach.
bool ClockWithinADay(const DemoRecord& r, uint64_t& moved) {
  using Kind = DemoRecord::Kind;
  if (r.kind != Kind::kNowAfterRead && r.kind != Kind::kNowAfterWait && r.kind != Kind::kNowAt)
    return true;
  if (r.count > kMaxDemoClockCycles - std::min(moved, kMaxDemoClockCycles)) return false;
  moved += r.count;
  return true;
}

bool ProgramNameValid(const std::string& program) {
  if (program.empty() || program.size() > kMaxProgramLength) return false;
  for (char c : program)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

}  // namespace

std::optional<DataIdentity> IdentifyDataFile(const std::string& path) {
  // Hashed as it is read: a data file of any size takes one buffer.
  struct stat st;
  int fd = OpenRegularFile(path, st, nullptr);
  if (fd < 0) return std::nullopt;
  DataIdentity id{0, platform::kFnv1a64Basis};
  int code = ReadPieces(fd, UINT64_MAX, [&](const uint8_t* piece, size_t count) {
    id.size += count;
    id.hash = Fnv1a64(piece, count, id.hash);
  });
  close(fd);
  if (code != 0) return std::nullopt;
  return id;
}

bool StartsAsDemo(const uint8_t* bytes, size_t count) {
  return count >= sizeof kMagic && std::memcmp(bytes, kMagic, sizeof kMagic) == 0;
}

bool DemoRecord::operator==(const DemoRecord& o) const {
  return kind == o.kind && count == o.count && signedValue == o.signedValue && flag == o.flag &&
         open == o.open && scanCode == o.scanCode && charCode == o.charCode &&
         std::memcmp(&x, &o.x, sizeof x) == 0 && std::memcmp(&y, &o.y, sizeof y) == 0 &&
         buttons == o.buttons && call == o.call && speakerChanges == o.speakerChanges &&
         digest == o.digest;
}

// ---- Encoding ----

std::vector<uint8_t> EncodeHeader(const DemoHeader& h) {
  std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
  PutLe(out, h.version, 2);
  out.push_back(uint8_t(h.program.size()));
  out.insert(out.end(), h.program.begin(), h.program.end());
  PutLe(out, h.data.size, 8);
  PutLe(out, h.data.hash, 8);
  PutLe(out, h.timeOfDay, 4);
  PutLe(out, h.checkEvery, 2);
  PutLe(out, Crc32(out.data(), out.size()), 4);
  return out;
}

namespace {
// A block's CRC covers its number too, so a block missing, repeated or moved is caught.
uint32_t BlockCrc(uint32_t number, const uint8_t* payload, size_t count) {
  const uint8_t n[4] = {uint8_t(number), uint8_t(number >> 8), uint8_t(number >> 16),
                        uint8_t(number >> 24)};
  return Crc32(payload, count, Crc32(n, 4));
}
// A block whose length runs past the end of the file was cut short, unless its CRC holds over
// a shorter payload that is all there: then the block is whole and its length is damaged. A
// cut block's first bytes match its CRC only by a chance of one in 2^32 a length.
bool LengthDamaged(uint32_t number, const uint8_t* block, size_t available) {
  const uint32_t want = uint32_t(GetLe(block + 3, 4));
  const size_t most = std::min(available - kBlockHead, size_t(UINT16_MAX));
  uint32_t crc = BlockCrc(number, block + kBlockHead, 0);  // of the number alone
  for (size_t length = 1; length <= most; ++length) {
    crc = Crc32(block + kBlockHead + length - 1, 1, crc);
    if (crc == want) return true;
  }
  return false;
}
}  // namespace

std::vector<uint8_t> EncodeBlock(uint32_t number, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> out{kBlockTag};
  PutLe(out, payload.size(), 2);
  PutLe(out, BlockCrc(number, payload.data(), payload.size()), 4);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::vector<uint8_t> EncodeTrailer(uint32_t blocks, uint32_t fileCrc) {
  std::vector<uint8_t> out{kTrailerTag};
  PutLe(out, blocks, 4);
  PutLe(out, Crc32(out.data(), out.size(), fileCrc), 4);
  return out;
}

void EncodeRecord(const DemoRecord& r, std::vector<uint8_t>& out) {
  using Kind = DemoRecord::Kind;
  auto small = [&](uint8_t shortCode, uint64_t limit, uint64_t value, uint8_t longCode) {
    if (value < limit) {
      out.push_back(uint8_t(shortCode + value));
    } else {
      out.push_back(longCode);
      PutVarint(out, value);
    }
  };
  switch (r.kind) {
    case Kind::kPumps:
      if (r.count >= 1 && r.count <= 64)
        out.push_back(uint8_t(kPumpsShort + r.count - 1));
      else
        out.push_back(kPumpsLong), PutVarint(out, r.count);
      break;
    case Kind::kNowAfterRead:
      small(kAfterReadShort, 32, r.count, kAfterReadLong);
      break;
    case Kind::kNowAfterWait:
      small(kAfterWaitShort, 32, r.count, kAfterWaitLong);
      break;
    case Kind::kNowAt:
      out.push_back(kNowAt), PutVarint(out, r.count);
      break;
    case Kind::kKey:
      out.insert(out.end(), {kKey, r.scanCode, r.charCode});
      break;
    case Kind::kStick:
      out.insert(out.end(), {kStick, uint8_t(r.flag ? 1 : 0)});
      PutVarint(out, r.buttons);
      PutDouble(out, r.x);
      PutDouble(out, r.y);
      break;
    case Kind::kQuit:
      out.push_back(kQuit);
      break;
    case Kind::kDelivered:
      out.insert(out.end(), {kDelivered, uint8_t(r.call)});
      break;
    case Kind::kDisplayAvailable:
      out.push_back(uint8_t(kDisplayAvailable + (r.flag ? 1 : 0)));
      break;
    case Kind::kSetDisplay:
      out.push_back(uint8_t(kSetDisplay + (r.open ? 2 : 0) + (r.flag ? 1 : 0)));
      break;
    case Kind::kTimeOfDay:
      out.push_back(kTimeOfDay), PutVarint(out, ZigZag(r.signedValue));
      break;
    case Kind::kCheck:
      out.push_back(kCheck);
      PutVarint(out, r.count);
      PutVarint(out, r.speakerChanges);
      PutLe(out, r.digest, 8);
      break;
    case Kind::kEnd:
      out.push_back(kEnd), PutVarint(out, ZigZag(r.signedValue));
      break;
  }
}

size_t DecodeRecord(const uint8_t* bytes, size_t count, DemoRecord& r) {
  using Kind = DemoRecord::Kind;
  Reader in(bytes, count);
  r = DemoRecord{};
  uint8_t code = in.U8();
  if (!in.ok()) return 0;
  if (code < 0x80) {
    if (code < kAfterReadShort) {
      r.kind = Kind::kPumps;
      r.count = uint64_t(code - kPumpsShort) + 1;
    } else {
      r.kind = code < kAfterWaitShort ? Kind::kNowAfterRead : Kind::kNowAfterWait;
      r.count = code & 0x1F;
    }
    return in.used();
  }
  switch (code) {
    case kPumpsLong:
      r.kind = Kind::kPumps;
      r.count = in.Varint();
      if (r.count == 0) in.Spoil();
      break;
    case kAfterReadLong:
      r.kind = Kind::kNowAfterRead, r.count = in.Varint();
      break;
    case kAfterWaitLong:
      r.kind = Kind::kNowAfterWait, r.count = in.Varint();
      break;
    case kNowAt:
      r.kind = Kind::kNowAt, r.count = in.Varint();
      break;
    case kKey:
      r.kind = Kind::kKey;
      r.scanCode = in.U8();
      r.charCode = in.U8();
      break;
    case kStick: {
      r.kind = Kind::kStick;
      uint8_t flags = in.U8();
      if (flags > 1) in.Spoil();
      r.flag = flags == 1;
      uint64_t buttons = in.Varint();
      if (buttons > UINT_MAX) in.Spoil();
      r.buttons = unsigned(buttons);
      r.x = in.Double();
      r.y = in.Double();
      break;
    }
    case kQuit:
      r.kind = Kind::kQuit;
      break;
    case kDelivered: {
      r.kind = Kind::kDelivered;
      uint8_t call = in.U8();
      if (call > uint8_t(DemoCall::kWriteOutput)) in.Spoil();
      r.call = DemoCall(call);
      break;
    }
    case kDisplayAvailable:
    case kDisplayAvailable + 1:
      r.kind = Kind::kDisplayAvailable;
      r.flag = code & 1;
      break;
    case kSetDisplay:
    case kSetDisplay + 1:
    case kSetDisplay + 2:
    case kSetDisplay + 3:
      r.kind = Kind::kSetDisplay;
      r.open = (code - kSetDisplay) & 2;
      r.flag = code & 1;
      break;
    case kTimeOfDay:
    case kEnd: {
      r.kind = code == kEnd ? Kind::kEnd : Kind::kTimeOfDay;
      r.signedValue = UnZigZag(in.Varint());
      // A time of day is told against the header's 32-bit one; an exit code is an int.
      int64_t limit = code == kEnd ? INT32_MAX : int64_t(UINT32_MAX);
      if (r.signedValue > limit || r.signedValue < -limit - 1) in.Spoil();
      break;
    }
    case kCheck:
      r.kind = Kind::kCheck;
      r.count = in.Varint();
      r.speakerChanges = in.Varint();
      r.digest = in.Le(8);
      break;
    default:
      return 0;
  }
  return in.ok() ? in.used() : 0;
}

// ---- Writing ----

DemoWriter::~DemoWriter() {
  if (file_ == nullptr) return;
  EndBlock();
  std::fclose(file_);
}

bool DemoWriter::Open(const std::string& path, const DemoHeader& header, std::string* error) {
  if (!ProgramNameValid(header.program)) {
    if (error) *error = "the program's version must be 1 to 32 printable characters";
    return false;
  }
  // O_EXCL: an existing file (or a link to one) is never replaced.
  int fd = system::CreateNewFile(path, 0644);
  if (fd < 0) {
    if (error) *error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    close(fd);
    if (error) *error = "cannot create " + path;
    return false;
  }
  path_ = path;
  Write(EncodeHeader(header));
  Flush();
  if (failed_) {
    // Nothing of a demo is in it: the file made a moment ago goes (only if the name is still
    // that file's), and the reason is told.
    std::optional<system::Status> made = system::StatusOfOpen(fileno(file_));
    std::optional<system::Status> named = system::StatusOf(path, false);
    bool same = made && named && made->node == named->node && made->device == named->device;
    std::fclose(file_);
    file_ = nullptr;
    if (same) system::RemoveFile(path);
    if (error) *error = "cannot write " + path + ": " + failure_;
    return false;
  }
  return true;
}

void DemoWriter::OnFailure(std::function<void(const std::string&)> callback) {
  onFailure_ = std::move(callback);
}

void DemoWriter::Fail(int error) {
  if (failed_) return;
  failed_ = true;
  failure_ = std::strerror(error);
  if (onFailure_) onFailure_(path_ + ": " + failure_);
}

void DemoWriter::Flush() {
  if (!failed_ && file_ != nullptr && std::fflush(file_) != 0) Fail(errno);
}

void DemoWriter::FlushRun() {
  if (!runOpen_) return;
  runOpen_ = false;
  EncodeRecord(run_, block_);
}

void DemoWriter::Add(const DemoRecord& record) {
  if (record.kind == DemoRecord::Kind::kPumps) {
    if (runOpen_ && run_.count <= UINT64_MAX - record.count) {
      run_.count += record.count;
      return;
    }
    FlushRun();
    run_ = record;
    runOpen_ = true;
    return;
  }
  FlushRun();
  EncodeRecord(record, block_);
  if (block_.size() >= kBlockTarget) EndBlock();
}

void DemoWriter::EndBlock() {
  FlushRun();
  if (block_.empty() || file_ == nullptr) return;
  Write(EncodeBlock(blocks_++, block_));
  block_.clear();
  Flush();
  if (failed_) return;
  framesKept_ += blockFrames_;
  blockFrames_ = 0;
}

void DemoWriter::Finish() {
  if (file_ == nullptr) return;
  EndBlock();
  Write(EncodeTrailer(blocks_, fileCrc_));
  Flush();
  if (std::fclose(file_) != 0) Fail(errno);
  file_ = nullptr;
}

void DemoWriter::Write(const std::vector<uint8_t>& bytes) {
  if (failed_ || file_ == nullptr) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail(errno);
  fileCrc_ = Crc32(bytes.data(), bytes.size(), fileCrc_);
}

// ---- Reading ----

DemoOpenResult ReadDemo(const std::vector<uint8_t>& bytes, const std::optional<DataIdentity>& data,
                        bool force, const std::string& name) {
  DemoOpenResult result;
  auto fail = [&](DemoStatus status, const std::string& message) {
    result.status = status;
    result.message = name + ": " + message;
    result.demo = Demo{};
    return result;
  };
  const size_t size = bytes.size();
  const uint8_t* b = bytes.data();
  size_t magic = std::min(size, sizeof kMagic);
  if (size == 0 || std::memcmp(b, kMagic, magic) != 0)
    return fail(DemoStatus::kNotADemo, "not a blorp demo");
  if (size < 11) return fail(DemoStatus::kTruncated, "demo cut short inside its header");
  if (size > kMaxDemoBytes) return fail(DemoStatus::kTooBig, TooBig(size));
  DemoHeader& h = result.demo.header;
  h.version = uint16_t(GetLe(b + 8, 2));
  const size_t programLength = b[10];
  const size_t headerSize = HeaderSize(programLength);
  if (size < headerSize) return fail(DemoStatus::kTruncated, "demo cut short inside its header");
  // The version is believed only from a whole header: a flipped bit in it is damage, and
  // would otherwise send the player looking for a program that does not exist.
  if (GetLe(b + headerSize - 4, 4) != Crc32(b, headerSize - 4))
    return fail(DemoStatus::kCorrupt, "demo header damaged (CRC mismatch)");
  if (h.version > kDemoFormatVersion)
    return fail(DemoStatus::kNewerFormat, "demo of format " + std::to_string(h.version) +
                                              ", newer than this program reads (" +
                                              std::to_string(kDemoFormatVersion) + ")");
  const uint8_t* p = b + 11;
  h.program.assign(reinterpret_cast<const char*>(p), programLength);
  p += programLength;
  h.data.size = GetLe(p, 8);
  h.data.hash = GetLe(p + 8, 8);
  h.timeOfDay = uint32_t(GetLe(p + 16, 4));
  h.checkEvery = uint16_t(GetLe(p + 20, 2));
  if (h.version == 0 || !ProgramNameValid(h.program))
    return fail(DemoStatus::kCorrupt, "demo header damaged (bad fields)");
  if (data && !(*data == h.data)) {
    if (!force)
      return fail(DemoStatus::kOtherData,
                  "demo recorded with another data file (" + std::to_string(h.data.size) +
                      " bytes, FNV-1a 64 " + Hex(h.data.hash) +
                      "; this one: " + std::to_string(data->size) + " bytes, " + Hex(data->hash) +
                      "); force to replay it anyway");
    result.demo.otherData = true;
  }

  // Blocks, then the trailer. A block or trailer that the file ends inside was being
  // written when the recording stopped: what came before is the demo.
  size_t at = headerSize;
  uint32_t fileCrc = Crc32(b, headerSize);
  Demo& demo = result.demo;
  std::string note;
  uint64_t clockMoved = 0;  // timer cycles, every clock record's count added up
  for (;;) {
    if (at == size) {
      note = "demo has no end mark (the recording stopped); it replays up to its last block";
      break;
    }
    const uint8_t tag = b[at];
    if (tag == kTrailerTag) {
      if (size - at < kTrailerSize) {
        note = "demo's end mark is cut short; it replays up to its last block";
        break;
      }
      uint32_t count = uint32_t(GetLe(b + at + 1, 4));
      uint32_t crc = uint32_t(GetLe(b + at + 5, 4));
      if (crc != Crc32(b + at, 5, fileCrc) || count != demo.blocks)
        return fail(DemoStatus::kCorrupt, "demo damaged (its end mark does not match the blocks)");
      if (size - at != kTrailerSize)
        return fail(DemoStatus::kCorrupt, "demo damaged (bytes after its end mark)");
      demo.complete = true;
      break;
    }
    if (tag != kBlockTag)
      return fail(DemoStatus::kCorrupt,
                  "demo damaged (block " + std::to_string(demo.blocks) + " has a bad tag)");
    if (size - at < kBlockHead) {
      note = "demo's last block is cut short; it replays up to the block before";
      break;
    }
    const size_t length = size_t(GetLe(b + at + 1, 2));
    if (length == 0)
      return fail(DemoStatus::kCorrupt,
                  "demo damaged (block " + std::to_string(demo.blocks) + " is empty)");
    if (size - at - kBlockHead < length) {
      if (LengthDamaged(demo.blocks, b + at, size - at))
        return fail(DemoStatus::kCorrupt, "demo damaged (block " + std::to_string(demo.blocks) +
                                              "'s length runs past the end of the file)");
      note = "demo's last block is cut short; it replays up to the block before";
      break;
    }
    const uint8_t* payload = b + at + kBlockHead;
    if (GetLe(b + at + 3, 4) != BlockCrc(demo.blocks, payload, length))
      return fail(DemoStatus::kCorrupt,
                  "demo damaged (block " + std::to_string(demo.blocks) + " fails its CRC)");
    // Records never straddle blocks, so each block decodes on its own.
    for (size_t used = 0; used < length;) {
      DemoRecord record;
      size_t n = DecodeRecord(payload + used, length - used, record);
      if (n == 0)
        return fail(DemoStatus::kCorrupt,
                    "demo damaged (block " + std::to_string(demo.blocks) + " holds a bad record)");
      if (!ClockWithinADay(record, clockMoved))
        return fail(DemoStatus::kCorrupt, "demo damaged (block " + std::to_string(demo.blocks) +
                                              " moves the clock past a day)");
      used += n;
    }
    demo.records.insert(demo.records.end(), payload, payload + length);
    fileCrc = Crc32(b + at, kBlockHead + length, fileCrc);
    at += kBlockHead + length;
    ++demo.blocks;
  }
  if (demo.otherData)
    note = "demo recorded with another data file, replayed by force: state checks skipped" +
           (note.empty() ? "" : "; " + note);
  if (!note.empty()) result.message = name + ": " + note;
  return result;
}

DemoOpenResult OpenDemo(const std::string& path, const std::string& dataPath, bool force) {
  DemoOpenResult unreadable;
  unreadable.status = DemoStatus::kUnreadable;
  std::string error;
  struct stat st;
  int fd = OpenRegularFile(path, st, &error);
  if (fd < 0) {
    unreadable.message = path + ": cannot read the demo: " + error;
    return unreadable;
  }
  // The header first: a file that is no demo, or a damaged one, is told so before its body
  // is read, whatever its size. The header's refusals need nothing after it.
  std::vector<uint8_t> bytes;
  int code = ReadUpTo(fd, bytes, kMaxHeaderSize);
  if (code == 0) {
    size_t headerSize = bytes.size() > 10 ? std::min(bytes.size(), HeaderSize(bytes[10])) : 0;
    DemoOpenResult head = ReadDemo(
        headerSize ? std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(headerSize)) : bytes,
        std::nullopt, force, path);
    if (head.status != DemoStatus::kOk) {
      close(fd);
      return head;
    }
    if (uint64_t(st.st_size) <= kMaxDemoBytes) {
      bytes.reserve(size_t(st.st_size));
      // One byte over the limit tells a file that grew since it was looked at.
      code = ReadUpTo(fd, bytes, kMaxDemoBytes + 1);
    }
  }
  close(fd);
  if (code != 0) {
    unreadable.message = path + ": cannot read the demo: " + std::strerror(code);
    return unreadable;
  }
  if (uint64_t(st.st_size) > kMaxDemoBytes || bytes.size() > kMaxDemoBytes) {
    DemoOpenResult big;
    big.status = DemoStatus::kTooBig;
    big.message = path + ": " + TooBig(std::max<uint64_t>(uint64_t(st.st_size), bytes.size()));
    return big;
  }
  std::optional<DataIdentity> data = IdentifyDataFile(dataPath);
  if (!data) {
    unreadable.message = dataPath + ": cannot read the data file to replay the demo on";
    return unreadable;
  }
  return ReadDemo(bytes, data, force, path);
}

int DemoExitCode(DemoStatus status) { return status == DemoStatus::kOk ? 0 : kRefusedExitCode; }

bool DemoCursor::Next(DemoRecord& record) {
  if (at_ >= bytes_->size()) return false;
  size_t n = DecodeRecord(bytes_->data() + at_, bytes_->size() - at_, record);
  if (n == 0) return false;
  at_ += n;
  return true;
}

uint64_t MostFrames(const Demo& demo) {
  using Kind = DemoRecord::Kind;
  uint64_t lastCheck = 0, clockReads = 0;
  DemoCursor cursor(demo);
  DemoRecord r;
  while (cursor.Next(r)) {
    if (r.kind == Kind::kCheck) lastCheck = std::max(lastCheck, r.count);
    if (r.kind == Kind::kNowAfterRead || r.kind == Kind::kNowAfterWait || r.kind == Kind::kNowAt)
      ++clockReads;
  }
  const uint64_t every = demo.header.checkEvery;
  if (every != 0 && !demo.otherData && lastCheck <= UINT64_MAX - every) return lastCheck + every;
  return clockReads + 1;
}

}  // namespace frontend
