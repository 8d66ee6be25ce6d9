#include "driver/settings/devmode.h"

#include "driver/support/safe_text.h"
#include "platform/global_memory.h"

using zel::drv::kSOk;

void CDevMode::GetDmUserPaperSize(std::int32_t* width, std::int32_t* height) const {
  if (width) *width = parts_.Load<std::int32_t>(768);
  if (height) *height = parts_.Load<std::int32_t>(772);
}

void CDevMode::SetDmUserPaperSize(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return;
  parts_.Store<std::int32_t>(768, width);
  parts_.Store<std::int32_t>(772, height);
}

void CDevMode::GetDmResolution(std::uint32_t* x, std::uint32_t* y) const {
  if (x) *x = parts_.Load<std::uint32_t>(784);
  if (y) *y = parts_.Load<std::uint32_t>(788);
}

void CDevMode::SetDmResolution(std::uint32_t x, std::uint32_t y) {
  if (x != 0) parts_.Store<std::uint32_t>(784, x);
  if (y != 0) parts_.Store<std::uint32_t>(788, y);
}

int CDevMode::StoreText(std::size_t byte, std::size_t chars, const char16_t* text) {
  char16_t* field = parts_.TextAt(byte);
  if (!field) return 0;
  return zel::drv::SafeCopyW(field, chars, text) == kSOk ? 1 : 0;
}

int CDevMode::CopyText(std::size_t byte, std::size_t chars, char16_t* dst, std::size_t cap) const {
  const char16_t* field = parts_.TextAt(byte);
  if (!field) return 0;
  // A foreign record need not end the field with a NUL: read no further than the field.
  return zel::drv::SafeCopyNW(dst, cap, field, chars) == kSOk ? 1 : 0;
}

void CDevMode::LoadBlock(std::size_t byte, std::size_t bytes, void* dst) const {
  const std::uint8_t* r = parts_.Base(byte);
  if (r && dst) std::memcpy(dst, r + byte, bytes);
}

void CDevMode::StoreBlock(std::size_t byte, std::size_t bytes, const void* src) {
  std::uint8_t* r = parts_.Base(byte);
  if (r && src) std::memmove(r + byte, src, bytes);
}

int CDevMode::EqualBlock(std::size_t byte, std::size_t bytes, const void* other) const {
  const std::uint8_t* r = parts_.Base(byte);
  if (!r || !other) return 0;
  return std::memcmp(r + byte, other, bytes) == 0 ? 1 : 0;
}

void CDevMode::ReplaceRecord(const void* source) {
  if (parts_.private_ && source) std::memmove(parts_.private_, source, kDevModeSize);
}

void CDevMode::ReplacePublicPart(const void* source) {
  if (parts_.public_ && source) std::memmove(parts_.public_, source, kDevModePublicSize);
}

int CDevMode::AllocDevmodeBuffer() {
  auto* block = static_cast<std::uint8_t*>(zel::GlobalAllocZeroed(kDevModeSize));
  parts_.public_ = block;
  parts_.private_ = block;
  return block ? 1 : 0;
}

int CDevMode::FreeDevmodeBuffer() {
  if (!zel::GlobalFreeBlock(parts_.private_)) return 0;
  parts_.public_ = nullptr;
  parts_.private_ = nullptr;
  return 1;
}

int CDevMode::BorrowRecord(const void* source) {
  if (!parts_.private_ || !source) return 0;
  // Borrowing does not nest: while a record is borrowed the saved record
  // stays the object's own, so a second borrow only replaces the settings.
  if (!parts_.saved_) {
    auto* saved = static_cast<std::uint8_t*>(zel::GlobalAllocZeroed(kDevModeSize));
    if (!saved) return 0;
    std::memcpy(saved, parts_.private_, kDevModeSize);
    parts_.saved_ = saved;
  }
  std::memmove(parts_.private_, source, kDevModeSize);
  std::memcpy(parts_.private_ + 224, parts_.saved_ + 224, 64);
  return 1;
}

int CDevMode::RestoreRecord(void* borrowed) {
  if (!parts_.saved_ || !parts_.private_) return 0;
  if (borrowed) std::memmove(borrowed, parts_.private_, kDevModeSize);
  std::memcpy(parts_.private_, parts_.saved_, kDevModeSize);
  zel::GlobalFreeBlock(parts_.saved_);
  parts_.saved_ = nullptr;
  return 1;
}
