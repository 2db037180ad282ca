// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// PNG by hand: signature, IHDR, PLTE, IDAT, IEND, each row behind filter type 0. The zlib
// stream is deflate: LZ77 matches (a game frame is mostly long runs of a few colours, which
// matches take at a few bits each), then each piece of 64 KB in whichever is smallest of the
// fixed codes, codes made for the piece, or stored, so noise grows by a few bytes a piece.
#include "frontend/png/png_writer.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <utility>

#include "platform/checksums.h"

namespace png {
namespace {

// ---- Deflate's alphabets (RFC 1951, 3.2.5) ----
constexpr int kMinMatch = 3, kMaxMatch = 258;
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kEndOfBlock = 256;
constexpr int kLazyBelow = 32;  // a match this long or longer is taken without looking further

// The last table entry whose base is at most `value`.
template <size_t N>
int Symbol(const uint16_t (&base)[N], int value) {
  int symbol = int(N) - 1;
  while (base[symbol] > value) --symbol;
  return symbol;
}

// Bits into bytes, least significant first; Huffman codes go most significant bit first.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void Put(uint32_t value, int count) {
    pending_ |= uint64_t(value) << used_;
    used_ += count;
    for (; used_ >= 8; used_ -= 8, pending_ >>= 8) out_.push_back(uint8_t(pending_));
  }
  void PutCode(uint32_t code, int length) {
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
    Put(reversed, length);
  }
  void Align() {
    if (used_ > 0) Put(0, 8 - used_);
  }
  void PutBytes(const uint8_t* bytes, size_t count) {
    out_.insert(out_.end(), bytes, bytes + count);
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t pending_ = 0;
  int used_ = 0;  // bits in pending_, fewer than 8 between calls
};

// A literal byte (length 0) or an LZ77 match: `length` bytes from `distance` back.
struct Token {
  uint16_t length = 0;
  uint16_t value = 0;  // the byte, or the distance
};

// The earlier places of every three bytes seen, newest first, within deflate's 32 KB window.
class Matcher {
 public:
  static constexpr size_t kWindow = 32768;
  static constexpr int kChain = 64;  // places tried for one match at most

  Matcher(const uint8_t* bytes, size_t count)
      : bytes_(bytes), count_(count), head_(size_t(1) << kHashBits, -1), previous_(kWindow, -1) {}

  void Insert(size_t at) {
    if (at + kMinMatch > count_) return;
    int32_t& head = head_[Hash(at)];
    previous_[at % kWindow] = head;
    head = int32_t(at);
  }
  // The longest match for the bytes at `at`, at most `most` long (0 when none is kMinMatch).
  Token Longest(size_t at, int most) const {
    Token best;
    if (most < kMinMatch || at + kMinMatch > count_) return best;
    int32_t candidate = head_[Hash(at)];
    for (int tries = 0; candidate >= 0 && tries < kChain; ++tries) {
      const size_t from = size_t(candidate);
      if (from >= at || at - from > kWindow) break;
      int length = 0;
      while (length < most && bytes_[from + size_t(length)] == bytes_[at + size_t(length)])
        ++length;
      if (length >= kMinMatch && length > best.length) {
        best = Token{uint16_t(length), uint16_t(at - from)};
        if (length == most) break;
      }
      const int32_t next = previous_[from % kWindow];
      if (next >= candidate) break;  // the slot was taken by a newer place: the chain ends
      candidate = next;
    }
    return best;
  }

