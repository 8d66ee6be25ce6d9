/*
 * Draws the list of current settings into a dialog control: headers, label and value rows, the
 * sheet illustration and the feed picture. DrawSettingList passes its drawing code to
 * PaintListControl, which runs it on an off-screen DC and copies the finished image to the
 * control. Rows are addressed by number and RowTop turns the number into pixels; the first sixteen
 * have fixed places, the later ones follow a running counter. The value methods build the texts
 * and mostly use settings without a null test, so DrawSettingList checks the pointers before
 * anything is drawn. Fonts and pens are created for each drawing call and deleted at its end.
 */
#include "driver/ui/draw/setting_painter.h"

#include <algorithm>
#include <cstdio>

#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"
#include "driver/settings/record_bytes.h"
#include "driver/support/nv_res.h"
#include "driver/support/safe_text.h"
#include "driver/ui/draw/feed_picture.h"
#include "driver/ui/draw/stamp_picture.h"
#include "driver/ui/groups/main_groups.h"
#include "driver/ui/sheet/sheet_session.h"
#include "driver/ui/texts/item_texts.h"
#include "platform/text.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/path.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;
namespace ps = PageSettings;

namespace {

// Base of the quality name strings: a name word of 3 gives string 1403.
constexpr int kQualityNames = 1400;
constexpr int kListFontSize = 14997, kListFontFace = 14998;
constexpr int kColon = 2971;
constexpr int kOn = 2979, kOff = 2980;
// A COLORREF is stored as 0x00BBGGRR, so this is pure blue, not red.
constexpr ui::COLORREF kHeaderBlue = 0x00FF0000;
constexpr std::uint32_t kLabelChars = 260;

// 24 characters are enough for the longest value: a sign, 19 digits and the terminator.
std::u16string Decimal(long long v) {
  char text[24];
  std::snprintf(text, sizeof text, "%lld", v);
  return zel::ToUtf16(text);
}

// Measures with the font selected in the DC at that moment, so call it before the old font is put
// back. Empty text or a failed measurement counts as 0.
int TextWidth(ui::HDC dc, const std::u16string& s) {
  ui::SIZE size;
  if (s.empty() || !ui::GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size)) return 0;
  return size.cx;
}

}  // namespace

// Model flag 128 of word A rules the mark out here, just as it hides the row of item 38 in
// DrawSettingList.
CSettingPainter::CSettingPainter(ui::HWND window, CSheetSession* s) : CComGroup(window, s) {
  // The stamp mark's picture for the illustration, when the session has none yet.
  if (session && settings && hwnd && !settings->TestModelFlags('A', 128) && !session->stampPicture &&
      settings->IsWatermarkOn())
    PrepareStampPicture(this);
}

// Finds the mode's kind in the table for the current colour value, then its level record, which
// holds two names. The result is a string id, or 0 when a lookup fails, and Text turns 0 into an
// empty string.
int CSettingPainter::GetQualityNameId(CData* d, std::uint16_t mode) {
  if (!d) return 0;
  const std::int32_t colour = d->Get340();
  std::int32_t kind = 0, record = -1;
  if (colour == 1) {
    d->GetMode320Word64(mode, &kind);
  } else if (colour == 2) {
    d->GetMode320Word240(mode, &kind);
  } else {
    d->GetMode320Word152(mode, &kind);
  }
  if (!d->GetMode320Word4(mode, &record) || record < 0) return 0;
  const bool option = d->TestBits428(4) != 0;
  // Kinds 0 and 1 use the first name while the option is off, kinds 2 and 3 while it is on. So
  // kind 2 with the option off takes the second name, and a kind above 3 takes the second in
  // either case.
  const bool first = ((kind == 0 || kind == 1) && !option) || ((kind == 2 || kind == 3) && option);
  std::int32_t name = 0;
  const auto r = static_cast<std::uint16_t>(record);
  if (!(first ? d->GetLevel8Word0(r, &name) : d->GetLevel8Word2(r, &name))) return 0;
  return kQualityNames + name;
}

// The caller owns the font and deletes it after selecting the old one back. The list uses weight
// 400 for values and 700 for labels and headers.
ui::HFONT CSettingPainter::CreateListFont(ui::HDC dc, int weight) const {
  return CreateResourceFont(resources, dc, kListFontSize, kListFontFace, weight);
}

