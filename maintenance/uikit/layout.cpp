#include "maintenance/uikit/layout.h"

#include <new>
#include <vector>

#include "maintenance/uikit/errors.h"
#include "maintenance/uikit/resource_values.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/text.h"
#include "platform/ui/window/window.h"

namespace zel::uikit {

namespace {

int CornerOf(std::u16string_view word) {
  static const char16_t* const kWords[] = {u"TopLeft", u"TopRight", u"BottomLeft", u"BottomRight"};
  for (int i = 0; i < 4; ++i)
    if (EqualsNoCase(word, kWords[i])) return i;
  return kTopLeft;
}

}  // namespace

PointCalculator* AbsolutePoint::Clone() const {
  auto* copy = new (std::nothrow) AbsolutePoint(*this);
  if (copy == nullptr) throw InsufficientMemory();
  return copy;
}

void AbsolutePoint::Calc(ui::POINT& out, const ui::RECT& r, const ui::POINT& other) const {
  switch (corner_) {
    case kTopLeft: out = {r.left + x_, r.top + y_}; break;
    case kTopRight: out = {r.right + x_, r.top + y_}; break;
    case kBottomLeft: out = {r.left + x_, r.bottom + y_}; break;
    case kBottomRight: out = {r.right + x_, r.bottom + y_}; break;
    case kCornerOther: out = {other.x + x_, other.y + y_}; break;
    default: break;
  }
}

MovePolicy::MovePolicy(const PointCalculator& top_left, const PointCalculator& bottom_right)
    : top_left_(top_left.Clone()), bottom_right_(bottom_right.Clone()) {}

MovePolicy::MovePolicy(const MovePolicy& other)
    : top_left_(other.top_left_->Clone()), bottom_right_(other.bottom_right_->Clone()) {}

MovePolicy::~MovePolicy() {
  bottom_right_.reset();
  top_left_.reset();
}

MovePolicy* MovePolicy::Clone() const {
  auto* copy = new (std::nothrow) MovePolicy(*this);
  if (copy == nullptr) throw InsufficientMemory();
  return copy;
}

void MovePolicy::Calc(ui::RECT& out, const ui::RECT& area) const {
  ui::POINT tl{}, br{};
  top_left_->Calc(tl, area, ui::POINT{});
  bottom_right_->Calc(br, area, tl);
  out = {tl.x, tl.y, br.x, br.y};
}

bool ParsePosition(std::u16string_view value, int corners[2], int offsets[2][2]) {
  XmlResAccessor& res = Resources();
  const std::size_t slash = value.find(u'/');
  if (value.empty() || slash == std::u16string_view::npos || value.size() - slash - 1 < 2) {
    res.ReportFormatError(value, kAttrPosition, u"FormatError : " + std::u16string(value));
    return false;
  }
  const std::u16string_view parts[2] = {value.substr(0, slash), value.substr(slash + 1)};
  for (int i = 0; i < 2; ++i) {
    const std::u16string_view part = parts[i];
    const std::size_t c1 = part.find(u',');
    const std::size_t c2 = c1 == std::u16string_view::npos ? c1 : part.find(u',', c1 + 1);
    if (c1 == std::u16string_view::npos || c1 == 0 || c2 == std::u16string_view::npos) {
      res.ReportFormatError(value, kAttrPosition, u"Need to specify 3 values for one position.");
      return false;
    }
    const std::u16string_view x = part.substr(c1 + 1, c2 - c1 - 1);
    const std::u16string_view y = part.substr(c2 + 1);
    if (!IsNumber(x) || !IsNumber(y)) {
      res.ReportFormatError(value, kAttrPosition, u"Not specified numerical value at position.");
      return false;
    }
    corners[i] = CornerOf(part.substr(0, c1));
    offsets[i][0] = NumberValue(x);
    offsets[i][1] = NumberValue(y);
  }
  return true;
}

std::unique_ptr<MovePolicy> MakeMovePolicy(const int corners[2], const int offsets[2][2]) {
  const AbsolutePoint tl(corners[0], offsets[0][0], offsets[0][1]);
  const AbsolutePoint br(corners[1], offsets[1][0], offsets[1][1]);
  return std::make_unique<MovePolicy>(tl, br);
}

MovePolicy* NewMovePolicy(std::u16string_view position) {
  int corners[2];
  int offsets[2][2];
  if (!ParsePosition(position, corners, offsets)) return nullptr;
  return MakeMovePolicy(corners, offsets).release();
}

bool GetPosition(std::u16string_view key, int corners[2], int offsets[2][2]) {
  const std::u16string value = Resources().GetAttribute(key, kAttrPosition, 0);
  if (value == kResourceNotFound) return false;
  return ParsePosition(value, corners, offsets);
}

bool GetWindowPosition(ui::HWND window, int corners[2], int offsets[2][2]) {
  return GetPosition(GetResourceKey(window), corners, offsets);
}

bool GetControlSize(std::u16string_view key, ui::SIZE& out, const ui::SIZE& extent) {
  if (key.empty()) return false;
  XmlResAccessor& res = Resources();
  const std::u16string value = res.GetAttribute(key, kAttrSize, 0);
  if (value != kResourceNotFound) {
    std::vector<std::u16string> parts;
    if (SplitText(value, u',', parts, 2) != 2) {
      res.ReportFormatError(key, kAttrSize, u"Format Error");
      return false;
    }
    for (const auto& p : parts)
      if (!IsNumber(p)) {
        res.ReportFormatError(key, kAttrSize, p + u" : Format Error");
        return false;
      }
    out.cx = NumberValue(parts[0]) - extent.cx;
    out.cy = NumberValue(parts[1]) - extent.cy;
    return true;
  }
  const std::size_t dot = key.rfind(u'.');
  const std::u16string_view parent = dot == std::u16string_view::npos ? std::u16string_view() : key.substr(0, dot);
  ui::SIZE parent_size{};
  if (!GetControlSize(parent, parent_size, extent)) return false;
  int corners[2];
  int offsets[2][2];
  // Without a Position the size stays unsettled.
  if (!GetPosition(key, corners, offsets)) return false;
  ui::RECT r{};
  MakeMovePolicy(corners, offsets)->Calc(r, ui::RECT{0, 0, parent_size.cx, parent_size.cy});
  out.cx = r.right - r.left;
  out.cy = r.bottom - r.top;
  return true;
}

bool GetWindowSize(ui::HWND window, ui::SIZE& out, const ui::SIZE& extent) {
  return GetControlSize(GetResourceKey(window), out, extent);
}

bool GetDrawMethod(ui::HWND window, int values[4]) {
  XmlResAccessor& res = Resources();
  const std::u16string key = GetResourceKey(window);
  const std::u16string value = res.GetAttribute(key, kAttrDrawMethod, 0);
  if (value == kResourceNotFound) return false;
  std::vector<std::u16string> parts;
  SplitText(value, u',', parts);
  for (int i = 0; i < 4; ++i) {
    const std::u16string& p = parts[static_cast<std::size_t>(i) % parts.size()];
    if (!IsNumber(p)) {
      res.ReportFormatError(key, kAttrDrawMethod, u"Specify numerical value at DrawMethod, please.");
      return false;
    }
    const int v = NumberValue(p);
    if (v < 0) {
      res.ReportFormatError(key, kAttrDrawMethod, u"Specify positive integer at DrawMethod, please.");
      return false;
    }
    values[i] = v;
  }
  return true;
}

void ApplyEnableVisible(ui::HWND window) {
  XmlResAccessor& res = Resources();
  const std::u16string key = GetResourceKey(window);
  const std::u16string enable = res.GetAttribute(key, kAttrEnable, 0);
  const std::u16string visible = res.GetAttribute(key, kAttrVisible, 0);
  ui::EnableWindow(window, EqualsNoCase(enable, u"false") ? 0 : 1);
  ui::ShowWindow(window, EqualsNoCase(visible, u"false") ? ui::SW_HIDE : ui::SW_SHOW);
}

}  // namespace zel::uikit
