// The sheet illustration of the settings painter: the frames of the
// output, print and document paper from the settings and model data, the
// layout record over them and its painting.
#include <algorithm>
#include <cstring>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/support/draw_helpers.h"
#include "driver/support/nv_res.h"
#include "driver/ui/draw/setting_painter.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/path.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;
using preview::PreviewLayout;
using zel::drv::ReadField;

namespace {

constexpr ui::COLORREF kFrameGrey = 10526880;   // RGB(160, 160, 160)
constexpr ui::COLORREF kPrintableGrey = 5263440;  // RGB(80, 80, 80)

std::int32_t Width(const ui::RECT& r) { return r.right - r.left; }
std::int32_t Height(const ui::RECT& r) { return r.bottom - r.top; }

// Compares the two answers with each other, so two equal ones mean not rotated. PaperFrame and
// FillPreviewInputs both ask here, which keeps margins and layout in step.
bool IsRotated(CData& d) { return d.TestBits456(256) != d.TestBits456(2048); }
bool FourEdge(CData& d) { return d.TestBits456(4) != 0; }
// Wider than FourEdge: bit 4 of 456 frees all four edges, while bit 8 of 468 frees just the two
// sides. With bit 8 alone the width is extended and the length is not.
bool SideFree(CData& d) { return d.TestBits468(8) || d.TestBits456(4); }

// Clip to a polygon of the first n points (or none), intersected with up
// to two rectangles (right and bottom + 1 each).
void ClipTo(ui::HDC dc, const ui::POINT* points, int n, const ui::RECT* rect, const ui::RECT* second = nullptr) {
  // GDI regions leave out their right and bottom edge, hence the + 1: without it the last pixel
  // column and row of a rectangle would be cut. When points is null, rect is the base region and
  // must not be null.
  ui::HRGN region = points ? ui::CreatePolygonRgn(points, n, ui::ALTERNATE)
                           : ui::CreateRectRgn(rect->left, rect->top, rect->right + 1, rect->bottom + 1);
  // With no polygon the base region already is rect, so null takes its place here and it is not
  // intersected a second time.
  for (const ui::RECT* r : {points ? rect : nullptr, second}) {
    if (!r) continue;
    ui::HRGN box = ui::CreateRectRgn(r->left, r->top, r->right + 1, r->bottom + 1);
    ui::CombineRgn(region, region, box, ui::RGN_AND);
    ui::DeleteObject(box);
  }
  // SelectClipRgn works with a copy of the region, so the region can be deleted at once. The new
  // clip replaces the one set before; it does not narrow it.
  ui::SelectClipRgn(dc, region);
  ui::DeleteObject(region);
}

// A null region removes the clip altogether, so a clip set before ClipTo does not come back.
void Unclip(ui::HDC dc) { ui::SelectClipRgn(dc, nullptr); }

// Uses the DC's current pen and fills nothing. LineTo leaves out its end pixel, which the next
// line then draws, so the four lines close without a gap.
void FramePoly(ui::HDC dc, const ui::RECT& r) {
  ui::MoveToEx(dc, r.left, r.top, nullptr);
  ui::LineTo(dc, r.right, r.top);
  ui::LineTo(dc, r.right, r.bottom);
  ui::LineTo(dc, r.left, r.bottom);
  ui::LineTo(dc, r.left, r.top);
}

}  // namespace

CSettingPainter::~CSettingPainter() {
  // The painter owns this palette, although the field is public: code that uses it must not delete
  // it and must have selected it out of its DC by now.
  if (palette) ui::DeleteObject(palette);
}

int CSettingPainter::GetPagesPerSheet() { return settings ? preview::PagesPerSheet(settings->GetDmLayout()) : 1; }

// Searches the model papers first, so a model paper wins over a user paper with the same ID. The
// answer is an index into the table that *user names. Both searches stop at 0x8000 entries to keep
// bit 15 free for the failure mark: with three user papers and no match the answer is 0x8003, and
// record and *user stay as they were. Settings must be present.
std::uint16_t CSettingPainter::FindPaperRecord(std::int32_t id, std::uint8_t record[56], int* user) {
  CData& d = *settings;
  std::uint32_t count = 0;
  d.CCfgDat::GetPaperCount(&count);
  std::uint32_t i = 0;
  for (; i < count && i < 0x8000; ++i) {
    std::int32_t paper = 0;
    if (d.GetPaper56Word0(static_cast<std::uint16_t>(i), &paper) && paper == id) {
      d.CopyPaper56Block0(static_cast<std::uint16_t>(i), record, 56);
      *user = 0;
      return static_cast<std::uint16_t>(i);
    }
  }
  std::uint32_t users = 0;
  d.CUcf::GetPaperCount(&users);
  std::uint32_t u = 0;
  for (; u < users && u < 0x8000; ++u) {
    std::uint8_t full[192] = {};
    if (d.CUcf::GetPaperRecord(u, full, sizeof full) && ReadField<std::int16_t>(full, 0) == id) {
      std::memcpy(record, full, 56);
      *user = 1;
      return static_cast<std::uint16_t>(u);
    }
  }
  return static_cast<std::uint16_t>(u | 0x8000);
}