 private:
  static constexpr int kHashBits = 15;
  size_t Hash(size_t at) const {
    const uint32_t three =
        uint32_t(bytes_[at]) << 16 | uint32_t(bytes_[at + 1]) << 8 | bytes_[at + 2];
    return (three * 2654435761u) >> (32 - kHashBits);
  }
  const uint8_t* bytes_;
  size_t count_;
  std::vector<int32_t> head_;      // newest place of each hash
  std::vector<int32_t> previous_;  // the place before, by place modulo the window
};

// ---- Huffman codes ----
constexpr int kLiteralSymbols = 286, kDistanceSymbols = 30, kLengthSymbols = 19;
constexpr int kMaxBits = 15, kMaxLengthBits = 7;  // the longest code, and code-length code
// The order the code-length code's lengths are written in (RFC 1951, 3.2.7).
constexpr uint8_t kLengthOrder[kLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                  11, 4,  12, 3, 13, 2, 14, 1, 15};

// A prefix code: each symbol's length in bits (0: unused) and its canonical code.
struct Code {
  std::vector<uint8_t> lengths;
  std::vector<uint16_t> codes;
};

// The canonical codes of `lengths` (RFC 1951, 3.2.2).
Code Canonical(std::vector<uint8_t> lengths) {
  int count[kMaxBits + 1] = {};
  for (uint8_t l : lengths) ++count[l];
  count[0] = 0;
  uint16_t next[kMaxBits + 1] = {};
  for (int bits = 1, code = 0; bits <= kMaxBits; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = uint16_t(code);
  }
  Code out{std::move(lengths), {}};
  out.codes.resize(out.lengths.size());
  for (size_t i = 0; i < out.lengths.size(); ++i)
    if (out.lengths[i] > 0) out.codes[i] = next[out.lengths[i]]++;
  return out;
}

// The fixed codes (RFC 1951, 3.2.6).
const Code& FixedLiterals() {
  static const Code code = [] {
    std::vector<uint8_t> lengths(288, 8);
    std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
    std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
    return Canonical(lengths);
  }();
  return code;
}
const Code& FixedDistances() {
  static const Code code = Canonical(std::vector<uint8_t>(kDistanceSymbols, 5));
  return code;
}

// The lengths of a Huffman code for symbols seen `counts` times, none longer than `limit`: a
// code too deep is made again from counts halved, which flattens it. At least two symbols get
// a code, as inflaters want a complete code.
std::vector<uint8_t> HuffmanLengths(std::vector<uint32_t> counts, int limit) {
  size_t used = size_t(std::count_if(counts.begin(), counts.end(), [](uint32_t c) { return c; }));
  for (size_t i = 0; used < 2 && i < counts.size(); ++i)
    if (counts[i] == 0) {
      counts[i] = 1;
      ++used;
    }
  const size_t n = counts.size();
  std::vector<uint8_t> lengths(n);
  for (;;) {
    using Node = std::pair<uint64_t, size_t>;  // weight, node (leaves first)
    std::priority_queue<Node, std::vector<Node>, std::greater<>> heap;
    std::vector<size_t> parent(2 * n, 0);
    for (size_t i = 0; i < n; ++i)
      if (counts[i] > 0) heap.push({counts[i], i});
    size_t next = n;
    while (heap.size() > 1) {
      Node a = heap.top();
      heap.pop();
      Node b = heap.top();
      heap.pop();
      parent[a.second] = parent[b.second] = next;
      heap.push({a.first + b.first, next++});
    }
    const size_t root = next - 1;
    int deepest = 0;
    for (size_t i = 0; i < n; ++i) {
      int depth = 0;
      if (counts[i] > 0)
        for (size_t at = i; at != root; at = parent[at]) ++depth;
      lengths[i] = uint8_t(depth);
      deepest = std::max(deepest, depth);
    }
    if (deepest <= limit) return lengths;
    for (uint32_t& c : counts)
      if (c > 0) c = (c + 1) / 2;
  }
}

// ---- Blocks ----
// Each token's literal/length symbol and distance symbol, with their extra bits.
struct Symbols {
  int literal = 0, literalExtra = 0, distance = -1, distanceExtra = 0;
};
Symbols SymbolsOf(const Token& t) {
  if (t.length == 0) return Symbols{t.value, 0, -1, 0};
  const int length = Symbol(kLengthBase, t.length), distance = Symbol(kDistanceBase, t.value);
  return Symbols{257 + length, kLengthExtra[length], distance, kDistanceExtra[distance]};
}

// Bits `tokens` and the end of the block take in `literals` and `distances`.
size_t TokenBits(const std::vector<Token>& tokens, const Code& literals, const Code& distances) {
  size_t bits = literals.lengths[kEndOfBlock];
  for (const Token& t : tokens) {
    const Symbols s = SymbolsOf(t);
    bits += size_t(literals.lengths[size_t(s.literal)] + s.literalExtra);
    if (s.distance >= 0) bits += size_t(distances.lengths[size_t(s.distance)] + s.distanceExtra);
  }
  return bits;
}

void PutTokens(BitWriter& bits, const std::vector<Token>& tokens, const Code& literals,
               const Code& distances) {
  auto put = [&](const Code& code, int symbol) {
    bits.PutCode(code.codes[size_t(symbol)], code.lengths[size_t(symbol)]);
  };
  for (const Token& t : tokens) {
    const Symbols s = SymbolsOf(t);
    put(literals, s.literal);
    if (s.distance < 0) continue;
    const int length = s.literal - 257;
    bits.Put(uint32_t(t.length - kLengthBase[length]), s.literalExtra);
    put(distances, s.distance);
    bits.Put(uint32_t(t.value - kDistanceBase[s.distance]), s.distanceExtra);
  }
  put(literals, kEndOfBlock);
}

// Codes made for one block's tokens, and how its header writes them: the code lengths run-length
// coded (16: the last length again 3 to 6 times, 17: 3 to 10 zeros, 18: 11 to 138 zeros) in a
// code of their own.
struct DynamicHeader {
  Code literals, distances, lengthCode;
  int literalCount = 0, distanceCount = 0, lengthCount = 0;  // codes the header holds
  std::vector<std::pair<uint8_t, uint8_t>> runs;             // symbol, its extra bits' value
  size_t bits = 0;                                           // the header's, after the 3 first

