#pragma once
// Model data lines for mode records with their colour-mode blocks, and
// print-setting records, as the mode matching and mode option tests write
// them.
#include <map>
#include <string>

namespace zel::test {

// Colour modes of a mode record's +48 word.
inline constexpr unsigned kGrey = 1, kColour = 2, kPhoto = 8;

struct ModeLine {
  int quality = 1;
  int level = 0;   // level record index (+4)
  int group = 0;   // +6
  unsigned kind = 5;
  unsigned sources = 0xFFFF;
  unsigned options = 0;  // +20
  unsigned flags = 0;    // +24
  int x = 0, y = 0;      // +40, +42
  unsigned colours = kGrey | kColour | kPhoto;
  // Quality ids of the variants for colour, greyscale and monochrome
  // photo (+50, +52, +54); -1 names the record itself.
  int colour_variant = -1, grey_variant = -1, photo_variant = -1;
  // Words of the colour-mode blocks by their offset in the block.
  std::map<int, unsigned> colour_block, grey_block, photo_block;
  // Further fields, as the builder writes them ("116:u16=7 ...").
  std::string more;

  std::string Text() const {
    auto field = [](int offset, const char* type, long long value) {
      return " " + std::to_string(offset) + ":" + type + "=" + std::to_string(value);
    };
    std::string s = "mode:" + field(0, "s16", quality) + field(4, "s16", level) + field(6, "s16", group) +
                    field(12, "u32", kind) + field(16, "u32", sources) + field(20, "u32", options) +
                    field(24, "u32", flags) + field(40, "u16", x) + field(42, "u16", y) +
                    field(48, "u16", colours) + field(50, "s16", colour_variant < 0 ? quality : colour_variant) +
                    field(52, "s16", grey_variant < 0 ? quality : grey_variant) +
                    field(54, "s16", photo_variant < 0 ? quality : photo_variant);
    for (const auto& [offset, value] : colour_block) s += field(56 + offset, "u16", value);
    for (const auto& [offset, value] : grey_block) s += field(144 + offset, "u16", value);
    for (const auto& [offset, value] : photo_block) s += field(232 + offset, "u16", value);
    return s + (more.empty() ? "" : " " + more) + "\n";
  }
};

// A print-setting record of group A, B or C: id, level, quality id, paper
// kind, colour mode and correction method (+0, +2, +6, +8, +12, +16).
inline std::string PrintSetting(const char* group, int id, int level, int quality, unsigned kind, int colour,
                                int method = 0, const std::string& more = "") {
  return std::string(group) + ": 0:s16=" + std::to_string(id) + " 2:s16=" + std::to_string(level) +
         " 6:s16=" + std::to_string(quality) + " 8:u32=" + std::to_string(kind) + " 12:s16=" +
         std::to_string(colour) + " 16:u16=" + std::to_string(method) + " 96:u32=0xFFFF" +
         (more.empty() ? "" : " " + more) + "\n";
}

// A paper-kind record allowed for every source.
inline std::string PaperKind(unsigned kind) { return "kind: 0:u32=" + std::to_string(kind) + " 4:u32=0xFFFF\n"; }

}  // namespace zel::test