// Model papers already hold 1/360 inch; user papers are converted with rounding, from 1/10 mm if
// bit 0 of byte 4 is set, otherwise from 1/100 inch. A width of 2100 tenths of a millimetre gives
// (2100 * 360 + 127) / 254 = 2976, and 850 hundredths of an inch give 3060.
int CSettingPainter::GetPaperSize360(const std::uint8_t rec[56], int user, std::int32_t size[2]) {
  CData& d = *settings;
  std::int32_t w = ReadField<std::int32_t>(rec, 8), h = ReadField<std::int32_t>(rec, 12);
  if (user) {
    if (rec[4] & 1) {
      w = (w * 360 + 127) / 254;
      h = (h * 360 + 127) / 254;
    } else {
      w = (w * 360 + 50) / 100;
      h = (h * 360 + 50) / 100;
    }
  }
  // The extension records hold 1/360 inch as the settings model keeps
  // them; they are added as they stand.
  int level = 0;
  // Models without this flag use extension level 0, whatever 476 holds.
  if (d.TestModelFlags('A', 0x8000)) level = static_cast<int>(d.Get476());
  std::int32_t ext[4] = {};
  if (level <= 4) {
    // Five 16-bit indices, for levels 0 to 4, start at byte 32: level 2 reads byte 36. A negative
    // index or a level above 4 means no extension, and a failed copy is cleared so that no partial
    // values are added.
    const std::int16_t index = ReadField<std::int16_t>(rec, 32 + 2 * level);
    if (index >= 0 && !d.CopyTable16Block0(static_cast<std::uint16_t>(index), ext, 16)) std::fill(ext, ext + 4, 0);
  }
  // Entries 0 and 2 belong to the width, 1 and 3 to the length. Each pair is added just when its
  // edges are free of margins.
  if (SideFree(d)) w += ext[0] + ext[2];
  if (FourEdge(d)) h += ext[1] + ext[3];
  size[0] = w;
  size[1] = h;
  return 1;
}

// Common path of the three frames: find the paper, read its margins, work out its size, trim the
// print frame, then turn size and margins together. Nothing is stored before the last step, so an
// early return leaves the record untouched.
int CSettingPainter::PaperFrame(preview::Frame frame, std::int32_t id, PreviewLayout* r) {
  if (!settings || !r) return 0;
  CData& d = *settings;
  std::uint8_t rec[56] = {};
  int user = 0;
  if (FindPaperRecord(id, rec, &user) & 0x8000) return 0;
  std::int32_t size[2] = {}, m[4] = {};
  // The record holds two margin indices, and bit 2 of 884 picks the one at byte 30 over the one at
  // byte 28. A negative index or a failed read counts as zero margins.
  const std::int16_t margin_index = ReadField<std::int16_t>(rec, d.TestBits884(2) ? 30 : 28);
  if (margin_index < 0 || !d.CopyTable16Block0(static_cast<std::uint16_t>(margin_index), m, 16))
    std::fill(m, m + 4, 0);
  GetPaperSize360(rec, user, size);
  if (frame == preview::Frame::Print) {
    // The borderless margins have to be cleared before the width limit below, which writes m[2]
    // anew from m[0].
    if (SideFree(d)) m[0] = m[2] = 0;
    if (d.TestBits468(1) || FourEdge(d)) m[1] = m[3] = 0;
    std::uint32_t sources = 0, i = 0, mw = 0;
    d.GetSourceCount(&sources);
    // Looks for the row of the current paper source. Its position i is needed afterwards as well,
    // to find the source's bits in the paper's mask.
    for (; i < sources && i < 0x10000; ++i) {
      std::int32_t source_id = 0;
      if (d.GetTable72Word0(static_cast<std::uint16_t>(i), &source_id) && source_id == d.GetDmDefaultSource()) {
        d.GetTable72Dword48(static_cast<std::uint16_t>(i), &mw);
        break;
      }
    }
    if (i >= sources) mw = 0;
    const std::uint32_t mask = ReadField<std::uint32_t>(rec, 16);
    // The mask has two bits for each source and the lower one is tested: source 3 uses bit 6. The
    // test i < 16 keeps the shift below 32.
    const bool allowed = i < 16 && (mask & (1u << (2 * i)));
    // If the source prints narrower than the margins allow, the right margin takes up the rest.
    // With a width of 3060, margins of 0 and mw = 2880, m[2] becomes 180. Comparing in 64 bits
    // keeps a large unsigned mw from turning negative.
    if (allowed && static_cast<std::int64_t>(mw) < std::int64_t{size[0]} - m[2] - m[0])
      m[2] = size[0] - m[0] - static_cast<std::int32_t>(mw);
  }
  preview::AdjustMargins(m, ReadField<std::uint16_t>(rec, 6), d.TestBits884(1), IsRotated(d));
  std::int32_t across_size[2] = {};
  d.GetPaperSize360(d.GetDmOutputPaper(), across_size);
  const bool portrait = d.GetDmOrientation() == 1;
  // True when the sheet's longer side lies against the orientation. A 3060 x 3960 paper gives
  // false in portrait and true in landscape; a square paper gives false in both. FillPreviewInputs
  // uses the same test.
  const bool across = portrait ? across_size[0] > across_size[1] : across_size[1] > across_size[0];
  const int turn = preview::FrameTurn(frame, d.GetDmLayout(), portrait, across, size[0], size[1]);
  // A negative turn also leaves the record as it was, yet the answer is 1, so 1 does not prove
  // that a frame was stored.
  if (turn < 0) return 1;
  if (turn == 1) preview::TurnFrame(size, m);
  std::int32_t* to_size = frame == preview::Frame::Output  ? r->outputSize
                          : frame == preview::Frame::Print ? r->printSize
                                                           : r->documentSize;
  std::int32_t* to_margins = frame == preview::Frame::Output  ? r->outputMargins
                             : frame == preview::Frame::Print ? r->printMargins
                                                              : r->documentMargins;
  std::copy(size, size + 2, to_size);
  std::copy(m, m + 4, to_margins);
  return 1;
}

