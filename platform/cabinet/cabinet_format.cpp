#include "platform/cabinet/cabinet_format.h"

#include <cstring>

#include "platform/byte_view.h"

namespace zel::cabinet {
namespace {

// A zero-terminated text of at most 256 bytes at *offset; moves past it.
bool ReadText(const ByteView& view, std::uint64_t* offset, std::string* out) {
  for (std::uint64_t i = 0; i <= 256; ++i) {
    std::uint32_t c = 0;
    if (!view.U8(*offset + i, &c)) return false;
    if (c == 0) {
      out->assign(reinterpret_cast<const char*>(view.Data() + *offset), i);
      *offset += i + 1;
      return true;
    }
  }
  return false;
}

}  // namespace

bool ParseCabinetHeader(const std::uint8_t* data, std::size_t size, CabinetHeader* out) {
  const ByteView view(data, size);
  const std::uint8_t* sig = view.At(0, 36);
  if (sig == nullptr || std::memcmp(sig, "MSCF", 4) != 0) return false;
  CabinetHeader h;
  std::uint32_t v = 0;
  view.U32(8, &h.cabinet_size);
  view.U32(16, &h.files_offset);
  view.U8(24, &v), h.version_minor = static_cast<std::uint8_t>(v);
  view.U8(25, &v), h.version_major = static_cast<std::uint8_t>(v);
  view.U16(26, &v), h.folder_count = static_cast<std::uint16_t>(v);
  view.U16(28, &v), h.file_count = static_cast<std::uint16_t>(v);
  view.U16(30, &v), h.flags = static_cast<std::uint16_t>(v);
  view.U16(32, &v), h.set_id = static_cast<std::uint16_t>(v);
  view.U16(34, &v), h.cabinet_index = static_cast<std::uint16_t>(v);
  // Version 1.3 is the only one written.
  if (h.version_major != 1) return false;
  std::uint64_t offset = 36;
  if (h.flags & kCabFlagReserve) {
    if (!view.U16(36, &v)) return false;
    h.header_reserve = static_cast<std::uint16_t>(v);
    if (!view.U8(38, &v)) return false;
    h.folder_reserve = static_cast<std::uint8_t>(v);
    if (!view.U8(39, &v)) return false;
    h.data_reserve = static_cast<std::uint8_t>(v);
    offset = 40 + static_cast<std::uint64_t>(h.header_reserve);
  }
  if (h.flags & kCabFlagPrevious) {
    if (!ReadText(view, &offset, &h.previous_cabinet) || !ReadText(view, &offset, &h.previous_disk)) return false;
  }
  if (h.flags & kCabFlagNext) {
    if (!ReadText(view, &offset, &h.next_cabinet) || !ReadText(view, &offset, &h.next_disk)) return false;
  }
  *out = std::move(h);
  return true;
}

bool ParseCabinetEntries(const std::uint8_t* data, std::size_t size, const CabinetHeader& header,
                         std::vector<CabinetEntry>* out) {
  const ByteView view(data, size);
  std::vector<CabinetEntry> entries;
  std::uint64_t offset = header.files_offset;
  for (std::uint32_t i = 0; i < header.file_count; ++i) {
    CabinetEntry e;
    std::uint32_t v = 0;
    if (!view.Has(offset, 16)) return false;
    view.U32(offset, &e.size);
    view.U32(offset + 4, &e.folder_offset);
    view.U16(offset + 8, &v), e.folder = static_cast<std::uint16_t>(v);
    view.U16(offset + 10, &v), e.date = static_cast<std::uint16_t>(v);
    view.U16(offset + 12, &v), e.time = static_cast<std::uint16_t>(v);
    view.U16(offset + 14, &v), e.attributes = static_cast<std::uint16_t>(v);
    offset += 16;
    if (!ReadText(view, &offset, &e.name)) return false;
    entries.push_back(std::move(e));
  }
  *out = std::move(entries);
  return true;
}

bool ParseSzddHeader(const std::uint8_t* data, std::size_t size, SzddHeader* out) {
  static constexpr std::uint8_t kSignature[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
  const ByteView view(data, size);
  const std::uint8_t* p = view.At(0, kSzddHeaderBytes);
  if (p == nullptr || std::memcmp(p, kSignature, 8) != 0 || p[8] != 'A') return false;
  out->missing_char = static_cast<char>(p[9]);
  out->expanded_size = LoadLe32(p + 10);
  return true;
}

}  // namespace zel::cabinet
