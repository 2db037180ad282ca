// blorpdoc: the option table as documents. "blorpdoc man TEMPLATE OUT" writes the man page with
// its @OPTIONS@ line replaced; "blorpdoc markdown" prints README's option table.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "frontend/options.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "markdown") == 0) {
    std::fputs(frontend::OptionsMarkdown().c_str(), stdout);
    return 0;
  }
  if (argc != 4 || std::strcmp(argv[1], "man") != 0) {
    std::fputs("usage: blorpdoc man TEMPLATE OUT | blorpdoc markdown\n", stderr);
    return 2;
  }
  std::ifstream in(argv[2]);
  if (!in) {
    std::fprintf(stderr, "blorpdoc: cannot read %s\n", argv[2]);
    return 1;
  }
  std::ostringstream page;
  std::string line;
  while (std::getline(in, line))
    page << (line == "@OPTIONS@" ? frontend::OptionsRoff() : line + "\n");
  std::ofstream out(argv[3], std::ios::binary);
  out << page.str();
  out.close();
  if (!out) {
    std::fprintf(stderr, "blorpdoc: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
