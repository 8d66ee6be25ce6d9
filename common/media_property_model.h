#pragma once
// The in-memory model of the media property file: papers (media) with their
// print modes and maintenance relations, and the data files the modes use.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// File kinds, in the order the model stores a mode's file indexes.
enum MediaFileKind : std::int32_t {
  kMediaFilePrintCorrect = 0,
  kMediaFileCbPrint = 1,
  kMediaFileCbChart = 2,
  kMediaFileCbBackup = 3,
  kMediaFileShm = 4,
  kMediaFileGrayAdjustment = 5,
};
inline constexpr int kMediaFileKindCount = 6;

// Element names of the file kinds, by kind number.
inline constexpr const char* kMediaFileKindNames[kMediaFileKindCount] = {
    "print_correct", "cb_print", "cb_chart", "cb_backup", "shm", "gray_adjustment"};

// A mode's file index of a kind when the mode uses no file of that kind.
inline constexpr std::int32_t kNoMediaFile = -1;

// Colour order of the duty arrays: C, M, Y, K, Lc, Lm.
inline constexpr int kDutyColorCount = 6;

struct MediaDutyInfo {
  bool bIsDefined = false;
  std::uint16_t DG0 = 0;
  std::uint16_t DG255 = 0;
  std::array<std::uint16_t, kDutyColorCount> LowerLimit{};
  std::array<std::uint16_t, kDutyColorCount> Limit{};
  std::array<std::uint16_t, kDutyColorCount> Threshold{};
};

// One supported print mode of a paper.
struct MediaQualityRecord {
  std::int32_t quality_id = 0;
  std::int32_t src_resolution_x = 0;
  std::int32_t src_resolution_y = 0;
  std::int32_t prt_resolution_x = 0;
  std::int32_t prt_resolution_y = 0;
  std::int32_t bidirectional = 0;
  std::int32_t microweave = 0;
  std::int32_t microweave_h = 0;
  // File index per kind (position in the file list), or kNoMediaFile.
  std::array<std::int32_t, kMediaFileKindCount> file_index{
      kNoMediaFile, kNoMediaFile, kNoMediaFile, kNoMediaFile, kNoMediaFile, kNoMediaFile};
  std::uint32_t default_heater_mode = 0;
  std::map<std::int32_t, std::int32_t> heater_mode;  // print width -> mode
  MediaDutyInfo stDutyInfo;
};

inline constexpr int kMaintenanceBlockSize = 13;

struct MediaRecord {
  std::int32_t media_id = 0;        // sys_id
  std::int32_t printer_id = 0;      // id
  std::int32_t printer_index = 0;   // index
  std::int32_t prt_correct_id = 0;
  std::int32_t localize = 0;
  std::uint8_t bpu = 0;
  std::int32_t default_max_paper_remain = 0;
  std::map<std::int32_t, std::int32_t> max_paper_remain;  // print width -> value
  std::vector<MediaQualityRecord> qualities;
  // Keys are maintenance IDs; entries of one key keep insertion order.
  std::multimap<std::int32_t, std::int32_t> influence;         // -> media ID
  std::multimap<std::int32_t, std::int32_t> adjustable_width;  // -> width
  std::array<std::int32_t, kMaintenanceBlockSize> maintenance_block{};
};

// One (media, quality) pair that uses a file.
struct MediaFileUse {
  std::int32_t media_id = 0;
  std::int32_t quality_id = 0;
};

struct MediaFileRecord {
  std::uint32_t file_no = 0;  // id
  std::uint32_t auto_calculation = 0;
  std::int32_t kind = 0;
  std::uint8_t save_printer = 0;
  std::vector<MediaFileUse> uses;
};

using MediaList = std::vector<std::unique_ptr<MediaRecord>>;
using MediaFileList = std::vector<std::unique_ptr<MediaFileRecord>>;
