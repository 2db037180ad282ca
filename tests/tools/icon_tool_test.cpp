// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The icon tool's Windows icon: a directory of the sizes asked for, each image the PNG the icon
// theme's file of that size is, nothing after them; sizes an icon cannot hold are refused.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/tools_support.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;

uint32_t Little(const std::string& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + size_t(i)]);
  return value;
}

uint32_t Big32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | uint8_t(bytes[at + i]);
  return value;
}

TEST(IconTool, AWindowsIconHoldsEachSizeAsTheThemesPng) {
  fixtures::TempDir dir;
  const std::string ico = (dir.path() / "blorp.ico").string();
  const std::vector<int> sizes = {16, 24, 32, 48, 64, 256};  // as blorp.exe's resources have
  RunResult made = RunProgram(
      ICON_TOOL_PATH, std::string("ico ") + ICON_SOURCE_PATH + " 16,24,32,48,64,256 " + ico);
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string file = Slurp(ico);
  ASSERT_GE(file.size(), 6 + 16 * sizes.size());
  EXPECT_EQ(Little(file, 0, 2), 0u);  // reserved
  EXPECT_EQ(Little(file, 2, 2), 1u);  // an icon, not a cursor
  ASSERT_EQ(Little(file, 4, 2), sizes.size());
  size_t next = 6 + 16 * sizes.size();  // the images follow the directory, in its order
  for (size_t i = 0; i < sizes.size(); ++i) {
    const int size = sizes[i];
    const size_t entry = 6 + 16 * i;
    SCOPED_TRACE("the " + std::to_string(size) + " x " + std::to_string(size) + " image");
    EXPECT_EQ(Little(file, entry, 1), uint32_t(size % 256));  // 0 stands for 256
    EXPECT_EQ(Little(file, entry + 1, 1), uint32_t(size % 256));
    EXPECT_EQ(Little(file, entry + 2, 2), 0u);   // no palette; reserved
    EXPECT_EQ(Little(file, entry + 4, 2), 1u);   // planes
    EXPECT_EQ(Little(file, entry + 6, 2), 32u);  // bits a pixel
    const size_t length = Little(file, entry + 8, 4), offset = Little(file, entry + 12, 4);
    ASSERT_EQ(offset, next);
    ASSERT_LE(offset + length, file.size());
    next = offset + length;
    const std::string image = file.substr(offset, length);
    ASSERT_GE(image.size(), 33u);
    EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(image.substr(12, 4), "IHDR");
    EXPECT_EQ(Big32(image, 16), uint32_t(size));
    EXPECT_EQ(Big32(image, 20), uint32_t(size));
    EXPECT_EQ(image.substr(24, 2), std::string("\x08\x06", 2));  // 8-bit RGBA
    const std::string png = (dir.path() / (std::to_string(size) + ".png")).string();
    RunResult theme = RunProgram(ICON_TOOL_PATH, std::string("png ") + ICON_SOURCE_PATH + " " +
                                                     std::to_string(size) + " " + png);
    ASSERT_EQ(theme.exitCode, 0) << theme.err;
    EXPECT_TRUE(image == Slurp(png)) << "not the icon theme's PNG of that size";
  }
  EXPECT_EQ(next, file.size()) << "bytes after the last image";
}

TEST(IconTool, RefusesSizesAnIconCannotHoldInOneLine) {
  fixtures::TempDir dir;
  const std::string ico = (dir.path() / "blorp.ico").string();
  for (const char* sizes : {"0", "257", "16,300", "16,,32", "16,", "", "x16", "-16"}) {
    RunResult r = RunProgram(ICON_TOOL_PATH,
                             std::string("ico ") + ICON_SOURCE_PATH + " '" + sizes + "' " + ico);
    EXPECT_EQ(r.exitCode, 2) << "sizes '" << sizes << "'";
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(ico)) << "sizes '" << sizes << "'";
  }
}

}  // namespace
}  // namespace tools_test
