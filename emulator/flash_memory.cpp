#include "emulator/flash_memory.h"

#include <algorithm>
#include <cstdio>

#include "platform/atomic_file.h"
#include "platform/root.h"
#include "printhub/correction/compact_table_builder.h"

namespace qm_emu {

namespace {

// Data bytes of factory blocks. The printer's block replies end at the bytes
// ";" FF, so the data holds no ";".
std::uint8_t Pattern(std::uint32_t block_address, std::size_t i) {
  auto b = static_cast<std::uint8_t>((i * 37 + (block_address >> 16) * 11 + 5) & 0xFF);
  return b == 0x3B ? 0x3A : b;
}

void PutWord(Bytes* b, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) (*b)[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// The first data block of a correction-table block: a compact correction
// table of kFactoryFirstBlock bytes (six inks, three breakpoints, the three
// segments and two identifier entries) whose total size is the block's byte
// count. The gains differ from block to block; none of its bytes is ";".
Bytes FactoryCorrectionTable(std::uint32_t block_address) {
  constexpr std::uint32_t kRows[3] = {3, 16, 4};
  constexpr std::size_t kChannels = 6, kBreakpoints = 3;
  const std::uint32_t block = block_address >> 16;
  for (std::uint32_t seed = 0;; ++seed) {
    zel::quell::CompactTableSpec spec;
    spec.levels = {64, 128, 192, 255};
    spec.channel_ids = {1, 2, 3, 4, 5, 6};
    spec.carried = block;
    std::uint32_t n = block * 5 + seed;
    auto gain = [&n] { return static_cast<std::uint8_t>(112 + (n++ * 7) % 33); };  // 112..144
    for (int i = 0; i < 3; ++i) {
      zel::quell::CompactPlane plane;
      plane.rows = kRows[i];
      for (std::size_t k = 0; k < kRows[i] * kChannels * kBreakpoints; ++k) plane.gains.push_back(gain());
      spec.planes[i] = plane;
    }
    spec.id_entry_size = 7;
    spec.id_entries = {{7, gain(), gain(), gain()}, {9, gain(), gain(), gain()}};
    Bytes table = zel::quell::BuildCompactTable(spec);
    if (table.size() == kFactoryFirstBlock && std::find(table.begin(), table.end(), 0x3B) == table.end())
      return table;
  }
}

}  // namespace

FlashMemory::FlashMemory(std::filesystem::path folder) : folder_(std::move(folder)) {}

void FlashMemory::Forget() {
  for (auto it = blocks_.begin(); it != blocks_.end();) {
    if (it->second.dirty)
      ++it;
    else
      it = blocks_.erase(it);
  }
}

Bytes FlashMemory::FactoryBlock(std::uint32_t block_address) {
  Bytes b(kFlashBlockSize, 0xFF);
  const bool correction =
      block_address >= kFlashCorrectionArea && block_address < kFlashCorrectionArea + 0x100000;
  const bool colour = block_address >= kFlashColourArea && block_address < kFlashColourArea + 0x100000;
  if (correction) {
    const Bytes table = FactoryCorrectionTable(block_address);
    std::copy(table.begin(), table.end(), b.begin());
  } else if (colour) {
    PutWord(&b, 0, kFactoryFirstBlock);
    for (std::size_t i = 4; i < kFactoryFirstBlock; ++i) b[i] = Pattern(block_address, i);
  }
  if (correction || colour) {
    PutWord(&b, kFactoryFirstBlock, kFactorySecondBlock);
    for (std::size_t i = kFactoryFirstBlock + 4; i < kFactoryFirstBlock + kFactorySecondBlock; ++i)
      b[i] = Pattern(block_address, i);
  } else if (block_address == kFlashShadingArea) {
    for (std::size_t i = 0; i < 0x1000; ++i) b[i] = Pattern(block_address, i);
  }
  return b;
}

std::filesystem::path FlashMemory::FileOf(std::uint32_t block_address) const {
  char name[32];
  std::snprintf(name, sizeof name, "%08X.bin", block_address);
  return folder_ / name;
}

FlashMemory::Block& FlashMemory::Get(std::uint32_t block_address) {
  Block& blk = blocks_[block_address];
  if (folder_.empty()) {
    if (blk.bytes.empty()) blk.bytes = FactoryBlock(block_address);
    return blk;
  }
  if (blk.dirty) return blk;
  std::filesystem::path file = FileOf(block_address);
  FileStamp stamp = StampOf(file);
  if (!blk.bytes.empty() && stamp == blk.stamp) return blk;
  std::string content;
  if (stamp.size == kFlashBlockSize && zel::ReadWholeFile(file, &content) && content.size() == kFlashBlockSize)
    blk.bytes.assign(content.begin(), content.end());
  else
    blk.bytes = FactoryBlock(block_address);
  blk.stamp = stamp;
  return blk;
}

Bytes FlashMemory::Read(std::uint32_t address, std::size_t size) {
  Bytes out;
  out.reserve(size);
  std::uint64_t a = address;
  while (out.size() < size) {
    if (a >= kFlashSize) {
      out.resize(size, 0xFF);
      break;
    }
    std::uint32_t base = static_cast<std::uint32_t>(a) & ~(kFlashBlockSize - 1);
    std::size_t off = static_cast<std::size_t>(a - base);
    std::size_t n = std::min<std::size_t>(kFlashBlockSize - off, size - out.size());
    const Bytes& blk = Get(base).bytes;
    out.insert(out.end(), blk.begin() + static_cast<std::ptrdiff_t>(off),
               blk.begin() + static_cast<std::ptrdiff_t>(off + n));
    a += n;
  }
  return out;
}

bool FlashMemory::Write(std::uint32_t address, const Bytes& data) {
  if (static_cast<std::uint64_t>(address) + data.size() > kFlashSize) return false;
  std::size_t done = 0;
  while (done < data.size()) {
    std::uint32_t a = address + static_cast<std::uint32_t>(done);
    std::uint32_t base = a & ~(kFlashBlockSize - 1);
    std::size_t off = a - base;
    std::size_t n = std::min<std::size_t>(kFlashBlockSize - off, data.size() - done);
    Block& blk = Get(base);
    std::copy(data.begin() + static_cast<std::ptrdiff_t>(done),
              data.begin() + static_cast<std::ptrdiff_t>(done + n),
              blk.bytes.begin() + static_cast<std::ptrdiff_t>(off));
    blk.dirty = true;
    done += n;
  }
  return true;
}

bool FlashMemory::Save() {
  bool ok = true;
  for (auto& [base, blk] : blocks_) {
    if (!blk.dirty) continue;
    if (folder_.empty()) {
      blk.dirty = false;
      continue;
    }
    std::filesystem::path file = FileOf(base);
    if (zel::EnsureFolder(folder_) &&
        zel::WriteFileAtomic(file, std::string_view(reinterpret_cast<const char*>(blk.bytes.data()), blk.bytes.size()),
                             false)) {
      blk.stamp = StampOf(file);
      blk.dirty = false;
    } else {
      ok = false;
    }
  }
  return ok;
}

}  // namespace qm_emu
