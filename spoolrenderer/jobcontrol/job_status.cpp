#include "spoolrenderer/jobcontrol/job_status.h"

#include <cstring>
#include <memory>
#include <string>

#include "platform/named_objects.h"
#include "spoolrenderer/jobcontrol/job_record.h"

namespace zel::jc {
namespace {

std::string NameOf(std::uint64_t handle) {
  if (!handle) return {};
  const auto* ref = reinterpret_cast<const NamedObjectRef*>(static_cast<std::uintptr_t>(handle));
  return std::string(ref->name, strnlen(ref->name, sizeof ref->name));
}

void WriteWord(const JobControlBlock* block, std::uint32_t offset, std::uint32_t value) {
  if (!block) return;
  const auto name = NameOf(block->status_section);
  if (name.empty()) return;
  const auto view = SharedMemory::Open(name);
  if (!view || view->Size() < offset + sizeof value) return;
  std::memcpy(static_cast<std::uint8_t*>(view->Data()) + offset, &value, sizeof value);
}

}  // namespace

void WriteJobProgress(const JobControlBlock* block, std::uint32_t done, std::uint32_t total) {
  WriteWord(block, kStatusProgressDone, done);
  WriteWord(block, kStatusProgressTotal, total);
}

void CountSheetDone(const JobControlBlock* block) {
  if (!block) return;
  const auto name = NameOf(block->status_section);
  if (name.empty()) return;
  const auto view = SharedMemory::Open(name);
  if (!view || view->Size() < kStatusSheetsDone + 4) return;
  auto* at = static_cast<std::uint8_t*>(view->Data()) + kStatusSheetsDone;
  Wr<std::uint32_t>(at, Rd<std::uint32_t>(at) + 1);
}

std::int32_t ReadJobControl(const JobControlBlock* block) {
  if (!block) return -1;
  const auto section = NameOf(block->status_section);
  if (section.empty()) return -1;
  const auto mutex = NamedMutex::Open(NameOf(block->status_mutex));
  if (!mutex) return -1;
  const auto got = mutex->Lock(0);
  if (got != WaitResult::Signaled && got != WaitResult::Abandoned) return -1;
  std::int32_t request = -1;
  if (const auto view = SharedMemory::Open(section); view && view->Size() >= kStatusRequest + 4)
    request = Field<std::int32_t>(static_cast<const std::uint8_t*>(view->Data()), kStatusRequest);
  mutex->Unlock();
  return request;
}

}  // namespace zel::jc