int CSettingPainter::GetOutputPaperFrame(std::int32_t id, PreviewLayout* r) {
  return PaperFrame(preview::Frame::Output, id, r);
}
int CSettingPainter::GetPrintFrame(std::int32_t id, PreviewLayout* r) {
  return PaperFrame(preview::Frame::Print, id, r);
}
int CSettingPainter::GetDocumentFrame(std::int32_t id, PreviewLayout* r) {
  return PaperFrame(preview::Frame::Document, id, r);
}

// LayoutPreview and DrawPreview each call this for themselves, so the settings must not change
// between the two calls, or the painting would not match the stored layout. A negative code stands
// for a poster. Settings must be present.
void CSettingPainter::FillPreviewInputs(preview::PreviewInputs* in) {
  CData& d = *settings;
  in->code = d.GetDmLayout();
  in->booklet = d.IsDuplexOn() && d.TestBitsDmDuplexFlags(1);
  in->portrait = d.GetDmOrientation() == 1;
  std::int32_t out[2] = {};
  d.GetPaperSize360(d.GetDmOutputPaper(), out);
  in->across = in->portrait ? out[0] > out[1] : out[1] > out[0];
  in->rotated = IsRotated(d);
  in->equal_margins = d.TestBits884(1) != 0;
  in->four_edge = FourEdge(d);
  // Without duplex there is no binding, whatever edge is stored; an edge code other than 0, 1 or 2
  // also counts as none.
  in->binding = !d.IsDuplexOn()                ? preview::Binding::None
                : d.GetDmBindingEdge() == 0 ? preview::Binding::Left
                : d.GetDmBindingEdge() == 1 ? preview::Binding::Right
                : d.GetDmBindingEdge() == 2 ? preview::Binding::Top
                                            : preview::Binding::None;
  in->binding_top = in->binding == preview::Binding::Top;
  in->binding_width = preview::BindingWidth360(d.GetDmBindingMargin(), d.TestBitsDmDuplexFlags(16) != 0);
  preview::PageImageInputs& im = in->images;
  im.code = in->code;
  im.custom_scale = d.TestBitsDmScalingFlags(8) != 0;
  im.scaling = d.TestBitsDmScalingFlags(2 | 8) != 0;
  im.same_paper = d.GetDmOutputPaper() == static_cast<std::uint16_t>(d.GetDmPaperSize());
  im.scale = d.GetDmScalePercent();
  im.custom_factor = 100;
  // The factor relates the user's scale to the percentage t that follows from the two areas less
  // their margins. It stays 100 if an area is empty, a resolution is 0 or t comes out as 0.
  if (im.custom_scale && !im.same_paper) {
    std::int32_t s808[2] = {}, r816[4] = {}, s848[2] = {}, r856[4] = {};
    std::uint32_t p800[2] = {}, p784[2] = {};
    d.GetGeometry808(s808);
    d.GetGeometry816(r816);
    d.GetGeometry848(s848);
    d.GetGeometry856(r856);
    d.GetGeometry800(p800);
    d.GetDmResolution(&p784[0], &p784[1]);
    const std::int64_t A = std::int64_t{s808[0]} - r816[0] - r816[2], B = std::int64_t{s808[1]} - r816[1] - r816[3];
    const std::int64_t C = std::int64_t{s848[0]} - r856[0] - r856[2], D = std::int64_t{s848[1]} - r856[1] - r856[3];
    if (C > 0 && D > 0 && p784[0] && p784[1]) {
      // The resolution ratio is cut to a whole percent before the areas are compared. With equal
      // resolutions, A = 1500 and C = 3000, tx is 50; if ty is no smaller, a scale of 75 gives the
      // factor 75 * 100 / 50 = 150.
      const std::int64_t tx = (std::int64_t{p800[0]} * 100 / p784[0]) * A / C;
      const std::int64_t ty = (std::int64_t{p800[1]} * 100 / p784[1]) * B / D;
      // The tighter direction decides, as one factor serves both width and height.
      const std::int64_t t = std::min(tx, ty);
      if (t > 0) im.custom_factor = static_cast<int>(std::int64_t{im.scale} * 100 / t);
    }
  }
}

