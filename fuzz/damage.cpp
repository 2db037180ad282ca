// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "fuzz/damage.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "fuzz/game_run.h"
#include "library/library_format.h"

namespace fuzz {
namespace {

using Bytes = std::vector<uint8_t>;

// One entry as Entries finds it. The offsets are those of the original, so they fit a copy only as
// long as nothing before them was inserted or removed. data is header + 128, and data + length
// never passes the end of the file.
struct EntryAt {
  std::string name;
  size_t header = 0;  // file offset of the header
  size_t data = 0;    // file offset of the first data byte
  size_t length = 0;  // data bytes actually in the file
  uint8_t type = 0;
};

// Walks the file from header to header: 128 bytes of header, then the data bytes it states. Each
// round moves on by at least 128 bytes, so a wrong length cannot keep it in the loop. A tail
// shorter than a header is not listed.
std::vector<EntryAt> Entries(const Bytes& file) {
  std::vector<EntryAt> out;
  size_t at = 0;
  while (at + 128 <= file.size()) {
    EntryAt e;
    e.header = at;
    // The name may fill all 14 bytes of its field with no NUL after it, so the search for one
    // stops there.
    e.name.assign(reinterpret_cast<const char*>(&file[at]),
                  strnlen(reinterpret_cast<const char*>(&file[at]), 14));
    e.type = file[at + 14];
    // The four bytes, lowest first, are joined as unsigned and only then read as signed, so a set
    // top bit gives a negative length.
    int32_t length = int32_t(uint32_t(file[at + 16]) | uint32_t(file[at + 17]) << 8 |
                             uint32_t(file[at + 18]) << 16 | uint32_t(file[at + 19]) << 24);
    e.data = at + 128;
    // A negative length counts as 0 and one past the end is cut to what is there: in a file of 300
    // bytes, a first header that states 1,000 gets 300 - 128 = 172, and the walk ends.
    e.length = std::min<size_t>(size_t(std::max(length, 0)), file.size() - e.data);
    out.push_back(e);
    at = e.data + e.length;
  }
  return out;
}

// A field past the end of a cut copy is left out.
void Put16(Bytes& b, size_t at, uint16_t v) {
  if (at + 1 < b.size()) PutLe16(b.data() + at, v);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  if (at + 3 < b.size()) PutLe32(b.data() + at, v);
}

// Collects the copies in the order they are made. It keeps only a reference to the original, which
// must therefore outlive it, and every rule starts again from those unchanged bytes, so damage
// does not add up from copy to copy.
class Maker {
 public:
  explicit Maker(const Bytes& original) : original_(original), entries_(Entries(original)) {}

  void Add(std::string what, Bytes bytes) {
    copies_.push_back({std::move(what), std::move(bytes)});
  }

  // Keeps the first `at` bytes. Each offset is used once, under the first description given for
  // it, and offsets past the end of the file are dropped, so callers may pass boundaries without
  // checking them.
  void Cut(size_t at, const std::string& where) {
    if (at > original_.size() || !cuts_.insert(at).second) return;
    Add("cut at " + std::to_string(at) + ": " + where,
        Bytes(original_.begin(), original_.begin() + long(at)));
  }

  // A copy with a change made by `change`.
  template <class F>
  void Change(const std::string& what, F change) {
    // `change` has run before this returns, so callers may let their lambdas capture loop
    // variables by reference.
    Bytes b = original_;
    change(b);
    Add(what, std::move(b));
  }

  // Boundaries meet here: the end of one entry is the start of the next, and Cut keeps only the
  // first of such a pair. For an entry without data, data + length - 1 is the last byte of its
  // header, which the cut at 127 has already covered.
  void Cuts() {
    Cut(0, "empty file");
    Cut(original_.size() - 1, "last byte missing");
    for (const EntryAt& e : entries_) {
      const std::string& n = e.name;
      for (size_t off : {1, 7, 13, 14, 15, 16, 17, 19, 20, 21, 22, 64, 127})
        Cut(e.header + off, "inside the header of " + n + " at " + std::to_string(off));
      Cut(e.header, "at the start of " + n);
      Cut(e.data, "at the first data byte of " + n);
      Cut(e.data + 1, "after the first data byte of " + n);
      Cut(e.data + e.length - 1, "last data byte of " + n + " missing");
      if (e.type == 1) PcxCuts(e);
      if (IsFont(e)) FontCuts(e);
    }
  }