// An id of 0 or below gives an empty string, which lets callers pass on a failed lookup without a
// test of their own.
std::u16string CSettingPainter::Text(int id) const {
  char16_t text[kLabelChars] = {};
  if (resources && id > 0) resources->LoadLanguageString(static_cast<std::uint32_t>(id), text, kLabelChars);
  return text;
}

std::u16string CSettingPainter::ItemValue(int item) const {
  ItemTextContext context{resources, settings};
  char16_t text[kLabelChars] = {};
  GetItemValueText(&context, item, -1, text, kLabelChars);
  return text;
}

// Rows count from 1 and lie h + 2 pixels apart, with a 2-pixel gap above the first. With h 14, top
// 0 and offset 0, row 1 starts at 2 and row 3 at 2 * 14 + 6 = 34. rowOffset moves all rows
// together.
int CSettingPainter::RowTop(const ui::RECT& area, int row, int h) const {
  return area.top + rowOffset + (row - 1) * h + 2 * row;
}

// Returns the x where the value may start: a label 60 pixels wide in an area starting at 0 gives
// 10 + 60 + 10 = 80.
int CSettingPainter::DrawLabel(ui::HDC dc, const ui::RECT& area, int row, int id, int h) {
  char16_t label[kLabelChars] = {};
  zel::drv::SafeCopyW(label, kLabelChars, Text(id).c_str());
  zel::drv::SafeCatW(label, kLabelChars, Text(kColon).c_str());
  ui::HFONT font = CreateListFont(dc, 700);
  ui::HGDIOBJ old = font ? ui::SelectObject(dc, font) : nullptr;
  ui::RECT r{area.left + 10, RowTop(area, row, h), area.right - 1, RowTop(area, row, h) + h};
  const std::u16string text(label);
  ui::DrawTextW(dc, text.c_str(), -1, &r, ui::DT_SINGLELINE);
  // Measured while the bold font is still selected; in the regular weight the width could differ
  // and the value would start in the wrong place.
  const int width = TextWidth(dc, text);
  if (old) ui::SelectObject(dc, old);
  if (font) ui::DeleteObject(font);
  return area.left + 10 + width + 10;
}

void CSettingPainter::DrawValue(ui::HDC dc, const ui::RECT& area, int row, int left, const std::u16string& text,
                                int h) {
  if (text.empty()) return;
  ui::HFONT font = CreateListFont(dc, 400);
  ui::HGDIOBJ old = font ? ui::SelectObject(dc, font) : nullptr;
  ui::RECT r{left, RowTop(area, row, h), area.right - 5, RowTop(area, row, h) + h};
  // DT_NOPREFIX shows an ampersand in a value as it is, and DT_END_ELLIPSIS shortens a text that
  // would pass the right edge.
  ui::DrawTextW(dc, text.c_str(), -1, &r, ui::DT_END_ELLIPSIS | ui::DT_NOPREFIX | ui::DT_SINGLELINE);
  if (old) ui::SelectObject(dc, old);
  if (font) ui::DeleteObject(font);
}

// A label id of 0 skips the row, value included. An empty value still draws the label.
void CSettingPainter::DrawRow(ui::HDC dc, const ui::RECT& area, int row, int label_id, const std::u16string& value,
                              int h) {
  if (label_id <= 0) return;
  DrawValue(dc, area, row, DrawLabel(dc, area, row, label_id, h), value, h);
}

// ExtTextOutW is called without a clipping rectangle, so the text is shortened by hand before it
// is drawn.
void CSettingPainter::DrawHeader(ui::HDC dc, const ui::RECT& area, int row, int id, int h) {
  ui::HFONT font = CreateListFont(dc, 700);
  ui::HGDIOBJ old = font ? ui::SelectObject(dc, font) : nullptr;
  const ui::COLORREF previous = ui::SetTextColor(dc, kHeaderBlue);
  ui::TEXTMETRICW tm;
  ui::GetTextMetricsW(dc, &tm);
  // Keeps one widest character and the 5-pixel indent free: a right edge of 200 and a widest
  // character of 20 leave 175. A negative result means no header text at all.
  const int room = area.right - (tm.tmMaxCharWidth + 5);
  std::u16string text = Text(id);
  if (room < 0) {
    text.clear();
  } else if (TextWidth(dc, text) > room) {
    // Drop a character at a time until the text with "..." fits.
    while (!text.empty() && TextWidth(dc, text + u"...") > room) text.pop_back();
    text += u"...";
  }
  if (!text.empty())
    ui::ExtTextOutW(dc, area.left + 5, RowTop(area, row, h), 0, nullptr, text.c_str(),
                    static_cast<ui::UINT>(text.size()), nullptr);
  ui::SetTextColor(dc, previous);
  if (old) ui::SelectObject(dc, old);
  if (font) ui::DeleteObject(font);
}

