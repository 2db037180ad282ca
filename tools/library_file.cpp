#include "tools/library_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace pack {

namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kMaxNameLength = 13;  // the 14-byte name field keeps room for the NUL

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool ValidEntryName(const std::string& name, std::string& error) {
  if (name.empty()) {
    error = "empty entry name";
    return false;
  }
  if (name.size() > kMaxNameLength) {
    error = "entry name \"" + Printable(name) + "\" is longer than 13 characters";
    return false;
  }
  for (char c : name) {
    if (c <= ' ' || c > '~') {
      error = "entry name \"" + Printable(name) + "\" holds a character that is not printable ASCII";
      return false;
    }
  }
  return true;
}

std::string UpperCase(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return out;
}

std::string Printable(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : name) {
    auto b = uint8_t(c);
    if (b >= 32 && b <= 126 && b != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

std::vector<uint8_t> LibraryBytes(const std::vector<LibraryEntry>& entries) {
  std::vector<uint8_t> out;
  for (const LibraryEntry& e : entries) {
    size_t at = out.size();
    out.resize(at + kHeaderSize, 0);
    std::string name = UpperCase(e.name);
    for (size_t i = 0; i < name.size() && i < kMaxNameLength; ++i) out[at + i] = uint8_t(name[i]);
    out[at + 14] = e.type;
    Put32(out, at + 16, uint32_t(e.data.size()));
    // The width is read only for the pixel-run types; other entries keep zeros there.
    if (e.type == 2 || e.type == 3) Put16(out, at + 20, e.imageWidth);
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  return out;
}

bool ParseLibrary(const std::vector<uint8_t>& bytes, std::vector<LibraryEntry>& entries,
                  std::string& error) {
  entries.clear();
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < kHeaderSize) {
      error = "the file ends inside an entry header at offset " + std::to_string(at);
      return false;
    }
    const uint8_t* header = bytes.data() + at;
    LibraryEntry e;
    size_t n = 0;
    while (n < 14 && header[n] != 0) ++n;
    if (n == 14) {
      error = "the entry name at offset " + std::to_string(at) + " has no NUL";
      return false;
    }
    e.name.assign(reinterpret_cast<const char*>(header), n);
    e.type = header[14];
    e.imageWidth = uint16_t(header[20] | header[21] << 8);
    uint32_t length = Get32(header + 16);
    if (length > 0x7FFFFFFFu || length > bytes.size() - at - kHeaderSize) {
      error = "entry \"" + Printable(e.name) + "\" claims " + std::to_string(length) +
              " bytes, more than the file holds";
      return false;
    }
    e.data.assign(header + kHeaderSize, header + kHeaderSize + length);
    at += kHeaderSize + length;
    entries.push_back(std::move(e));
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  bytes.clear();
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error) {
  std::filesystem::path target(path);
  std::filesystem::path dir = target.parent_path();
  std::string pattern = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  // mkstemp makes the file private; an output file gets the usual permissions.
  fchmod(fd, 0644);
  bool ok = done == bytes.size() && ::close(fd) == 0;
  if (ok && std::rename(name.data(), path.c_str()) != 0) ok = false;
  if (!ok) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    std::remove(name.data());
    return false;
  }
  return true;
}

}  // namespace pack