  // Cuts around the 128-byte PCX header, the first scan line data, and the 769 bytes that end a
  // 256-colour PCX file: a marker and 3 x 256 palette bytes.
  void PcxCuts(const EntryAt& e) {
    const std::string n = e.name;
    for (size_t off : {2, 4, 5, 8, 10, 11, 12, 64, 65, 66, 67, 68, 100, 127})
      Cut(e.data + off, "inside the PCX header of " + n + " at " + std::to_string(off));
    for (size_t off : {128, 129, 130, 131, 2047 + 128, 2048 + 128, 2049 + 128})
      Cut(e.data + off, "at the PCX data of " + n + " + " + std::to_string(off - 128));
    // Eleven cuts spread evenly over the scan lines, where there are any between header and
    // palette. With 10,897 data bytes there are 10,000 of them, and k = 3 cuts at 128 + 10,000 x 3
    // / 12 = 2,628. Multiplying first keeps the spacing even for short data.
    if (e.length > 128 + 769)
      for (int k = 1; k < 12; ++k) {
        size_t off = 128 + (e.length - 128 - 769) * size_t(k) / 12;
        Cut(e.data + off, "inside the PCX scan lines of " + n + " (" + std::to_string(k) + "/12)");
      }
    // 769 from the end takes the marker away too, 768 leaves the marker alone. The test keeps the
    // subtraction from reaching back before this entry's data.
    for (size_t back : {770, 769, 768, 767, 766, 600, 384, 3, 2})
      if (back < e.length)
        Cut(e.data + e.length - back,
            "inside the PCX palette of " + n + ", " + std::to_string(back) + " from the end");
  }

  // A font is laid out as two cell factors, 96 widths from offset 2, 96 heights from 98 and the
  // glyph cells from 194, for codes 32 to 127. The cuts fall on both sides of each table's start
  // and inside each table.
  void FontCuts(const EntryAt& e) {
    const std::string n = e.name;
    // The product of the first two bytes is the size of one glyph cell. It is 0 for an entry too
    // short to hold both, and then the cell offsets below fall together and Cut drops the repeats.
    size_t cell = e.length >= 2 ? size_t(original_[e.data]) * original_[e.data + 1] : 0;
    for (size_t off : {1, 2, 3, 50, 97, 98, 99, 150, 193, 194, 195})
      Cut(e.data + off, "inside the font " + n + " at " + std::to_string(off));
    for (int code : {33, int('A'), int('A') + 1, int('0'), int('g'), 126, 127})
      for (size_t extra : {size_t(0), size_t(1), cell / 2}) {
        // With a cell of 64 bytes, 'A' (65) starts at 194 + 33 x 64 = 2,306 and its middle is at
        // 2,338.
        size_t off = 194 + size_t(code - 32) * cell + extra;
        if (off < e.length)
          Cut(e.data + off, "inside the font " + n + ", cell of code " + std::to_string(code) +
                                " + " + std::to_string(extra));
      }
  }

  // Goes by the end of the name, in capitals only; a name that is nothing but the ending does not
  // count.
  static bool IsFont(const EntryAt& e) {
    return e.name.size() > 4 && e.name.substr(e.name.size() - 4) == ".FGF";
  }

  // Two bits in each of the first 22 header bytes, 44 copies an entry. The two are never the same
  // bit, as 3 x off + 5 x off is a multiple of 8 and so cannot leave 7: byte 1 gets bits 3 and 2,
  // byte 5 gets bits 7 and 6.
  void HeaderFlips() {
    for (const EntryAt& e : entries_)
      for (size_t off = 0; off < 22; ++off)
        for (int bit : {int(off * 3 % 8), 7 - int(off * 5 % 8)}) {
          std::string what = "bit " + std::to_string(bit) + " of header byte " +
                             std::to_string(off) + " of " + e.name + " flipped";
          Change(what, [&](Bytes& b) { b[e.header + off] ^= uint8_t(1 << bit); });
        }
  }

