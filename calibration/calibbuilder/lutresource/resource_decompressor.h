// Compressed resource container: recognising it, its expanded size, the
// expansion (adaptive Huffman and LZ, shared with DotScreen's unpacker) and
// the planar-to-interleaved step of a kind-2 container's colour table.
#pragma once

#include <cstdint>
#include <utility>

#include "calibration/calibbuilder/lutresource/rr_result.h"

// Owned resource bytes; empty is size 0 and no buffer.
class RrBinaryResourceData {
 public:
  RrBinaryResourceData() = default;
  ~RrBinaryResourceData() { Free(); }
  RrBinaryResourceData(const RrBinaryResourceData&) = delete;
  RrBinaryResourceData& operator=(const RrBinaryResourceData&) = delete;
  RrBinaryResourceData(RrBinaryResourceData&& other) noexcept { Swap(other); }
  RrBinaryResourceData& operator=(RrBinaryResourceData&& other) noexcept {
    RrBinaryResourceData gone(std::move(other));
    Swap(gone);
    return *this;
  }

  // Frees what is held and takes size cleared bytes: 0; 7 for size 0,
  // 2 when memory runs out, 1 on any other failure.
  int Allocate(std::uint32_t size);
  void Free();
  void Swap(RrBinaryResourceData& other) noexcept;
  std::uint32_t size() const { return size_; }
  std::uint8_t* ptr() { return ptr_; }
  const std::uint8_t* ptr() const { return ptr_; }

 private:
  std::uint32_t size_ = 0;
  std::uint8_t* ptr_ = nullptr;
};

// Container kinds.
inline constexpr int kPlainResource = 0;
inline constexpr int kContainerKind1 = 1;
inline constexpr int kContainerKind2 = 2;  // colour table stored planar

// 7 for absent bytes or kind, or length <= 8; else 0 and the kind.
int DetectContainer(const std::uint8_t* bytes, std::uint32_t length, int* kind);
// 7 (size 0) for absent bytes or length <= 16; else 0 and the size at 12.
int GetExpandedSize(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t* size);
// Expands a container into exactly output_length bytes: 0; 7 for absent
// buffers, zero lengths, a container of 16 bytes or less, one not shorter
// than the output or one whose stream reaches past its end; 2 when the
// decoder state cannot be had; 8 when decoding fails or gives another length.
int ExpandResource(const std::uint8_t* container, std::uint32_t container_length, std::uint8_t* output,
                   std::uint32_t output_length);
// Interleaves the planar 8-bit "clut" table of an expanded resource in
// place: 0; 7 for absent bytes or length 0; 6 for a resource without a
// table that fits; 2 when memory runs out.
int InterleaveLutPlanes(std::uint8_t* bytes, std::uint32_t length);

// Decoder state, cleared, for one expansion.
struct RrDecoderState;
int CreateDecoderState(RrDecoderState** state);  // 257 when memory runs out
int DestroyDecoderState(RrDecoderState* state);  // 260 for no state

// Expands the held bytes when they are a container (kind 2 also
// interleaved); a plain resource stays. On failure the held bytes stay
// as they were. 0 or the failing step's code (8 for an expanded size 0).
int ExpandResourceData(RrBinaryResourceData& data);
