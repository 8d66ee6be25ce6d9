#include "spoolrenderer/jobcontrol/job_heap.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zel::jc {

struct alignas(16) JobHeap::Prefix {
  JobHeap* heap;
  std::uint32_t size_class;
  std::uint32_t live;
};

namespace {

constexpr std::size_t kMinChunk = 4096;

// The smallest class whose blocks (16 << class bytes) hold size bytes.
int ClassOf(std::size_t size) {
  int c = 0;
  std::size_t block = 16;
  while (block < size) {
    if (++c >= 48) return -1;
    block <<= 1;
  }
  return c;
}

}  // namespace

std::unique_ptr<JobHeap> JobHeap::Create(std::size_t initial_size) {
  std::unique_ptr<JobHeap> heap(new (std::nothrow) JobHeap(initial_size));
  if (!heap || !heap->AddChunk(initial_size)) return nullptr;
  return heap;
}

JobHeap::~JobHeap() = default;

bool JobHeap::AddChunk(std::size_t at_least) {
  const std::size_t size = ((std::max(at_least, kMinChunk) + 15) / 16) * 16;
  std::unique_ptr<std::uint8_t[]> chunk(new (std::nothrow) std::uint8_t[size + 16]);
  if (!chunk) return false;
  auto at = reinterpret_cast<std::uintptr_t>(chunk.get());
  next_ = chunk.get() + ((16 - at % 16) % 16);
  left_ = size;
  chunks_.push_back(std::move(chunk));
  return true;
}

void* JobHeap::Allocate(std::size_t size) {
  static_assert(sizeof(Prefix) == 16);
  const int c = ClassOf(size);
  if (c < 0) return nullptr;
  const std::size_t block = std::size_t{16} << c;
  Prefix* prefix = nullptr;
  if (!free_[c].empty()) {
    prefix = free_[c].back();
    free_[c].pop_back();
  } else {
    const std::size_t need = sizeof(Prefix) + block;
    if (left_ < need && !AddChunk(std::max(need, initial_size_))) return nullptr;
    prefix = reinterpret_cast<Prefix*>(next_);
    next_ += need;
    left_ -= need;
  }
  prefix->heap = this;
  prefix->size_class = static_cast<std::uint32_t>(c);
  prefix->live = 1;
  ++in_use_;
  void* data = prefix + 1;
  std::memset(data, 0, block);
  return data;
}

JobHeap* JobHeap::HeapOf(const void* block) {
  return block ? (static_cast<const Prefix*>(block) - 1)->heap : nullptr;
}

void JobHeap::Free(void* block) {
  if (!block) return;
  Prefix* prefix = static_cast<Prefix*>(block) - 1;
  if (!prefix->live) return;  // freed twice: keep the free list sound
  prefix->live = 0;
  JobHeap* heap = prefix->heap;
  --heap->in_use_;
  heap->free_[prefix->size_class].push_back(prefix);
}

}  // namespace zel::jc
