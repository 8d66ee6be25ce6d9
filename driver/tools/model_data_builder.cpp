#include "driver/tools/model_data_builder.h"

#include <cstring>
#include <map>
#include <sstream>

namespace zel::drv {
namespace {

constexpr std::size_t kHeader = 32;

struct Kind {
  const char* name;
  std::size_t size;
};
// Print-setting groups, then the dat tables in file order, then the parts.
constexpr Kind kKinds[] = {{"A", 128},    {"B", 128},   {"C", 128},      {"paper", 56}, {"table1", 16},
                           {"source", 72}, {"table3", 16}, {"level", 8}, {"kind", 56},  {"table6", 8},
                           {"mode", 320},  {"lfp", 16},  {"ext", 16}};
constexpr int kKindCount = sizeof kKinds / sizeof kKinds[0];

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

bool Number(const std::string& text, std::int64_t* out) {
  try {
    std::size_t used = 0;
    *out = std::stoll(text, &used, 0);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

bool Hex(const std::string& text, std::vector<std::uint8_t>* out) {
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  if (digits.size() % 2) return false;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    std::int64_t v;
    if (!Number("0x" + digits.substr(i, 2), &v)) return false;
    out->push_back(static_cast<std::uint8_t>(v));
  }
  return true;
}

// Writes one typed value at an offset of a record.
bool Put(std::vector<std::uint8_t>* rec, std::size_t offset, const std::string& type, const std::string& value) {
  if (type == "bytes") {
    std::vector<std::uint8_t> bytes;
    if (!Hex(value, &bytes) || offset + bytes.size() > rec->size()) return false;
    std::memcpy(rec->data() + offset, bytes.data(), bytes.size());
    return true;
  }
  static const std::map<std::string, std::size_t> kWidth = {{"u8", 1},  {"s8", 1},  {"u16", 2},
                                                            {"s16", 2}, {"u32", 4}, {"s32", 4}};
  const auto w = kWidth.find(type);
  std::int64_t v;
  if (w == kWidth.end() || !Number(value, &v) || offset + w->second > rec->size()) return false;
  const auto u = static_cast<std::uint64_t>(v);
  for (std::size_t i = 0; i < w->second; ++i) (*rec)[offset + i] = static_cast<std::uint8_t>(u >> (8 * i));
  return true;
}

void Put32(std::vector<std::uint8_t>* b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::vector<std::uint8_t>* b, std::size_t at, std::uint32_t v) {
  (*b)[at] = static_cast<std::uint8_t>(v);
  (*b)[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

}  // namespace

bool BuildModelData(const std::string& description, ModelDataFile* out, std::string* error) {
  std::vector<std::uint8_t> dat(144, 0), lfp(16, 0);
  std::vector<std::vector<std::uint8_t>> index;
  std::vector<std::vector<std::uint8_t>> records[kKindCount];
  std::int64_t cfg_version = 0x810, dat_version = 0x810, header_length = kHeader, count_d = 0, count_e = 0;
  bool has_lfp = false;

  std::istringstream in(description);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    line = Trim(line);
    if (line.empty()) continue;
    const auto colon = line.find(':');
    const auto equals = line.find('=');
    if (colon != std::string::npos && (equals == std::string::npos || colon < equals)) {
      const std::string kind = Trim(line.substr(0, colon));
      int k = 0;
      while (k < kKindCount && kind != kKinds[k].name) ++k;
      if (k == kKindCount) return fail("unknown record kind " + kind);
      std::vector<std::uint8_t> rec(kKinds[k].size, 0);
      std::istringstream fields(line.substr(colon + 1));
      std::string field;
      while (fields >> field) {
        const auto c = field.find(':'), e = field.find('=');
        std::int64_t offset;
        if (c == std::string::npos || e == std::string::npos || e < c || !Number(field.substr(0, c), &offset) ||
            offset < 0 || !Put(&rec, static_cast<std::size_t>(offset), field.substr(c + 1, e - c - 1), field.substr(e + 1)))
          return fail("bad field " + field);
      }
      records[k].push_back(std::move(rec));
      continue;
    }
    if (equals == std::string::npos) return fail("no value");
    std::istringstream words(line.substr(0, equals));
    const std::string value = Trim(line.substr(equals + 1));
    std::string word, type;
    std::int64_t offset = 0;
    words >> word;
    if (word == "dat" || word == "lfp") {
      std::string at;
      words >> at >> type;
      if (!Number(at, &offset) || offset < 0 || !Put(word == "dat" ? &dat : &lfp, offset, type, value))
        return fail("bad header field");
      has_lfp = has_lfp || word == "lfp";
    } else if (word == "index") {
      std::vector<std::uint8_t> key;
      if (!Hex(value, &key) || key.size() > 16) return fail("bad index key");
      key.resize(16, 0);
      index.push_back(key);
    } else {
      std::int64_t v;
      if (!Number(value, &v)) return fail("bad number");
      if (word == "cfg_version") cfg_version = v;
      else if (word == "dat_version") dat_version = v;
      else if (word == "header_length") header_length = v;
      else if (word == "count_d") count_d = v;
      else if (word == "count_e") count_e = v;
      else return fail("unknown statement " + word);
    }
  }
  has_lfp = has_lfp || !records[11].empty();

  auto size_of = [&](int k) { return records[k].size() * kKinds[k].size; };
  const std::size_t cfg_at = kHeader;
  const std::size_t cfg_size = 16 + size_of(0) + size_of(1) + size_of(2);
  const std::size_t dat_at = cfg_at + cfg_size;
  std::size_t tables = 0;
  for (int k = 3; k <= 10; ++k) tables += size_of(k);
  const std::size_t lfp_at = dat_at + 144 + 40 * index.size() + tables;
  const std::size_t lfp_size = has_lfp ? 16 + size_of(11) : 0;
  const std::size_t ext_at = lfp_at + lfp_size;
  const bool has_ext = !records[12].empty();
  const std::size_t total = ext_at + (has_ext ? 8 + size_of(12) : 0);

  std::vector<std::uint8_t>& b = out->bytes;
  b.assign(total, 0);
  Put16(&b, 0, static_cast<std::uint32_t>(header_length));
  Put32(&b, 8, static_cast<std::uint32_t>(dat_at));
  Put32(&b, 12, static_cast<std::uint32_t>(cfg_at));
  Put32(&b, 16, has_lfp ? static_cast<std::uint32_t>(lfp_at) : 0);
  Put32(&b, 24, has_ext ? static_cast<std::uint32_t>(ext_at) : 0);

  Put16(&b, cfg_at, static_cast<std::uint32_t>(cfg_version));
  for (int g = 0; g < 3; ++g) Put16(&b, cfg_at + 2 + 2 * g, static_cast<std::uint32_t>(records[g].size()));
  Put16(&b, cfg_at + 8, static_cast<std::uint32_t>(count_d));
  Put16(&b, cfg_at + 10, static_cast<std::uint32_t>(count_e));
  std::size_t at = cfg_at + 16;
  for (int k = 0; k < 3; ++k)
    for (const auto& r : records[k]) std::memcpy(&b[at], r.data(), r.size()), at += r.size();

  Put16(&dat, 2, static_cast<std::uint32_t>(dat_version));
  Put16(&dat, 44, static_cast<std::uint32_t>(index.size()));
  for (int t = 0; t < 8; ++t) Put16(&dat, 46 + 2 * t, static_cast<std::uint32_t>(records[3 + t].size()));
  std::memcpy(&b[dat_at], dat.data(), 144);
  at = dat_at + 144;
  for (const auto& key : index) std::memcpy(&b[at + 8], key.data(), 16), at += 40;
  for (int k = 3; k <= 10; ++k)
    for (const auto& r : records[k]) std::memcpy(&b[at], r.data(), r.size()), at += r.size();

  if (has_lfp) {
    Put16(&lfp, 0, 16);
    Put16(&lfp, 8, static_cast<std::uint32_t>(records[11].size()));
    std::memcpy(&b[lfp_at], lfp.data(), 16);
    at = lfp_at + 16;
    for (const auto& r : records[11]) std::memcpy(&b[at], r.data(), r.size()), at += r.size();
  }
  if (has_ext) {
    Put16(&b, ext_at, 8);
    Put16(&b, ext_at + 2, static_cast<std::uint32_t>(records[12].size()));
    at = ext_at + 8;
    for (const auto& r : records[12]) std::memcpy(&b[at], r.data(), r.size()), at += r.size();
  }

  // Suffixes as the driver forms them from the key mask and the ink count.
  const std::uint32_t ink = Get32(dat, 36), mask = Get32(dat, 124);
  const std::uint32_t length = (ink & 0x8000) ? ink >> 24 : ink & 0xFF;
  out->suffixes.clear();
  for (const auto& key : index) {
    std::string suffix;
    for (std::uint32_t i = 0; i < length && i < 16; ++i)
      if (mask & (1u << i)) {
        static const char kDigits[] = "0123456789ABCDEF";
        suffix += kDigits[key[i] >> 4];
        suffix += kDigits[key[i] & 0xF];
      }
    out->suffixes.push_back(suffix);
  }
  return true;
}

}  // namespace zel::drv
