#pragma once
// The screen matrix set of a job: the threshold matrix of every ink plane
// (colours sharing a matrix table share one slot) and the point of the
// matrix at which each plane starts.
#include <cstdint>

#include "printdata/dotscreen/memory/work_memory.h"
#include "printdata/dotscreen/screening/threshold_matrix.h"
#include "printdata/dotscreen/tables/table_source.h"

namespace zel::dotscreen {

inline constexpr int kScreenSetBad = 19;
inline constexpr int kStartOffsetTableBad = 23;
inline constexpr int kMatrixListBad = 24;
inline constexpr std::uint32_t kNoStartOffsetTable = 0xFFFFFFFF;

inline constexpr std::uint8_t kMatrixListTag[4] = {0xFC, 0xF9, 0x2E, 0xB8};
inline constexpr std::uint8_t kStartOffsetTag[4] = {0xE7, 0xCB, 0x0D, 0xFF};

struct ScreenSet {
  ThresholdMatrix slots[10];
  std::uint32_t slot_of_colour[10];
  std::uint32_t slot_count;
  StartOffset start_offset[10];
};

// Null with *error set: 19 (no memory, source or colours), the table
// source's codes, 21 (unknown matrix kind or odd dimensions), 24 (bad matrix
// table list), or the matrix parser's codes. Nothing at all without error.
ScreenSet* CreateScreenSet(std::uint32_t table_id, int plane_count, std::uint32_t layout, WorkMemory* memory,
                           TableSource* source, int* error);
// 0, 19, 23 (not a start-offset table, or too few entries) or the table
// source's codes.
int ApplyStartOffsets(ScreenSet* set, std::uint32_t table_id, int plane_count, TableSource* source);
int FreeScreenSet(ScreenSet* set, WorkMemory* memory);

}  // namespace zel::dotscreen
