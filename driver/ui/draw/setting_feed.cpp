// The paper-feed picture of the settings painter: the picture and overlay
// the settings choose, loaded with the painter's palette, beside the sheet
// illustration of the list.
#include <cstring>
#include <span>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/support/draw_helpers.h"
#include "driver/support/nv_res.h"
#include "driver/ui/draw/feed_picture.h"
#include "driver/ui/draw/setting_painter.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/resources/resources.h"

namespace ui = zel::ui;
using zel::drv::ReadField;

namespace {

// Paper id of a custom size. GetPaperClass compares the output paper with it and also looks up its
// record as the last source of the paper's class.
constexpr std::int32_t kCustomPaper = 256;

// A negative index gives 0 before the cast, since -1 would otherwise become entry 65535. Any value
// of which other than 8 selects the dword at 12.
std::uint32_t SourceFlags(CData& d, int which) {
  const std::int32_t source = d.GetDmSourceIndex();
  std::uint32_t v = 0;
  if (source < 0) return 0;
  if (which == 8)
    d.GetTable72Dword8(static_cast<std::uint16_t>(source), &v);
  else
    d.GetTable72Dword12(static_cast<std::uint16_t>(source), &v);
  return v;
}

}  // namespace


// Collects the sizes and record classes of the output and document papers and leaves the decision
// to feed::PaperClass. The document paper's class comes from the model table, else from the user
// paper in use, else from the record of the custom paper.
int CSettingPainter::GetPaperClass() {
  if (!settings) return 0;
  CData& d = *settings;
  feed::ClassInputs in;
  in.scaling = d.TestBitsDmScalingFlags(2 | 8) != 0;
  const std::int32_t output = d.GetDmOutputPaper();
  std::int32_t out_size[2] = {};
  d.GetPaperSize360(output, out_size);
  in.output_width = out_size[0];
  in.output_height = out_size[1];
  std::uint8_t rec[56] = {};
  int user = 0;
  // A result with bit 0x8000 means no record to read, so the class keeps the default of
  // ClassInputs.
  if (!(FindPaperRecord(output, rec, &user) & 0x8000)) in.output_record_class = ReadField<std::uint16_t>(rec, 6);
  in.paper_width = d.GetDmPaperWidth();
  in.paper_length = d.GetDmPaperLength();
  std::uint16_t index = 0;
  const bool model = d.GetCurrentPaperIndex(&index) != 0;
  std::uint32_t users = 0;
  d.CUcf::GetPaperCount(&users);
  if (model) {
    std::uint32_t kind = 0;
    if (d.GetPaper56Word6(index, &kind)) in.paper_record_class = static_cast<int>(kind);
  } else if (d.IsUserPaperInUse() && d.GetUserPaperIndex() < users) {
    std::uint8_t full[192] = {};
    if (d.CUcf::GetPaperRecord(d.GetUserPaperIndex(), full, sizeof full))
      in.paper_record_class = ReadField<std::uint16_t>(full, 6);
  } else if (!(FindPaperRecord(kCustomPaper, rec, &user) & 0x8000)) {
    in.paper_record_class = ReadField<std::uint16_t>(rec, 6);
  }
  in.output_custom = output == kCustomPaper;
  in.custom_width = d.GetDmUserPaperWidth();
  in.custom_height = d.GetDmUserPaperHeight();
  return feed::PaperClass(in);
}

