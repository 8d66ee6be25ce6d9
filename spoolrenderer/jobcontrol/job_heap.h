#pragma once
// A private heap of a job: blocks are carved from the heap's chunks and
// carry a prefix naming the heap they came from, so a block goes back to its
// own heap when freed. The heap is destroyed whole with all its blocks.
// Large chunks are pages of their own, touched only as blocks are carved,
// and end at an inaccessible page: a heap sized for a sheet of many images
// costs nothing until used, and a block written past its chunk faults.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zel::jc {

class JobHeap {
 public:
  // Null when the first chunk of initial_size bytes cannot be had.
  static std::unique_ptr<JobHeap> Create(std::size_t initial_size);
  ~JobHeap();
  JobHeap(const JobHeap&) = delete;
  JobHeap& operator=(const JobHeap&) = delete;

  // A cleared block of at least size bytes, 16-byte aligned; null when out
  // of memory.
  void* Allocate(std::size_t size);
  // Returns a block to the heap it came from; null does nothing.
  static void Free(void* block);
  static JobHeap* HeapOf(const void* block);
  // Kept for the callers that compact before an allocation; blocks are
  // reused by size class, so there is nothing to do.
  void Compact() {}

  std::size_t InitialSize() const { return initial_size_; }
  std::size_t BlocksInUse() const { return in_use_; }

 private:
  struct Prefix;
  explicit JobHeap(std::size_t initial_size) : initial_size_(initial_size) {}
  bool AddChunk(std::size_t at_least);

  // A chunk of its own pages (large chunks) or of the process heap.
  struct Chunk {
    std::uint8_t* base = nullptr;
    std::size_t mapped = 0;  // bytes mapped, guard page included; 0 for the process heap
    Chunk() = default;
    Chunk(std::uint8_t* b, std::size_t m) : base(b), mapped(m) {}
    Chunk(Chunk&& o) noexcept : base(o.base), mapped(o.mapped) { o.base = nullptr; }
    Chunk& operator=(Chunk&&) = delete;
    ~Chunk();
  };

  std::size_t initial_size_;
  std::vector<Chunk> chunks_;
  std::uint8_t* next_ = nullptr;
  std::size_t left_ = 0;
  std::vector<Prefix*> free_[48];  // by size class: 16 << class bytes
  std::size_t in_use_ = 0;
};

}  // namespace zel::jc