// The caller sets dc and area and passes a zeroed record: the answers of the three frame calls are
// ignored, so an unknown paper shows just by its sizes staying 0, which DrawPreview tests. Frames
// and box go into the record before LayoutFromFrames, which gets nothing but the record and the
// inputs. The row is used in mode 0 alone and may be null otherwise.
int CSettingPainter::LayoutPreview(PreviewLayout* r, int mode, int* row) {
  if (!settings || !resources || !hwnd || !r) return 0;
  CData& d = *settings;
  GetOutputPaperFrame(d.GetDmOutputPaper(), r);
  GetPrintFrame(d.GetDmOutputPaper(), r);
  GetDocumentFrame(d.GetDmPaperSize(), r);
  if (mode == 0) {
    const int h = ListFontHeight(r->dc);
    const int side = GetFeedImageSide(r->dc, r->area);
    int shift = 0;
    const bool up = d.TestModelFlags('A', 0x4000000) != 0, down = d.TestModelFlags('A', 0x8000000) != 0;
    // If both flags are set they cancel out and the shift stays 0.
    if (up && !down) shift = -1;
    if (down && !up) shift = 1;
    preview::LayoutListBox(*r, side, h, rowOffset, shift, row);
  } else {
    preview::LayoutButtonBox(*r);
  }
  preview::PreviewInputs in;
  FillPreviewInputs(&in);
  preview::LayoutFromFrames(*r, in);
  return 1;
}

int CSettingPainter::GetSampleImageIds(int ids[4]) {
  if (!settings) return 0;
  return preview::SampleImageIds(settings->GetDmOrientation() == 1, settings->GetDmColor() == 2,
                                 settings->GetDmLayout(), settings->GetDmLayoutOrder() & 0xF, ids);
}

// Paints one sample picture for each page on the single sheet of a page layout. The stretch mode
// is the one DrawPreview has set on the DC.
void CSettingPainter::DrawPagePictures(ui::HDC dc, PreviewLayout& r, const preview::PreviewInputs& in) {
  int ids[4] = {};
  const int pages = in.booklet ? 1 : GetSampleImageIds(ids);
  // A booklet shows one page however many pictures there are, but the call is still needed to fill
  // ids[0].
  if (in.booklet) GetSampleImageIds(ids);
  ui::HDC memory = ui::CreateCompatibleDC(dc);
  for (int k = 0; k < pages; ++k) {
    ui::HBITMAP picture = resources->LoadBitmap(static_cast<std::uint16_t>(ids[k]));
    if (!picture) continue;  // a picture the module lacks is skipped
    ui::BITMAP info;
    ui::GetObjectW(picture, sizeof info, &info);
    ui::HGDIOBJ old = ui::SelectObject(memory, picture);
    // A picture may be larger than its page, so it is cut to the page's content area and to the
    // sheet without its folded corner.
    ClipTo(dc, r.outlines[0], 5, &r.content[k]);
    const ui::RECT& to = r.image[k];
    ui::StretchBlt(dc, to.left, to.top, Width(to), Height(to), memory, 0, 0, info.bmWidth, info.bmHeight,
                   ui::SRCCOPY);
    Unclip(dc);
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    ui::SelectObject(memory, old);
    ui::DeleteObject(picture);
  }
  ui::DeleteDC(memory);
}

// One picture spans all sheets of the poster. It is drawn whole for each sheet, shifted by that
// sheet's column and row, and the clip leaves the part that falls on the sheet. Here image[0] is
// an offset inside the printable area, not a position in the DC as for pages.
void CSettingPainter::DrawPosterPicture(ui::HDC dc, PreviewLayout& r, const preview::PreviewInputs& in) {
  int ids[4] = {};
  GetSampleImageIds(ids);
  ui::HBITMAP picture = resources->LoadBitmap(static_cast<std::uint16_t>(ids[0]));
  if (!picture) return;
  ui::BITMAP info;
  ui::GetObjectW(picture, sizeof info, &info);
  ui::HDC memory = ui::CreateCompatibleDC(dc);
  ui::HGDIOBJ old = ui::SelectObject(memory, picture);
  const std::int32_t pw = Width(r.printable[0]), ph = Height(r.printable[0]);
  std::int32_t w = Width(r.image[0]), h = Height(r.image[0]);
  if (in.images.custom_scale) {
    w = w * in.images.scale / 100;
    h = h * in.images.scale / 100;
  }
  int cells[16];
  const int count = preview::UsedCells(in.code, in.across, cells);
  for (int k = 0; k < count; ++k) {
    // Cells lie on a grid four wide: cell 6 is row 1, column 2.
    int i = cells[k] / 4, j = cells[k] % 4;
    // The 2 x 1 poster takes the sheet's turn k as its place in the picture, side by side when
    // across, else one below the other.
    if (in.code == preview::kPoster2x1) {
      i = in.across ? 0 : k;
      j = in.across ? k : 0;
    }
    const ui::RECT& p = r.printable[cells[k]];
    ClipTo(dc, nullptr, 0, &p);
    // With printable areas 40 wide, the sheet in column 2 draws the picture 80 pixels further left
    // and so shows its third strip. SRCAND lets the sheet's own colour show through white parts,
    // so a skipped sheet stays grey.
    ui::StretchBlt(dc, p.left + r.image[0].left - j * pw, p.top + r.image[0].top - i * ph, w, h, memory, 0, 0,
                   info.bmWidth, info.bmHeight, ui::SRCAND);
    Unclip(dc);
  }
  ui::SelectObject(memory, old);
  ui::DeleteObject(picture);
  ui::DeleteDC(memory);
}

