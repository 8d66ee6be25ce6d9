/*
 * Lets the user choose how many sheets a poster is split into, which guides are printed and which
 * sheets are left out, and shows the result in a picture. Choices go straight into the session's
 * settings; Refresh then sets the controls from them, invalidates the window and notifies the
 * layout page. Painting and hit testing both take their tiles from BuildPictureGeometry, so a
 * click is matched against the layout that is drawn. Tile i, page piece i and bit i of the mask at
 * 876 belong to the same sheet, counted row by row.
 */
#include "driver/ui/dialogs/poster_dialog.h"

#include <algorithm>
#include <new>
#include <string>

#include "driver/settings/data.h"
#include "driver/support/nv_res.h"
#include "driver/support/nv_wnd.h"
#include "driver/ui/draw/setting_painter.h"
#include "driver/ui/groups/layout_groups.h"
#include "driver/ui/groups/paper_groups.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

namespace {

// Poster flags at byte 880.
constexpr unsigned kFrameGuides = 1, kJoiningGuides = 2, kDialogOpen = 4, kGuidesOn = 8;

// Number of sheets for a layout code. Zero for any other code keeps the loops over the tiles
// empty.
int TileCount(int code) { return code == -4 ? 2 : code == -1 ? 4 : code == -2 ? 9 : code == -3 ? 16 : 0; }
// Sheets along one side of a square split. Code -4 is divided in one direction only, so callers
// that need its two sheets handle it before or instead of this call.
int TilesPerSide(int code) { return code == -4 ? 1 : code == -1 ? 2 : code == -2 ? 3 : code == -3 ? 4 : 0; }

int KindCode(int id) {
  switch (id) {
    case CDlgPoster::kTwoByOne: return -4;
    case CDlgPoster::kTwoByTwo: return -1;
    case CDlgPoster::kThreeByThree: return -2;
    case CDlgPoster::kFourByFour: return -3;
    // Zero means that the id is no kind button, which OnCommand uses to go on to the other
    // controls.
    default: return 0;
  }
}

int KindId(int code) {
  switch (code) {
    case -4: return CDlgPoster::kTwoByOne;
    case -2: return CDlgPoster::kThreeByThree;
    case -3: return CDlgPoster::kFourByFour;
    // Covers -1 and also any layout that is no poster code, so one radio button is always
    // selected.
    default: return CDlgPoster::kTwoByTwo;
  }
}

// LineTo leaves out the end pixel. Four calls drawn head to tail still close a rectangle, because
// each line starts on the pixel the previous one omitted.
void Line(ui::HDC dc, int x0, int y0, int x1, int y1) {
  ui::MoveToEx(dc, x0, y0, nullptr);
  ui::LineTo(dc, x1, y1);
}

ui::RECT Rect(int l, int t, int r, int b) { return ui::RECT{l, t, r, b}; }

}  // namespace

// Cuts a page of w by h into the source rectangles of its sheets. With joining, each piece is a
// twentieth larger and neighbours overlap, so the same strip appears on both sheets.
std::vector<ui::RECT> CDlgPoster::PagePieces(int w, int h, int code, bool wide, bool joining) {
  std::vector<ui::RECT> pieces;
  if (code == -4) {
    // One divided direction: across W when wide, else across H.
    const int whole = wide ? w : h;
    // With whole 200 and joining, t is 105 and o is 5, so the pieces run 0 to 105 and 95 to 200
    // and share 10 units. Without joining they meet at 100.
    const int t = joining ? (whole / 2) * 21 / 20 : whole / 2, o = joining ? whole / 2 / 20 : 0;
    for (int k = 0; k < 2; ++k) {
      const int at = k * (t - 2 * o);
      pieces.push_back(wide ? Rect(at, 0, at + t, h) : Rect(0, at, w, at + t));
    }
    return pieces;
  }
  const int n = TilesPerSide(code);
  if (n == 0) return pieces;
  const int t = joining ? (w / n) * 21 / 20 : w / n, u = joining ? (h / n) * 21 / 20 : h / n;
  const int ox = joining ? w / n / 20 : 0, oy = joining ? h / n / 20 : 0;
  for (int k = 0; k < n * n; ++k) {
    // Row by row, as the tiles are numbered: with n 3, k 5 is row 1, column 2.
    const int r = k / n, c = k % n;
    const int x = c * (t - 2 * ox), y = r * (u - 2 * oy);
    pieces.push_back(Rect(x, y, x + t, y + u));
  }
  return pieces;
}

