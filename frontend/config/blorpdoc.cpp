// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// blorpdoc: the option table as documents. "blorpdoc man TEMPLATE VERSION DATE OUT" writes the
// man page with its @SYNOPSIS@, @OPTIONS@, @CONTROLS@ and @KEYNAMES@ lines replaced from the
// tables and @VERSION@ and @DATE@ by the release's; "blorpdoc markdown" prints README's option
// table.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "frontend/config/options.h"

namespace {

void ReplaceAll(std::string& text, const std::string& word, const std::string& by) {
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + by.size()))
    text.replace(at, word.size(), by);
}

// A template line that stands for a section written from the tables.
struct Section {
  const char* line;
  std::string (*text)();
};
constexpr Section kSections[] = {
    {"@SYNOPSIS@", frontend::OptionsSynopsis},
    {"@OPTIONS@", frontend::OptionsRoff},
    {"@CONTROLS@", frontend::ControlsRoff},
    {"@KEYNAMES@", frontend::KeyNamesRoff},
};

const Section* SectionFor(const std::string& line) {
  for (const Section& section : kSections)
    if (line == section.line) return &section;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "markdown") == 0) {
    std::fputs(frontend::OptionsMarkdown().c_str(), stdout);
    return 0;
  }
  if (argc != 6 || std::strcmp(argv[1], "man") != 0) {
    std::fputs("usage: blorpdoc man TEMPLATE VERSION DATE OUT | blorpdoc markdown\n", stderr);
    return 2;
  }
  const char* out = argv[5];
  std::ifstream in(argv[2]);
  if (!in) {
    std::fprintf(stderr, "blorpdoc: cannot read %s\n", argv[2]);
    return 1;
  }
  std::ostringstream page;
  std::string line;
  while (std::getline(in, line)) {
    if (const Section* section = SectionFor(line)) {
      page << section->text();
      continue;
    }
    ReplaceAll(line, "@VERSION@", argv[3]);
    ReplaceAll(line, "@DATE@", argv[4]);
    page << line << "\n";
  }
  std::ofstream file(out, std::ios::binary);
  file << page.str();
  file.close();
  if (!file) {
    std::fprintf(stderr, "blorpdoc: cannot write %s\n", out);
    return 1;
  }
  return 0;
}