  // Writes false lengths into the header and leaves the data as it is, so whoever trusts the field
  // looks for the next header in the wrong place.
  void Lengths() {
    for (const EntryAt& e : entries_) {
      int64_t len = int64_t(e.length);
      // Held in 64 bits so that len * 2 and the sums cannot overflow; the cast when writing keeps
      // the low 32 bits. To a reader that simply adds the signed length, -128 leads back to this
      // same header and -129 to the byte before it.
      for (int64_t v : {int64_t(-1),
                        int64_t(-128),
                        int64_t(-129),
                        int64_t(INT32_MIN),
                        int64_t(INT32_MIN + 1),
                        int64_t(INT32_MAX),
                        int64_t(INT32_MAX - 127),
                        int64_t(0x40000000),
                        int64_t(0),
                        int64_t(1),
                        len - 1,
                        len + 1,
                        len - 128,
                        len + 128,
                        len - 769,
                        len * 2,
                        int64_t(original_.size()),
                        int64_t(0xFFFF),
                        int64_t(0x10000),
                        int64_t(32767),
                        int64_t(32768),
                        int64_t(65519),
                        int64_t(65520)}) {
        if (v == len) continue;
        Change("dataLength of " + e.name + " set to " + std::to_string(v),
               [&](Bytes& b) { Put32(b, e.header + 16, uint32_t(int32_t(v))); });
      }
    }
  }

  // The type in force is skipped, and for 2 and 3 its widths with it. Those two types are tried
  // once with the width field as it stands and once with each width written at offset 20.
  void Types() {
    for (const EntryAt& e : entries_)
      for (int t : {0, 1, 2, 3, 4, 127, 128, 255}) {
        if (t == e.type) continue;
        Change("type of " + e.name + " set to " + std::to_string(t),
               [&](Bytes& b) { b[e.header + 14] = uint8_t(t); });
        if (t == 2 || t == 3)
          for (uint16_t w : {0, 1, 320, 321, 0x7FFF, 0x8000, 0xFFFF})
            Change("type of " + e.name + " set to " + std::to_string(t) + ", imageWidth " +
                       std::to_string(w),
                   [&](Bytes& b) {
                     b[e.header + 14] = uint8_t(t);
                     Put16(b, e.header + 20, w);
                   });
      }
  }

  // Joins the entries again, header and data, without the one at index `skip`. Bytes after the
  // last entry belong to none and are left out.
  Bytes Without(size_t skip) const {
    Bytes b;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (i == skip) continue;
      const EntryAt& e = entries_[i];
      b.insert(b.end(), original_.begin() + long(e.header),
               original_.begin() + long(e.data + e.length));
    }
    return b;
  }
  Bytes Piece(size_t i) const {
    const EntryAt& e = entries_[i];
    return Bytes(original_.begin() + long(e.header), original_.begin() + long(e.data + e.length));
  }

