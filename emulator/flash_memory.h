#pragma once
// The printer's flash memory: 64 KiB blocks by address, each kept in a file
// "<address as 8 hex digits>.bin" of a folder once written. A block never
// written holds the factory content: in the correction-table and colour-base
// areas two data blocks (a 32-bit byte count, its own word included, then
// data; in the correction-table area the first is a compact correction
// table), in the head-shading area a table, elsewhere erased bytes (FF).
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

#include "emulator/emulator_files.h"

namespace qm_emu {

inline constexpr std::uint32_t kFlashBlockSize = 0x10000;
// Areas the printer reads from and the update data writes to.
inline constexpr std::uint32_t kFlashCorrectionArea = 0x400000;  // read by "bz"
inline constexpr std::uint32_t kFlashColourArea = 0x500000;      // read by "lb 01H 05H"
inline constexpr std::uint32_t kFlashShadingArea = 0x780000;     // read by "FA 7C 51"
inline constexpr std::uint32_t kFlashSize = 0x800000;

// Sizes of the two factory data blocks of a correction or colour block.
inline constexpr std::uint32_t kFactoryFirstBlock = 0x200;
inline constexpr std::uint32_t kFactorySecondBlock = 0x100;

class FlashMemory {
 public:
  // folder empty: memory only.
  explicit FlashMemory(std::filesystem::path folder = {});

  // Bytes from address on (beyond the flash: FF).
  Bytes Read(std::uint32_t address, std::size_t size);
  // False when the range leaves the flash.
  bool Write(std::uint32_t address, const Bytes& data);
  // Writes changed blocks to their files; false when one cannot be written.
  bool Save();
  // Forgets blocks read so far (another process may have written them).
  void Forget();

  static Bytes FactoryBlock(std::uint32_t block_address);

 private:
  struct Block {
    Bytes bytes;
    FileStamp stamp;
    bool dirty = false;
  };
  Block& Get(std::uint32_t block_address);
  std::filesystem::path FileOf(std::uint32_t block_address) const;

  std::filesystem::path folder_;
  std::map<std::uint32_t, Block> blocks_;
};

}  // namespace qm_emu
