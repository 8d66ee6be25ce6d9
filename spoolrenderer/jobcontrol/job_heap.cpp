/*
 * Carves power-of-two blocks from large chunks and keeps freed blocks in one list per size class.
 * Allocate tries the list of the class first, then the current chunk, then a new one. A prefix
 * before each block records its heap and class, which lets Free work from the pointer alone.
 */
#include "spoolrenderer/jobcontrol/job_heap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace zel::jc {

// Exactly 16 bytes, so the data behind an aligned prefix is aligned too.
struct alignas(16) JobHeap::Prefix {
  JobHeap* heap;
  std::uint32_t size_class;
  std::uint32_t live;
};

namespace {

constexpr std::size_t kMinChunk = 4096;
// From this size a chunk is mapped pages of its own (as the C library maps
// its large blocks).
constexpr std::size_t kMappedChunk = 256 * 1024;

// The smallest class whose blocks (16 << class bytes) hold size bytes.
int ClassOf(std::size_t size) {
  // 100 bytes give class 3 (128), 0 bytes class 0; -1 means larger than the last class.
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

// A moved-from chunk has a null base and releases nothing.
JobHeap::Chunk::~Chunk() {
  if (!base) return;
  if (mapped) ::munmap(base, mapped);
  else delete[] base;
}

bool JobHeap::AddChunk(std::size_t at_least) {
  std::size_t size = ((std::max(at_least, kMinChunk) + 15) / 16) * 16;
  if (size > std::numeric_limits<std::size_t>::max() / 2) return false;
  // Room is reserved first, so storing the new chunk cannot throw and lose its memory.
  chunks_.reserve(chunks_.size() + 1);
  if (size >= kMappedChunk) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, 300000 becomes 303104, plus one guard page.
    size = (size + page - 1) / page * page;
    void* p = ::mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    auto* base = static_cast<std::uint8_t*>(p);
    if (::mprotect(base + size, page, PROT_NONE) != 0) {
      ::munmap(p, size + page);
      return false;
    }
    chunks_.emplace_back(base, size + page);
    next_ = base;
  } else {
    // The 16 spare bytes cover the shift to an aligned start.
    auto* chunk = new (std::nothrow) std::uint8_t[size + 16];
    if (!chunk) return false;
    chunks_.emplace_back(chunk, 0);
    auto at = reinterpret_cast<std::uintptr_t>(chunk);
    next_ = chunk + ((16 - at % 16) % 16);
  }
  left_ = size;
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
    // A 100-byte request takes 16 + 128 = 144 bytes, keeping next_ aligned.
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
  // Clears the whole block, since a reused one still holds old contents.
  std::memset(data, 0, block);
  return data;
}

JobHeap* JobHeap::HeapOf(const void* block) {
  return block ? (static_cast<const Prefix*>(block) - 1)->heap : nullptr;
}

void JobHeap::Free(void* block) {
  if (!block) return;
  // Valid only for pointers that Allocate returned.
  Prefix* prefix = static_cast<Prefix*>(block) - 1;
  if (!prefix->live) return;  // freed twice: keep the free list sound
  prefix->live = 0;
  JobHeap* heap = prefix->heap;
  --heap->in_use_;
  heap->free_[prefix->size_class].push_back(prefix);
}

}  // namespace zel::jc
