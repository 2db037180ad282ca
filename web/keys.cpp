// Key mapping, scan code set 1 as the BIOS reports it.
//
// A stand-in: the desktop's full key table is becoming host-neutral, keyed by the PC's keys;
// at that point KeyFromCode turns `code` into that table's key and this short list goes.
#include "web/keys.h"

namespace webhost {

std::optional<Keystroke> KeyFromCode(std::string_view code, bool shift) {
  // Letters: the PC's scan codes in alphabetical order of the letters.
  static constexpr uint8_t kLetterScan[26] = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    int i = code[3] - 'A';
    return Keystroke{kLetterScan[i], uint8_t((shift ? 'A' : 'a') + i)};
  }
  struct Named {
    std::string_view code;
    Keystroke key;
  };
  static constexpr Named kNamed[] = {
      {"Escape", {0x01, 0x1B}},     {"Enter", {0x1C, 0x0D}},     {"NumpadEnter", {0x1C, 0x0D}},
      {"Space", {0x39, ' '}},       {"ArrowUp", {0x48, 0}},      {"ArrowLeft", {0x4B, 0}},
      {"ArrowRight", {0x4D, 0}},    {"ArrowDown", {0x50, 0}},    {"Numpad8", {0x48, 0}},
      {"Numpad4", {0x4B, 0}},       {"Numpad6", {0x4D, 0}},      {"Numpad2", {0x50, 0}},
  };
  for (const Named& named : kNamed)
    if (named.code == code) return named.key;
  return std::nullopt;
}

}  // namespace webhost
