#pragma once
// CCorrectTable: the correct data of a correction scan, one block of an
// 84-byte header and up to three parts (Upper, Normal, Lower) of one byte
// per table raster, ink and concentration point. The block is the file the
// maintenance program hands to the printer, so its layout is fixed below.
// In the post-processing operations a part that is not stored is skipped.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace scancorrect {

class CLog;

inline constexpr int kTableNoMemory = 23;
inline constexpr int kTableInvalid = 203;
inline constexpr int kTableOutOfRange = 22;
inline constexpr int kTableNoResult = 501;
inline constexpr int kTableNoBuffer = 502;
inline constexpr int kTableBufferSmall = 503;
inline constexpr std::uint8_t kNeutral = 128;

// Header of the block; 4-byte fields little-endian.
#pragma pack(push, 1)
struct CorrectDataHeader {
  std::uint32_t size;                 // 84 + stored rasters x inks x points
  std::uint32_t reserved0;
  std::uint8_t ink_count;
  std::uint8_t sampling_count;
  std::uint8_t in_out_resolution;     // low 8 bits (256 gives 0)
  std::uint8_t reserved1[9];
  std::uint32_t part_offset[3];       // from the block start, 0 when not stored
  std::uint32_t reserved2;
  std::uint32_t part_rasters[3];      // filled for stored and unstored parts
  std::uint32_t reserved3;
  std::uint8_t part_valid[3];
  std::uint8_t reserved4;
  std::uint8_t part_checksum[3];      // byte sums, 0 when not stored
  std::uint8_t reserved5;
  std::uint8_t sampling[7];           // 255 past the sampling count
  std::uint8_t reserved6;
  std::uint8_t color_code[15];
  std::uint8_t header_checksum;       // sum of bytes 0 to 82
};
#pragma pack(pop)
static_assert(std::endian::native == std::endian::little, "the block is stored as it lies in memory");
static_assert(sizeof(CorrectDataHeader) == 84);
static_assert(offsetof(CorrectDataHeader, ink_count) == 8);
static_assert(offsetof(CorrectDataHeader, sampling_count) == 9);
static_assert(offsetof(CorrectDataHeader, in_out_resolution) == 10);
static_assert(offsetof(CorrectDataHeader, part_offset) == 20);
static_assert(offsetof(CorrectDataHeader, part_rasters) == 36);
static_assert(offsetof(CorrectDataHeader, part_valid) == 52);
static_assert(offsetof(CorrectDataHeader, part_checksum) == 56);
static_assert(offsetof(CorrectDataHeader, sampling) == 60);
static_assert(offsetof(CorrectDataHeader, color_code) == 68);
static_assert(offsetof(CorrectDataHeader, header_checksum) == 83);

// What a table is made from (the correction file's keys).
struct CorrectTableSetup {
  std::uint32_t stored[3];     // UPPER_OFFSET, NORMAL_OFFSET, LOWER_OFFSET
  std::uint32_t valid[3];      // UPPER_VALID, NORMAL_VALID, LOWER_VALID
  std::uint32_t rasters[3];    // UPPER_RASTER, NORMAL_RASTER, LOWER_RASTER
  std::uint32_t ink_count;     // INK_CNT
  std::uint32_t sampling_count;  // SAMPLING_CNT
  std::uint32_t in_out_resolution;
  const std::uint32_t* sampling;     // SAMPLING_CNT entries
  const std::uint32_t* color_codes;  // INK_CNT entries
  CLog* log;
};

// The range check's bounds: switch, error minimum and maximum, warning
// minimum and maximum of parts 0, 1, 2, and the warning run limit.
struct CorrectRangeBounds {
  std::uint32_t on;
  std::uint32_t error_min[3];
  std::uint32_t error_max[3];
  std::uint32_t warn_min[3];
  std::uint32_t warn_max[3];
  std::uint32_t warn_run_limit;
};
static_assert(sizeof(CorrectRangeBounds) == 14 * 4);

