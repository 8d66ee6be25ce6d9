/*
 * Turns a compressed resource held in memory into its expanded form. ExpandResourceData drives the
 * steps in order: recognise the signature, read the expanded size, allocate a second buffer,
 * decode into it and, for kind 2, interleave the colour table there. The caller's bytes are
 * swapped out only after the last step has succeeded. The interleave step reports NvhtResult
 * codes, which MapInner turns into RrResult.
 */
#include "calibration/calibbuilder/lutresource/resource_decompressor.h"

#include <cstring>
#include <exception>
#include <new>
#include <utility>
#include <vector>

#include "common/packedstream/packed_stream.h"
#include "platform/byte_view.h"

struct RrDecoderState {
  zel::packed::StreamDecoder decoder;
};

namespace {

constexpr std::uint32_t kContainerHead = 16;  // signature, L and N

// Interleave with the inner codes: 0, 257 or -300.
int InterleaveInner(std::uint8_t* bytes, std::uint32_t length) {
  zel::packed::PlanarTable table{};
  if (!zel::packed::LocatePlanarTable(bytes, length, zel::packed::HeaderRule::kFixedThenTags, &table)) {
    return kNvhtMalformed;
  }
  // The scratch buffer takes its size from the located table, so it can be made only after the
  // lookup; running out of memory here leaves the planes unchanged.
  std::vector<std::uint8_t> temp;
  try {
    temp.resize(table.size);
  } catch (const std::bad_alloc&) {
    return kNvhtNoMemory;
  }
  zel::packed::InterleavePlanes(bytes + table.start, table, temp.data());
  return NVHT_NO_ERROR;
}

// 258 and 259 have no name in NvhtResult but share a result with 257 and 260; a code not listed
// becomes kRrUnexpected.
int MapInner(int inner) {
  switch (inner) {
    case NVHT_NO_ERROR:
      return kRrOk;
    case kNvhtNoMemory:
    case 258:
      return kRrNoMemory;
    case 259:
    case kNvhtNoState:
      return kRrStateError;
    case kNvhtMalformed:
      return kRrMalformed;
    default:
      return kRrUnexpected;
  }
}

}  // namespace

int RrBinaryResourceData::Allocate(std::uint32_t size) {
  // Size 0 is refused before Free, so the held bytes survive it. Past this line a failed
  // allocation leaves the object empty.
  if (size == 0) return kRrBadArgument;
  Free();
  try {
    ptr_ = new std::uint8_t[size]();
    size_ = size;
    return kRrOk;
  } catch (const std::bad_alloc&) {
    return kRrNoMemory;
  } catch (...) {
    return kRrUnexpected;
  }
}

void RrBinaryResourceData::Free() {
  delete[] ptr_;
  ptr_ = nullptr;
  size_ = 0;
}

void RrBinaryResourceData::Swap(RrBinaryResourceData& other) noexcept {
  std::swap(size_, other.size_);
  std::swap(ptr_, other.ptr_);
}

int DetectContainer(const std::uint8_t* bytes, std::uint32_t length, int* kind) {
  if (!bytes || !kind || length <= 8) return kRrBadArgument;
  *kind = kPlainResource;
  // Bytes that match the signature but carry neither variant at byte 7 keep kPlainResource and
  // still return kRrOk.
  if (std::memcmp(bytes, zel::packed::kSignature, sizeof zel::packed::kSignature) == 0) {
    if (bytes[7] == zel::packed::kPlainVariant) *kind = kContainerKind1;
    if (bytes[7] == zel::packed::kPlanarVariant) *kind = kContainerKind2;
  }
  return kRrOk;
}

int GetExpandedSize(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t* size) {
  if (size) *size = 0;
  if (!bytes || !size || length <= kContainerHead) return kRrBadArgument;
  *size = zel::LoadLe32(bytes + 12);
  return kRrOk;
}

int CreateDecoderState(RrDecoderState** state) {
  if (!state) return kNvhtNoState;
  *state = new (std::nothrow) RrDecoderState();
  return *state ? NVHT_NO_ERROR : kNvhtNoMemory;
}

int DestroyDecoderState(RrDecoderState* state) {
  if (!state) return kNvhtNoState;
  delete state;
  return NVHT_NO_ERROR;
}

int ExpandResource(const std::uint8_t* container, std::uint32_t container_length, std::uint8_t* output,
                   std::uint32_t output_length) {
  if (!container || !output || container_length == 0 || output_length == 0) return kRrBadArgument;
  if (container_length >= output_length || container_length <= kContainerHead) return kRrBadArgument;
  const std::uint32_t stream_length = zel::LoadLe32(container + 8);
  if (stream_length > container_length - zel::packed::kHeaderSize) return kRrBadArgument;
  RrDecoderState* state = nullptr;
  if (CreateDecoderState(&state) != NVHT_NO_ERROR) return kRrNoMemory;
  const std::size_t written = zel::packed::DecodeStream(state->decoder, container + zel::packed::kHeaderSize,
                                                        stream_length, output, output_length);
  DestroyDecoderState(state);
  // A decode that stops early is a failure: 999 bytes written for an output_length of 1000 give
  // kRrExpandFailed.
  return written == output_length ? kRrOk : kRrExpandFailed;
}

int InterleaveLutPlanes(std::uint8_t* bytes, std::uint32_t length) {
  if (!bytes || length == 0) return kRrBadArgument;
  return MapInner(InterleaveInner(bytes, length));
}

int ExpandResourceData(RrBinaryResourceData& data) {
  try {
    int kind = kPlainResource;
    int rc = DetectContainer(data.ptr(), data.size(), &kind);
    if (rc != kRrOk) return rc;
    if (kind == kPlainResource) return kRrOk;
    std::uint32_t size = 0;
    rc = GetExpandedSize(data.ptr(), data.size(), &size);
    if (rc != kRrOk) return rc;
    if (size == 0) return kRrExpandFailed;
    // Work goes into a separate buffer, which its destructor frees on each early return below.
    RrBinaryResourceData expanded;
    rc = expanded.Allocate(size);
    if (rc != kRrOk) return rc;
    rc = ExpandResource(data.ptr(), data.size(), expanded.ptr(), expanded.size());
    if (rc == kRrOk && kind == kContainerKind2) rc = InterleaveLutPlanes(expanded.ptr(), expanded.size());
    if (rc != kRrOk) return rc;
    // After the swap, expanded owns the old container bytes and frees them as it leaves scope.
    data.Swap(expanded);
    return kRrOk;
  } catch (const std::bad_alloc&) {
    return kRrNoMemory;
  } catch (...) {
    return kRrUnexpected;
  }
}