// Lays the stamp image over the sample pictures, page by page or spread over a poster like the
// picture itself. It runs after the pictures because SRCAND darkens what is already there.
void CSettingPainter::DrawStamps(ui::HDC dc, PreviewLayout& r, const preview::PreviewInputs& in) {
  const void* dib = session ? session->stampPicture : nullptr;
  if (!dib || !session->stampSize || session->stampSize < sizeof(ui::BITMAPCOREHEADER)) {
    // Without a stamp image the stamp dialog's picture control is whitened.
    ui::HWND picture = ui::GetDlgItem(hwnd, 16201);
    if (!picture) return;
    ui::RECT client;
    ui::GetClientRect(picture, &client);
    ui::HDC pdc = ui::GetDC(picture);
    ui::FillRect(pdc, &client, static_cast<ui::HBRUSH>(ui::GetStockObject(ui::WHITE_BRUSH)));
    ui::ReleaseDC(picture, pdc);
    return;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(dib);
  // The header's first field, its own size, tells the format: the core header has 16-bit
  // dimensions, later ones 32-bit. A negative height marks a top-down bitmap, hence the absolute
  // value. An unknown header leaves both at 0 and ends the drawing below.
  const std::uint32_t header = ReadField<std::uint32_t>(bytes, 0);
  std::int32_t sw = 0, sh = 0;
  if (header == sizeof(ui::BITMAPCOREHEADER)) {
    sw = ReadField<std::uint16_t>(bytes, 4);
    sh = ReadField<std::uint16_t>(bytes, 6);
  } else if (header >= sizeof(ui::BITMAPINFOHEADER) && session->stampSize >= header) {
    sw = ReadField<std::int32_t>(bytes, 4);
    sh = std::abs(ReadField<std::int32_t>(bytes, 8));
  }
  const std::uint8_t* bits = GetDibBits(dib);
  // The pixels must begin inside the stamp's bytes, since the two sizes below split the block
  // there: header and colours before, pixels after.
  if (sw <= 0 || sh <= 0 || !bits || bits < bytes || bits >= bytes + session->stampSize) return;
  const std::size_t bits_bytes = session->stampSize - static_cast<std::size_t>(bits - bytes);
  const std::size_t info_bytes = static_cast<std::size_t>(bits - bytes);
  ui::HPALETTE stamp_palette = nullptr, old_palette = nullptr;
  // Needed on palette displays of up to 8 bits alone; the palette must be realized before the
  // image is drawn.
  if (ui::GetDeviceCaps(dc, ui::BITSPIXEL) <= 8 && (ui::GetDeviceCaps(dc, ui::RASTERCAPS) & ui::RC_PALETTE)) {
    stamp_palette = CreateDibPalette(dib);
    if (stamp_palette) {
      old_palette = ui::SelectPalette(dc, stamp_palette, 0);
      ui::RealizePalette(dc);
    }
  }
  std::int32_t rect[4] = {};
  settings->GetWatermarkRect(rect);
  // The rectangle is in hundredths of a percent of the picture. {2500, 1000, 7500, 3000} becomes L
  // = 25, T = 10, W = 50 and H = 20, and on an image 90 wide the stamp starts 23 pixels in and is
  // 45 wide.
  const std::int32_t L = rect[0] / 100, T = rect[1] / 100, W = rect[2] / 100 - L, H = rect[3] / 100 - T;
  const auto* info = reinterpret_cast<const ui::BITMAPINFO*>(dib);
  if (in.code >= 0) {
    const int pages = in.booklet ? 1 : GetPagesPerSheet();
    for (int k = 0; k < pages; ++k) {
      const ui::RECT& im = r.image[k];
      ClipTo(dc, r.outlines[0], 5, &r.content[k], &im);
      const std::int32_t x0 = im.left, y0 = im.top, dx = Width(im), dy = Height(im);
      ui::StretchDIBits(dc, x0 + (dx * L + 50) / 100, y0 + (dy * T + 50) / 100, (dx * W + 50) / 100,
                        (dy * H + 50) / 100, 0, 0, sw, sh, bits, bits_bytes, info, info_bytes, ui::DIB_RGB_COLORS,
                        ui::SRCAND);
      Unclip(dc);
    }
  } else {
    std::int32_t w = Width(r.image[0]), h = Height(r.image[0]);
    if (in.images.custom_scale) {
      w = w * in.images.scale / 100;
      h = h * in.images.scale / 100;
    }
    const std::int32_t pw = Width(r.printable[0]), ph = Height(r.printable[0]);
    // Printable areas 1 and 4 are the right-hand and lower neighbours of area 0 on the four-wide
    // grid, so these are the distances between printed parts on screen.
    const std::int32_t gap_x = r.printable[1].left - r.printable[0].right;
    const std::int32_t gap_y = r.printable[4].top - r.printable[0].bottom;
    int cells[16];
    const int count = preview::UsedCells(in.code, in.across, cells);
    for (int k = 0; k < count; ++k) {
      int i = cells[k] / 4, j = cells[k] % 4;
      if (in.code == preview::kPoster2x1) {
        i = in.across ? 0 : k;
        j = in.across ? k : 0;
      }
      const ui::RECT& p = r.printable[cells[k]];
      // The canvas is the picture's rectangle as it lies on screen across the sheets. The picture
      // skips the gaps between sheets, so its far edge moves out by one gap for each sheet before
      // this one: at column 2 with gaps of 6 it moves 12 pixels. Clipping to it keeps the stamp
      // inside the picture.
      ui::RECT canvas{r.printable[0].left + r.image[0].left, r.printable[0].top + r.image[0].top, 0, 0};
      canvas.right = canvas.left + w + 1;
      canvas.bottom = canvas.top + h + 1;
      if (in.code == preview::kPoster2x1) {
        if (in.across) canvas.right += gap_x; else canvas.bottom += gap_y;
      } else {
        canvas.right += gap_x * j;
        canvas.bottom += gap_y * i;
      }
      ClipTo(dc, nullptr, 0, &p, &canvas);
      ui::StretchDIBits(dc, p.left + r.image[0].left + w * L / 100 - j * pw, p.top + r.image[0].top + h * T / 100 - i * ph,
                        w * W / 100, h * H / 100, 0, 0, sw, sh, bits, bits_bytes, info, info_bytes,
                        ui::DIB_RGB_COLORS, ui::SRCAND);
      Unclip(dc);
    }
  }
  // The old palette must be back in the DC before the stamp's own is deleted.
  if (stamp_palette) {
    ui::SelectPalette(dc, old_palette, 0);
    ui::DeleteObject(stamp_palette);
  }
}

// Expects a record laid out by LayoutPreview from the same settings. The layers go from back to
// front: shadows, sheets with their binding edge, pictures, stamps, page frames, dotted printable
// areas and last the outlines, which would otherwise be painted over.
int CSettingPainter::DrawPreview(ui::HDC dc, PreviewLayout* record) {
  if (!settings || !resources || !hwnd || !record) return 0;
  PreviewLayout& r = *record;
  // A paper neither table holds leaves the frame at 0: the box stays empty.
  if (r.printSize[0] <= 0 || r.printSize[1] <= 0 || Width(r.cells[0]) <= 0 || Height(r.cells[0]) <= 0) return 1;
  CData& d = *settings;
  preview::PreviewInputs in;
  FillPreviewInputs(&in);
  int cells[16];
  // A booklet has one sheet, cell 0; the other layouts ask UsedCells which cells they fill.
  const int count = in.booklet ? (cells[0] = 0, 1) : preview::UsedCells(in.code, in.across, cells);
  const int n = preview::TileCount(in.code);
  const std::uint32_t skip = in.code < 0 ? d.Get876() : 0;

  ui::HGDIOBJ old_brush = ui::SelectObject(dc, ui::GetStockObject(ui::GRAY_BRUSH));
  ui::HGDIOBJ old_pen = ui::SelectObject(dc, ui::GetStockObject(ui::NULL_PEN));
  // All shadows, moved 4 pixels right and down, are drawn before the first sheet, so none falls on
  // a neighbouring sheet.
  for (int k = 0; k < count; ++k) {
    ui::POINT shadow[5];
    for (int p = 0; p < 5; ++p)
      shadow[p] = {static_cast<std::int16_t>(r.outlines[cells[k]][p].x + 4),
                   static_cast<std::int16_t>(r.outlines[cells[k]][p].y + 4)};
    ui::Polygon(dc, shadow, 5);
  }
  ui::SelectObject(dc, ui::GetStockObject(ui::BLACK_PEN));
  for (int k = 0; k < count; ++k) {
    // Turns the four-wide cell number into the poster's own numbering, which the skip bits use:
    // with n = 3, cell 5 (row 1, column 1) is tile 4 and is skipped if bit 4 is set.
    int tile = cells[k] / 4 * n + cells[k] % 4;
    if (in.code == preview::kPoster2x1) tile = k;
    const bool skipped = in.code < 0 && (skip & (1u << tile));
    ui::SelectObject(dc, ui::GetStockObject(skipped ? ui::LTGRAY_BRUSH : ui::WHITE_BRUSH));
    ui::SelectObject(dc, ui::GetStockObject(ui::NULL_PEN));
    ui::Polygon(dc, r.outlines[cells[k]], 5);
    ui::SelectObject(dc, ui::GetStockObject(ui::BLACK_PEN));
    if (d.IsDuplexOn() && in.binding != preview::Binding::None) {
      const ui::POINT* P = r.outlines[cells[k]];
      const bool area_upright = d.IsPageUprightForBinding() != 0;
      const bool stored_upright = d.IsOutputPagePortrait() != 0;
      const bool first = (in.code == 2 && area_upright) || (in.code != 2 && !area_upright);
      // Picks the outline edge from P[a - 1] to P[a] that carries the binding. For a code other
      // than 2 with both upright answers true, a is 4 and the edge runs from P[3] to P[4]. As a is
      // 3 or 4, P[a - 2] below stays in range.
      const int a = first ? (stored_upright ? 3 : 4) : (stored_upright ? 4 : 3);
      if (in.binding == preview::Binding::Left) {
        // The lines lie just outside the sheet and suggest a second sheet opening behind it at the
        // bound edge.
        ui::MoveToEx(dc, P[a].x, P[a].y, nullptr);
        ui::LineTo(dc, P[a - 1].x - 3, P[a - 1].y - 4);
        ui::LineTo(dc, P[a - 1].x - 3, P[a - 1].y);
      } else if (in.binding == preview::Binding::Right) {
        ui::MoveToEx(dc, P[a - 1].x, P[a - 1].y, nullptr);
        ui::LineTo(dc, P[a].x + 3, P[a].y - 4);
        ui::LineTo(dc, P[a].x + 3, P[a].y);
      } else {
        const ui::POINT tri[3] = {P[a - 1], {P[a - 2].x + 7, P[a - 2].y - 5}, {P[a - 2].x, P[a - 2].y - 5}};
        ui::SelectObject(dc, ui::GetStockObject(ui::WHITE_BRUSH));
        ui::Polygon(dc, tri, 3);
      }
    }
  }
  // Shrunken pictures drop pixel rows and columns instead of merging them. It holds for the
  // pictures and stamps that follow and stays set on the DC afterwards.
  ui::SetStretchBltMode(dc, ui::COLORONCOLOR);
  if (in.code < 0) DrawPosterPicture(dc, r, in); else DrawPagePictures(dc, r, in);
  if (d.IsWatermarkOn()) DrawStamps(dc, r, in);

  ui::SelectObject(dc, ui::GetStockObject(ui::NULL_BRUSH));
  if (in.booklet) {
    ui::HPEN grey = ui::CreatePen(ui::PS_SOLID, 1, kFrameGrey);
    ui::SelectObject(dc, grey);
    ClipTo(dc, r.outlines[0], 5, nullptr);
    FramePoly(dc, r.content[0]);
    Unclip(dc);
    // The stock pen goes in first, as GDI does not delete a pen that is still selected.
    ui::SelectObject(dc, ui::GetStockObject(ui::BLACK_PEN));
    ui::DeleteObject(grey);
  } else if (in.code == 2 || in.code == 3) {
    // Bit 64 of 456 gives black page frames (colour 0), otherwise they are grey.
    ui::HPEN pen = ui::CreatePen(ui::PS_SOLID, 1, d.TestBits456(64) ? 0 : kFrameGrey);
    ui::SelectObject(dc, pen);
    ClipTo(dc, r.outlines[0], 5, nullptr);
    for (int k = 0; k < preview::PagesPerSheet(in.code); ++k) FramePoly(dc, r.content[k]);
    Unclip(dc);
    ui::SelectObject(dc, ui::GetStockObject(ui::BLACK_PEN));
    ui::DeleteObject(pen);
  }

  // Windows draws the dotted style just for pens of width 1 or less, so a thicker pen would come
  // out solid.
  ui::HPEN dotted = ui::CreatePen(ui::PS_DOT, 1, kPrintableGrey);
  ui::SelectObject(dc, dotted);
  for (int k = 0; k < count; ++k) {
    const ui::RECT& p = r.printable[cells[k]];
    if (!in.booklet) {
      ClipTo(dc, r.outlines[cells[k]], 5, nullptr);
      FramePoly(dc, p);
      Unclip(dc);
      continue;
    }
    // In a booklet the dotted frame stays open at the bound edge and runs on to the edge of the
    // sheet. With left binding it goes from s.left along the top, down the right side and back
    // along the bottom to s.left.
    const ui::RECT& s = r.cells[0];
    const bool left = in.binding == preview::Binding::Left, right = in.binding == preview::Binding::Right;
    const bool top = in.binding == preview::Binding::Top;
    if (right) ClipTo(dc, r.outlines[0], 5, nullptr);
    ui::MoveToEx(dc, left ? s.left : p.left, p.top, nullptr);
    if (top) ui::MoveToEx(dc, p.right, s.top, nullptr); else ui::LineTo(dc, right ? s.right : p.right, p.top);
    if (right) ui::MoveToEx(dc, s.right, p.bottom, nullptr); else ui::LineTo(dc, p.right, p.bottom);
    ui::LineTo(dc, left ? s.left : p.left, p.bottom);
    if (right) ui::LineTo(dc, p.left, p.top);
    if (top) ui::LineTo(dc, p.left, s.top);
    Unclip(dc);
  }
  ui::SelectObject(dc, ui::GetStockObject(ui::BLACK_PEN));
  ui::DeleteObject(dotted);

  for (int k = 0; k < count; ++k) {
    const ui::POINT* P = r.outlines[cells[k]];
    ClipTo(dc, nullptr, 0, &r.cells[cells[k]]);
    if (!in.booklet) {
      ui::MoveToEx(dc, P[0].x, P[0].y, nullptr);
      // The first five points are the sheet with one corner cut off, the cut running from P[4] to
      // P[0]. P[5] adds the folded flap, and the last line draws the crease between P[0] and P[4].
      for (int p = 1; p < 6; ++p) ui::LineTo(dc, P[p].x, P[p].y);
      ui::LineTo(dc, P[0].x, P[0].y);
      ui::MoveToEx(dc, P[0].x, P[0].y, nullptr);
      ui::LineTo(dc, P[4].x, P[4].y);
    } else {
      // dx, dy and e are signed sizes of the fold, used to draw it at another corner.
      const std::int32_t dx = P[0].x - P[4].x, dy = P[0].y - P[5].y, e = P[5].y - P[4].y;
      const bool right_landscape = in.binding == preview::Binding::Right && !in.portrait;
      ui::MoveToEx(dc, P[0].x, P[0].y, nullptr);
      ui::LineTo(dc, P[1].x, P[1].y);
      ui::LineTo(dc, P[2].x, P[2].y);
      if (!right_landscape) {
        ui::LineTo(dc, P[3].x, P[3].y);
        ui::LineTo(dc, P[4].x, P[4].y);
      }
      if (in.binding == preview::Binding::Right && in.portrait) {
        ui::LineTo(dc, P[5].x, P[5].y);
        ui::LineTo(dc, P[0].x, P[0].y);
        ui::MoveToEx(dc, P[0].x, P[0].y, nullptr);
        ui::LineTo(dc, P[4].x, P[4].y);
      } else if (right_landscape) {
        ui::LineTo(dc, P[3].x + dx, P[3].y);
        ui::LineTo(dc, P[3].x + dx, P[3].y + dy);
        ui::LineTo(dc, P[3].x, P[3].y + dy);
        ui::LineTo(dc, P[3].x + dx, P[3].y);
        ui::MoveToEx(dc, P[3].x, P[3].y + dy, nullptr);
        ui::LineTo(dc, P[4].x, P[0].y);
        ui::LineTo(dc, P[0].x, P[0].y);
      } else if (in.binding == preview::Binding::Top && in.portrait) {
        ui::LineTo(dc, P[0].x, P[4].y);
        ui::LineTo(dc, P[0].x, P[0].y);
        ui::MoveToEx(dc, P[1].x, P[1].y - e, nullptr);
        ui::LineTo(dc, P[1].x + P[4].x - P[0].x, P[1].y - e);
        ui::LineTo(dc, P[1].x + P[4].x - P[0].x, P[1].y);
        ui::LineTo(dc, P[1].x, P[1].y - e);
      } else if (in.portrait && in.binding == preview::Binding::Left) {
        ui::LineTo(dc, P[0].x, P[4].y);
        ui::LineTo(dc, P[0].x, P[0].y);
      } else {
        ui::LineTo(dc, P[4].x, P[0].y);
        ui::LineTo(dc, P[0].x, P[0].y);
      }
    }
    Unclip(dc);
  }
  ui::SelectObject(dc, old_pen);
  ui::SelectObject(dc, old_brush);
  return 1;
}

// Draws into a bitmap first so that the button does not flicker. Just the size of item counts: the
// result goes to the DC's origin.
void CSettingPainter::DrawPreviewButton(ui::HDC dc, const ui::RECT& item, int mode) {
  const int w = Width(item), h = Height(item);
  if (w <= 0 || h <= 0) return;
  ui::HDC memory = ui::CreateCompatibleDC(dc);
  ui::HBITMAP bitmap = ui::CreateCompatibleBitmap(dc, w, h);
  ui::HGDIOBJ old_bitmap = ui::SelectObject(memory, bitmap);
  const ui::COLORREF face = ui::GetSysColor(ui::COLOR_BTNFACE);
  ui::HBRUSH brush = ui::CreateSolidBrush(face);
  ui::HPEN pen = ui::CreatePen(ui::PS_SOLID, 0, face);
  ui::HGDIOBJ old_brush = ui::SelectObject(memory, brush);
  ui::HGDIOBJ old_pen = ui::SelectObject(memory, pen);
  // PatBlt fills with the selected brush, so the face brush has to be in the DC already.
  ui::PatBlt(memory, 0, 0, w, h, ui::PATCOPY);
  if (session) {
    // The zeroed record matters: the frame of an unknown paper stays 0 and DrawPreview then paints
    // nothing, leaving the plain button face, as happens without a session.
    PreviewLayout record{};
    record.area = {0, 0, w, h};
    record.dc = memory;
    if (LayoutPreview(&record, mode, nullptr)) DrawPreview(memory, &record);
  }
  const ui::RECT to{0, 0, w, h};
  DrawMaskedBitmap(dc, to, memory, to, face);
  // Pen, brush and bitmap must leave the memory DC before they can be deleted.
  ui::SelectObject(memory, old_pen);
  ui::SelectObject(memory, old_brush);
  ui::SelectObject(memory, old_bitmap);
  ui::DeleteObject(pen);
  ui::DeleteObject(brush);
  ui::DeleteObject(bitmap);
  ui::DeleteDC(memory);
}