CDlgPoster::~CDlgPoster() {
  delete kindGroup;
  delete guideGroup;
  delete picturePainter;
  delete borderlessGroup;
}

// Needs a session with settings, which callers check first. The geometry is recomputed on each
// call because it must follow the flags.
void CDlgPoster::ChangeFlags(unsigned bits, int on) {
  CData& d = *session->settings;
  d.SetBits880(bits, on ? 1 : 0);
  d.RecomputeGeometry();
}

void CDlgPoster::OnInitDialog(ui::HWND window, CSheetSession* s) {
  CComDlg::OnInitDialog(window, s);
  if (!s || !s->settings) return;
  kindGroup = new (std::nothrow) CComGroup(window, s);
  guideGroup = new (std::nothrow) CComGroup(window, s);
  picturePainter = new (std::nothrow) CSettingPainter(window, s);
  borderlessGroup = new (std::nothrow) CBorderlessGroup(window, s, 0);
  if (borderlessGroup) {
    borderlessGroup->checkId = kBorderless;
    borderlessGroup->buttonId = CBorderlessGroup::kButton;
    borderlessGroup->Refresh();
  }
  // Marks the dialog as open until OK clears the bit. Frame guides switch kGuidesOn off, so
  // DrawPicture relies on this bit to show their cut lines.
  ChangeFlags(kDialogOpen, 1);
  Refresh();
}

void CDlgPoster::Refresh() {
  if (!session || !session->settings) return;
  CData& d = *session->settings;
  if (kindGroup) {
    for (int id : {kTwoByTwo, kThreeByThree, kFourByFour}) EnableDlgItem(hwnd, id, 1);
    // Two by one is offered only while the paper's aspect test holds; the square splits are open
    // to any paper.
    EnableDlgItem(hwnd, kTwoByOne, d.IsPaperAspectBelow2());
    const int id = KindId(d.GetDmLayout());
    if (ui::IsDlgButtonChecked(hwnd, id) != ui::BST_CHECKED) ui::CheckRadioButton(hwnd, kTwoByOne, kFourByFour, id);
  }
  if (borderlessGroup) borderlessGroup->Refresh();
  if (guideGroup) {
    // A borderless source has no guides to choose, so their controls are hidden as well as
    // disabled. The flag bits themselves are left alone.
    if (d.IsBorderlessSource()) {
      for (int id : {kGuides, kJoining, kFrames}) {
        ShowDlgItem(hwnd, id, 0);
        EnableDlgItem(hwnd, id, 0);
      }
    } else {
      const std::uint32_t flags = d.Get880();
      // Either bit counts as on, because choosing frames sets kFrameGuides and clears kGuidesOn.
      const bool on = (flags & (kFrameGuides | kGuidesOn)) != 0;
      for (int id : {kGuides, kJoining, kFrames}) {
        ui::HWND c = ui::GetDlgItem(hwnd, id);
        if (c && !ui::IsWindowVisible(c)) ShowDlgItem(hwnd, id, 1);
      }
      EnableDlgItem(hwnd, kGuides, 1);
      CheckDlgItem(hwnd, kGuides, on);
      EnableDlgItem(hwnd, kJoining, on);
      EnableDlgItem(hwnd, kFrames, on);
      CheckDlgItem(hwnd, kJoining, on && !(flags & kFrameGuides));
      CheckDlgItem(hwnd, kFrames, on && (flags & kFrameGuides));
    }
  }
  ui::RedrawWindow(hwnd, nullptr, nullptr, ui::RDW_INTERNALPAINT | ui::RDW_INVALIDATE);
  if (session->layoutPageWindow) ui::SendMessageW(session->layoutPageWindow, ui::WM_USER, 0, 0);
}

