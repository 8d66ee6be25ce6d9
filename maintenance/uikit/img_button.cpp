#include "maintenance/uikit/img_button.h"

#include <string>

#include "maintenance/uikit/control_resources.h"
#include "maintenance/uikit/errors.h"
#include "maintenance/uikit/fonts.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/nvf_file_find.h"
#include "maintenance/uikit/resource_values.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/text.h"
#include "common/trace.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::uikit {
namespace {

bool Exists(const std::u16string& path) {
  if (path.empty()) return false;
  CNvfFileFind find;
  return find.FindFile(path.c_str()) != FALSE;
}

bool IsEmptyRect(const ui::RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }
bool SameRect(const ui::RECT& a, const ui::RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The text after the last '.', without case.
bool HasExtension(const std::u16string& path, std::u16string_view ext) {
  const std::size_t dot = path.rfind(u'.');
  if (dot == std::u16string::npos) return false;
  const std::u16string tail = path.substr(dot);
  if (tail.size() != ext.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char16_t c = tail[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != ext[i]) return false;
  }
  return true;
}

ui::POINT PointOf(ui::LPARAM l) {
  return ui::POINT{static_cast<std::int16_t>(l & 0xFFFF), static_cast<std::int16_t>((l >> 16) & 0xFFFF)};
}

// The mask of a shape: black stays black, every other pixel becomes white,
// as the hit region counts them.
Dib WhiteUnlessBlack(const Dib& shape) {
  Dib out = shape;
  if (out.BitCount() != 24) return out;
  for (int row = 0; row < out.Height(); ++row) {
    std::uint8_t* p = out.GetRow(row);
    for (int x = 0; x < out.Width(); ++x, p += 3)
      if (p[0] != 0 || p[1] != 0 || p[2] != 0) p[0] = p[1] = p[2] = 0xFF;
  }
  return out;
}

ui::WPARAM ClickParam(int id) { return static_cast<ui::WPARAM>(static_cast<std::uint16_t>(id)); }

}  // namespace

ZEL_IMPLEMENT_DYNCREATE(CImgButton, CNvfButton)

CImgButton::CImgButton() : caption_format_(ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE) {
  for (ImageSet* set : {&normal_, &disabled_, &pushed_, &hover_set_, &focus_}) {
    set->checked_path = kNoImage;
    set->unchecked_path = kNoImage;
  }
}

CImgButton::~CImgButton() = default;

void CImgButton::PreSubclassWindow() {
  const ui::DWORD style = GetStyle();
  kind_ = (style & 3) == 3 ? kKindCheck : (style & 9) == 9 ? kKindRadio : kKindPush;
  ui::RECT r{};
  GetWindowRect(&r);
  ResetRegion(r.right - r.left, r.bottom - r.top);
  CNvfButton::PreSubclassWindow();
}

void CImgButton::ResetRegion(int width, int height) {
  hit_region_.DeleteObject();
  if (!hit_region_.CreateRectRgn(0, 0, width, height)) throw SystemError("");
}

void CImgButton::SetCaptionProp(const CaptionProp& prop) {
  // The base keeps the layout; the button styles stay as they are.
  const ui::DWORD style = GetStyle();
  CNvfButton::SetCaptionProp(prop);
  ui::SetWindowLongPtrW(m_hWnd, ui::GWL_STYLE, static_cast<ui::LONG_PTR>(style));
  ui::RECT client{};
  GetClientRect(&client);
  caption_rect_ = IsEmptyRect(prop.text_rect) ? client : prop.text_rect;
  pushed_caption_rect_ = IsEmptyRect(prop.second_rect) ? client : prop.second_rect;
  ui::UINT f = prop.horizontal == kAlignCenter ? ui::DT_CENTER : prop.horizontal == kAlignRight ? ui::DT_RIGHT : ui::DT_LEFT;
  f |= prop.vertical == kAlignCenter ? ui::DT_VCENTER : prop.vertical == kAlignBottom ? ui::DT_BOTTOM : ui::DT_TOP;
  if (!prop.multi_line) f |= ui::DT_SINGLELINE;
  if (prop.word_wrap) f |= ui::DT_WORDBREAK;
  caption_format_ = f;
}

BOOL CImgButton::HitTest(ui::POINT p) {
  if (!use_shape_) return hit_region_.PtInRegion(p.x, p.y);
  ui::POINT screen = p;
  ui::ClientToScreen(m_hWnd, &screen);
  return ui::WindowFromPoint(screen) == m_hWnd ? TRUE : FALSE;
}

BOOL CImgButton::CanClipOut() const {
  if (can_clip_) return TRUE;
  const std::u16string& a = normal_.unchecked_path;
  const std::u16string& b = normal_.checked_path;
  if (a == kNoImage || b == kNoImage) return FALSE;
  for (const std::u16string* p : {&a, &b})
    if (HasExtension(*p, u".tga") || HasExtension(*p, u".png")) return FALSE;
  return TRUE;
}

void CImgButton::SetImages(const std::u16string (&in)[kImageButtonPictures]) {
  std::u16string p[kImageButtonPictures];
  for (int i = 0; i < kImageButtonPictures; ++i) p[i] = in[i];
  for (int i = 2; i <= 9; ++i)
    if (!Exists(p[i])) p[i] = p[i % 2];
  std::unique_ptr<CImage> normal;
  try {
    normal = CreateImageFromFile(p[0]);
  } catch (const FileError&) {
    return;
  }
  normal_.unchecked = std::move(normal);
  normal_.checked.reset();
  ImageSet* sets[] = {&normal_, &disabled_, &pushed_, &hover_set_, &focus_};
  for (int s = 0; s < 5; ++s) {
    sets[s]->checked_path = p[2 * s + 1];
    sets[s]->unchecked_path = p[2 * s];
    if (s > 0) {
      sets[s]->checked.reset();
      sets[s]->unchecked.reset();
    }
  }
  ModifyStyle(ui::BS_TYPEMASK, ui::BS_OWNERDRAW);
  if ((GetStyle() & ui::BS_TYPEMASK) != ui::BS_OWNERDRAW) throw SystemError("");
  const int w = normal_.unchecked->Width(), h = normal_.unchecked->Height();
  size_locked_ = FALSE;
  if (!SetWindowPos(nullptr, 0, 0, w, h, ui::SWP_NOMOVE | ui::SWP_NOZORDER)) throw SystemError("");
  size_locked_ = TRUE;
  if (Exists(p[10])) {
    shape_ = CreateImageFromFile(p[10]);
    ui::HRGN rgn = CreateRegionFromDib(shape_->Color(), 0);
    if (rgn == nullptr) throw SystemError("");
    hit_region_.DeleteObject();
    hit_region_.Attach(rgn);
    shape_mask_ = WhiteUnlessBlack(shape_->Color());
  } else {
    ResetRegion(w, h);
  }
  UseShapeIfLoaded();
  Invalidate();
}

void CImgButton::UseShapeIfLoaded() { use_shape_ = shape_ && shape_->IsLoaded() ? TRUE : FALSE; }

CImage* CImgButton::Picture(ImageSet& set, bool checked) {
  std::unique_ptr<CImage>& slot = checked ? set.checked : set.unchecked;
  const std::u16string& path = checked ? set.checked_path : set.unchecked_path;
  if (slot) return slot.get();
  if (path == kNoImage || path.empty()) return nullptr;
  // The normal unchecked picture is shared when a state falls back to it.
  if (&set != &normal_ && path == normal_.unchecked_path && normal_.unchecked) {
    slot.reset(normal_.unchecked->Clone());
    return slot.get();
  }
  try {
    slot = CreateImageFromFile(path);
  } catch (const SystemError& e) {
    TraceFormatA(1024, "[ZEL] uikit: button picture %s not shown: %s\n", ToUtf8(path).c_str(), e.what());
    slot.reset();
  }
  return slot.get();
}

bool CImgButton::Pressing(const ui::DRAWITEMSTRUCT& item) const {
  return (item.itemState & ui::ODS_SELECTED) != 0 && ((IsPressed() && hover_) || key_down_);
}

CImage* CImgButton::GetStateImage(const ui::DRAWITEMSTRUCT& item) {
  Picture(normal_, false);
  const bool disabled = (item.itemState & ui::ODS_DISABLED) != 0;
  const bool focused = (item.itemState & ui::ODS_FOCUS) != 0;
  if (kind_ == kKindCheck || kind_ == kKindRadio) {
    const bool c = checked_ != FALSE;
    const auto state = static_cast<ui::WPARAM>(SendMessage(ui::BM_GETSTATE));
    if (disabled) return Picture(disabled_, c);
    if ((state & ui::BST_PUSHED) && (state & ui::BST_FOCUS)) return Picture(pushed_, c);
    if (hover_ || IsPressed()) return Picture(hover_set_, c);
    if (focused) return Picture(focus_, c);
    return Picture(normal_, c);
  }
  if (disabled) return Picture(disabled_, false);
  if (Pressing(item)) return Picture(normal_, true);
  if (hover_ || IsPressed()) return Picture(hover_set_, false);
  if (focused) return Picture(focus_, false);
  return Picture(normal_, false);
}

ui::RECT CImgButton::GetCaptionRect(BOOL pushed) const { return pushed ? pushed_caption_rect_ : caption_rect_; }

ui::RECT CImgButton::GetCaptionRectFor(const ui::DRAWITEMSTRUCT& item) {
  const bool pressing = Pressing(item);
  if (kind_ == kKindRadio) return GetCaptionRect(checked_ || pressing ? TRUE : FALSE);
  return GetCaptionRect(pressing ? TRUE : FALSE);
}

void CImgButton::DrawImage(ui::CDC* dc, CImage* image) {
  if (image == nullptr) return;
  const int w = image->Width(), h = image->Height();
  if (!background_) background_ = std::make_unique<CMemDC>(dc, w, h);
  CWnd* parent = GetParent();
  if (parent != nullptr) {
    ui::RECT parent_client{}, position{};
    parent->GetClientRect(&parent_client);
    GetWindowRect(&position);
    parent->ScreenToClient(&position);
    if (!SameRect(parent_client, cached_parent_) || !SameRect(position, cached_position_)) {
      cached_parent_ = parent_client;
      cached_position_ = position;
      CMemDC whole(dc, parent_client.right, parent_client.bottom);
      parent->SendMessage(ui::WM_ERASEBKGND, reinterpret_cast<ui::WPARAM>(whole.GetSafeHdc()), 0);
      background_->BitBlt(0, 0, w, h, &whole, position.left, position.top, ui::SRCCOPY);
    }
  }
  image->Draw(dc, background_.get());
}

void CImgButton::DrawCaption(ui::CDC* dc, const ui::RECT& rect) {
  const std::u16string text = GetWindowText();
  if (text.empty()) return;
  ui::RECT r = rect;
  if (IsEmptyRect(r)) GetClientRect(&r);
  dc->DrawText(text, &r, caption_format_);
}

void CImgButton::DrawItem(ui::DRAWITEMSTRUCT* item) {
  if (item == nullptr) return;
  ui::CDC dc;
  dc.Attach(item->hDC);
  // The layer's owner-drawn button asks no colours of its parent first.
  ui::HBRUSH brush = reinterpret_cast<ui::HBRUSH>(0);
  OnChildNotify(ui::WM_CTLCOLORBTN, reinterpret_cast<ui::WPARAM>(item->hDC), reinterpret_cast<ui::LPARAM>(m_hWnd),
                reinterpret_cast<ui::LRESULT*>(&brush));
  dc.SetBkMode(ui::TRANSPARENT);
  CImage* picture = GetStateImage(*item);
  const ui::RECT caption = GetCaptionRectFor(*item);
  const ui::RECT& r = item->rcItem;
  const int w = r.right - r.left, h = r.bottom - r.top;
  CMemDC buffer(&dc, w, h);
  ui::HGDIOBJ old_font = buffer.SelectObject(ui::GetCurrentObject(item->hDC, ui::OBJ_FONT));
  buffer.SetBkMode(ui::GetBkMode(item->hDC));
  buffer.SetTextColor(ui::GetTextColor(item->hDC));
  buffer.SetBkColor(ui::GetBkColor(item->hDC));
  DrawImage(&buffer, picture);
  DrawCaption(&buffer, caption);
  if (!use_shape_ || !background_) {
    dc.BitBlt(r.left, r.top, w, h, &buffer, 0, 0, ui::SRCCOPY);
  } else {
    const Dib& shape = shape_mask_;
    CMemDC mask(&dc, w, h, TRUE);
    ui::StretchDIBits(mask.GetSafeHdc(), 0, 0, shape.Width(), shape.Height(), 0, 0, shape.Width(), shape.Height(),
                      shape.Bits(), shape.ByteSize(), shape.Info(), shape.InfoBytes(), ui::DIB_RGB_COLORS, ui::SRCCOPY);
    // (background AND NOT mask) OR (buffer AND mask): a mono source turns
    // its 0 bits into the text colour and its 1 bits into the background
    // colour, which inverts the mask here.
    CMemDC out(&dc, w, h);
    out.SetTextColor(ui::RGB(255, 255, 255));
    out.SetBkColor(ui::RGB(0, 0, 0));
    out.BitBlt(0, 0, w, h, background_.get(), 0, 0, ui::SRCCOPY);
    out.BitBlt(0, 0, w, h, &buffer, 0, 0, ui::SRCINVERT);
    out.BitBlt(0, 0, w, h, &mask, 0, 0, ui::SRCAND);
    out.BitBlt(0, 0, w, h, &buffer, 0, 0, ui::SRCINVERT);
    dc.BitBlt(r.left, r.top, w, h, &out, 0, 0, ui::SRCCOPY);
  }
  buffer.SelectObject(old_font);
  dc.Detach();
}

BOOL CImgButton::OnChildNotify(ui::UINT msg, ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) {
  if (msg == ui::WM_DRAWITEM) {
    try {
      DrawItem(reinterpret_cast<ui::DRAWITEMSTRUCT*>(l));
    } catch (const std::exception& e) {
      TraceFormatA(1024, "[ZEL] uikit: image button not drawn: %s\n", e.what());
    }
    if (result != nullptr) *result = TRUE;
    return TRUE;
  }
  if (IsCtlColorMessage(msg)) {
    ui::HBRUSH brush = ApplyTo(reinterpret_cast<ui::HDC>(w), m_hWnd);
    if ((kind_ == kKindCheck || kind_ == kKindRadio) && !checked_ && IsWindowEnabled())
      ui::SetTextColor(reinterpret_cast<ui::HDC>(w), unchecked_text_color_);
    if (result != nullptr) *result = reinterpret_cast<ui::LRESULT>(brush);
    return TRUE;
  }
  return CNvfButton::OnChildNotify(msg, w, l, result);
}

void CImgButton::PostClick(ui::HWND button) const {
  if (CWnd* parent = GetParent())
    parent->PostMessage(ui::WM_COMMAND, ClickParam(ui::GetDlgCtrlID(button)), reinterpret_cast<ui::LPARAM>(button));
}

BOOL CImgButton::PreTranslateMessage(ui::MSG* msg) {
  if (msg == nullptr || msg->message != ui::WM_KEYDOWN || msg->hwnd != m_hWnd ||
      (GetStyle() & ui::BS_TYPEMASK) != ui::BS_OWNERDRAW)
    return CNvfButton::PreTranslateMessage(msg);
  const bool push_like = (GetStyle() & ui::BS_PUSHLIKE) != 0;
  switch (msg->wParam) {
    case ui::VK_RETURN:
      if (kind_ == kKindPush || push_like) {
        if (kind_ == kKindRadio) {
          SendMessage(ui::BM_SETCHECK, ui::BST_CHECKED);
        } else if (kind_ == kKindCheck) {
          SendMessage(ui::BM_SETCHECK, checked_ ? ui::BST_UNCHECKED : ui::BST_CHECKED);
        } else if (ui::GetKeyState(ui::VK_SPACE) < 0) {
          return TRUE;
        }
        PostClick(m_hWnd);
        return TRUE;
      }
      break;
    case ui::VK_ESCAPE:
      if (kind_ == kKindPush && (ui::GetKeyState(ui::VK_RETURN) < 0 || ui::GetKeyState(ui::VK_SPACE) < 0)) return TRUE;
      break;
    case ui::VK_LEFT:
    case ui::VK_UP:
    case ui::VK_RIGHT:
    case ui::VK_DOWN:
      if (kind_ == kKindRadio) {
        const BOOL previous = msg->wParam == ui::VK_LEFT || msg->wParam == ui::VK_UP;
        if (CWnd* parent = GetParent()) {
          ui::HWND next = ui::GetNextDlgGroupItem(parent->m_hWnd, m_hWnd, previous);
          if (next != nullptr && next != m_hWnd) {
            ui::SendMessageW(next, ui::BM_SETCHECK, ui::BST_CHECKED, 0);
            PostClick(next);
          }
        }
      }
      break;
    default:
      break;
  }
  return CNvfButton::PreTranslateMessage(msg);
}

ui::LRESULT CImgButton::OnSetCheck(ui::WPARAM w) {
  checked_ = w != 0 ? TRUE : FALSE;
  if (kind_ == kKindRadio && checked_ && IsWindowEnabled()) {
    ModifyStyle(0, ui::WS_TABSTOP);
    if (CWnd* parent = GetParent()) {
      for (ui::HWND o = ui::GetNextDlgGroupItem(parent->m_hWnd, m_hWnd, FALSE); o != nullptr && o != m_hWnd;
           o = ui::GetNextDlgGroupItem(parent->m_hWnd, o, FALSE)) {
        ui::SendMessageW(o, WM_IMGBUTTON_UNCHECK, 0, 0);
        ui::SetWindowLongPtrW(o, ui::GWL_STYLE,
                              static_cast<ui::LONG_PTR>(ui::GetWindowLongPtrW(o, ui::GWL_STYLE) & ~ui::LONG_PTR{ui::WS_TABSTOP}));
      }
    }
  }
  Invalidate();
  return 0;
}

ui::LRESULT CImgButton::OnApplyResource(const char16_t* group_text, ui::LPARAM l) {
  const std::u16string group = group_text != nullptr ? group_text : u"";
  XmlResAccessor* res = XmlResAccessor::GetInstance(0);
  if (res == nullptr) return CNvfButton::WindowProc(WM_APPLY_RESOURCE, reinterpret_cast<ui::WPARAM>(group_text), l);
  const std::u16string key = GetResourceKey(m_hWnd);
  if (group == u"Caption") {
    const std::u16string caption = res->GetAttribute(key, kAttrCaption, 0);
    SetWindowText(caption == kResourceNotFound ? std::u16string() : caption);
    CaptionProp layout;
    if (ReadCaptionPropValue(*res, key, &layout)) SetCaptionProp(layout);
    return 1;
  }
  if (group == u"Image") {
    std::u16string paths[kImageButtonPictures];
    if (!GetImagePaths(m_hWnd, paths)) return 0;
    if (!Exists(paths[0])) {
      res->ReportFormatError(key, kAttrImage, u"Error \"" + paths[0] + u"\"");
      return 0;
    }
    SetImages(paths);
    return 1;
  }
  if (group == u"Font") {
    CNvfButton::WindowProc(WM_APPLY_RESOURCE, reinterpret_cast<ui::WPARAM>(group_text), l);
    const std::u16string value = res->GetNamedValue(key, u"FontUncheckColor", 0, 0);
    unchecked_text_color_ = value != kResourceNotFound ? ParseColor(value) : TextColorFor(m_hWnd);
    return 1;
  }
  if (group == u"Other") {
    const std::u16string value = res->GetNamedValue(key, u"CanClip", 0, 0);
    if (value != kResourceNotFound && EqualsNoCase(value, u"true")) can_clip_ = TRUE;
  }
  return CNvfButton::WindowProc(WM_APPLY_RESOURCE, reinterpret_cast<ui::WPARAM>(group_text), l);
}

ui::LRESULT CImgButton::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  try {
    switch (msg) {
      case WM_APPLY_RESOURCE:
        return OnApplyResource(reinterpret_cast<const char16_t*>(w), l);
      case ui::WM_LBUTTONDOWN:
      case ui::WM_LBUTTONDBLCLK:
        if (!HitTest(PointOf(l))) return 0;
        if (msg == ui::WM_LBUTTONDBLCLK) return ui::CButton::WindowProc(msg, w, l);
        break;
      case ui::WM_MOUSEMOVE: {
        ui::TRACKMOUSEEVENT track;
        track.dwFlags = ui::TME_LEAVE;
        track.hwndTrack = m_hWnd;
        ui::TrackMouseEvent(&track);
        hover_ = HitTest(PointOf(l));
        Invalidate();
        break;
      }
      case ui::WM_MOUSELEAVE:
        hover_ = FALSE;
        Invalidate();
        return 0;
      case ui::WM_LBUTTONUP: {
        if (HitTest(PointOf(l)) && IsPressed()) {
          if (kind_ == kKindCheck) {
            SendMessage(ui::BM_SETCHECK, checked_ ? ui::BST_UNCHECKED : ui::BST_CHECKED);
          } else if (kind_ == kKindRadio) {
            SendMessage(ui::BM_SETCHECK, ui::BST_CHECKED);
          }
        }
        const ui::LRESULT r = CNvfButton::WindowProc(msg, w, l);
        if (ui::GetCapture() == m_hWnd) ui::ReleaseCapture();
        Invalidate();
        return r;
      }
      case ui::WM_KEYDOWN:
        if (w == ui::VK_SPACE && (l & (1 << 30)) == 0) {
          if (kind_ == kKindCheck) {
            SendMessage(ui::BM_SETCHECK, checked_ ? ui::BST_UNCHECKED : ui::BST_CHECKED);
          } else if (kind_ == kKindRadio) {
            SendMessage(ui::BM_SETCHECK, ui::BST_CHECKED);
          }
        }
        key_down_ = TRUE;
        break;
      case ui::WM_KEYUP:
        key_down_ = FALSE;
        return ui::CButton::WindowProc(msg, w, l);
      case ui::WM_KILLFOCUS:
        if (ui::GetCapture() == m_hWnd) ui::ReleaseCapture();
        key_down_ = FALSE;
        break;
      case ui::WM_SETFOCUS: {
        const ui::LRESULT r = ui::CButton::WindowProc(msg, w, l);
        Invalidate();
        return r;
      }
      case ui::WM_ERASEBKGND:
        return 0;
      case ui::WM_WINDOWPOSCHANGING: {
        const ui::LRESULT r = CNvfButton::WindowProc(msg, w, l);
        if (size_locked_ && l != 0) reinterpret_cast<ui::WINDOWPOS*>(l)->flags |= ui::SWP_NOSIZE;
        return r;
      }
      case ui::BM_GETCHECK:
        return checked_;
      case ui::BM_SETCHECK:
        if ((GetStyle() & ui::BS_TYPEMASK) != ui::BS_OWNERDRAW) CNvfButton::WindowProc(msg, w, l);
        return OnSetCheck(w);
      case WM_IMGBUTTON_UNCHECK:
        if (kind_ == kKindRadio && checked_) SendMessage(ui::BM_SETCHECK, ui::BST_UNCHECKED);
        Invalidate();
        return 0;
      default:
        break;
    }
  } catch (const std::exception& e) {
    TraceFormatA(1024, "[ZEL] uikit: image button message 0x%x failed: %s\n", msg, e.what());
    return 0;
  }
  return CNvfButton::WindowProc(msg, w, l);
}

}  // namespace zel::uikit