namespace {

// Shared by the picture and the overlay, so both are chosen from the same facts. The caller passes
// the size class in; the rest is read from the settings here.
void FillFeedInputs(CData& d, int size_class, feed::FeedInputs* in) {
  in->size_class = size_class;
  std::int32_t w = d.GetDmPaperWidth(), h = d.GetDmPaperLength();
  // With scaling on, the shape comes from the geometry at 808 instead of the paper fields. Equal
  // sides count as not narrower, as the test below is strict.
  if (d.TestBitsDmScalingFlags(2 | 8)) {
    std::int32_t s808[2] = {};
    d.GetGeometry808(s808);
    w = s808[0];
    h = s808[1];
  }
  in->narrower = w < h;
  in->source_flags8 = SourceFlags(d, 8);
  in->source_flags12 = SourceFlags(d, 12);
  // The test result is turned back into its mask, so FeedInputs sees the bit in its original
  // place.
  in->model_flags24 = d.TestModelFlags('B', 0x40000) ? 0x40000 : 0;
  in->model_flags32 = d.TestModelFlags('D', 64) ? 64 : 0;
  std::uint32_t media = 0;
  d.GetPaperKindDword8(d.GetCurrentPaperKindIndex(), &media);
  in->media_flags8 = media;
  std::uint16_t index = 0;
  std::uint32_t model_flags = 0, paper_flags = 0;
  // A model paper fills both flag fields with the same dword. A user paper fills paper_flags20 and
  // leaves model_paper_flags20 at 0.
  if (d.GetCurrentPaperIndex(&index)) {
    d.GetPaper56Dword20(index, &model_flags);
    paper_flags = model_flags;
  } else {
    std::uint8_t full[192] = {};
    if (d.CUcf::GetPaperRecord(d.GetUserPaperIndex(), full, sizeof full)) paper_flags = ReadField<std::uint32_t>(full, 20);
  }
  in->paper_flags20 = paper_flags;
  in->model_paper_flags20 = model_flags;
  in->duplex_on = d.IsDuplexOn() != 0;
  // The stored media and paper are not kept apart from the current ones.
  in->stored_paper_current = false;
  in->orientation = d.GetDmOrientation();
  // The two bits work against each other: equal answers cancel out and leave the picture
  // unrotated.
  in->rotated = d.TestBits456(256) != d.TestBits456(2048);
}

}  // namespace

// Hands the size class back so that the overlay can be chosen with the same one. Without settings
// size_class is not written, so the caller must give it a value first.
int CSettingPainter::GetFeedImageId(int* size_class) {
  if (!settings) return feed::kPictureDefault;
  const int k = GetPaperClass();
  if (size_class) *size_class = k;
  feed::FeedInputs in;
  FillFeedInputs(*settings, k, &in);
  return feed::FeedPictureId(in);
}

int CSettingPainter::GetFeedOverlayId(int size_class) {
  if (!settings) return -1;
  feed::FeedInputs in;
  FillFeedInputs(*settings, size_class, &in);
  return feed::FeedOverlayId(in);
}

// Returns 1 with a bitmap the caller must delete, or 0 with *out set to null.
int CSettingPainter::LoadPaletteBitmap(int id, ui::HDC dc, ui::HBITMAP* out) {
  if (out) *out = nullptr;
  if (!resources || !resources->CommonResource() || !resources->CommonResource()->Module() || !out || id <= 0)
    return 0;
  std::span<const std::uint8_t> bytes;
  if (!ui::FindResourceBytes(resources->CommonResource()->Module(), ui::MAKEINTRESOURCEW(static_cast<std::uint16_t>(id)),
                             ui::MAKEINTRESOURCEW(ui::RT_BITMAP), &bytes))
    return 0;
  std::size_t bits_bytes = 0;
  const std::size_t offset = feed::PaletteBitmapBitsOffset(bytes, &bits_bytes);
  if (offset == 0) return 0;
  // The palette is built from the first bitmap loaded and then kept by the painter, so later
  // pictures are drawn with those colours too.
  if (!palette) palette = CreateDibPalette(bytes.data());
  // The palette must be selected and realized before CreateDIBitmap, which matches the colours
  // through the DC on a palette device.
  ui::HPALETTE old = palette ? ui::SelectPalette(dc, palette, 0) : nullptr;
  if (palette) ui::RealizePalette(dc);
  ui::BITMAPINFOHEADER header;
  std::memcpy(&header, bytes.data(), sizeof header);
  *out = ui::CreateDIBitmap(dc, &header, ui::CBM_INIT, bytes.data() + offset, bits_bytes,
                            reinterpret_cast<const ui::BITMAPINFO*>(bytes.data()), offset, ui::DIB_RGB_COLORS);
  if (palette) ui::SelectPalette(dc, old, 0);
  return *out ? 1 : 0;
}

