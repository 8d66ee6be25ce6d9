#include "emulator/flash_memory.h"

#include <cstdio>

#include "platform/root.h"
#include "platform/atomic_file.h"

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
  bool tables = (block_address >= kFlashCorrectionArea && block_address < kFlashCorrectionArea + 0x100000) ||
                (block_address >= kFlashColourArea && block_address < kFlashColourArea + 0x100000);
  if (tables) {
    PutWord(&b, 0, kFactoryFirstBlock);
    for (std::size_t i = 4; i < kFactoryFirstBlock; ++i) b[i] = Pattern(block_address, i);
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