void CDlgPoster::OnCommand(int id) {
  HideTip();
  // Without settings nothing can be edited, but the buttons are still routed so that the dialog
  // can be closed.
  if (!session || !session->settings) {
    RouteDialogButtons(this, id, kOk, kCancel, kHelp);
    return;
  }
  CData& d = *session->settings;
  if (id == kOk) {
    // Must come before OnOK, so that the open mark does not stay in the accepted settings.
    ChangeFlags(kDialogOpen, 0);
    OnOK();
    return;
  }
  if (RouteDialogButtons(this, id, -1, kCancel, kHelp)) return;
  // A copy from before any change; the guide branches below test this old state even after
  // ChangeFlags has run.
  const std::uint32_t flags = d.Get880();
  if (const int code = KindCode(id)) {
    if (!kindGroup || code == d.GetDmLayout()) return;
    d.SetLayout(static_cast<std::int16_t>(code));
    d.MarkChange5();
    Refresh();
  } else if (id == kBorderless) {
    if (borderlessGroup && borderlessGroup->OnClick()) Refresh();
  } else if (id == kGuides && guideGroup) {
    const unsigned checked = ui::IsDlgButtonChecked(hwnd, kGuides) == ui::BST_CHECKED ? 1 : 0;
    // The value 9 is kFrameGuides with kGuidesOn. Clearing the box with both bits off, or checking
    // it with only kFrameGuides set, changes nothing.
    if ((flags & 9) == checked) return;
    ChangeFlags(kGuidesOn, static_cast<int>(checked));
    if (checked) {
      // Guides start in joining mode unless frames were set: flags 4 become 14. Clearing the box
      // takes 14 back to 4.
      ChangeFlags(kJoiningGuides, (flags & kFrameGuides) ? 0 : 1);
    } else {
      ChangeFlags(kFrameGuides, 0);
      ChangeFlags(kJoiningGuides, 0);
    }
    d.MarkChange5();
    Refresh();
  } else if (id == kJoining && guideGroup) {
    // Joining and frames exclude each other, and the frame bit tells them apart. Choosing frames
    // turns 14 into 5, and choosing joining turns 5 back into 14.
    if (!(flags & kFrameGuides)) return;
    ChangeFlags(kFrameGuides, 0);
    ChangeFlags(kJoiningGuides | kGuidesOn, 1);
    d.MarkChange5();
    Refresh();
  } else if (id == kFrames && guideGroup) {
    if (flags & kFrameGuides) return;
    ChangeFlags(kFrameGuides, 1);
    ChangeFlags(kJoiningGuides | kGuidesOn, 0);
    d.MarkChange5();
    Refresh();
  }
}

