// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "tools/library_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/host_files.h"

namespace pack {

namespace {

// Converts between library entries in memory and the bytes of a library file, and moves bytes to
// and from disk. To write, entries must first pass FitsLimits, then LibraryBytes lays them end to
// end and WriteFileAtomically puts the result in place; to read, ReadWholeFile fetches the bytes
// under a limit and ParseLibrary splits them. Functions that can fail return false with a one-line
// error, in which names go through Quoted. Reason takes its text from errno, so it has to be
// called before anything else can change that.
std::string Reason(const std::string& what, const std::string& path) {
  return what + " " + Quoted(path) + ": " + std::strerror(errno);
}

}  // namespace

bool ValidEntryName(const std::string& name, std::string& error) {
  if (name.empty()) {
    error = "empty entry name";
    return false;
  }
  if (name.size() > size_t(kMaxEntryNameLength)) {
    error = "entry name " + Quoted(name) + " is longer than 13 characters";
    return false;
  }
  for (char c : name) {
    // Holds for signed and unsigned char alike: a byte from 128 up is either negative, and so
    // below the space, or above '~'.
    if (c <= ' ' || c > '~') {
      error = "entry name " + Quoted(name) + " holds a character that is not printable ASCII";
      return false;
    }
    // A manifest comment starts at '#'; separators would make the name a path.
    if (c == '#' || c == '/' || c == '\\') {
      error = "entry name " + Quoted(name) + " holds '" + c + "'";
      return false;
    }
  }
  if (name == "." || name == "..") {
    error = "entry name " + Quoted(name) + " is a folder's name";
    return false;
  }
  return true;
}

// Changes a to z only, whatever the locale; other bytes stay.
std::string UpperCase(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return out;
}

// The backslash is escaped too, so an escape in the output cannot be mistaken for text of the
// name. A line feed becomes \x0A and a backslash \x5C.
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

std::string Quoted(const std::string& text) {
  // Appended piece by piece: GCC 12 warns -Wrestrict wrongly on a literal + a temporary.
  std::string out(1, '"');
  out += Printable(text);
  out += '"';
  return out;
}

bool FitsLimits(const std::vector<LibraryEntry>& entries, const SizeLimits& limits,
                std::string& error) {
  uint64_t total = 0;
  for (const LibraryEntry& e : entries) {
    if (e.data.size() > limits.entry) {
      error = "entry " + Quoted(e.name) + " is " + std::to_string(e.data.size()) +
              " bytes; an entry holds at most " + std::to_string(limits.entry);
      return false;
    }
    total += kEntryHeaderSize + e.data.size();
  }
  if (total > limits.library) {
    error = "the library would be " + std::to_string(total) + " bytes; the game reads at most " +
            std::to_string(limits.library);
    return false;
  }
  return true;
}

std::vector<uint8_t> LibraryBytes(const std::vector<LibraryEntry>& entries) {
  std::vector<uint8_t> out;
  for (const LibraryEntry& e : entries) {
    size_t at = out.size();
    // Zeros fill whatever is not set below, such as the rest of the name field after a short name.
    out.resize(at + kEntryHeaderSize, 0);
    std::string name = UpperCase(e.name);
    for (size_t i = 0; i < name.size() && i < size_t(kMaxEntryNameLength); ++i)
      out[at + i] = uint8_t(name[i]);
    out[at + kEntryTypeOffset] = e.type;
    PutLe32(&out[at + kDataLengthOffset], uint32_t(e.data.size()));
    // The width is read only for the pixel-run types; other entries keep zeros there.
    if (e.type == PixelRunImage || e.type == PackedPixelRunImage)
      PutLe16(&out[at + kImageWidthOffset], e.imageWidth);
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  return out;
}

// Stops at the first entry that does not fit the file; entries then holds those before it. The
// type byte is kept unchecked, so callers have to handle values they do not know.
bool ParseLibrary(const std::vector<uint8_t>& bytes, std::vector<LibraryEntry>& entries,
                  std::string& error) {
  entries.clear();
  if (bytes.empty()) {
    error = "an empty file holds no entry; it is not a library";
    return false;
  }
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < size_t(kEntryHeaderSize)) {
      error = "the file ends inside an entry header at offset " + std::to_string(at);
      return false;
    }
    const uint8_t* header = bytes.data() + at;
    LibraryEntry e;
    size_t n = 0;
    while (n < size_t(kEntryNameSize) && header[n] != 0) ++n;
    if (n == size_t(kEntryNameSize)) {
      error = "the entry name at offset " + std::to_string(at) + " has no NUL";
      return false;
    }
    e.name.assign(reinterpret_cast<const char*>(header), n);
    e.type = header[kEntryTypeOffset];
    e.imageWidth = GetLe16(header + kImageWidthOffset);
    uint32_t length = GetLe32(header + kDataLengthOffset);
    // The header test above keeps the subtraction from wrapping. A length equal to the bytes left
    // is accepted and makes this the last entry.
    if (length > uint32_t(kMaxDataLength) || length > bytes.size() - at - kEntryHeaderSize) {
      error = "entry " + Quoted(e.name) + " claims " + std::to_string(length) +
              " bytes, more than the file holds";
      return false;
    }
    e.data.assign(header + kEntryHeaderSize, header + kEntryHeaderSize + length);
    at += kEntryHeaderSize + length;
    entries.push_back(std::move(e));
  }
  return true;
}