  explicit DynamicHeader(const std::vector<Token>& tokens) {
    std::vector<uint32_t> literalCounts(kLiteralSymbols), distanceCounts(kDistanceSymbols);
    literalCounts[kEndOfBlock] = 1;
    for (const Token& t : tokens) {
      const Symbols s = SymbolsOf(t);
      ++literalCounts[size_t(s.literal)];
      if (s.distance >= 0) ++distanceCounts[size_t(s.distance)];
    }
    literals = Canonical(HuffmanLengths(literalCounts, kMaxBits));
    distances = Canonical(HuffmanLengths(distanceCounts, kMaxBits));
    literalCount = LastUsed(literals.lengths, 257);
    distanceCount = LastUsed(distances.lengths, 1);
    std::vector<uint8_t> all(literals.lengths.begin(), literals.lengths.begin() + literalCount);
    all.insert(all.end(), distances.lengths.begin(), distances.lengths.begin() + distanceCount);
    for (size_t i = 0; i < all.size();) {
      const uint8_t l = all[i];
      size_t run = 1;
      while (i + run < all.size() && all[i + run] == l) ++run;
      i += run;
      if (l == 0) {
        for (; run >= 11; run -= std::min<size_t>(run, 138))
          runs.push_back({18, uint8_t(std::min<size_t>(run, 138) - 11)});
        if (run >= 3) {
          runs.push_back({17, uint8_t(run - 3)});
          run = 0;
        }
      } else {
        runs.push_back({l, 0});
        for (--run; run >= 3; run -= std::min<size_t>(run, 6))
          runs.push_back({16, uint8_t(std::min<size_t>(run, 6) - 3)});
      }
      for (; run > 0; --run) runs.push_back({l, 0});
    }
    std::vector<uint32_t> lengthCounts(kLengthSymbols);
    for (const auto& r : runs) ++lengthCounts[r.first];
    lengthCode = Canonical(HuffmanLengths(lengthCounts, kMaxLengthBits));
    lengthCount = kLengthSymbols;
    while (lengthCount > 4 && lengthCode.lengths[kLengthOrder[lengthCount - 1]] == 0) --lengthCount;
    bits = 5 + 5 + 4 + 3 * size_t(lengthCount);
    for (const auto& r : runs) bits += lengthCode.lengths[r.first] + ExtraBits(r.first);
  }

