/*
 * Gives the host its view of one job's shared memory: the control block stays mapped, while
 * document and page blocks are opened for each read. Open has to succeed first, since it settles
 * the base name from which the other names are built. The request and status words are used under
 * the request mutex, the counters without it. Until the control block is open, the counters and
 * the status read as 0 and no block can be read.
 */
#include "previewhost/preview_memory.h"

#include <algorithm>
#include <cstring>

#include "driver/support/preview_module_abi.h"

namespace previewhost {

namespace abi = zel::drv;

CNVPreviewMemory::~CNVPreviewMemory() {
  if (liveness_ && liveness_held_) liveness_->Unlock();
}

bool CNVPreviewMemory::Open() {
  if (!request_lock_) request_lock_ = zel::NamedMutex::Create(base_ + "_PRSM");
  if (!pmsm_) pmsm_ = zel::NamedMutex::Create(base_ + "_PMSM");
  auto block = zel::SharedMemory::Open(base_);
  // A block that is too small counts as absent, so Word can read the control fields without a size
  // check of its own.
  if (!block || block->Size() < abi::kControlBlockSize) {
    // Another form of the name may follow: the mutexes go with this one.
    request_lock_.reset();
    pmsm_.reset();
    return false;
  }
  control_ = std::move(block);
  return request_lock_ && pmsm_;
}

bool CNVPreviewMemory::TakeLiveness() {
  if (!liveness_) liveness_ = zel::NamedMutex::Create(base_ + "_PRAM");
  if (!liveness_) return false;
  const zel::WaitResult r = liveness_->Lock(zel::kInfinite);
  // Abandoned counts as held: the owner before ended without unlocking, and ownership has passed
  // to this host.
  liveness_held_ = r == zel::WaitResult::Signaled || r == zel::WaitResult::Abandoned;
  return liveness_held_;
}

std::uint32_t CNVPreviewMemory::Word(std::size_t at) const {
  if (!control_) return 0;
  std::uint32_t v = 0;
  std::memcpy(&v, static_cast<const std::uint8_t*>(control_->Data()) + at, 4);
  return v;
}

std::uint32_t CNVPreviewMemory::DocumentCount() const { return Word(abi::kControlDocuments); }
std::uint32_t CNVPreviewMemory::PageCount() const { return Word(abi::kControlPages); }
bool CNVPreviewMemory::Complete() const { return Word(abi::kControlComplete) != 0; }

// Both words change under one lock, so GetStatus cannot pair the new request with an old answer.
// If the status was 2, it reads -1 afterwards.
std::int32_t CNVPreviewMemory::SetRequest(std::int32_t value) {
  if (!control_ || !request_lock_) return 0;
  const zel::WaitResult r = request_lock_->Lock(zel::kInfinite);
  if (r != zel::WaitResult::Signaled && r != zel::WaitResult::Abandoned) return 0;
  auto* words = static_cast<std::uint8_t*>(control_->Data());
  std::int32_t before = 0;
  std::memcpy(&before, words + abi::kControlRequest, 4);
  const std::int32_t status = -1;
  std::memcpy(words + abi::kControlStatus, &status, 4);
  std::memcpy(words + abi::kControlRequest, &value, 4);
  request_lock_->Unlock();
  return before;
}

std::int32_t CNVPreviewMemory::GetStatus() {
  if (!control_ || !request_lock_) return 0;
  // A zero wait keeps the polling loop from stalling; a busy mutex gives 0 and the next cycle asks
  // again.
  const zel::WaitResult r = request_lock_->Lock(0);
  if (r != zel::WaitResult::Signaled && r != zel::WaitResult::Abandoned) return 0;
  const auto status = static_cast<std::int32_t>(Word(abi::kControlStatus));
  request_lock_->Unlock();
  return status;
}

// The block's first 4 bytes hold its size, themselves included, and are copied too, so offsets in
// the buffer equal offsets in the block. With room for 1000 bytes and a size of 1200, it returns
// false with *length at 1200 and the buffer cleared.
bool CNVPreviewMemory::ReadBlock(const std::string& name, std::uint32_t n, std::uint32_t count, std::uint8_t* buffer,
                                 std::uint32_t* length) {
  std::memset(buffer, 0, *length);
  if (n == 0 || count < n) return false;
  auto block = zel::SharedMemory::Open(name + std::to_string(n));
  if (!block || block->Size() < 4) return false;
  std::uint32_t size = 0;
  std::memcpy(&size, block->Data(), 4);
  if (size > *length) {
    *length = size;
    return false;
  }
  // The recorded size must fit the mapping, or the copy would read past its end.
  if (size > block->Size()) return false;
  std::memcpy(buffer, block->Data(), size);
  *length = size;
  return true;
}

bool CNVPreviewMemory::ReadPageBlock(std::uint32_t n, std::uint8_t* buffer, std::uint32_t* length) {
  return ReadBlock(base_ + "_PD", n, PageCount(), buffer, length);
}

bool CNVPreviewMemory::ReadDocumentBlock(std::uint32_t n, std::uint8_t* buffer, std::uint32_t* length) {
  return ReadBlock(base_ + "_DD", n, DocumentCount(), buffer, length);
}

}  // namespace previewhost
