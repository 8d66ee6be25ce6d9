// The watermark's aspect from its bitmap and its rectangle on the printable
// area, in 1/100 percent of the area.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>

#include "driver/settings/data.h"
#include "driver/settings/nv_file.h"
#include "driver/settings/record_bytes.h"
#include "platform/private_profile.h"
#include "platform/ui/resources/resources.h"

namespace {

constexpr std::uint16_t kBitmapResourceType = 16000;
constexpr std::uint16_t kBitmapResourceBase = 16001;
constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;
constexpr std::uint32_t kPredefinedBitmapKind = 2;

}  // namespace

std::uint32_t CData::BitmapAspect(const std::uint8_t* bytes, std::size_t size) {
  using zel::drv::ReadField;
  if (bytes == nullptr || size < kFileHeader + kInfoHeader || bytes[0] != 'B' || bytes[1] != 'M') return 0;
  const std::uint8_t* info = bytes + kFileHeader;
  std::int64_t width = 0, height = 0;
  if (ReadField<std::uint32_t>(info, 0) == 12) {
    width = ReadField<std::uint16_t>(info, 4);
    height = ReadField<std::uint16_t>(info, 6);
  } else {
    width = ReadField<std::int32_t>(info, 4);
    height = ReadField<std::int32_t>(info, 8);
  }
  if (height == 0) return 0;
  const std::uint32_t scaled = static_cast<std::uint32_t>(width * 100);
  return static_cast<std::uint32_t>(scaled / static_cast<std::uint64_t>(std::llabs(height)));
}

std::uint32_t CData::ReadWatermarkAspect(std::uint32_t index) {
  std::uint32_t kind = 0;
  if (!GetKind(index, &kind)) return 0;
  if (kind == kPredefinedBitmapKind) {
    char16_t path[260] = {};
    if (!Flnx().GetUiResourceModule(path, 260)) return 0;
    try {
      zel::ui::HINSTANCE module = zel::ui::LoadResourceModule(zel::PathFromU16(path));
      std::span<const std::uint8_t> bytes;
      const auto id = static_cast<std::uint16_t>(kBitmapResourceBase + index);
      if (module == nullptr || !zel::ui::FindResourceBytes(module, zel::ui::MAKEINTRESOURCEW(id),
                                                           zel::ui::MAKEINTRESOURCEW(kBitmapResourceType), &bytes))
        return 0;
      return BitmapAspect(bytes.data(), bytes.size());
    } catch (...) {
      return 0;
    }
  }
  char16_t path[260] = {};
  if (!GetBitmapPath(index, path, 260) || path[0] == 0) return 0;
  CNVFile file(path);
  if (!file.OpenForRead()) return 0;
  std::uint8_t head[kFileHeader + kInfoHeader] = {};
  const std::int64_t got = file.Read(head, sizeof head);
  file.Close();
  return got == static_cast<std::int64_t>(sizeof head) ? BitmapAspect(head, sizeof head) : 0;
}

void CData::PlaceWatermark() {
  const std::uint32_t aspect = ReadWatermarkAspect(static_cast<std::uint16_t>(Get904()));
  if (aspect == 0)
    SetWatermarkEnabled(0);
  else
    Set936(static_cast<std::int32_t>(static_cast<std::int16_t>(aspect)));

  std::int32_t size[2] = {}, m[4] = {};
  GetGeometry848(size);
  GetGeometry856(m);
  std::int64_t X = static_cast<std::int64_t>(size[0]) - m[2] - m[0];
  std::int64_t Y = static_cast<std::int64_t>(size[1]) - m[3] - m[1];
  if (GetDmOrientation() == 2) std::swap(X, Y);
  const std::int64_t s = Get932();
  const std::int64_t q = static_cast<std::uint16_t>(Get936());
  std::int64_t w = 0, h = 0;
  if (X != 0 && Y != 0 && q != 0) {
    if (q < static_cast<std::int16_t>(X * 100 / Y)) {
      h = s * 100;
      w = q * (h * Y / X) / 100;
    } else {
      w = s * 100;
      h = (w * X / Y) * 100 / q;
    }
  }
  std::int32_t r[4] = {};
  GetWatermarkRect(r);
  std::int64_t left = r[0], top = r[1], right = r[2], bottom = r[3];
  const auto centre_x = [&] {
    left = (10000 - w) / 2;
    right = 10000 - left;
  };
  const auto centre_y = [&] {
    top = (10000 - h) / 2;
    bottom = 10000 - top;
  };
  switch (Get906()) {
    case 1: left = 0, top = 0, right = w, bottom = h; break;
    case 2: centre_x(), top = 0, bottom = h; break;
    case 3: left = 10000 - w, top = 0, right = 10000, bottom = h; break;
    case 4: left = 0, right = w, centre_y(); break;
    case 5: left = 10000 - w, right = 10000, centre_y(); break;
    case 6: left = 0, top = 10000 - h, right = w, bottom = 10000; break;
    case 7: centre_x(), top = 10000 - h, bottom = 10000; break;
    case 8: left = 10000 - w, top = 10000 - h, right = 10000, bottom = 10000; break;
    case 9:
      top += (bottom - top) / 2 - h / 2;
      left += (right - left) / 2 - w / 2;
      bottom = top + h;
      right = left + w;
      break;
    default: centre_x(), centre_y(); break;
  }
  const std::int32_t out[4] = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                               static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
  SetWatermarkRect(out);
}
