#pragma once
// Conversion parameters of the extended correction file: per correction
// table position a table of per-level factors that scale the table's
// deviation from the identity 16 x level.
#include <cstdint>
#include <filesystem>
#include <vector>

class CCalibConverter {
 public:
  static constexpr std::size_t kHeaderSize = 48;
  static constexpr int kMaxTables = 16;

  CCalibConverter() = default;
  virtual ~CCalibConverter() = default;

  // 0; -3 no bytes, entry count check not 256, kind not 1, more than 16
  // tables or fewer bytes than the factors need; -2 no memory.
  int Parse(const void* bytes, std::int64_t length);
  // 0, -9 the file cannot be read, or Parse's code.
  int Load(const std::filesystem::path& path);
  // out[j] = trunc((in[j] - 16 j) x factor[j] + 16 j + 0.5), clamped to
  // 0 .. 4080, with the factors of the first table for that position. -3 no
  // such table or count not the table's entry count.
  int Apply(int position, const std::uint16_t* in, std::uint16_t* out, int count) const;

  int TableCount() const { return static_cast<int>(factors_.size()); }
  int EntriesPerTable() const { return entries_; }

 private:
  std::uint8_t header_[kHeaderSize] = {};
  int entries_ = 0;
  std::vector<int> positions_;
  std::vector<std::vector<double>> factors_;
};