// Draws a downward arrow one row high, sized by the font. With w 6, H 14 and y 100 the shaft runs
// from 101 to 113, and the two head strokes rise from its tip to 107, 6 pixels to either side.
void CSettingPainter::DrawArrow(ui::HDC dc, const ui::RECT& area, int row, int h) {
  ui::HFONT font = CreateListFont(dc, 400);
  ui::HGDIOBJ old_font = font ? ui::SelectObject(dc, font) : nullptr;
  ui::TEXTMETRICW tm;
  ui::GetTextMetricsW(dc, &tm);
  ui::HPEN pen = ui::CreatePen(ui::PS_SOLID, 1, 0);
  ui::HGDIOBJ old_pen = pen ? ui::SelectObject(dc, pen) : nullptr;
  const int w = tm.tmAveCharWidth, H = tm.tmHeight, y = RowTop(area, row, h);
  const int x = area.left + 10 * w + w / 2;
  ui::MoveToEx(dc, x, y + 1, nullptr);
  ui::LineTo(dc, x, y + H - 1);
  ui::LineTo(dc, x - w, y + H - 1 - w);
  // LineTo has moved the current position to the end of the left stroke, so the pen returns to the
  // tip for the right one.
  ui::MoveToEx(dc, x, y + H - 1, nullptr);
  ui::LineTo(dc, x + w, y + H - 1 - w);
  if (old_pen) ui::SelectObject(dc, old_pen);
  if (pen) ui::DeleteObject(pen);
  if (old_font) ui::SelectObject(dc, old_font);
  if (font) ui::DeleteObject(font);
}

// applies tells the caller whether to draw the row: it stays false when the source lookups fail or
// the paper has neither borderless source. An empty text alone does not say that.
std::u16string CSettingPainter::BorderlessValue(bool* applies) const {
  *applies = false;
  CData& d = *settings;
  std::int32_t source = -1, plain = -1, four = -1, left_right = -1;
  if (!d.FindSourceIndexById(&source, d.GetDmDefaultSource()) || source < 0 ||
      !d.ClassifySourcesForPaper(&plain, &four, &left_right, static_cast<std::uint32_t>(source)))
    return {};
  if (four < 0 && left_right < 0) return {};
  *applies = true;
  // The four-edge source has priority. If it exists and another source is selected, the answer is
  // off, even for the left-right one.
  if (four >= 0) {
    if (source != four) return Text(kOff);
    static constexpr int kLevels[3] = {5742, 5741, 5740};
    const std::uint32_t level = d.Get476();
    // Levels 0, 1 and 2 pick strings 5742, 5741 and 5740; a higher level shows the plain "on" text
    // without brackets.
    return level < 3 ? Text(kOn) + u" (" + Text(kLevels[level]) + u")" : Text(kOn);
  }
  return Text(source == left_right ? kOn : kOff);
}

