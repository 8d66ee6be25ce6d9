#pragma once
// CNVPreviewMemory: the host's side of one job's shared memory. The
// producer makes the control block "<base>" and the document and page
// blocks "<base>_DD<n>", "<base>_PD<n>"; the host makes or opens the
// request mutex "<base>_PRSM" and "<base>_PMSM", and holds "<base>_PRAM"
// for its whole life once the control block is open. Blocks are opened
// for each read and closed at once.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/named_objects.h"

namespace previewhost {

class CNVPreviewMemory {
 public:
  explicit CNVPreviewMemory(std::string base) : base_(std::move(base)) {}
  ~CNVPreviewMemory();
  CNVPreviewMemory(const CNVPreviewMemory&) = delete;
  CNVPreviewMemory& operator=(const CNVPreviewMemory&) = delete;

  const std::string& Base() const { return base_; }
  // One attempt: the control block under this base, and the two mutexes
  // made or opened. False while the producer has not made the block.
  bool Open();
  // Switches to another form of the base name (before Open succeeds).
  void SetBase(std::string base) { base_ = std::move(base); }
  // Creates "<base>_PRAM" and takes it.
  bool TakeLiveness();

  // The request word (with -1 into the status word), under the request
  // mutex waited for without limit; the request before, or 0 when the
  // mutex could not be had.
  std::int32_t SetRequest(std::int32_t value);
  // The status word when the request mutex can be had at once, else 0.
  std::int32_t GetStatus();
  std::uint32_t DocumentCount() const;
  std::uint32_t PageCount() const;
  bool Complete() const;

  // Block n (from 1) when the control block counts it and it opens, its
  // size within *length (which then gets the size); the buffer is cleared
  // first.
  bool ReadPageBlock(std::uint32_t n, std::uint8_t* buffer, std::uint32_t* length);
  bool ReadDocumentBlock(std::uint32_t n, std::uint8_t* buffer, std::uint32_t* length);

 private:
  std::uint32_t Word(std::size_t at) const;
  bool ReadBlock(const std::string& name, std::uint32_t n, std::uint32_t count, std::uint8_t* buffer,
                 std::uint32_t* length);

  std::string base_;
  std::unique_ptr<zel::SharedMemory> control_;
  std::unique_ptr<zel::NamedMutex> request_lock_, pmsm_, liveness_;
  bool liveness_held_ = false;
};

}  // namespace previewhost