// Pictures of 1 to 8 bits per pixel take the palette route; deeper ones, and those that fail
// there, use the plain load. The caller deletes the result.
ui::HBITMAP CSettingPainter::LoadPicture(int id, ui::HDC dc) {
  if (!resources || id <= 0) return nullptr;
  const auto rid = static_cast<std::uint16_t>(id);
  const CRes* common = resources->CommonResource();
  if (common && common->GetBitmapBitCount(rid) > 0 && common->GetBitmapBitCount(rid) <= 8) {
    ui::HBITMAP bitmap = nullptr;
    if (LoadPaletteBitmap(id, dc, &bitmap)) return bitmap;
  }
  return resources->LoadBitmap(rid);
}

// Loads the picture just to measure it and frees it again; DrawFeedImage loads its own copy. 0
// means there is nothing to draw.
int CSettingPainter::GetFeedImageSide(ui::HDC dc, const ui::RECT& area) {
  if (!resources) return 0;
  ui::HBITMAP picture = LoadPicture(GetFeedImageId(nullptr), dc);
  if (!picture) return 0;
  ui::BITMAP info;
  const bool ok = ui::GetObjectW(picture, sizeof info, &info) != 0;
  ui::DeleteObject(picture);
  return ok ? feed::FeedImageSide(info.bmWidth, info.bmHeight, area.right - area.left) : 0;
}

// Every early return leaves *row as it was, so the list closes up when no picture can be shown.
void CSettingPainter::DrawFeedImage(ui::HDC dc, const ui::RECT& area, int* row) {
  if (!session || !settings || !resources || !hwnd || !row) return;
  const int s = GetFeedImageSide(dc, area);
  if (s < 1) return;
  int k = 0;
  const int id = GetFeedImageId(&k);
  ui::HBITMAP picture = LoadPicture(id, dc);
  if (!picture) return;
  ui::BITMAP info;
  ui::GetObjectW(picture, sizeof info, &info);
  const int h = ListFontHeight(dc);
  const int a = *row;
  // Rounds the height up to whole rows of h + 2 pixels. With h 14, offset 0 and a picture 100 high
  // this is (100 + 15) / 16 = 7 rows.
  if (h + 2 > 0) *row += (rowOffset + info.bmHeight + h + 1) / (h + 2);
  const int x = area.left + s + 20, y = RowTop(area, a, h);
  DrawTintedBitmap(dc, picture, x, y, info.bmWidth, info.bmHeight,
                   resources->GetTransparentColor(static_cast<std::uint16_t>(id)), ui::GetSysColor(ui::COLOR_WINDOW));
  const int overlay_id = GetFeedOverlayId(k);
  ui::HBITMAP overlay = overlay_id > 0 ? LoadPicture(overlay_id, dc) : nullptr;
  if (overlay) {
    ui::BITMAP oi;
    ui::GetObjectW(overlay, sizeof oi, &oi);
    ui::HDC memory = ui::CreateCompatibleDC(dc);
    ui::HGDIOBJ old = ui::SelectObject(memory, overlay);
    // The overlay sits in the bottom right corner: at x 120, a picture 100 wide and an overlay 30
    // wide start it at 190. SRCAND lets the picture show through white overlay pixels.
    ui::BitBlt(dc, x + info.bmWidth - oi.bmWidth, y + info.bmHeight - oi.bmHeight, oi.bmWidth, oi.bmHeight, memory, 0,
               0, ui::SRCAND);
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    ui::SelectObject(memory, old);
    ui::DeleteDC(memory);
    ui::DeleteObject(overlay);
  }
  ui::DeleteObject(picture);
}
