#pragma once
// An update document as the printer's R43KX7209 board reads it: a 43-byte
// header (command prefix with the board's five guard bytes, board name,
// date code, ten "?", 0x10), the body length, install programs (size,
// data), a flag byte, at most one correction part (size, kind, flash
// address, data) and the byte sum of the body.
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/emulator_files.h"

namespace qm_emu {

// The board's guard bytes, the last five of its command prefix.
inline constexpr std::uint8_t kBoardGuard[5] = {0x55, 0x50, 0x44, 0x01, 0x00};
inline constexpr std::size_t kUpdateHeaderSize = 43;

struct UpdateDocument {
  std::string board;      // board name
  std::string date_code;  // six characters
  std::vector<std::uint32_t> programs;  // install program sizes
  bool has_correction = false;
  std::uint8_t kind = 0;
  std::uint32_t address = 0;
  Bytes data;             // the correction part's data
};

// False with the reason when the bytes are not a sound update document.
bool ParseUpdate(const Bytes& stream, UpdateDocument* out, std::string* problem);

}  // namespace qm_emu
