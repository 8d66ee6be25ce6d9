#include "link/tcp/frame_header.h"

#include <cstring>

CFrameHeader CFrameHeader::Make(const char* kind, std::uint64_t length) {
  CFrameHeader h;
  if (kind) std::strncpy(h.kind, kind, sizeof h.kind - 1);
  h.length = length;
  return h;
}

CFrameHeader CFrameHeader::Parse(const std::uint8_t bytes[kFrameHeaderSize]) {
  CFrameHeader h;
  if (std::memchr(bytes, 0, sizeof h.kind)) std::memcpy(h.kind, bytes, sizeof h.kind);
  for (int i = 7; i >= 0; --i) h.length = h.length << 8 | bytes[8 + i];
  return h;
}

void CFrameHeader::Serialize(std::uint8_t bytes[kFrameHeaderSize]) const {
  std::memset(bytes, 0, kFrameHeaderSize);
  std::memcpy(bytes, kind, sizeof kind);
  for (int i = 0; i < 8; ++i) bytes[8 + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

std::string_view CFrameHeader::Kind() const { return std::string_view(kind, ::strnlen(kind, sizeof kind)); }
