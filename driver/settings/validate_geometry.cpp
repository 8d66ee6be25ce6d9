// The page rebuild: the print resolution from the mode record, the document
// and output page metrics in dots, the scaled document page, the scale
// percentage; the record fields the user interface and the despooler read.
#include <algorithm>
#include <array>
#include <cstring>

#include "driver/settings/data.h"

namespace {

// The working record of the recompute (dword offsets of its 108 bytes).
enum : std::size_t {
  kOutSize = 0,
  kOutMargins = 2,
  kOutScalar = 6,
  kOutAdditions = 7,
  kDocSize = 11,
  kDocMargins = 13,
  kScaledSize = 17,
  kScaledMargins = 19,
  kTarget = 23,
  kExtent = 25,
  kGeometryDwords = 27,
};

using Geometry = std::array<std::int32_t, kGeometryDwords>;

// Situation codes whose scaled page keeps no right and bottom margins.
constexpr std::array<std::uint16_t, 7> kNoTrailingMargins = {6, 22, 33, 34, 8214, 8225, 8226};
// Situation codes whose percentage comes from a second computation at
// 100 percent.
constexpr std::array<std::uint16_t, 14> kSecondComputation = {4,  5,  8,  9,  20,   21,   24,
                                                              25, 32, 33, 8212, 8213, 8224, 8225};

template <std::size_t N>
bool OneOf(const std::array<std::uint16_t, N>& codes, std::uint16_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

std::int32_t Dots(std::int64_t v, std::uint32_t resolution) {
  return static_cast<std::int32_t>(v * resolution / 360);
}

// v x to / from, 0 when from is 0.
std::int32_t Rescale(std::int64_t v, std::int64_t to, std::int64_t from, bool rounded) {
  if (from == 0) return 0;
  return static_cast<std::int32_t>((v * to + (rounded ? from / 2 : 0)) / from);
}

}  // namespace

// ---- Page metrics ----

std::int32_t CData::GetBindingMargin360() {
  const std::int32_t margin = GetDmBindingMargin();
  return TestBitsDmDuplexFlags(16) ? margin * 360 / 254 : margin * 360 / 100;
}

int CData::GetPageMetrics(int which, std::int32_t size[2], std::int32_t margins[4], std::int32_t additions[4],
                          std::int32_t* scalar) {
  std::fill(size, size + 2, 0);
  std::fill(margins, margins + 4, 0);
  std::fill(additions, additions + 4, 0);
  *scalar = 0;
  if (which == 255) return 1;
  if (which != 0) {
    const auto paper = static_cast<std::int32_t>(GetDmOutputPaper());
    MeasurePaper(paper, size, which);
    GetPaperMargins(paper, 1, margins, scalar);
  } else {
    PaperSize360(GetDmPaperSize(), size);
    if (TestBitsDmScalingFlags(2 | 8) && GetDmLayout() > 0) return 1;
    GetPaperMargins(GetDmPaperSize(), 0, margins, scalar);
  }
  // The binding addition: duplex without binding and without bit 32.
  if (!IsDuplexOn() || TestBitsDmDuplexFlags(1) || TestBitsDmDuplexFlags(32)) return 1;
  const std::int32_t a = GetBindingMargin360();
  const bool portrait = GetDmOrientation() == 1;
  const bool turned = GetDmLayout() == 2 && static_cast<std::int64_t>(size[0]) - margins[2] - margins[0] <
                                                static_cast<std::int64_t>(size[1]) - margins[3] - margins[1];
  const std::uint32_t edge = GetDmBindingEdge();
  std::size_t side = 0;
  if (portrait != turned)
    side = edge == 1 ? 2 : edge == 2 ? 1 : 0;
  else
    side = edge == 0 ? 1 : edge == 1 ? 3 : edge == 2 ? 2 : 0;
  if (margins[side] < a) {
    additions[side] = a - margins[side];
    margins[side] = a;
  }
  return 1;
}

int CData::GetPaperSizeTenths(std::int32_t size[2], int which) {
  const std::int32_t paper = which == 2 ? static_cast<std::int32_t>(GetDmOutputPaper()) : GetDmPaperSize();
  std::int32_t s[2] = {};
  MeasurePaper(paper, s, 0);
  size[0] = (s[0] * 254 + 180) / 360;
  size[1] = (s[1] * 254 + 180) / 360;
  return 1;
}

// ---- The recompute ----

void CData::ComputeGeometryFields() {
  // The resolution of the current mode record.
  std::uint32_t x = 0, y = 0;
  std::uint32_t modes = 0;
  const std::uint32_t mode = CurrentModeRecordIndex();
  std::int16_t pair[2] = {};
  if (GetModeCount(&modes) && mode < modes && mode <= 0xFFFF &&
      CopyMode320Block40(static_cast<std::uint16_t>(mode), pair, sizeof pair)) {
    x = static_cast<std::uint16_t>(pair[0]);
    y = static_cast<std::uint16_t>(pair[1]);
  }
  if (x == 0 || y == 0) x = y = 360;
  if (GetDmLayout() < 0) {
    if (x == 720 && y == 720) x = y = 360;
    if (x == 540 && y == 540) x = y = 270;
  }
  SetDmPrintQuality(static_cast<std::int32_t>(x));
  SetDmYResolution(static_cast<std::int32_t>(y));
  SetDmResolution(x, y);

  Geometry g{};
  const auto in_dots = [&](int which, std::size_t size_at, std::size_t margins_at, std::int32_t* scalar,
                           std::int32_t* additions) {
    std::int32_t s[2], m[4], a[4], c = 0;
    GetPageMetrics(which, s, m, a, &c);
    g[size_at] = Dots(s[0], x);
    g[size_at + 1] = Dots(s[1], y);
    g[margins_at] = Dots(m[0], x);
    g[margins_at + 1] = Dots(m[1], y);
    g[margins_at + 2] = Dots(m[2], x);
    g[margins_at + 3] = Dots(m[3], y);
    *scalar = Dots(c, y);
    additions[0] = Dots(a[0], x);
    additions[1] = Dots(a[1], y);
    additions[2] = Dots(a[2], x);
    additions[3] = Dots(a[3], y);
  };
  in_dots(0, kDocSize, kDocMargins, &g[kOutScalar], &g[kOutAdditions]);
  in_dots(1, kOutSize, kOutMargins, &g[kOutScalar], &g[kOutAdditions]);
  const std::int32_t image[2] = {g[kDocSize] - g[kDocMargins + 2] - g[kDocMargins],
                                 g[kDocSize + 1] - g[kDocMargins + 3] - g[kDocMargins + 1]};
  const std::int32_t area[2] = {g[kOutSize] - g[kOutMargins + 2] - g[kOutMargins],
                                g[kOutSize + 1] - g[kOutMargins + 3] - g[kOutMargins + 1]};
  ComputeLayoutScale(image, area, g.data(), &g[kTarget], &g[kExtent]);

  const std::int64_t tx = g[kTarget], ty = g[kTarget + 1];
  if (tx == x && ty == y) {
    std::copy_n(&g[kDocSize], 2, &g[kScaledSize]);
    std::copy_n(&g[kDocMargins], 4, &g[kScaledMargins]);
  } else {
    g[kScaledSize] = Rescale(g[kDocSize], tx, x, false);
    g[kScaledSize + 1] = Rescale(g[kDocSize + 1], ty, y, false);
    g[kScaledMargins] = Rescale(g[kDocMargins], tx, x, true);
    g[kScaledMargins + 1] = Rescale(g[kDocMargins + 1], ty, y, true);
    if (OneOf(kNoTrailingMargins, GetPageSituationCode())) {
      g[kScaledMargins + 2] = g[kScaledMargins + 3] = 0;
    } else {
      g[kScaledMargins + 2] = std::max(0, g[kScaledSize] - g[kExtent] - g[kScaledMargins]);
      g[kScaledMargins + 3] = std::max(0, g[kScaledSize + 1] - g[kExtent + 1] - g[kScaledMargins + 1]);
    }
  }

  Set780(static_cast<std::uint32_t>(g[kOutScalar]));
  Set792(static_cast<std::uint32_t>(g[kExtent]));
  Set796(static_cast<std::uint32_t>(g[kExtent + 1]));
  SetGeometry800(&g[kTarget]);
  SetGeometry808(&g[kOutSize]);
  SetGeometry816(&g[kOutMargins]);
  SetGeometry832(&g[kOutAdditions]);
  SetGeometry848(&g[kScaledSize]);
  SetGeometry856(&g[kScaledMargins]);
}

void CData::RecomputeGeometry() {
  GeometryMemo& memo = geometry_memo_;
  std::uint8_t* record = GetPrivateRecord();
  if (!memo.on || !record || CDevMode::GetRecord() != record || IsRecordBorrowed()) {
    RebuildGeometry();
    return;
  }
  if (memo.valid && std::memcmp(record, memo.before.data(), kDevModeSize) == 0) {
    std::memcpy(record, memo.after.data(), kDevModeSize);
    return;
  }
  std::memcpy(memo.before.data(), record, kDevModeSize);
  RebuildGeometry();
  memo.valid = GetPrivateRecord() == record && CDevMode::GetRecord() == record && !IsRecordBorrowed();
  if (memo.valid) std::memcpy(memo.after.data(), record, kDevModeSize);
}

void CData::RebuildGeometry() {
  ComputeGeometryFields();
  if (TestBitsDmScalingFlags(8)) {
    SetDmScalePercent(static_cast<std::uint32_t>(std::clamp<std::int32_t>(GetDmScalePercent(), 10, 400)));
    return;
  }
  std::int32_t target[2] = {};
  GetGeometry800(target);
  std::uint32_t res[2] = {};
  GetDmResolution(&res[0], &res[1]);
  std::int64_t from[2] = {res[0], res[1]};
  std::int64_t to[2] = {target[0], target[1]};
  if (OneOf(kSecondComputation, GetPageSituationCode())) {
    from[0] = target[0];
    from[1] = target[1];
    // A borrow in progress would be undone by another: the second
    // computation then runs on the record as it is, which gives the
    // stored target again.
    if (!IsRecordBorrowed()) {
      std::array<std::uint8_t, kDevModeSize> copy;
      std::memcpy(copy.data(), GetPrivateRecord(), kDevModeSize);
      CDevMode temporary(copy.data());
      temporary.SetDmScalingFlags((temporary.GetDmScalingFlags() & ~(2u | 4u)) | 8u);
      temporary.SetDmScalePercent(100);
      if (BorrowRecord(copy.data())) {
        ComputeGeometryFields();
        GetGeometry800(target);
        RestoreRecord(nullptr);
      }
    }
    to[0] = target[0];
    to[1] = target[1];
  }
  // An axis whose divisor is 0 takes no part.
  std::int64_t percent = -1;
  for (int i = 0; i < 2; ++i) {
    if (from[i] == 0) continue;
    const std::int64_t p = (to[i] * 100 + from[i] / 2) / from[i];
    percent = percent < 0 ? p : std::min(percent, p);
  }
  if (percent < 0) return;
  SetDmScalePercent(static_cast<std::uint32_t>(std::clamp<std::int64_t>(percent, 1, 0xFFFF)));
}