  void MissingAndDoubled() {
    for (size_t i = 0; i < entries_.size(); ++i) {
      const EntryAt& e = entries_[i];
      Add(e.name + " missing", Without(i));
      Add("only " + e.name, Piece(i));
      // Same length and same place, so only a search by name can tell the difference.
      Change(e.name + " named in lower case", [&](Bytes& b) {
        for (size_t k = 0; k < 14; ++k)
          if (b[e.header + k] >= 'A' && b[e.header + k] <= 'Z')
            b[e.header + k] = uint8_t(b[e.header + k] + 32);
      });
      Change(e.name + " with no NUL in its name field", [&](Bytes& b) {
        for (size_t k = 0; k < 14; ++k)
          if (!b[e.header + k]) b[e.header + k] = 'X';
      });
      // Only the first byte is cleared; the rest of the old name stays behind the NUL.
      Change(e.name + " with an empty name", [&](Bytes& b) { b[e.header] = 0; });
      Bytes twice = original_;
      Bytes piece = Piece(i);
      twice.insert(twice.begin() + long(e.data + e.length), piece.begin(), piece.end());
      Add(e.name + " twice, one after the other", twice);
      Bytes first = piece;
      first.insert(first.end(), original_.begin(), original_.end());
      Add(e.name + " also at the start", first);
      // A broken copy first: the lookup finds it and never the good one.
      Bytes broken = piece;
      // The header stays whole and its length true, so the entries behind it are still found.
      // Every third data byte is replaced: 128 x 37 leaves 128 in a byte, 131 x 37 leaves 239.
      for (size_t k = 128; k < broken.size(); k += 3) broken[k] = uint8_t(k * 37);
      broken.insert(broken.end(), original_.begin(), original_.end());
      Add(e.name + " first as garbage of the same length", broken);
      Bytes shortFirst(piece.begin(),
                       piece.begin() + long(std::min<size_t>(piece.size(), 128 + 200)));
      // The length is set to what was kept, at most 200, so a walk from header to header still
      // arrives at the full original behind it.
      Put32(shortFirst, 16, uint32_t(shortFirst.size() - 128));
      shortFirst.insert(shortFirst.end(), original_.begin(), original_.end());
      Add(e.name + " first cut to 200 bytes", shortFirst);
    }
    Add("all entries twice", [&] {
      Bytes b = original_;
      b.insert(b.end(), original_.begin(), original_.end());
      return b;
    }());
    Bytes reversed;
    // Counts down with an unsigned index: the test comes before the decrement, so the body still
    // sees 0 and the loop ends there.
    for (size_t i = entries_.size(); i-- > 0;) {
      Bytes p = Piece(i);
      reversed.insert(reversed.end(), p.begin(), p.end());
    }
    Add("entries in reverse order", reversed);
    Add("headers only", [&] {
      Bytes b;
      for (size_t i = 0; i < entries_.size(); ++i) {
        Bytes h(original_.begin() + long(entries_[i].header),
                original_.begin() + long(entries_[i].data));
        // With the length at 0 the next header follows at once, so every entry is found, and found
        // empty.
        Put32(h, 16, 0);
        b.insert(b.end(), h.begin(), h.end());
      }
      return b;
    }());
    // Every header now lies one byte later than a walk from offset 0 expects.
    Add("a stray byte before the first header", [&] {
      Bytes b = original_;
      b.insert(b.begin(), 0);
      return b;
    }());
    // 100 bytes are fewer than a header, so this tail cannot be read as an entry.
    Add("a short tail after the last entry", [&] {
      Bytes b = original_;
      b.insert(b.end(), 100, 'T');
      return b;
    }());
    Add("a header of zeros after the last entry", [&] {
      Bytes b = original_;
      b.insert(b.end(), 128, 0);
      return b;
    }());
  }

