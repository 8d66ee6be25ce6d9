#pragma once
// Model descriptions for the sheet tests: the staged QM-8200 model with
// records left out, and the quality mode and level records a case adds.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/temp_root.h"

namespace zel::test::models {

// A source record's user-size limits and widest roll, as the staged model
// has them.
inline const std::string kLimits = " 24:u32=890 28:u32=1270 32:u32=3050 36:u32=38100 40:u32=890 44:u32=1270 48:u32=2976\n";

// The staged model's description without the records whose kinds are
// dropped (by their line's first word).
inline std::string BaseModel(const std::vector<std::string>& dropped = {"mode:", "level:"}) {
  const std::string text = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
  std::string out, line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    bool drop = false;
    for (const std::string& d : dropped) drop = drop || line.rfind(d, 0) == 0;
    if (!drop) out += line + "\n";
  }
  return out;
}

// The code of the staged model's paper kind 1 to 6 (Glossy to US
// Semi-Matte), as its records and the settings record hold it.
inline std::uint32_t KindCode(int kind) {
  static constexpr std::uint32_t kCodes[] = {257, 260, 262, 264, 271, 276};
  return kind >= 1 && kind <= 6 ? kCodes[kind - 1] : static_cast<std::uint32_t>(kind);
}

// A quality mode record: its quality variant, level record (class and
// name), paper kind (1 to 6), allowed sources, colour modes (1 grey, 2
// colour) and level word; flags at +24.
inline std::string Mode(int quality, int level_record, int kind, std::uint32_t sources, int colours, int level,
                        std::uint32_t flags24 = 0) {
  const std::string q = std::to_string(quality), l = std::to_string(level);
  return "mode: 0:s16=" + q + " 4:s16=" + std::to_string(level_record) + " 6:s16=" + std::to_string(kind) +
         " 12:u32=" + std::to_string(KindCode(kind)) + " 16:u32=" + std::to_string(sources) +
         " 24:u32=" + std::to_string(flags24) + " 48:u16=" + std::to_string(colours) + " 50:s16=" + q + " 52:s16=" + q +
         " 54:s16=" + q + " 116:u16=" + l + " 204:u16=" + l + " 292:u16=" + l + "\n";
}
// A level record: its first name (string 1400 plus it) and quality class.
inline std::string Level(int name, int quality_class) {
  return "level: 0:s16=" + std::to_string(name) + " 4:u8=" + std::to_string(quality_class) + "\n";
}

// Levels 2 and 4 on paper type 1, level 5 on type 2 (so the model has
// five); paper type 1 falls back to source 1, and with a borderless source
// source 2 is the four-edge variant of source 0.
inline std::string LevelModel(std::uint32_t level4_sources = 0xF, std::uint32_t level4_flags = 0,
                              bool borderless_source = false) {
  std::string base = BaseModel({"mode:", "level:", "source:"});
  const std::string kind1 = "kind: 0:u32=257 4:u32=0xF 8:u32=0x20000000 16:s16=1 40:s16=0";
  base.replace(base.find(kind1), kind1.size(), "kind: 0:u32=257 4:u32=0xFF 8:u32=0x20000000 16:s16=1 40:s16=1");
  base += "source: 0:s16=1 2:s16=1 8:u32=0x80000 12:u32=1" + kLimits;
  base += "source: 0:s16=2 2:s16=2 8:u32=0x80000 12:u32=2" + kLimits;
  if (borderless_source) base += "source: 0:s16=3 2:s16=1 8:u32=0x480000 12:u32=1" + kLimits;
  // Every paper prints from the three sources.
  const std::string papers = "16:u32=0xF ";
  for (std::size_t at = base.find(papers); at != std::string::npos; at = base.find(papers, at + 1))
    base.replace(at, papers.size(), "16:u32=0xFF ");
  return base + Level(1, 0) + Level(2, 0) + Mode(1, 0, 1, 0xFF, 3, 2) +
         Mode(2, 1, 1, level4_sources, 3, 4, level4_flags) + Mode(1, 0, 2, 0xFF, 3, 5);
}