class CCorrectTable {
 public:
  enum Part : int { kUpper = 0, kNormal = 1, kLower = 2 };

  CCorrectTable() = default;
  virtual ~CCorrectTable();
  CCorrectTable(const CCorrectTable&) = delete;
  CCorrectTable& operator=(const CCorrectTable&) = delete;

  // A new cleared block with its header (checksums 0); an old one is
  // freed first. 0, 23 (no memory, logged) or 203 (no such block).
  int CorrectDataNew(const CorrectTableSetup& setup);
  void CorrectDataDelete();
  // 501 no finished result, 502 no destination, 503 too small; else the
  // result is copied and 0 returned.
  int GetCorrectData(void* dest, std::uint32_t size) const;
  // 1 when the whole block was written (replace: over an existing file),
  // else 0; a partly written file is removed.
  int SaveCorrectData(const char* path, int replace) const;
  void SetCheckSum();
  void FixResultSize();

  void ClearInkCorrectData(std::uint32_t concent_count, std::uint32_t ink);
  // 1, or 0 without a block.
  int ShiftUpperLower(std::uint32_t n, std::int32_t minimum, std::int32_t maximum);
  int CreateMwSwCorrectData(std::uint32_t n);
  int DecreaseUpperLower(std::uint32_t upper_on, std::uint32_t upper_count, std::uint32_t upper_rate,
                         std::uint32_t lower_on, std::uint32_t lower_count, std::uint32_t lower_rate);
  int ComposeNormal(std::uint32_t upper_on, std::uint32_t upper_count, std::uint32_t lower_on,
                    std::uint32_t lower_count);
  int BorderCorrectOff(std::uint32_t n, std::uint32_t repeats);
  // 0, 22 (reported to the operation log) or 203 without a block.
  int CheckCorrectDataRange(const CorrectRangeBounds& bounds);

  bool HasBlock() const { return block_ != nullptr; }
  // A finished result: block and result size.
  bool HasResult() const { return block_ != nullptr && result_size_ != 0; }
  std::uint32_t ResultSize() const { return result_size_; }
  std::uint32_t BlockSize() const { return block_size_; }
  const std::uint8_t* Block() const { return block_.get(); }
  std::uint8_t* PartData(int part) const { return part >= 0 && part < 3 ? parts_[part] : nullptr; }
  std::uint32_t Rasters(int part) const { return part >= 0 && part < 3 ? rasters_[part] : 0; }
  std::uint32_t InkCount() const { return inks_; }
  std::uint32_t SamplingCount() const { return points_; }
  // The sampling tone of column j from the header; -1 without a block or
  // column.
  int SamplingTone(std::uint32_t column) const;
  // Address of the value (raster, ink, point) of a stored part, or null.
  std::uint8_t* Cell(int part, std::uint32_t raster, std::uint32_t ink, std::uint32_t point) const;

 private:
  std::uint8_t& At(int part, std::uint32_t raster, std::uint32_t ink, std::uint32_t point) const {
    return parts_[part][(std::size_t(raster) * inks_ + ink) * points_ + point];
  }
  bool Stored(int part) const { return parts_[part] != nullptr && rasters_[part] != 0; }
  void ReportLimit2(int part, std::uint32_t raster, std::uint32_t ink, std::uint32_t point, std::uint32_t value);
  void ReportLimit1(bool lower, int part, std::uint32_t ink, std::uint32_t point, std::uint32_t start,
                    std::uint32_t count, std::uint32_t value);

  std::unique_ptr<std::uint8_t[]> block_;
  std::uint32_t block_size_ = 0;
  std::uint32_t result_size_ = 0;
  std::uint8_t* parts_[3] = {};
  std::uint32_t rasters_[3] = {};
  std::uint32_t inks_ = 0;
  std::uint32_t points_ = 0;
  CLog* log_ = nullptr;
};

}  // namespace scancorrect