std::u16string CSettingPainter::SourceValue() const {
  CData& d = *settings;
  std::int32_t source = -1;
  if (!d.FindSourceIndexById(&source, d.GetDmDefaultSource()) || source < 0) return {};
  // The name comes from the plain companion of the selected source, while the suffix at the end
  // depends on the flags of the source itself.
  const std::uint32_t plain = CUserPaperState::FindPlainCompanion(settings, static_cast<std::uint32_t>(source));
  std::int32_t name = 0;
  d.GetTable72Word2(static_cast<std::uint16_t>(plain), &name);
  std::u16string text = Text(1530 + name);
  // Two trays: the output paper's record names the tray.
  std::uint32_t second = 0;
  if (d.TestModelFlags('D', 0x10000) && d.GetTable72Dword12(static_cast<std::uint16_t>(plain), &second) &&
      (second & 0x20000)) {
    const std::int32_t output = d.GetDmOutputPaper();
    std::uint16_t index = 0;
    std::uint32_t flags = 0;
    bool found = false;
    // Model papers are searched before user papers. Both records keep the flags in the dword at
    // 20, so the tests below serve either kind.
    if (d.FindModelPaper(2, output, &index)) {
      found = d.GetPaper56Dword20(index, &flags) != 0;
    } else if (d.FindUserPaper(2, output, &index)) {
      std::uint8_t full[192] = {};
      if ((found = d.CUcf::GetPaperRecord(index, full, sizeof full) != 0)) flags = zel::drv::ReadField<std::uint32_t>(full, 20);
    }
    if (found && (flags & 0x100000)) text = Text(3016);
    else if (found && (flags & 0x200000)) text = Text(3017);
  }
  std::uint32_t first = 0;
  // The same bit makes DrawSettingList use the other paper label.
  if (d.GetTable72Dword8(static_cast<std::uint16_t>(source), &first) && (first & 0x4000))
    text += u" (" + Text(d.TestBits468(256) ? 17069 : 17070) + u")";
  return text;
}

// The kind string separates pages per sheet from posters, and the count string is shared: codes 2
// and -4 both use 2989, codes 3 and -1 both use 2990. One page per sheet gives an empty text, and
// the caller then leaves out the row.
std::u16string CSettingPainter::LayoutValue() const {
  int kind = 0, count = 0;
  switch (settings->GetDmLayout()) {
    case 2: kind = 2987, count = 2989; break;
    case 3: kind = 2987, count = 2990; break;
    case -4: kind = 2988, count = 2989; break;
    case -1: kind = 2988, count = 2990; break;
    case -2: kind = 2988, count = 2991; break;
    case -3: kind = 2988, count = 2992; break;
    default: return {};
  }
  return Text(kind) + u" (" + Text(count) + u")";
}

// A label of 0 means no row. A label with an empty text means the setting applies but its value
// has no name, so the label stands alone.
std::u16string CSettingPainter::CorrectionValue(int* label) const {
  CData& d = *settings;
  *label = 0;
  if (d.Get344() == 2 && d.Get340() == 1) {
    *label = 3009;
    switch (d.Get352()) {
      case 3: return Text(1703);
      case 6: return Text(1706);
      case 7: return Text(1704);
      case 10: return Text(1710);
      case 11: return Text(1711);
      case 12: return Text(1712);
      default: return {};  // no name for other scenes
    }
  }
  if (d.Get344() == 0 && d.Get340() == 1) {
    *label = 3005;
    const std::uint32_t m = d.Get346();
    // The accepted values are added to 1500, so 4 gives string 1504. Values such as 3 or 6 fall
    // through to the empty text.
    if (m <= 2 || m == 4 || m == 5 || m == 10) return Text(static_cast<int>(1500 + m));
  }
  return {};
}

namespace {

// Word of the quality mode record by colour mode: colour, second table, grey.
std::int32_t ModeWord(CData& d, std::uint16_t mode, int colour, int which) {
  // Starts at 0 so that a read that writes nothing counts as "not set" for the callers.
  std::int32_t v = 0;
  if (which == 0) {
    if (colour == 1) d.GetMode320Word82(mode, &v);
    else if (colour == 2) d.GetMode320Word258(mode, &v);
    else d.GetMode320Word170(mode, &v);
  } else {
    std::uint32_t bits = 0;
    if (colour == 1) d.GetMode320Word104(mode, &bits);
    else if (colour == 2) d.GetMode320Word280(mode, &bits);
    else d.GetMode320Word192(mode, &bits);
    v = static_cast<std::int32_t>(bits);
  }
  return v;
}

}  // namespace

// The word of the colour mode decides first: 1 is on, any other value except 0 is off. 0 leaves
// the choice to word 6 of the quality mode, where any non-zero value means on.
std::u16string CSettingPainter::SmoothingValue() const {
  CData& d = *settings;
  const std::uint16_t mode = ps::CurrentQualityMode(d, false);
  const std::int32_t s = ModeWord(d, mode, d.Get340(), 0);
  if (s == 1) return Text(kOn);
  if (s != 0) return Text(kOff);
  std::int32_t w6 = 0;
  d.GetMode320Word6(mode, &w6);
  return Text(w6 != 0 ? kOn : kOff);
}