// Works out the tiles in the picture control's client coordinates. Needs a session with settings,
// which both callers have checked; without a painter the frame sizes stay zero and are raised to 1
// below.
CDlgPoster::Geometry CDlgPoster::BuildPictureGeometry() {
  Geometry g;
  CData& d = *session->settings;
  ui::HWND control = ui::GetDlgItem(hwnd, kPicture);
  ui::RECT client{};
  if (control) ui::GetClientRect(control, &client);
  g.square = client;
  const int cw = client.right - client.left, ch = client.bottom - client.top;
  // Centres the largest square in the control: a client area of 200 by 120 gives left 40 and right
  // 160.
  if (cw < ch) {
    g.square.top += (ch - cw) / 2;
    g.square.bottom = g.square.top + cw;
  } else {
    g.square.left += (cw - ch) / 2;
    g.square.right = g.square.left + ch;
  }
  const int code = d.GetDmLayout();
  preview::PreviewLayout frames{};
  if (picturePainter) {
    picturePainter->GetOutputPaperFrame(static_cast<std::int32_t>(d.GetDmOutputPaper()), &frames);
    picturePainter->GetPrintFrame(static_cast<std::int32_t>(d.GetDmOutputPaper()), &frames);
    picturePainter->GetDocumentFrame(d.GetDmPaperSize(), &frames);
  }
  const bool wide = code == -4 && d.IsPaperLandscapeShaped();
  long long w = frames.printSize[0], h = frames.printSize[1];
  if (wide) std::swap(w, h);
  // Both sizes are divisors further down, so neither may be zero.
  if (w <= 0) w = 1;
  if (h <= 0) h = 1;
  g.inner = Rect(g.square.left + 5, g.square.top + 5, g.square.right - 5, g.square.bottom - 5);
  const int iw = g.inner.right - g.inner.left, ih = g.inner.bottom - g.inner.top;
  int sw = 0, sh = 0;
  if (code == -4 && !wide) {
    // Ratios are held in thousandths to stay in integers. A 2100 by 2970 sheet gives 707, so an
    // inner square of 190 yields a picture 134 wide and 190 high.
    const long long ratio = w * 1000 / h;
    const int avail = ih * ratio / 1000 > iw - 10 ? iw - 10 : ih;
    sw = static_cast<int>(avail * ratio / 1000);
    sh = ih;
  } else if (code == -4) {
    sw = iw;
    sh = static_cast<int>(iw * (h * 1000 / w) / 1000);
  } else {
    // Limits very long paper to 3 to 1: 10000 by 2000 is drawn as 6000 by 2000. The quotient is an
    // integer, so anything under 4 to 1 passes unchanged.
    if (w / h > 3) w = 3 * h;
    if (h > w && h / w > 3) h = 3 * w;
    if (w > h) {
      sw = iw;
      sh = static_cast<int>((h * 1000 / w) * iw / 1000);
    } else {
      sw = static_cast<int>((w * 1000 / h) * ih / 1000);
      sh = sw > iw ? iw : ih;
      sw = std::min(sw, iw);
    }
  }
  g.ratio = static_cast<int>(std::max(w, h) / std::max<long long>(1, std::min(w, h)));
  // The 5 makes up for the gap cut from the last tile's right and bottom edges. With cw 200 and sw
  // 134, left is 35 and the tiles end at 164, which leaves nearly equal margins.
  const int left = (cw - sw + 5) / 2, top = (ch - sh + 5) / 2;
  g.sheet = Rect(left, top, left + sw, top + sh);
  const int a = sw, b = sh;
  g.tiles = TileCount(code);
  if (code == -4) {
    for (int i = 0; i < 2; ++i)
      g.tile[i] = wide ? Rect(left + a * i / 2, top + b / 4, left + a * (i + 1) / 2 - 5, top + 3 * b / 4)
                       : Rect(left + a / 4, top + b * i / 2, left + 3 * a / 4, top + b * (i + 1) / 2 - 5);
  } else if (const int n = TilesPerSide(code)) {
    // Multiplying before dividing spreads the remainder: a width of 190 in three columns splits at
    // 63 and 126, and each tile then gives up 5 pixels as the gap.
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c)
        g.tile[r * n + c] =
            Rect(left + a * c / n, top + b * r / n, left + a * (c + 1) / n - 5, top + b * (r + 1) / n - 5);
  }
  // On a small picture the gap can use up a whole tile, so its size is raised to one pixel.
  // Testing tile 0 is enough, since rounding down gives the first division the smallest share.
  if (g.tiles > 0 && g.tile[0].bottom <= g.tile[0].top)
    for (int i = 0; i < g.tiles; ++i) g.tile[i].bottom = g.tile[i].top + 1;
  if (g.tiles > 0 && g.tile[0].right <= g.tile[0].left)
    for (int i = 0; i < g.tiles; ++i) g.tile[i].right = g.tile[i].left + 1;
  return g;
}

