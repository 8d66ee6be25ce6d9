#include "link/common/shared_slot_table.h"

#include <atomic>

#include "common/errors.h"
#include "platform/named_objects.h"

namespace {

constexpr std::size_t kSectionSize = 1024;
constexpr int kUseCountSlot = 255;

std::atomic_ref<std::uint32_t> Slot(void* data, int index) {
  return std::atomic_ref<std::uint32_t>(static_cast<std::uint32_t*>(data)[index]);
}

}  // namespace

CZELComSharedSlots::CZELComSharedSlots(const std::string& name) {
  section_ = zel::SharedMemory::Create(name, kSectionSize);
  if (section_ && section_->Size() < kSectionSize) section_.reset();
  if (section_) Slot(section_->Data(), kUseCountSlot).fetch_add(1);
}

CZELComSharedSlots::~CZELComSharedSlots() { Close(); }

int CZELComSharedSlots::Add(std::uint32_t value) {
  std::lock_guard lk(lock_);
  if (!section_) return zel::ZELERROR_MEMORY;
  void* data = section_->Data();
  for (int i = 0; i < kZELComSharedSlots; ++i)
    if (Slot(data, i).load() == value) return zel::ZELERROR_NO_ERROR;
  for (int i = 0; i < kZELComSharedSlots; ++i) {
    std::uint32_t expected = 0;
    if (Slot(data, i).compare_exchange_strong(expected, value)) return zel::ZELERROR_NO_ERROR;
  }
  return zel::ZELERROR_PARAMETER;
}

int CZELComSharedSlots::Remove(std::uint32_t value) {
  std::lock_guard lk(lock_);
  if (!section_) return zel::ZELERROR_MEMORY;
  if (value == 0) return zel::ZELERROR_NO_ERROR;
  for (int i = 0; i < kZELComSharedSlots; ++i) {
    std::uint32_t expected = value;
    if (Slot(section_->Data(), i).compare_exchange_strong(expected, 0)) break;
  }
  return zel::ZELERROR_NO_ERROR;
}

bool CZELComSharedSlots::Contains(std::uint32_t value) {
  std::lock_guard lk(lock_);
  if (!section_) return false;
  for (int i = 0; i < kZELComSharedSlots; ++i)
    if (Slot(section_->Data(), i).load() == value) return true;
  return false;
}

std::vector<std::uint32_t> CZELComSharedSlots::List() {
  std::lock_guard lk(lock_);
  std::vector<std::uint32_t> out;
  if (!section_) return out;
  out.reserve(kZELComSharedSlots);
  for (int i = 0; i < kZELComSharedSlots; ++i) out.push_back(Slot(section_->Data(), i).load());
  return out;
}

bool CZELComSharedSlots::Close() {
  std::lock_guard lk(lock_);
  if (!section_) return false;
  const bool last = Slot(section_->Data(), kUseCountSlot).fetch_sub(1) <= 1;
  section_.reset();
  return last;
}