  static int ExtraBits(uint8_t symbol) {
    return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0;
  }
  static int LastUsed(const std::vector<uint8_t>& lengths, int least) {
    int count = int(lengths.size());
    while (count > least && lengths[size_t(count - 1)] == 0) --count;
    return count;
  }

  void Put(BitWriter& out) const {
    out.Put(uint32_t(literalCount - 257), 5);
    out.Put(uint32_t(distanceCount - 1), 5);
    out.Put(uint32_t(lengthCount - 4), 4);
    for (int i = 0; i < lengthCount; ++i) out.Put(lengthCode.lengths[kLengthOrder[i]], 3);
    for (const auto& r : runs) {
      out.PutCode(lengthCode.codes[r.first], lengthCode.lengths[r.first]);
      out.Put(r.second, ExtraBits(r.first));
    }
  }
};

// One block of `count` bytes at `bytes`, which `tokens` stand for, in the fewest bits.
void PutBlock(BitWriter& bits, const std::vector<Token>& tokens, const uint8_t* bytes, size_t count,
              bool last) {
  const DynamicHeader dynamic(tokens);
  const size_t fixedBits = TokenBits(tokens, FixedLiterals(), FixedDistances());
  const size_t dynamicBits = dynamic.bits + TokenBits(tokens, dynamic.literals, dynamic.distances);
  const size_t storedBits = 7 + 32 + 8 * count;  // the padding at most, the lengths, the bytes
  bits.Put(last ? 1 : 0, 1);
  if (storedBits < std::min(fixedBits, dynamicBits)) {
    bits.Put(0, 2);  // stored: the length and its complement from the next byte on
    bits.Align();
    bits.Put(uint32_t(count), 16);
    bits.Put(uint32_t(~count & 0xFFFF), 16);
    bits.PutBytes(bytes, count);
  } else if (fixedBits <= dynamicBits) {
    bits.Put(1, 2);
    PutTokens(bits, tokens, FixedLiterals(), FixedDistances());
  } else {
    bits.Put(2, 2);
    dynamic.Put(bits);
    PutTokens(bits, tokens, dynamic.literals, dynamic.distances);
  }
}

void PutBe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void Chunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
  PutBe32(out, uint32_t(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBe32(out, platform::Crc32(out.data() + start, out.size() - start));
}

bool SizeTaken(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

// A whole file: the header for `colourType` at 8 bits a sample, `palette` when not empty, and
// the rows of `rowBytes` each at `pixels`, every one behind filter type 0 (the bytes as they are).
std::vector<uint8_t> Encode(const uint8_t* pixels, int width, int height, ColourType colourType,
                            size_t rowBytes, const std::vector<uint8_t>& palette) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBe32(header, uint32_t(width));
  PutBe32(header, uint32_t(height));
  // 8 bits a sample, the colour type, deflate, adaptive filters, no interlace.
  header.insert(header.end(), {8, colourType, 0, 0, 0});
  Chunk(out, "IHDR", header);
  if (!palette.empty()) Chunk(out, "PLTE", palette);
  std::vector<uint8_t> raw;
  raw.reserve((rowBytes + 1) * size_t(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    const uint8_t* row = pixels + size_t(y) * rowBytes;
    raw.insert(raw.end(), row, row + rowBytes);
  }
  Chunk(out, "IDAT", Deflate(raw.data(), raw.size()));
  Chunk(out, "IEND", {});
  return out;
}

std::string SizeRefused(int width, int height) {
  return "cannot encode PNG: the image is " + std::to_string(width) + " x " +
         std::to_string(height) + " pixels; each side takes 1 to " + std::to_string(kMaxSide);
}

}  // namespace

uint32_t Adler32(const uint8_t* bytes, size_t count) {
  constexpr uint32_t kBase = 65521;
  uint32_t a = 1, b = 0;
  for (size_t i = 0; i < count; ++i) {
    a = (a + bytes[i]) % kBase;
    b = (b + a) % kBase;
  }
  return b << 16 | a;
}

std::vector<uint8_t> Deflate(const uint8_t* bytes, size_t count) {
  constexpr size_t kPiece = 65535;          // bytes of one block: the most a stored block holds
  std::vector<uint8_t> out = {0x78, 0x9C};  // 32 KB window, no dictionary; 0x789C % 31 == 0
  BitWriter bits(out);
  Matcher matcher(bytes, count);
  size_t start = 0, inserted = 0;  // places before `inserted` are in the matcher
  std::vector<Token> tokens;
  do {
    const size_t end = std::min(count, start + kPiece);
    const bool last = end == count;
    tokens.clear();
    // The longest match at each place, else the byte itself; but a longer match one place on
    // takes this byte as a literal instead. Every place is kept for the matches after it. A
    // match ends within the piece, so that a stored piece holds its own bytes.
    auto longest = [&](size_t at) {
      while (inserted < at) matcher.Insert(inserted++);
      return matcher.Longest(at, int(std::min<size_t>(kMaxMatch, end - at)));
    };
    for (size_t at = start; at < end;) {
      Token match = longest(at);
      while (match.length > 0 && match.length < kLazyBelow && at + 1 < end) {
        Token next = longest(at + 1);
        if (next.length <= match.length) break;
        tokens.push_back(Token{0, bytes[at]});
        ++at;
        match = next;
      }
      tokens.push_back(match.length > 0 ? match : Token{0, bytes[at]});
      at += match.length > 0 ? match.length : 1;
    }
    PutBlock(bits, tokens, bytes + start, end - start, last);
    start = end;
  } while (start < count);
  bits.Align();
  PutBe32(out, Adler32(bytes, count));
  return out;
}

std::vector<uint8_t> EncodeIndexed(const uint8_t* pixels, int width, int height,
                                   const std::array<uint8_t, 768>& palette) {
  if (!SizeTaken(width, height)) return {};
  return Encode(pixels, width, height, kPalette, size_t(width),
                std::vector<uint8_t>(palette.begin(), palette.end()));
}

std::vector<uint8_t> EncodeRgba(const uint8_t* rgba, int width, int height) {
  if (!SizeTaken(width, height)) return {};
  return Encode(rgba, width, height, kRgba, size_t(width) * 4, {});
}

bool EncodeIndexed(const IndexedImage& image, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  if (!SizeTaken(image.width, image.height)) {
    error = SizeRefused(image.width, image.height);
    return false;
  }
  if (image.pixels.size() != size_t(image.width) * size_t(image.height)) {
    error = "cannot encode PNG: " + std::to_string(image.pixels.size()) + " indices for " +
            std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels";
    return false;
  }
  out = EncodeIndexed(image.pixels.data(), image.width, image.height, image.palette);
  return true;
}

bool EncodeRgba(int width, int height, const std::vector<uint8_t>& rgba, std::vector<uint8_t>& out,
                std::string& error) {
  out.clear();
  if (!SizeTaken(width, height)) {
    error = SizeRefused(width, height);
    return false;
  }
  if (rgba.size() != size_t(width) * size_t(height) * 4) {
    error = "cannot encode PNG: " + std::to_string(rgba.size()) + " bytes for " +
            std::to_string(width) + " x " + std::to_string(height) + " pixels of 4";
    return false;
  }
  out = EncodeRgba(rgba.data(), width, height);
  return true;
}

}  // namespace png