// A finish counts when the mode offers it and its settings bit is set. Later tests overwrite
// earlier ones, so with all three true the result is 5203; with none it stays 5201.
std::u16string CSettingPainter::GlossValue() const {
  CData& d = *settings;
  const std::int32_t g = ModeWord(d, ps::CurrentQualityMode(d, false), d.Get340(), 1);
  int id = 5201;
  if ((g & 1) && d.TestBits428(512)) id = 5200;
  if ((g & 2) && d.TestBits428(1024)) id = 5202;
  if ((g & 4) && d.TestBits428(2048)) id = 5203;
  return Text(id);
}

// The metrics start at zero, so a failed query gives height 0 and not a random row height.
int CSettingPainter::ListFontHeight(ui::HDC dc) const {
  ui::HFONT font = CreateListFont(dc, 400);
  ui::HGDIOBJ old = font ? ui::SelectObject(dc, font) : nullptr;
  ui::TEXTMETRICW tm{};
  ui::GetTextMetricsW(dc, &tm);
  if (old) ui::SelectObject(dc, old);
  if (font) ui::DeleteObject(font);
  return tm.tmHeight;
}

// Runs draw on a memory DC and shows the result in one copy, so the control is not seen half
// painted. Without the control or its DC, draw is not called.
void CSettingPainter::PaintListControl(
    int control_id, const std::function<void(ui::HDC dc, const ui::RECT& area, int height)>& draw) {
  ui::HWND control = ui::GetDlgItem(hwnd, control_id);
  if (!control) return;
  ui::RECT area;
  ui::GetClientRect(control, &area);
  ui::HDC target = ui::GetDC(control);
  if (!target) return;
  ui::HDC dc = ui::CreateCompatibleDC(target);
  // The bitmap is made from the control's DC, because a new memory DC holds a monochrome bitmap
  // and would give one without colours.
  ui::HBITMAP bitmap = ui::CreateCompatibleBitmap(target, static_cast<std::int16_t>(area.right - area.left),
                                                  static_cast<std::int16_t>(area.bottom - area.top));
  ui::HGDIOBJ old_bitmap = ui::SelectObject(dc, bitmap);
  ui::HGDIOBJ old_brush = ui::SelectObject(dc, ui::GetSysColorBrush(ui::COLOR_WINDOW));
  // A new bitmap has undefined content, so the window colour is painted over all of it before the
  // rows. The system owns this brush, so it is not deleted.
  ui::PatBlt(dc, 0, 0, area.right - area.left, area.bottom - area.top, ui::PATCOPY);
  ui::SelectObject(dc, old_brush);
  ui::SetBkColor(dc, ui::GetSysColor(ui::COLOR_WINDOW));
  ui::SetTextColor(dc, ui::GetSysColor(ui::COLOR_WINDOWTEXT));
  draw(dc, area, ListFontHeight(dc));
  // Leaves the outermost pixel of the control untouched on all sides: a client area of 200 x 300
  // receives 198 x 298 pixels at (1, 1).
  ui::BitBlt(target, area.left + 1, area.top + 1, area.right - 2, area.bottom - 2, dc, 0, 0, ui::SRCCOPY);
  // The bitmap has to leave the DC before it can be deleted.
  ui::SelectObject(dc, old_bitmap);
  ui::DeleteObject(bitmap);
  ui::DeleteDC(dc);
  ui::ReleaseDC(control, target);
}