  // Damages the fields of each PCX entry whose 128-byte header is whole. Palette and scan lines
  // are touched only where the data is longer than header and palette together.
  void Pcx() {
    for (const EntryAt& e : entries_) {
      if (e.type != 1 || e.length < 128) continue;
      size_t h = e.data;
      auto byte = [&](size_t off, int v, const std::string& field) {
        Change("PCX " + field + " of " + e.name + " set to " + std::to_string(v),
               [&](Bytes& b) { b[h + off] = uint8_t(v); });
      };
      auto word = [&](size_t off, int v, const std::string& field) {
        Change("PCX " + field + " of " + e.name + " set to " + std::to_string(v),
               [&](Bytes& b) { Put16(b, h + off, uint16_t(v)); });
      };
      for (int v : {0, 9, 11, 255}) byte(0, v, "Manufacturer");
      for (int v : {0, 4, 6, 127, 128, 255}) byte(1, v, "Version");
      for (int v : {0, 2, 255}) byte(2, v, "Encoding");
      for (int v : {0, 1, 4, 24}) byte(3, v, "BitsPerPixel");
      for (int v : {1, 3, 100, 319, 320, 0x7FFF, 0x8000, 0xFFFF}) word(4, v, "Xmin");
      for (int v : {1, 100, 199, 200, 0x7FFF, 0x8000, 0xFFFF}) word(6, v, "Ymin");
      // A PCX is Xmax - Xmin + 1 wide, so with Xmin at 0 the values 318, 320 and 321 give widths
      // of 319, 321 and 322.
      for (int v : {0, 1, 2, 3, 318, 320, 321, 639, 640, 1000, 0x7FFF, 0x8000, 0xFFFF})
        word(8, v, "Xmax");
      for (int v : {0, 1, 198, 200, 201, 1000, 0x7FFF, 0x8000, 0xFFFF}) word(10, v, "Ymax");
      for (int v : {0, 2, 3, 4, 255}) byte(65, v, "NPlanes");
      for (int v :
           {0, 1, 2, 3, 318, 319, 321, 322, 577, 578, 579, 580, 640, 641, 0x7FFF, 0x8000, 0xFFFF})
        word(66, v, "BytesPerLine");
      Change("PCX of " + e.name + " 3 planes of 320 bytes", [&](Bytes& b) {
        b[h + 65] = 3;
        Put16(b, h + 66, 320);
      });
      // Two planes of 289 bytes make 578 bytes a line, a total that the list above also sets
      // through BytesPerLine alone.
      Change("PCX of " + e.name + " 2 planes of 289 bytes", [&](Bytes& b) {
        b[h + 65] = 2;
        Put16(b, h + 66, 289);
      });
      Change("PCX of " + e.name + " Xmin > Xmax, Ymin > Ymax", [&](Bytes& b) {
        Put16(b, h + 4, 300);
        Put16(b, h + 8, 10);
        Put16(b, h + 6, 150);
        Put16(b, h + 10, 2);
      });
      Change("PCX of " + e.name + " 1 x 1", [&](Bytes& b) {
        Put16(b, h + 4, 0);
        Put16(b, h + 8, 0);
        Put16(b, h + 6, 0);
        Put16(b, h + 10, 0);
      });
      // Good only under the test below: for shorter data it would lie before the scan lines, or
      // wrap around.
      size_t palette = e.data + e.length - 769;
      if (e.length > 128 + 769) {
        byte(e.length - 769, 11, "palette marker");
        byte(e.length - 769, 0, "palette marker");
        Change("PCX palette of " + e.name + " all 255", [&](Bytes& b) {
          std::fill(b.begin() + long(palette + 1), b.begin() + long(palette + 769), 255);
        });
        size_t lines = e.length - 128 - 769;
        for (int k = 0; k < 10; ++k) {
          size_t at = e.data + 128 + lines * size_t(k) / 10;
          // In PCX run-length coding a byte with its two top bits set is a count, kept in the low
          // six bits, for the value after it: 0xFF is a run of 63, 0xC1 of 1, 0xC0 of none. 0x00
          // and 0x0C stand for themselves.
          for (int v : {0xFF, 0xC0, 0xC1, 0x00, 0x0C}) {
            Change("PCX data byte " + std::to_string(at - e.data) + " of " + e.name + " set to " +
                       std::to_string(v),
                   [&](Bytes& b) { b[at] = uint8_t(v); });
          }
        }
        Change("PCX scan lines of " + e.name + " all runs of 63", [&](Bytes& b) {
          std::fill(b.begin() + long(e.data + 128), b.begin() + long(palette), 0xFF);
        });
        // Runs of 0 use up input and yield no output, so a decoder that waits for a full line can
        // reach the end of the data first.
        Change("PCX scan lines of " + e.name + " all runs of 0", [&](Bytes& b) {
          std::fill(b.begin() + long(e.data + 128), b.begin() + long(palette), 0xC0);
        });
        Change("PCX scan lines of " + e.name + " all literal bytes", [&](Bytes& b) {
          // Values stay below 192 (0xC0), so none is taken for a run count.
          for (size_t k = e.data + 128; k < palette; ++k) b[k] = uint8_t(k % 192);
        });
      }
    }
  }

