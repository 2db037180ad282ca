// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The packer's manifest: one library entry a line, in the order they go into the library.
//   NAME  KIND  SOURCE  [key=value ...]      # comment
// KIND: font (a font file rendered to a font image, type 0), glyphs (a font image as text,
// type 0), pcx (an indexed PNG, or a PCX file taken as it is, type 1), runs (an indexed PNG,
// type 2), packed-runs (an indexed PNG of colours 0 to 15, type 3), raw (the source's bytes,
// type 0; never a PNG or PCX image). Images are at most 320 x 200. Options: size=PIXELS and
// spacing=PIXELS for fonts; package=DEBIAN-PACKAGE, named in the error when the source is missing.
// A relative SOURCE is taken from the manifest's folder.
#pragma once

#include <string>
#include <vector>

#include "tools/library_file.h"

namespace pack {

struct ManifestLine {
  int line = 0;      // 1-based, for messages
  std::string name;  // as written; stored upper case
  std::string kind;
  std::string source;   // resolved against the manifest's folder
  int size = 0;         // font pixel size
  int spacing = 0;      // font letter spacing adjustment, pixels
  std::string package;  // the Debian package that installs the source
};

// Parses the manifest text; `folder` resolves relative sources. False, with "line N: why",
// on an unknown kind or option, a bad number, a bad or repeated name, or a font without size.
bool ParseManifest(const std::string& text, const std::string& folder,
                   std::vector<ManifestLine>& lines, std::string& error);

// Turns one manifest line into its library entry, reading and converting its source.
bool BuildEntry(const ManifestLine& line, LibraryEntry& entry, std::string& error);

}  // namespace pack