// Draws the picture into a memory bitmap and copies it to the control in one step, so no
// half-drawn state is seen.
void CDlgPoster::DrawPicture() {
  ui::HWND control = ui::GetDlgItem(hwnd, kPicture);
  if (!control || !session || !session->settings || !picturePainter) return;
  CData& d = *session->settings;
  ui::RECT client{};
  ui::GetClientRect(control, &client);
  // The bitmap is two pixels smaller than the client area and is copied to 1, 1, which leaves the
  // control's outermost pixels uncovered.
  const int width = client.right - 2, height = client.bottom - 2;
  if (width <= 0 || height <= 0) return;
  ui::HDC window_dc = ui::GetDC(control);
  ui::HDC dc = ui::CreateCompatibleDC(window_dc);
  ui::HBITMAP bitmap = ui::CreateCompatibleBitmap(window_dc, width, height);
  ui::HGDIOBJ old_bitmap = ui::SelectObject(dc, bitmap);
  ui::HBRUSH back = ui::CreateSolidBrush(0xFFFFF0);
  ui::FillRect(dc, &client, back);
  ui::DeleteObject(back);
  const Geometry g = BuildPictureGeometry();
  const std::uint32_t mask = d.Get876();
  const bool fill = d.IsBorderlessSource() != 0;
  const std::uint32_t flags = d.Get880();
  ui::HPEN black = ui::CreatePen(ui::PS_SOLID, 1, 0);
  ui::HGDIOBJ old_pen = ui::SelectObject(dc, black);
  ui::HBRUSH grey = ui::CreateSolidBrush(0x808080), white = ui::CreateSolidBrush(0xFFFFFF);
  for (int i = 0; i < g.tiles; ++i) {
    const ui::RECT& t = g.tile[i];
    Line(dc, t.left, t.top, t.right, t.top);
    Line(dc, t.right, t.top, t.right, t.bottom);
    Line(dc, t.right, t.bottom, t.left, t.bottom);
    Line(dc, t.left, t.bottom, t.left, t.top);
    // FillRect excludes the right and bottom edges, so starting one pixel in at the left and top
    // keeps all four border lines.
    const ui::RECT inside{t.left + 1, t.top + 1, t.right, t.bottom};
    // A set mask bit means that the sheet is left out: its tile is grey and gets no piece of the
    // page.
    ui::FillRect(dc, &inside, (mask >> i) & 1 ? grey : white);
  }
  // The page image cut into its pieces, one per printed sheet.
  std::int32_t size[2] = {};
  d.GetPaperSizeTenths(size, 0);
  // True when the page lies on its side after orientation 2, landscape, is applied. A 2100 by 2970
  // paper gives 0 upright and 1 in landscape, and that is added to the bitmap id.
  const bool lying = d.GetDmOrientation() == 2 ? size[1] >= size[0] : size[1] < size[0];
  const int code = d.GetDmLayout();
  if (CNVRes* resources = session->resources) {
    if (ui::HBITMAP page = resources->LoadBitmap(static_cast<std::uint16_t>((fill ? kBorderlessPageBitmap : kPageBitmap) + lying))) {
      ui::BITMAP info{};
      ui::GetObjectW(page, sizeof info, &info);
      const int bw = info.bmWidth, bh = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
      ui::HDC source = ui::CreateCompatibleDC(window_dc);
      ui::HGDIOBJ old_source = ui::SelectObject(source, page);
      ui::SetStretchBltMode(dc, ui::COLORONCOLOR);
      const auto pieces = PagePieces(bw, bh, code, code == -4 && d.IsPaperLandscapeShaped(), (flags & kJoiningGuides) != 0);
      // Value 2 at 884 gives margins of 2 at top and bottom, value 1 alone gives 4 and 4, and
      // neither gives 2 and 4. The dotted guides below use the same margins.
      const int top_margin = (d.Get884() & 2) ? 2 : ((d.Get884() & 1) ? 4 : 2), bottom_margin = (d.Get884() & 2) ? 2 : 4;
      for (int i = 0; i < g.tiles && i < static_cast<int>(pieces.size()); ++i) {
        if ((mask >> i) & 1) continue;
        const ui::RECT& t = g.tile[i];
        const int ml = fill ? 0 : 2, mr = fill ? 0 : 2, mt = fill ? 0 : top_margin, mb = fill ? 0 : bottom_margin;
        const ui::RECT& p = pieces[static_cast<std::size_t>(i)];
        // SRCAND on the white tile reproduces the page piece as it is.
        ui::StretchBlt(dc, t.left + ml, t.top + mt, t.right - t.left - ml - mr, t.bottom - t.top - mt - mb, source,
                       p.left, p.top, p.right - p.left, p.bottom - p.top, ui::SRCAND);
      }
      // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
      // back first.
      ui::SelectObject(source, old_source);
      ui::DeleteDC(source);
      ui::DeleteObject(page);
    }
  }
  // Numbers.
  ui::HFONT font = picturePainter->CreateListFont(dc, 400);
  ui::HGDIOBJ old_font = font ? ui::SelectObject(dc, font) : nullptr;
  // A COLORREF holds blue in its high byte, so this is blue.
  ui::SetTextColor(dc, 0xFF0000);
  for (int i = 0; i < g.tiles; ++i) {
    const std::string number = std::to_string(i + 1);
    const std::u16string text(number.begin(), number.end());
    // The text is drawn with its background, which has to match the tile's fill.
    ui::SetBkColor(dc, (mask >> i) & 1 ? 0x808080 : 0xFFFFFF);
    const int offset = g.ratio == 3 ? 2 : 5;
    ui::ExtTextOutW(dc, g.tile[i].left + (g.ratio == 3 ? 2 : 5), g.tile[i].top + (offset == 2 ? 1 : 5), 0, nullptr,
                    text.c_str(), static_cast<ui::UINT>(text.size()), nullptr);
  }
  if (old_font) ui::SelectObject(dc, old_font);
  if (font) ui::DeleteObject(font);
  if (!fill) {
    // Guides round each sheet's printed area; cut lines where sheets meet.
    ui::HPEN dotted = ui::CreatePen(ui::PS_DOT, 1, 0xA0A0A0);
    const int top_margin = (d.Get884() & 2) ? 2 : ((d.Get884() & 1) ? 4 : 2), bottom_margin = (d.Get884() & 2) ? 2 : 4;
    // Cut lines need the frame bit together with either guides on or the open dialog.
    const bool cut = (flags & kFrameGuides) && (flags & (kGuidesOn | kDialogOpen));
    const int n = code == -4 ? 2 : TilesPerSide(code);
    for (int i = 0; i < g.tiles; ++i) {
      const ui::RECT& t = g.tile[i];
      const ui::RECT m{t.left + 2, t.top + top_margin, t.right - 2, t.bottom - bottom_margin};
      // Selected anew for each tile, because the cut lines leave the black pen in place.
      ui::SelectObject(dc, dotted);
      Line(dc, m.left, m.top, m.right, m.top);
      Line(dc, m.right, m.top, m.right, m.bottom);
      Line(dc, m.right, m.bottom, m.left, m.bottom);
      Line(dc, m.left, m.bottom, m.left, m.top);
      if (!cut) continue;
      ui::SelectObject(dc, black);
      const bool wide = code == -4 && d.IsPaperLandscapeShaped();
      // Only edges shared with a neighbour get a cut line. In a 3 by 3 split, tile 5 is row 1,
      // column 2: left, top and bottom turn black, and the right edge stays dotted.
      const int r = code == -4 ? (wide ? 0 : i) : i / n, c = code == -4 ? (wide ? i : 0) : i % n;
      const int rows = code == -4 ? (wide ? 1 : 2) : n, cols = code == -4 ? (wide ? 2 : 1) : n;
      if (c > 0) Line(dc, m.left, m.top, m.left, m.bottom);
      if (c < cols - 1) Line(dc, m.right, m.top, m.right, m.bottom);
      if (r > 0) Line(dc, m.left, m.top, m.right, m.top);
      if (r < rows - 1) Line(dc, m.left, m.bottom, m.right, m.bottom);
    }
    ui::SelectObject(dc, old_pen);
    ui::DeleteObject(dotted);
  }
  ui::SelectObject(dc, old_pen);
  ui::DeleteObject(black);
  ui::DeleteObject(grey);
  ui::DeleteObject(white);
  ui::BitBlt(window_dc, 1, 1, width, height, dc, 0, 0, ui::SRCCOPY);
  ui::SelectObject(dc, old_bitmap);
  ui::DeleteObject(bitmap);
  ui::DeleteDC(dc);
  ui::ReleaseDC(control, window_dc);
}