  // Changes the factors, then the tables and the glyph bits. Data shorter than 194 bytes is passed
  // over, as the tables would not be whole. Code c has its width at 2 + c - 32 and its height at
  // 98 + c - 32: for 'A', 35 and 131.
  void Fonts() {
    for (const EntryAt& e : entries_) {
      if (!IsFont(e) || e.length < 194) continue;
      size_t f = e.data;
      for (int v : {0, 1, 2, 255})
        Change("font " + e.name + " cell factor 1 set to " + std::to_string(v),
               [&](Bytes& b) { b[f] = uint8_t(v); });
      for (int v : {0, 1, 255})
        Change("font " + e.name + " cell factor 2 set to " + std::to_string(v),
               [&](Bytes& b) { b[f + 1] = uint8_t(v); });
      Change("font " + e.name + " cell factors swapped",
             [&](Bytes& b) { std::swap(b[f], b[f + 1]); });
      for (int code : {32, int('0'), int('1'), int('A'), int('C'), int('g'), int('z'), 126, 127}) {
        for (int w : {0, 7, 8, 63, 127, 128, 255})
          Change("font " + e.name + " width of code " + std::to_string(code) + " set to " +
                     std::to_string(w),
                 [&](Bytes& b) { b[f + 2 + size_t(code - 32)] = uint8_t(w); });
        for (int hgt : {0, 1, 255})
          Change("font " + e.name + " height of code " + std::to_string(code) + " set to " +
                     std::to_string(hgt),
                 [&](Bytes& b) { b[f + 98 + size_t(code - 32)] = uint8_t(hgt); });
      }
      Change("font " + e.name + " all widths 127",
             [&](Bytes& b) { std::fill(b.begin() + long(f + 2), b.begin() + long(f + 98), 127); });
      Change("font " + e.name + " all heights 255", [&](Bytes& b) {
        std::fill(b.begin() + long(f + 98), b.begin() + long(f + 194), 255);
      });
      Change("font " + e.name + " all heights 1",
             [&](Bytes& b) { std::fill(b.begin() + long(f + 98), b.begin() + long(f + 194), 1); });
      Change("font " + e.name + " all glyph bits set", [&](Bytes& b) {
        std::fill(b.begin() + long(f + 194), b.begin() + long(e.data + e.length), 0xFF);
      });
      // Capital A is cell 33, so cells 0 to 33 must fit before it can be blanked: with 64 bytes a
      // cell, 194 + 34 x 64 = 2,370 bytes of data.
      size_t cell = size_t(original_[f]) * original_[f + 1];
      if (194 + 34 * cell <= e.length)
        Change("font " + e.name + " capital A blank", [&](Bytes& b) {
          std::fill(b.begin() + long(f + 194 + 33 * cell), b.begin() + long(f + 194 + 34 * cell),
                    0);
        });
    }
  }

  // Fills up to `atLeast` copies in all, counting those made by rule, so it adds none where the
  // rules gave enough. The four kinds of damage take turns.
  void Random(size_t atLeast, uint32_t seed) {
    // A xorshift generator stays at 0 once it is there. The 32-bit seed reaches only the low half
    // of this constant, so the start is never 0.
    uint64_t s = 0x9E3779B97F4A7C15ull ^ seed;
    auto next = [&] {
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
      return s;
    };
    for (size_t k = 0; copies_.size() < atLeast; ++k) {
      Bytes b = original_;
      std::string what;
      switch (k % 4) {
        case 0: {  // a few bits anywhere
          int n = 1 + int(next() % 8);
          for (int i = 0; i < n; ++i) b[next() % b.size()] ^= uint8_t(1 << (next() % 8));
          what = std::to_string(n) + " random bits flipped";
          break;
        }
        case 1: {  // bits in one entry's header and first bytes
          const EntryAt& e = entries_[next() % entries_.size()];
          int n = 1 + int(next() % 4);
          for (int i = 0; i < n; ++i)
            b[e.header + next() % std::min<size_t>(128 + 256, e.data + e.length - e.header)] ^=
                uint8_t(1 << (next() % 8));
          what = std::to_string(n) + " random bits flipped at the start of " + e.name;
          break;
        }
        case 2: {  // a run of random bytes
          size_t at = next() % b.size(), n = 1 + next() % 64;
          for (size_t i = at; i < std::min(b.size(), at + n); ++i) b[i] = uint8_t(next());
          what = std::to_string(n) + " random bytes at " + std::to_string(at);
          break;
        }
        default: {  // a random cut with a flipped bit before it
          size_t at = next() % b.size();
          b.resize(at);
          // A cut at 0 leaves no byte to flip.
          if (at) b[next() % at] ^= uint8_t(1 << (next() % 8));
          what = "cut at " + std::to_string(at) + " with a flipped bit";
          break;
        }
      }
      Add("random " + std::to_string(k) + ": " + what, std::move(b));
    }
  }