void CSettingPainter::DrawSettingList(int control_id) {
  if (!session || !settings || !resources || !hwnd) return;
  CData& d = *settings;
  // The lambda captures by reference, which holds because PaintListControl calls it before
  // returning and does not store it.
  PaintListControl(control_id, [&](ui::HDC dc, const ui::RECT& area, int h) {
    std::int32_t source = -1;
    d.FindSourceIndexById(&source, d.GetDmDefaultSource());
    std::uint32_t source_flags8 = 0;
    if (source >= 0) d.GetTable72Dword8(static_cast<std::uint16_t>(source), &source_flags8);
    const bool roll = (source_flags8 & 0x4000) != 0;

    DrawHeader(dc, area, 1, 2970, h);
    DrawRow(dc, area, 2, 2972, ItemValue(3), h);
    DrawRow(dc, area, 3, 2973, Text(GetQualityNameId(&d, ps::CurrentQualityMode(d, false))), h);
    DrawRow(dc, area, 4, 2974, Text(d.Get340() == 1 ? 2203 : 2204), h);
    DrawRow(dc, area, 5, 2975, SourceValue(), h);
    const int paper_label = roll ? 3012 : 2976;
    const std::u16string paper = ItemValue(22);
    DrawRow(dc, area, 6, paper_label, paper, h);
    bool borderless = false;
    const std::u16string borderless_text = BorderlessValue(&borderless);
    // Row 7 stays blank when borderless printing does not apply; the rows below keep their fixed
    // numbers.
    if (borderless) DrawRow(dc, area, 7, 3014, borderless_text, h);
    DrawHeader(dc, area, 9, 2981, h);
    DrawRow(dc, area, 10, 2982, Text(d.GetDmOrientation() == 1 ? 2983 : 2984), h);
    DrawRow(dc, area, 11, 2985, Decimal(d.GetDmCopies()), h);
    const std::u16string layout = LayoutValue();
    if (!layout.empty()) DrawRow(dc, area, 12, 2986, layout, h);
    // Rows 13 to 16 show the document paper, an arrow and the output side with its percentage.
    // Without scaling they stay blank, as the counter starts at 17 either way.
    if (d.GetDmScalingFlags() & (2u | 8u)) {
      DrawRow(dc, area, 13, paper_label, paper, h);
      DrawArrow(dc, area, 14, h);
      DrawRow(dc, area, 15, 2993, ItemValue(33), h);
      DrawRow(dc, area, 16, 2994, Decimal(d.GetDmScalePercent()) + u"%", h);
    }
    // From here on a row takes a number when it is reached, so one the model lacks leaves no gap.
    int row = 17;
    if (d.TestModelFlags('A', 1024)) {
      std::u16string duplex = Text(kOff);
      if (d.IsDuplexOn())
        duplex = Text(kOn) + u" (" + Text(d.TestBitsDmDuplexFlags(4 | 32) ? 2997 : 2996) + u")";
      DrawRow(dc, area, row++, 2995, duplex, h);
    }
    if (!d.TestModelFlags('A', 128)) DrawRow(dc, area, row++, 2998, ItemValue(38), h);

    // The illustration and the feed picture side by side, one empty row
    // after the rows above and one below the taller of the two.
    const int first = row + 1;
    // Both pictures start at the same row but move separate counters. If both rows above were
    // drawn, row is 19 and the pictures start at 20.
    int box_row = first, feed_row = first;
    if (session) {
      // The braces clear the record, which PreviewLayout requires of its owner before use.
      preview::PreviewLayout record{};
      record.area = area;
      record.dc = dc;
      if (LayoutPreview(&record, 0, &box_row)) DrawPreview(dc, &record);
    }
    DrawFeedImage(dc, area, &feed_row);
    // The taller picture sets the next row: counters of 27 and 26 put the header at 28.
    row = std::max(box_row, feed_row) + 1;
    DrawHeader(dc, area, row++, 2999, h);
    std::u16string adjust;
    switch (d.Get344()) {
      case 0: adjust = Text(3002); break;
      case 1: adjust = Text(3003); break;
      case 2: adjust = Text(3001); break;
      case 4: adjust = Text(3004); break;
      default: break;
    }
    DrawRow(dc, area, row++, 3000, adjust, h);
    int correction_label = 0;
    const std::u16string correction = CorrectionValue(&correction_label);
    // The counter moves on even when the label is 0, so this line then stays blank and the rows
    // below keep their places.
    DrawRow(dc, area, row++, correction_label, correction, h);
    DrawRow(dc, area, row++, 3015, Text(zel::drv::ReadField<std::int16_t>(d.CDevMode::GetRecord(), 422) == 1 ? kOn : kOff), h);
    // An adjustment value of 2 shows off whatever the settings bit says.
    DrawRow(dc, area, row++, 3006, Text(d.Get344() != 2 && d.TestBits370(1) ? kOn : kOff), h);
    // The two model flags work in opposite ways: the one of word A removes its row, the one of
    // word B adds its row.
    if (!d.TestModelFlags('A', 8)) DrawRow(dc, area, row++, 3007, SmoothingValue(), h);
    if (d.TestModelFlags('B', 1024)) DrawRow(dc, area, row++, 3008, GlossValue(), h);
  });
}
