#pragma once
// The correction file: a 160-byte header, the caller's extra block and one
// 256-entry table of 16-bit values per ink, in sixteenths of a level.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace calib {

constexpr std::size_t kCalibHeaderSize = 160;
constexpr std::uint32_t kCalibFormat = 400;
constexpr std::uint32_t kCalibEntries = 256;
constexpr std::uint32_t kCalibValueBits = 12;
constexpr int kCalibMaxTables = 16;

// Writes the header of a file of `tables` tables behind an extra block of
// `extra` bytes into out (kCalibHeaderSize bytes); ids names each table's ink.
void WriteCalibHeader(std::uint8_t* out, int tables, std::size_t extra, const std::int32_t* ids);

}  // namespace calib

class CCalibFile {
 public:
  CCalibFile() = default;
  virtual ~CCalibFile() = default;

  // 0, -9 the file cannot be opened or read, -2 no memory, or Parse's code.
  int Load(const std::filesystem::path& path);
  // 0; -3 no bytes, shorter than the header or than its total size, more
  // than 16 tables or not 256 entries; -9 total size too small for the tables.
  int Parse(const void* bytes, std::int64_t length);
  // Writes the file (replacing the old one whole); 0, -2 or -9.
  int Save(const std::filesystem::path& path) const;
  int CopyFrom(const CCalibFile& other);
  // Copies count values of the first table with that identifier; -3 count
  // not above 0, null out or no such table.
  int GetTable(std::int32_t id, int count, std::uint16_t* out) const;
  // Replaces the entries of the first table with that identifier; -3 null
  // input or no such table.
  int SetTable(std::int32_t id, const std::uint16_t* in);

  // Header field at a byte offset (a multiple of 4 below 160).
  std::uint32_t HeaderField(std::size_t offset) const;
  std::size_t ExtraLength() const { return extra_.size(); }
  const std::vector<std::uint8_t>& Extra() const { return extra_; }
  int TableCount() const { return static_cast<int>(tables_.size()); }

 private:
  int Find(std::int32_t id) const;

  std::uint8_t header_[calib::kCalibHeaderSize] = {};
  std::vector<std::uint8_t> extra_;
  std::vector<std::vector<std::uint16_t>> tables_;
};