// Toggles the tile under the cursor. Tiles are moved to screen coordinates to compare with
// GetCursorPos; a click outside them changes nothing but still notifies the layout page.
void CDlgPoster::OnTileClick() {
  if (!session || !session->settings) return;
  CData& d = *session->settings;
  ui::HWND control = ui::GetDlgItem(hwnd, kPicture);
  if (control) {
    ui::POINT cursor{};
    ui::GetCursorPos(&cursor);
    ui::RECT place{};
    ui::GetWindowRect(control, &place);
    const Geometry g = BuildPictureGeometry();
    const std::uint32_t mask = d.Get876();
    for (int i = 0; i < g.tiles; ++i) {
      const ui::RECT t{g.tile[i].left + place.left, g.tile[i].top + place.top, g.tile[i].right + place.left,
                       g.tile[i].bottom + place.top};
      if (cursor.x < t.left || cursor.x >= t.right || cursor.y < t.top || cursor.y >= t.bottom) continue;
      const std::uint32_t m = mask ^ (1u << i);
      // All bits set would leave no sheet to print, so that toggle is refused. In a 2 by 2 split,
      // mask 14 with a click on tile 0 would give 15 and is dropped.
      const std::uint32_t all = g.tiles == 16 ? 0xFFFF : (1u << g.tiles) - 1;
      if (m != all) {
        d.Set876(m);
        ui::RedrawWindow(hwnd, nullptr, nullptr, ui::RDW_INTERNALPAINT | ui::RDW_INVALIDATE);
      }
      break;
    }
  }
  if (session->layoutPageWindow) ui::SendMessageW(session->layoutPageWindow, ui::WM_USER, 0, 0);
}

ui::INT_PTR CDlgPoster::DialogProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM w, ui::LPARAM l) {
  CDlgPoster* dialog = DialogObjectFor<CDlgPoster>(hwnd, message, kTemplate);
  if (!dialog) return 0;
  if (HandleDialogLifetime(dialog, hwnd, message, l)) return 1;
  switch (message) {
    case ui::WM_PAINT: {
      ui::PAINTSTRUCT ps;
      // BeginPaint marks the window's area as painted; without it WM_PAINT would keep coming. The
      // picture itself goes through the control's own device context.
      ui::BeginPaint(hwnd, &ps);
      if (dialog->picturePainter && dialog->picturePainter->session && dialog->picturePainter->hwnd)
        dialog->DrawPicture();
      ui::EndPaint(hwnd, &ps);
      return 1;
    }
    case ui::WM_COMMAND: dialog->OnCommand(ui::LOWORD(w)); return 1;
    // The second of two quick clicks may arrive as a double click, so both messages toggle.
    case ui::WM_LBUTTONDOWN:
    case ui::WM_LBUTTONDBLCLK: dialog->OnTileClick(); return 1;
    default: return dialog->OnMessage(message, w, l);
  }
}