bool ReadWholeFile(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes,
                   std::string& error) {
  bytes.clear();
  uint64_t size = 0;
  int fd = platform::OpenRegularFile(path, &size);
  if (fd == -1) {
    error = Reason("cannot open", path);
    return false;
  }
  if (fd == platform::kNotRegularFile) {
    error = "cannot read " + Quoted(path) + ": not a regular file";
    return false;
  }
  if (size > limit) {
    ::close(fd);
    error = Quoted(path) + " is " + std::to_string(size) + " bytes; at most " +
            std::to_string(limit) + " are read";
    return false;
  }
  bytes.reserve(size_t(size));
  uint8_t chunk[65536];
  ssize_t got = 0;
  // A file that grows while it is read stops at the limit all the same.
  while ((got = ::read(fd, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR)) {
    if (got < 0) continue;
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.size() > limit) break;
  }
  // Saved because close can change errno before Reason reads it.
  const int readErrno = errno;
  ::close(fd);
  if (got < 0 || bytes.size() > limit) {
    // A file that outgrew the limit has no failed call behind it, so EFBIG gives Reason something
    // to report.
    errno = got < 0 ? readErrno : EFBIG;
    error = Reason("cannot read", path);
    bytes.clear();
    return false;
  }
  return true;
}

// Fills a temporary file and renames it over the target, so a reader sees the old content or the
// new but never a part. A failure before the rename leaves the target as it was.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error) {
  namespace fs = std::filesystem;
  fs::path target(path);
  struct stat st;
  bool exists = ::stat(path.c_str(), &st) == 0;  // through a symbolic link
  struct stat link;
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (!exists) {
      error = "cannot write " + Quoted(path) + ": a symbolic link to nothing";
      return false;
    }
    std::error_code ec;
    // rename replaces a link itself and not the file behind it, so the link is resolved first.
    target = fs::canonical(target, ec);
    if (ec) {
      error = "cannot write " + Quoted(path) + ": " + ec.message();
      return false;
    }
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A device, a named pipe or a folder is never replaced by a file.
    error = "cannot write " + Quoted(path) + ": not a regular file";
    return false;
  }
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    // The mask can be read only by setting it, so it is put back at once. With a mask of 022 a new
    // file gets mode 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // The temporary file sits beside the target because rename does not work across file systems.
  fs::path dir = target.parent_path();
  std::string hidden(1, '.');
  hidden += target.filename().string();
  hidden += ".XXXXXX";
  std::string pattern = (dir / hidden).string();
  // For out/DATA the pattern is out/.DATA.XXXXXX; mkstemp fills in the X's in place, so it needs a
  // writable buffer that ends in a NUL.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    error = Reason("cannot write", path);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  bool ok = done == bytes.size();
  // mkstemp makes the file private; it takes the mode and owner of what it replaces.
  if (ok) ok = fchmod(fd, mode) == 0;
  // The result is ignored: a process without privileges usually cannot give a file to another
  // owner, and the write then still succeeds.
  if (ok && exists && (st.st_uid != geteuid() || st.st_gid != getegid()))
    (void)!fchown(fd, st.st_uid, st.st_gid);
  // close stands first in the condition so that it runs even after a failure.
  ok = ::close(fd) == 0 && ok;
  if (ok && std::rename(name.data(), target.c_str()) != 0) ok = false;
  if (!ok) {
    // Built before the remove, which could change errno.
    error = Reason("cannot write", path);
    std::remove(name.data());
    return false;
  }
  return true;
}

}  // namespace pack