  std::vector<DamagedCopy> Take() { return std::move(copies_); }

 private:
  const Bytes& original_;
  std::vector<EntryAt> entries_;
  std::vector<DamagedCopy> copies_;
  std::set<size_t> cuts_;
};

// A field of the child's report: tabs and line ends would split it.
std::string OneLine(const std::string& s) {
  std::string out;
  for (char c : s) out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
  return out;
}

// A child at work: `index` is its copy's place in the list, `fd` the reading end of its pipe,
// which PlayCopies closes, and `record` what has come through so far.
struct Running {
  pid_t pid;
  size_t index;
  int fd;
  std::string record;
  std::string folder;
};

}  // namespace

std::vector<DamagedCopy> MakeDamagedCopies(const std::vector<uint8_t>& original, size_t atLeast,
                                           uint32_t seed) {
  Maker m(original);
  if (original.size() < 128) {
    m.Random(atLeast, seed);
    return m.Take();
  }
  m.Cuts();
  m.HeaderFlips();
  m.Lengths();
  m.Types();
  m.MissingAndDoubled();
  m.Pcx();
  m.Fonts();
  m.Random(atLeast, seed);
  return m.Take();
}

namespace {

// In the child: play the copy in its folder and send one line: code, fault, first, last line.
[[noreturn]] void PlayInChild(const DamagedCopy& copy, const std::string& folder, bool stick,
                              int out, unsigned seconds, double gameSeconds) {
  // One allowance for both passes and the end of the process. SIGALRM, left unhandled, kills the
  // child, and Judge tells that signal from the others.
  alarm(seconds);
  int log = open((folder + "/log.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (log >= 0) {
    // Both output streams go to the log, so what the process prints as it dies is kept in the
    // copy's folder.
    dup2(log, 2);
    dup2(log, 1);
    close(log);
  }
  {
    // The block closes the file, and so writes it out, before the game opens it.
    std::ofstream f(folder + "/blorp.dat", std::ios::binary);
    f.write(reinterpret_cast<const char*>(copy.bytes.data()), std::streamsize(copy.bytes.size()));
  }
  // Comes after the log and the data file are made, as `folder` may be relative to the old
  // directory.
  if (chdir(folder.c_str()) != 0) _exit(97);
  std::string record;
  for (int pass = 0; pass < (stick ? 2 : 1); ++pass) {
    GameEnding e = RunShortGame(pass == 1, gameSeconds);
    std::string fault = FaultIn(e);
    if (!fault.empty() && pass == 1) fault = "with the stick: " + fault;
    record += std::to_string(e.exitCode) + "\t" + OneLine(fault) + "\t" +
              OneLine(FirstLine(e.output)) + "\t" + OneLine(LastLine(e.output)) + "\n";
  }
  // Both passes are sent together at the end, so a child that dies in the second leaves no line of
  // the first either.
  if (write(out, record.data(), record.size()) != ssize_t(record.size())) _exit(98);
  close(out);
  std::exit(0);  // through exit, so a leak check at the end still speaks
}

// Joins what the child reported with how its process ended. The first pass gives the ending and
// the first pass with a fault gives the fault, but a bad end of the process replaces that fault.
CopyOutcome Judge(const Running& r, int status, bool stick) {
  CopyOutcome o;
  std::istringstream lines(r.record);
  std::string line;
  int passes = 0;
  while (std::getline(lines, line)) {
    // getline yields no field after a last tab, so a line with an empty last part splits into
    // three and is filled up to four.
    std::vector<std::string> f;
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, '\t')) f.push_back(field);
    while (f.size() < 4) f.push_back("");
    if (passes == 0) o.ending = "exit " + f[0] + ": \"" + f[2] + "\" .. \"" + f[3] + "\"";
    if (o.fault.empty()) o.fault = f[1];
    ++passes;
  }
  // Asked first, as an exit status means something only for a process that was not killed by a
  // signal.
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    o.ending = sig == SIGALRM ? "stopped by the wall-clock limit"
                              : std::string("killed by signal ") + strsignal(sig);
    o.fault = o.ending;
  } else if (passes < (stick ? 2 : 1)) {
    o.ending =
        "died with exit status " + std::to_string(WEXITSTATUS(status)) + " before it reported";
    o.fault = o.ending;
  } else if (WEXITSTATUS(status) != 0) {
    // Every pass was reported and the process still ended with an error, so the cause came after
    // the game, as with a leak report at exit.
    o.ending += " then exit status " + std::to_string(WEXITSTATUS(status));
    o.fault = "a report at the end of the process (exit status " +
              std::to_string(WEXITSTATUS(status)) + ")";
  }
  return o;
}

}  // namespace