// The model with duplex kinds 2 (automatic) and 3, the duplex field of
// the record and sources that print both sides (each source's flags at 8
// must be written as 0x...: 0x80000 becomes 0x180000).
inline std::string DuplexModel(const std::string& model) {
  std::string m = model;
  const std::string mask = "dat 12 u32 = 0x0780AF1F";
  m.replace(m.find(mask), mask.size(), "dat 12 u32 = 0x0780BF1F");
  // Sources that take two-sided printing.
  for (std::size_t at = m.find("source: "); at != std::string::npos; at = m.find("source: ", at + 1)) {
    const std::size_t flags = m.find("8:u32=0x", at);
    m.replace(flags, 8, "8:u32=0x1");
  }
  // 0x20: the duplex unit is installed.
  return m + "dat 32 u32 = 0x2C\n";
}


// The staged model with its sources replaced: 0 and 1 plain, and the
// borderless variants given (source lines after "source: ").
inline std::string SourceModel(const std::vector<std::string>& extra, std::uint32_t first_flags = 0x80000,
                        const std::string& header = "") {
  std::string base = BaseModel({"source:"});
  char flags[16];
  std::snprintf(flags, sizeof flags, "0x%X", first_flags);
  base += std::string("source: 0:s16=1 2:s16=1 8:u32=") + flags + " 12:u32=1" + kLimits;
  base += "source: 0:s16=2 2:s16=2 8:u32=0x80000 12:u32=2" + kLimits;
  for (const std::string& s : extra) base += "source: " + s + kLimits;
  // Every paper, mode and paper type prints from every source.
  for (const std::string field : {"16:u32=0xF ", "4:u32=0xF "})
    for (std::size_t at = base.find(field); at != std::string::npos; at = base.find(field, at + 1))
      base.replace(at, field.size(), field.substr(0, field.size() - 1) + "F ");
  return base + header;
}

// Source 2: the four-edge variant of source 0; source 3 (with left_right)
// a left-right variant of source 1.
inline std::string BorderlessModel(bool left_right = false, std::uint32_t four_edge_flags = 0x480000,
                            const std::string& header = "") {
  char flags[16];
  std::snprintf(flags, sizeof flags, "0x%X", four_edge_flags);
  std::vector<std::string> extra = {std::string("0:s16=3 2:s16=1 8:u32=") + flags + " 12:u32=1"};
  if (left_right) extra.push_back("0:s16=4 2:s16=2 8:u32=0xC0000 12:u32=2");
  return SourceModel(extra, 0x80000, header);
}


// The model with fields set in the first record line that starts with
// key (e.g. "kind: 0:u32=2 ", "paper: 0:s16=1 "): a field of the same
// offset that the line has goes.
inline std::string WithFields(std::string model, const std::string& key, const std::string& fields) {
  const std::size_t at = model.find(key) + key.size();
  const std::size_t end = model.find('\n', at);
  std::istringstream line(model.substr(at, end - at)), given(fields);
  std::string word, kept = fields, field;
  std::vector<std::string> offsets;
  while (given >> field) offsets.push_back(field.substr(0, field.find(':') + 1));
  while (line >> word) {
    bool replaced = false;
    for (const std::string& o : offsets) replaced = replaced || word.rfind(o, 0) == 0;
    if (!replaced) kept += " " + word;
  }
  return model.replace(at, end - at, kept);
}
// A paper type's record by its value, a paper's by its size ID.
inline std::string WithMedia(const std::string& model, int value, const std::string& fields) {
  return WithFields(model, "kind: 0:u32=" + std::to_string(value) + " ", fields);
}
inline std::string WithPaper(const std::string& model, int id, const std::string& fields) {
  return WithFields(model, "paper: 0:s16=" + std::to_string(id) + " ", fields);
}

}  // namespace zel::test::models
