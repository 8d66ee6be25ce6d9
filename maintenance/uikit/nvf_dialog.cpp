#include "maintenance/uikit/nvf_dialog.h"

#include <algorithm>
#include <new>
#include <span>

#include "maintenance/uikit/errors.h"
#include "maintenance/uikit/fonts.h"
#include "maintenance/uikit/images.h"
#include "maintenance/uikit/img_button.h"
#include "maintenance/uikit/nvf_file_find.h"
#include "maintenance/uikit/nvf_picture.h"
#include "maintenance/uikit/resource_values.h"
#include "maintenance/uikit/xml_resource.h"
#include "common/trace.h"
#include "platform/text.h"
#include "platform/ui/classlib/control_classes.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/tooltip.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/defer_window_pos.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"

namespace zel::uikit {
namespace {

bool Empty(const ui::RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
bool Same(const ui::RECT& a, const ui::RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Direct children, top of the z-order first.
std::vector<ui::HWND> Children(ui::HWND parent) {
  std::vector<ui::HWND> out;
  for (ui::HWND c = ui::GetWindow(parent, ui::GW_CHILD); c != nullptr; c = ui::GetWindow(c, ui::GW_HWNDNEXT))
    out.push_back(c);
  return out;
}

bool IsKind(ui::HWND hwnd, const ui::CRuntimeClass* cls) {
  ui::CWnd* obj = ui::CWnd::FromHandlePermanent(hwnd);
  return obj != nullptr && obj->IsKindOf(cls);
}

template <class Fn>
void OrOutOfMemory(Fn&& fn) {
  try {
    fn();
  } catch (const std::bad_alloc&) {
    throw InsufficientMemory();
  }
}

}  // namespace

ZEL_IMPLEMENT_DYNCREATE(CNvfDialog, ui::CDialog)

CNvfDialog::CNvfDialog() = default;

CNvfDialog::CNvfDialog(ui::DWORD resource_flags, ui::UINT template_id, ui::CWnd* parent)
    : ui::CDialog(template_id, parent), resource_flags_(resource_flags) {}

CNvfDialog::~CNvfDialog() = default;

COLORREF CNvfDialog::BackgroundColor() const { return back_set_ ? back_color_ : ui::GetSysColor(back_index_); }

BOOL CNvfDialog::OnInitDialog() {
  ui::CDialog::OnInitDialog();
  ApplyXmlResources(this);
  for (ui::HWND child : Children(m_hWnd)) {
    if (auto* img = dynamic_cast<CImgButton*>(ui::CWnd::FromHandlePermanent(child)); img != nullptr) {
      if (img->CanClipOut()) AddClipChild(img);
      continue;
    }
    if (IsKind(child, ui::CStatic::Class()) || IsKind(child, ui::CButton::Class()) ||
        IsKind(child, ui::CTabCtrl::Class()))
      continue;
    AddClipChild(ui::CWnd::FromHandle(child));
  }
  return TRUE;
}

void CNvfDialog::SendToChildren(const char16_t* group, ui::LPARAM l) {
  SendMessageToDescendants(WM_APPLY_RESOURCE, reinterpret_cast<ui::WPARAM>(group), l, FALSE);
}

void CNvfDialog::SendToSelf(const char16_t* group, ui::LPARAM l) {
  SendMessage(WM_APPLY_RESOURCE, reinterpret_cast<ui::WPARAM>(group), l);
}

void CNvfDialog::ApplyXmlResources(ui::CWnd* root) {
  if (resource_flags_ == 0 || root == nullptr) return;
  PreApplyResources();
  if (resource_flags_ & ApplyFont) {
    SendToChildren(kGroupFont, 0);
    SendToSelf(kGroupFont, 0);
  }
  PostApplyFonts();
  ui::SIZE size;
  ui::RECT window{}, client{};
  GetWindowRect(&window);
  GetClientRect(&client);
  if ((GetStyle() & ui::WS_POPUP) && GetWindowSize(m_hWnd, size, ui::SIZE{0, 0})) {
    const int extra_w = (window.right - window.left) - (client.right - client.left);
    const int extra_h = (window.bottom - window.top) - (client.bottom - client.top);
    SetWindowPos(nullptr, 0, 0, size.cx + extra_w, size.cy + extra_h,
                 ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
  }
  if (resource_flags_ & ApplyLayout) {
    for (ui::HWND child : Children(m_hWnd)) {
      ApplyEnableVisible(child);
      int corners[2], offsets[2][2];
      if (GetWindowPosition(child, corners, offsets)) {
        std::unique_ptr<MovePolicy> policy = MakeMovePolicy(corners, offsets);
        if (policy) SetMovePolicy(ui::CWnd::FromHandle(child), *policy);
      }
    }
    int values[4];
    if (GetDrawMethod(m_hWnd, values)) SetBackgroundDrawer(SplitBltDrawer(values[0], values[1], values[2], values[3]));
    SendToChildren(kGroupBgColor, 0);
    SendToSelf(kGroupBgColor, 0);
    SendToChildren(kGroupImage, 1);
    SendToSelf(kGroupImage, 0);
  }
  if (resource_flags_ & ApplyText) {
    std::vector<ui::HWND> windows = {root->m_hWnd};
    for (ui::HWND child : Children(root->m_hWnd)) windows.push_back(child);
    for (ui::HWND w : windows) {
      const std::u16string tip = GetTooltipText(w);
      if (tip != kResourceNotFound && !tip.empty()) SetToolTip(static_cast<ui::UINT>(ui::GetDlgCtrlID(w)), tip, FALSE);
    }
    ApplyTooltipStyle(root->m_hWnd, !tooltips_.empty());
  }
  if (resource_flags_ & ApplyLayout) {
    SendToSelf(kGroupLContainer, 0);
    SendToChildren(kGroupOther, 0);
    SendToSelf(kGroupOther, 1);
  }
  if (resource_flags_ & ApplyText) {
    SendToChildren(kGroupCaption, 0);
    SendToSelf(kGroupCaption, 0);
  }
}

ui::LRESULT CNvfDialog::OnApplyResource(const char16_t* group_text, ui::LPARAM l) {
  const std::u16string group = group_text != nullptr ? group_text : u"";
  XmlResAccessor* res = XmlResAccessor::GetInstance(0);
  if (res == nullptr) return 1;
  const std::u16string key = GetResourceKey(m_hWnd);
  if (group == kGroupCaption) {
    const std::u16string caption = res->GetAttribute(key, kAttrCaption, 0);
    if (caption != kResourceNotFound) SetWindowText(caption);
  } else if (group == kGroupFont) {
    ApplyResourceFont(m_hWnd);
  } else if (group == kGroupImage) {
    if (l != 0) return 1;
    std::u16string paths[kImagePathCount];
    if (!GetImagePaths(m_hWnd, paths)) return 1;
    CNvfFileFind find;
    if (find.FindFile(paths[0].c_str())) {
      image_name_ = paths[0];
    } else {
      res->ReportFormatError(key, kAttrImage, u"Error \"" + paths[0] + u"\"");
    }
  } else if (group == kGroupBgColor) {
    const std::u16string color = res->GetAttribute(key, kAttrColor, 0);
    if (color != kResourceNotFound) SetBackgroundColor(ParseColor(color));
  }
  return 1;
}

void CNvfDialog::SetBackgroundColor(COLORREF color) {
  back_color_ = color;
  back_set_ = TRUE;
}

void CNvfDialog::SetBackgroundDrawer(const BkgDrawer& drawer) { drawer_.reset(drawer.Clone()); }

void CNvfDialog::LoadBackgroundImage(const std::u16string& path) {
  std::unique_ptr<CImage> image = CreateImageFromFile(path);
  if (!image) return;
  image_rect_ = ui::RECT{0, 0, image->Width(), image->Height()};
  {
    ui::CClientDC window_dc(this);
    image_dc_ = std::make_unique<CMemDC>(&window_dc, image->Width(), image->Height());
    image->Draw(image_dc_.get(), image_dc_.get());
  }
  image_name_ = path;
  cached_client_ = ui::RECT{};
  Invalidate(TRUE);
}

void CNvfDialog::ComposeBackground(const ui::RECT& client) {
  if (!Empty(cached_client_) && Same(client, cached_client_)) return;
  composed_dc_.reset();
  try {
    ui::CClientDC window_dc(this);
    composed_dc_ = std::make_unique<CMemDC>(&window_dc, client.right - client.left, client.bottom - client.top);
  } catch (const SystemError&) {
    return;
  }
  composed_dc_->FillSolidRect(ui::RECT{0, 0, client.right - client.left, client.bottom - client.top},
                              BackgroundColor());
  if (image_dc_ && drawer_) {
    drawer_->Draw(composed_dc_.get(), client, image_dc_.get(), image_rect_);
    cached_client_ = client;
  }
}

void CNvfDialog::DrawBackground(ui::CDC* dc, const ui::RECT& area) {
  if (!image_dc_ && image_name_ != kNoImage) {
    try {
      LoadBackgroundImage(image_name_);
    } catch (const std::exception& e) {
      // Any image error (not only a file's) shows the colour only: nothing
      // may leave a paint.
      TraceFormatA(1024, "[ZEL] uikit: background image %s not shown: %s\n", ToUtf8(image_name_).c_str(),
                   e.what());
      image_name_ = kNoImage;
    }
  }
  ui::RECT client{};
  GetClientRect(&client);
  // Only screen DCs leave the clip list out; a memory DC (a control taking
  // the background under it) gets the whole background.
  if (dynamic_cast<CMemDC*>(dc) == nullptr && ui::WindowFromDC(dc->GetSafeHdc()) != nullptr) {
    if (first_erase_) {
      first_erase_ = false;
    } else {
      for (ui::CWnd* child : clip_list_) {
        if (child == nullptr || !ui::IsWindow(child->m_hWnd) || !child->IsWindowVisible()) continue;
        ui::RECT r{};
        child->GetWindowRect(&r);
        ScreenToClient(&r);
        dc->ExcludeClipRect(r);
      }
    }
  }
  const int w = area.right - area.left, h = area.bottom - area.top;
  if (image_name_ != kNoImage) {
    ComposeBackground(client);
    if (composed_dc_) {
      DrawPictures(composed_dc_.get(), client, area);
      dc->BitBlt(area.left, area.top, w, h, composed_dc_.get(), 0, 0, ui::SRCCOPY);
    }
    return;
  }
  try {
    CMemDC temp(dc, w, h);
    temp.FillSolidRect(ui::RECT{0, 0, w, h}, BackgroundColor());
    DrawPictures(&temp, client, area);
    dc->BitBlt(area.left, area.top, w, h, &temp, 0, 0, ui::SRCCOPY);
  } catch (const SystemError&) {
  }
}

void CNvfDialog::DrawPictures(ui::CDC* dc, const ui::RECT& client, const ui::RECT& clip) {
  for (ui::HWND child : Children(m_hWnd)) {
    auto* picture = dynamic_cast<CNvfPicture*>(ui::CWnd::FromHandlePermanent(child));
    if (picture == nullptr || !picture->IsWindowVisible() || !picture->IsParentDrawn() || !picture->HasRendering())
      continue;
    ui::RECT r{};
    auto it = std::find_if(moves_.begin(), moves_.end(), [&](const MoveEntry& e) { return e.control == picture; });
    if (it != moves_.end() && it->policy) {
      it->policy->Calc(r, client);
    } else {
      picture->GetWindowRect(&r);
      ScreenToClient(&r);
    }
    r.left = std::max(r.left, clip.left);
    r.top = std::max(r.top, clip.top);
    r.right = std::min(r.right, clip.right);
    r.bottom = std::min(r.bottom, clip.bottom);
    if (r.right > r.left && r.bottom > r.top) picture->PaintOnto(dc, r);
  }
}

void CNvfDialog::ReleaseBackground(BOOL recurse) {
  image_dc_.reset();
  composed_dc_.reset();
  cached_client_ = ui::RECT{};
  if (!recurse) return;
  for (auto& e : moves_) {
    auto* dlg = dynamic_cast<CNvfDialog*>(e.control);
    if (dlg != nullptr) dlg->ReleaseBackground(TRUE);
  }
}

void CNvfDialog::SetMovePolicy(ui::CWnd* control, const MovePolicy& prototype) {
  if (control == nullptr) return;
  OrOutOfMemory([&] {
    auto it = std::find_if(moves_.begin(), moves_.end(), [&](const MoveEntry& e) { return e.control == control; });
    if (it == moves_.end()) {
      moves_.push_back(MoveEntry{control, nullptr});
      it = moves_.end() - 1;
    }
    it->policy.reset(prototype.Clone());
  });
  ui::RECT client{}, r{};
  GetClientRect(&client);
  prototype.Calc(r, client);
  control->MoveWindow(r, TRUE);
}

void CNvfDialog::RemoveMovePolicy(ui::CWnd* control) {
  std::erase_if(moves_, [&](const MoveEntry& e) { return e.control == control; });
}

void CNvfDialog::AddClipChild(ui::CWnd* child) {
  if (child == nullptr || std::find(clip_list_.begin(), clip_list_.end(), child) != clip_list_.end()) return;
  OrOutOfMemory([&] { clip_list_.push_back(child); });
}

void CNvfDialog::RemoveClipChild(ui::CWnd* child) { std::erase(clip_list_, child); }

void CNvfDialog::OnSize(int cx, int cy) {
  ui::HDWP block = ui::BeginDeferWindowPos(static_cast<int>(moves_.size()));
  const ui::RECT client{0, 0, cx, cy};
  for (auto& e : moves_) {
    if (!e.policy || e.control == nullptr || block == nullptr) continue;
    ui::RECT r{};
    e.policy->Calc(r, client);
    block = ui::DeferWindowPos(block, e.control->m_hWnd, nullptr, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
  }
  if (block != nullptr) ui::EndDeferWindowPos(block);
  if (drawer_) Invalidate(drawer_->NeedsErase());
}

void CNvfDialog::SetToolTip(ui::UINT id, const std::u16string& text, BOOL no_prefix) {
  auto it = std::find_if(tooltips_.begin(), tooltips_.end(), [&](const TooltipEntry& e) { return e.id == id; });
  if (text.empty()) {
    if (it != tooltips_.end()) tooltips_.erase(it);
    return;
  }
  OrOutOfMemory([&] {
    if (it == tooltips_.end()) {
      tooltips_.push_back(TooltipEntry{id, text, no_prefix});
    } else {
      it->text = text;
      it->no_prefix = no_prefix;
    }
  });
}

ui::LRESULT CNvfDialog::OnNeedText(ui::NMHDR* hdr) {
  auto* info = reinterpret_cast<ui::NMTTDISPINFOW*>(hdr);
  const ui::HWND tip = GetThreadToolTip();
  if (tip != nullptr) ui::SendMessageW(tip, ui::TTM_SETMAXTIPWIDTH, 0, ui::GetSystemMetrics(ui::SM_CXSCREEN));
  if ((info->uFlags & ui::TTF_IDISHWND) == 0) return FALSE;
  const auto control = reinterpret_cast<ui::HWND>(hdr->idFrom);
  const int id = ui::GetDlgCtrlID(control);
  if (id == 0) return FALSE;
  if (IsKind(control, ui::CStatic::Class()) &&
      (ui::GetWindowLongPtrW(control, ui::GWL_STYLE) & ui::SS_NOTIFY) == 0)
    return FALSE;
  auto it = std::find_if(tooltips_.begin(), tooltips_.end(),
                         [&](const TooltipEntry& e) { return e.id == static_cast<ui::UINT>(id); });
  static char16_t empty[1] = {0};
  info->lpszText = it != tooltips_.end() ? it->text.data() : empty;
  info->hinst = nullptr;
  if (tip != nullptr) {
    const ui::LONG_PTR style = ui::GetWindowLongPtrW(tip, ui::GWL_STYLE);
    const bool no_prefix = it != tooltips_.end() && it->no_prefix;
    ui::SetWindowLongPtrW(tip, ui::GWL_STYLE,
                          no_prefix ? (style | ui::TTS_NOPREFIX) : (style & ~static_cast<ui::LONG_PTR>(ui::TTS_NOPREFIX)));
  }
  return TRUE;
}

void CNvfDialog::AddRadioPage(ui::UINT radio_id, ui::CWnd* page, ui::UINT template_id, const std::u16string& title) {
  OrOutOfMemory([&] {
    auto it = std::find_if(radio_pages_.begin(), radio_pages_.end(),
                           [&](const RadioPage& p) { return p.radio_id == radio_id; });
    if (it == radio_pages_.end()) {
      radio_pages_.push_back(RadioPage{radio_id, page, title, template_id});
    } else {
      it->page = page;
      it->title = title;
      it->template_id = template_id;
    }
  });
  if (radio_pages_.size() == 1) {
    first_radio_ = last_radio_ = radio_id;
  } else {
    first_radio_ = std::min(first_radio_, radio_id);
    last_radio_ = std::max(last_radio_, radio_id);
  }
}

void CNvfDialog::AddRadioPage(ui::UINT radio_id, ui::CWnd* page) { AddRadioPage(radio_id, page, 0, u""); }

ui::UINT CNvfDialog::GetSelectedRadio() {
  if (first_radio_ == last_radio_) return first_radio_;
  return static_cast<ui::UINT>(GetCheckedRadioButton(static_cast<int>(first_radio_), static_cast<int>(last_radio_)));
}

void CNvfDialog::SelectRadio(ui::UINT radio_id) {
  if (radio_id < first_radio_ || radio_id > last_radio_) return;
  CheckRadioButton(static_cast<int>(first_radio_), static_cast<int>(last_radio_), static_cast<int>(radio_id));
  UpdateRadioPages();
}

ui::CWnd* CNvfDialog::GetActivePage() {
  if (radio_pages_.empty()) return nullptr;
  const ui::UINT selected = GetSelectedRadio();
  for (auto& p : radio_pages_)
    if (p.radio_id == selected) return p.page;
  return nullptr;
}

void CNvfDialog::UpdateRadioPages() {
  if (radio_pages_.empty()) return;
  for (auto& entry : radio_pages_) {
    const ui::UINT selected = GetSelectedRadio();
    ui::CWnd* page = entry.page;
    if (page == nullptr) continue;
    if (entry.radio_id == selected && !ui::IsWindow(page->m_hWnd)) {
      if (auto* nvf = dynamic_cast<CNvfDialog*>(page)) {
        nvf->CreateWithTitle(entry.title, entry.template_id, this);
      } else if (auto* dlg = dynamic_cast<ui::CDialog*>(page)) {
        dlg->Create(entry.template_id, this);
      }
      if (ui::IsWindow(page->m_hWnd)) {
        int corners[2], offsets[2][2];
        if (GetWindowPosition(page->m_hWnd, corners, offsets)) {
          std::unique_ptr<MovePolicy> policy = MakeMovePolicy(corners, offsets);
          if (policy) SetMovePolicy(page, *policy);
        }
        const std::u16string tip = GetTooltipText(page->m_hWnd);
        if (tip != kResourceNotFound && !tip.empty())
          SetToolTip(static_cast<ui::UINT>(page->GetDlgCtrlID()), tip, FALSE);
      }
    }
    if (ui::IsWindow(page->m_hWnd)) {
      const bool on = entry.radio_id == selected;
      page->EnableWindow(on ? TRUE : FALSE);
      page->ShowWindow(on ? ui::SW_SHOW : ui::SW_HIDE);
    }
  }
  const ui::UINT now = GetSelectedRadio();
  if (last_selected_ != 0 && now != last_selected_) OnRadioPageChanged();
  last_selected_ = now;
}

BOOL CNvfDialog::CreateWithTitle(const std::u16string& title, ui::UINT template_id, ui::CWnd* parent) {
  m_lpszTemplateName = ui::MAKEINTRESOURCEW(template_id);
  if (m_nIDHelp == 0) m_nIDHelp = template_id;
  std::span<const std::uint8_t> bytes;
  if (!ui::FindResourceBytes(ui::GetResourceInstance(), m_lpszTemplateName, ui::MAKEINTRESOURCEW(ui::RT_DIALOG),
                             &bytes))
    return FALSE;
  std::vector<std::uint8_t> copy;
  if (ui::CopyDialogTemplateWithTitle(bytes, title.c_str(), &copy) != ui::kTemplateOk) return FALSE;
  title_template_ = std::move(copy);
  return CreateIndirect(title_template_.data(), title_template_.size(), parent);
}

void CNvfDialog::OnOK() {
  if (GetStyle() & ui::WS_POPUP) ui::CDialog::OnOK();
}

void CNvfDialog::OnCancel() {
  if (GetStyle() & ui::WS_POPUP) ui::CDialog::OnCancel();
}

void CNvfDialog::OnDestroyWindow() {
  XmlResAccessor* res = XmlResAccessor::GetInstance(0);
  if (res != nullptr) {
    for (ui::HWND child : Children(m_hWnd)) res->ForgetWindow(child);
    res->ForgetWindow(m_hWnd);
  }
}

ui::LRESULT CNvfDialog::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  try {
    switch (msg) {
      case WM_APPLY_RESOURCE:
        return OnApplyResource(reinterpret_cast<const char16_t*>(w), l);
      case ui::WM_ERASEBKGND: {
        ui::CDC dc;
        dc.Attach(reinterpret_cast<ui::HDC>(w));
        ui::RECT client{};
        GetClientRect(&client);
        DrawBackground(&dc, client);
        dc.Detach();
        return TRUE;
      }
      case ui::WM_PAINT: {
        ui::CPaintDC dc(this);
        if (!Empty(dc.m_ps.rcPaint)) OnPaintOver(&dc, dc.m_ps.rcPaint);
        return 0;
      }
      case ui::WM_SIZE: {
        const ui::LRESULT r = ui::CDialog::WindowProc(msg, w, l);
        OnSize(static_cast<int>(l & 0xFFFF), static_cast<int>((l >> 16) & 0xFFFF));
        return r;
      }
      case ui::WM_CTLCOLORDLG:
        if (!Empty(image_rect_)) {
          ui::SetBkMode(reinterpret_cast<ui::HDC>(w), ui::TRANSPARENT);
          return reinterpret_cast<ui::LRESULT>(ui::GetStockObject(ui::NULL_BRUSH));
        }
        break;
      case ui::WM_SHOWWINDOW:
        if (w == 0) ReleaseBackground(TRUE);
        break;
      case ui::WM_DESTROY: {
        OnDestroyWindow();
        const ui::LRESULT r = ui::CDialog::WindowProc(msg, w, l);
        moves_.clear();
        return r;
      }
      case ui::WM_NOTIFY: {
        auto* hdr = reinterpret_cast<ui::NMHDR*>(l);
        if (hdr != nullptr && hdr->code == ui::TTN_NEEDTEXTW && w == 0) return OnNeedText(hdr);
        break;
      }
      case ui::WM_COMMAND: {
        const ui::UINT id = static_cast<ui::UINT>(w & 0xFFFF);
        if (((w >> 16) & 0xFFFF) == 0 && !radio_pages_.empty() && id >= first_radio_ && id <= last_radio_)
          UpdateRadioPages();
        break;
      }
      default:
        break;
    }
  } catch (const std::exception&) {
    return 0;
  }
  return ui::CDialog::WindowProc(msg, w, l);
}

}  // namespace zel::uikit
