// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// PNG by hand: signature, IHDR, PLTE, IDAT, IEND, each row behind filter type 0. The zlib
// stream is deflate with the fixed codes: a game frame is mostly long runs of a few colours,
// which LZ77 matches take at a few bits each, so code tables made for the picture would win
// little. A piece that does not compress (noise) is stored instead, so nothing grows by more
// than a few bytes in 64 KB.
#include "frontend/png/png_writer.h"

#include <algorithm>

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

// The fixed literal/length code of `symbol` (RFC 1951, 3.2.6), and its length in bits.
int FixedLength(int symbol) { return symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8; }
uint32_t FixedCode(int symbol) {
  return symbol < 144   ? 0x30u + uint32_t(symbol)
         : symbol < 256 ? 0x190u + uint32_t(symbol - 144)
         : symbol < 280 ? uint32_t(symbol - 256)
                        : 0xC0u + uint32_t(symbol - 280);
}
constexpr int kDistanceBits = 5;  // every fixed distance code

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
  void PutSymbol(int symbol) { PutCode(FixedCode(symbol), FixedLength(symbol)); }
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

// Bits the fixed codes take for `tokens`, the end of the block included.
size_t FixedCost(const std::vector<Token>& tokens) {
  size_t bits = 3 + size_t(FixedLength(kEndOfBlock));
  for (const Token& t : tokens) {
    if (t.length == 0) {
      bits += size_t(FixedLength(t.value));
      continue;
    }
    const int length = Symbol(kLengthBase, t.length), distance = Symbol(kDistanceBase, t.value);
    bits += size_t(FixedLength(257 + length) + kLengthExtra[length] + kDistanceBits +
                   kDistanceExtra[distance]);
  }
  return bits;
}

void PutFixed(BitWriter& bits, const std::vector<Token>& tokens) {
  for (const Token& t : tokens) {
    if (t.length == 0) {
      bits.PutSymbol(t.value);
      continue;
    }
    const int length = Symbol(kLengthBase, t.length), distance = Symbol(kDistanceBase, t.value);
    bits.PutSymbol(257 + length);
    bits.Put(uint32_t(t.length - kLengthBase[length]), kLengthExtra[length]);
    bits.PutCode(uint32_t(distance), kDistanceBits);
    bits.Put(uint32_t(t.value - kDistanceBase[distance]), kDistanceExtra[distance]);
  }
  bits.PutSymbol(kEndOfBlock);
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
    const size_t length = end - start;
    if (FixedCost(tokens) <= 3 + 7 + 32 + 8 * length) {
      bits.Put(last ? 1 : 0, 1);
      bits.Put(1, 2);  // fixed codes
      PutFixed(bits, tokens);
    } else {
      bits.Put(last ? 1 : 0, 1);
      bits.Put(0, 2);  // stored: the length and its complement from the next byte on
      bits.Align();
      bits.Put(uint32_t(length), 16);
      bits.Put(uint32_t(~length & 0xFFFF), 16);
      bits.PutBytes(bytes + start, length);
    }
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