// Keeps up to `jobs` children going and gathers their reports through one pipe each. Outcomes are
// stored by the copy's index, so they match `copies` whatever order the children end in.
std::vector<CopyOutcome> PlayCopies(const std::vector<DamagedCopy>& copies, int jobs, bool stick,
                                    unsigned seconds, const std::string& workFolder,
                                    double gameSeconds) {
  std::vector<CopyOutcome> outcomes(copies.size());
  std::vector<Running> running;
  size_t next = 0;
  std::filesystem::create_directories(workFolder);
  // Text still in stdio buffers would be copied by fork and printed again when each child exits.
  std::fflush(nullptr);
  while (next < copies.size() || !running.empty()) {
    // At least one job, or the outer loop would wait forever with nothing started.
    while (next < copies.size() && int(running.size()) < std::max(jobs, 1)) {
      std::string folder = workFolder + "/copy-" + std::to_string(next);
      std::filesystem::create_directories(folder);
      int fds[2];
      if (pipe(fds) != 0) {
        std::perror("pipe");
        std::abort();
      }
      pid_t pid = fork();
      if (pid == 0) {
        close(fds[0]);
        PlayInChild(copies[next], folder, stick, fds[1], seconds, gameSeconds);
      }
      // The parent must give up its writing end: as long as one is open the pipe never reports its
      // end, and later children would inherit it.
      close(fds[1]);
      running.push_back({pid, next, fds[0], "", folder});
      ++next;
    }
    std::vector<pollfd> polls;
    for (const Running& r : running) polls.push_back({r.fd, POLLIN, 0});
    // The list is never empty here, as the loop above starts a child whenever none is running.
    // After an interrupted poll all revents are still 0, so the pass below does nothing and the
    // wait begins again.
    if (poll(polls.data(), polls.size(), 1000) < 0 && errno != EINTR) {
      std::perror("poll");
      std::abort();
    }
    for (size_t i = 0; i < running.size();) {
      Running& r = running[i];
      bool ended = false;
      // One read for each child that is ready; anything longer is picked up in the next round.
      // Only a read of 0 or an error ends the child's report.
      if (polls[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buffer[4096];
        ssize_t n = read(r.fd, buffer, sizeof buffer);
        if (n > 0) r.record.append(buffer, size_t(n));
        ended = n <= 0;
      }
      if (!ended) {
        ++i;
        continue;
      }
      int status = 0;
      // The pipe closes before the child has finished exiting, so this may wait for its exit
      // handlers; the alarm still limits that.
      waitpid(r.pid, &status, 0);
      close(r.fd);
      outcomes[r.index] = Judge(r, status, stick);
      std::error_code ec;
      // Takes an error code so that a folder which cannot be removed does not throw and end the
      // whole run.
      if (outcomes[r.index].fault.empty()) std::filesystem::remove_all(r.folder, ec);
      // Both lists lose the same place, so polls[i] goes on belonging to running[i], and i stays
      // where it is for the child that moved up.
      running.erase(running.begin() + long(i));
      polls.erase(polls.begin() + long(i));
    }
  }
  return outcomes;
}

}  // namespace fuzz
