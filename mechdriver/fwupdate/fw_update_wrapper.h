#pragma once
// Builds the update stream of an adjustment-data transfer from its file list:
// install programs, then one data file whose slot chooses the target address
// and kind of the correction data.
#include <cstdint>
#include <vector>

#include "mechdriver/fwupdate/fw_update_maker.h"

// Null paths count as not given; install program paths may also be empty.
struct SFWUpdateInput {
  const char16_t* pInstallProgram1 = nullptr;
  const char16_t* pInstallProgram2 = nullptr;
  const char16_t* pInstallProgram3 = nullptr;
  std::uint32_t nBlockNumber = 0;         // flash block of the data
  const char16_t* pCorrectionFile1 = nullptr;  // at (block + 0x50) * 0x10000, kind 1
  const char16_t* pCorrectionFile2 = nullptr;  // continues the first; four zero bytes when absent
  const char16_t* pBlockDataFile = nullptr;    // at (block + 0x40) * 0x10000, kind 1
  const char16_t* pFixedDataFile = nullptr;    // at 0x780000, kind 2
};

inline constexpr std::uint32_t kFWUpdateCorrectionBlockBase = 0x50;
inline constexpr std::uint32_t kFWUpdateBlockDataBase = 0x40;
inline constexpr std::uint32_t kFWUpdateBlockSize = 0x10000;
inline constexpr std::uint32_t kFWUpdateFixedDataAddress = 0x780000;

// 0 and the whole stream in `output`. On failure `output` is left as it was:
// -1004 no data file given (all data slots null, or the chosen one empty);
// -1002 the stream could not be filled (a named file missing, empty,
// unreadable or too large, or no date code); -1003 the stream could not be
// copied out; the temporary folder's error when the default pre-correction
// data cannot be written. Without a clock the system clock dates the stream.
int BuildUpdateData(const SFWUpdateInput& input, std::vector<std::uint8_t>& output,
                    FWUpdateClock clock = {});

// Traces the file's name, length and first 32-bit value.
void LogUpdateFileInfo(const char16_t* path);
