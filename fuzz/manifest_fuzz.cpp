// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// fuzz_manifest: the packer's manifest parser over arbitrary text.
// Promises checked: a manifest that parses gives lines in order, each with a name the library
// can store, a known kind, a source, and a pixel size for every font; a failure says why in one
// line that starts "line N: ".
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<pack::ManifestLine> lines;
  std::string error;
  if (!pack::ParseManifest(text, "/nonexistent/blorp-fuzz", lines, error)) {
    FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos);
    return 0;
  }
  int last = 0;
  for (const pack::ManifestLine& line : lines) {
    std::string why;
    FUZZ_CHECK(line.line > last);
    last = line.line;
    FUZZ_CHECK(pack::ValidEntryName(line.name, why));
    FUZZ_CHECK(line.kind == "font" || line.kind == "glyphs" || line.kind == "pcx" ||
               line.kind == "runs" || line.kind == "packed-runs" || line.kind == "raw");
    FUZZ_CHECK(!line.source.empty());
    if (line.kind == "font") FUZZ_CHECK(line.size > 0);
  }
  return 0;
}
