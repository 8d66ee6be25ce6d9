/*
 * Keeps the gray setting as three separately allocated blocks and applies it to images through
 * CDllGray. A setter creates its block on first use and a Clear method drops it; an absent block
 * reads as zero or as an empty list and goes to the library as null. The pattern setters look up a
 * direction's component factors and multiply them by an amount. ApplicationFacade owns the shared
 * model and hands out a plain pointer that is good until Destroy.
 */
#include "maintenance/gray/color_adjust.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "maintenance/gray/dll_gray.h"
#include "maintenance/gray/rgb_image.h"
#include "maintenance/gray/serializer.h"

namespace ZELGray {

// The twelve hues form a ring over two chart rows: row 1 from red to
// green-cyan, row 2 back from cyan to magenta-red.
const DirectionEntry kDirections[kDirectionCount] = {
    {"N", 0, 0, 0, 0, 0},     {"R", 1, 0, 0, 0, 1},    {"RY", 1, 0, -1, 1, 1}, {"Y", 0, 0, -1, 2, 1},
    {"YG", 0, 1, -1, 3, 1},   {"G", 0, 1, 0, 4, 1},    {"GC", -1, 1, 0, 5, 1}, {"C", -1, 0, 0, 5, 2},
    {"CB", -1, 0, 1, 4, 2},   {"B", 0, 0, 1, 3, 2},    {"BM", 0, -1, 1, 2, 2}, {"M", 0, -1, 0, 1, 2},
    {"MR", 1, -1, 0, 0, 2}};

// Rows 1 and 2 hold the plus and minus steps, with steps of equal size in the same column.
const DensityEntry kDensityEntries[kDensityEntryCount] = {
    {" N", 0, 0, 0},   {"D+1", 1, 0, 1},  {"D+2", 2, 1, 1},  {"D+3", 3, 2, 1},  {"D+4", 4, 3, 1}, {"D+5", 5, 4, 1},
    {"D-1", -1, 0, 2}, {"D-2", -2, 1, 2}, {"D-3", -3, 2, 2}, {"D-4", -4, 3, 2}, {"D-5", -5, 4, 2}};

namespace {

std::int32_t Clamp(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, 255)); }

// An index outside the table falls back to N, whose factors are all 0, so it adds no colour.
const DirectionEntry& Direction(int d) {
  return kDirections[d >= 0 && d < kDirectionCount ? d : 0];
}

// Returns the owning pointer by reference so that GetInstance can fill it and Destroy can empty
// it. Being a local static, it is set up on first use.
std::unique_ptr<ApplicationFacade>& Holder() {
  static std::unique_ptr<ApplicationFacade> holder;
  return holder;
}

}  // namespace

// Adding 0.5 before cutting off the fraction rounds half up: 50 percent is 127.5 and gives 128, 75
// percent is 191.25 and gives 191.
int PercentToLevel(double percent) {
  return static_cast<int>(std::clamp(std::trunc(percent * 255.0 / 100.0 + 0.5), 0.0, 255.0));
}

// A whole percent survives the trip to a level and back, but a level may not: 65 gives 25 percent,
// which gives 64.
int LevelToPercent(int level) {
  return static_cast<int>(std::clamp(std::trunc(level / 255.0 * 100.0 + 0.5), 0.0, 100.0));
}

ApplicationFacade* ApplicationFacade::GetInstance() {
  auto& holder = Holder();
  if (!holder) holder = std::make_unique<ApplicationFacade>();
  return holder.get();
}

bool ApplicationFacade::Exists() { return Holder() != nullptr; }

void ApplicationFacade::Destroy() { Holder().reset(); }

CColorAdjust::CColorAdjust() : m_pSetting(std::make_unique<Setting>()) {}
CColorAdjust::~CColorAdjust() = default;

// An unusable library or a failed Init leaves the image as it was and still returns true, so the
// result does not tell whether anything changed.
bool CColorAdjust::Apply(RgbImage& image) {
  CDllGray dll;
  if (!dll.Usable()) return true;
  ZELPTN_HANDLE handle = nullptr;
  if (dll.Init(BalanceBlock(), DensityBlock(), GradationBlock(), &handle) != ZELPTN_SUCCESS || handle == nullptr)
    return true;
  const std::size_t row = static_cast<std::size_t>(image.width) * 3;
  // Rows are packed at width × 3 bytes without padding. A buffer too small for its stated size is
  // skipped, and the handle is still closed below.
  if (image.width > 0 && image.pixels.size() >= row * static_cast<std::size_t>(image.height))
    for (int y = 0; y < image.height; ++y) {
      std::uint8_t* p = image.pixels.data() + row * y;
      dll.DoEnhance(handle, image.width, p, p);
    }
  dll.Exit(handle);
  return true;
}

bool CColorAdjust::SaveTo(CSerializer& serializer, int paper_kind) { return serializer.Save(*this, paper_kind); }
bool CColorAdjust::LoadFrom(CSerializer& serializer) { return serializer.Load(*this); }

void CColorAdjust::ClearBalance() { m_pSetting->balance.reset(); }
void CColorAdjust::ClearDensity() { m_pSetting->density.reset(); }
void CColorAdjust::ClearGradation() { m_pSetting->gradation.reset(); }
void CColorAdjust::ClearAll() {
  ClearBalance();
  ClearDensity();
  ClearGradation();
}

void CColorAdjust::SetBalance(std::int8_t red, std::int8_t green, std::int8_t blue) {
  if (!m_pSetting->balance) m_pSetting->balance = std::make_unique<std::int32_t[]>(3);
  m_pSetting->balance[0] = red;
  m_pSetting->balance[1] = green;
  m_pSetting->balance[2] = blue;
}

// Replaces the balance: direction 2 (RY) with amount 3 gives red 3, green 0, blue -3.
void CColorAdjust::SetBalancePattern(int direction, int amount) {
  const DirectionEntry& e = Direction(direction);
  SetBalance(static_cast<std::int8_t>(e.red * amount), static_cast<std::int8_t>(e.green * amount),
             static_cast<std::int8_t>(e.blue * amount));
}

// Adds to the present balance, so repeated calls accumulate: (1, 0, 0) plus direction 10 (BM) with
// amount 2 gives (1, -2, 2).
void CColorAdjust::AddBalancePattern(int direction, int amount) {
  const DirectionEntry& e = Direction(direction);
  SetBalance(static_cast<std::int8_t>(GetRed() + e.red * amount), static_cast<std::int8_t>(GetGreen() + e.green * amount),
             static_cast<std::int8_t>(GetBlue() + e.blue * amount));
}

void CColorAdjust::SetDensity(std::int32_t value) {
  if (!m_pSetting->density) m_pSetting->density = std::make_unique<std::int32_t[]>(1);
  m_pSetting->density[0] = value;
}

// Creates the block when absent, so the const readers go to the pointer directly instead. A new
// block is all zeros, outputs included, until its columns are written.
std::int32_t* CColorAdjust::Gradation() {
  if (!m_pSetting->gradation) {
    m_pSetting->gradation = std::make_unique<std::int32_t[]>(kGradationValues);
    std::memset(m_pSetting->gradation.get(), 0, kGradationValues * sizeof(std::int32_t));
  }
  return m_pSetting->gradation.get();
}

void CColorAdjust::SetGradationColumn(int column, std::int32_t red, std::int32_t green, std::int32_t blue) {
  // Tested before Gradation() is called, so a bad column does not create a block.
  if (column < 0 || column > 5) return;
  std::int32_t* g = Gradation();
  g[column] = Clamp(red);
  g[6 + column] = Clamp(green);
  g[12 + column] = Clamp(blue);
}

// For each point the input column gets the plain level and the output column the level shifted by
// the direction. Direction 5 (G), amount 10 and level 64 give inputs of 64 and outputs of 64, 74,
// 64.
void CColorAdjust::SetGradationPattern(int d1, int a1, int l1, int d2, int a2, int l2, int d3, int a3, int l3) {
  const int d[3] = {d1, d2, d3}, a[3] = {a1, a2, a3}, l[3] = {l1, l2, l3};
  for (int k = 0; k < 3; ++k) {
    const DirectionEntry& e = Direction(d[k]);
    SetGradationColumn(k, l[k], l[k], l[k]);
    SetGradationColumn(k + 3, static_cast<std::int64_t>(e.red) * a[k] + l[k],
                       static_cast<std::int64_t>(e.green) * a[k] + l[k],
                       static_cast<std::int64_t>(e.blue) * a[k] + l[k]);
  }
}

std::int32_t CColorAdjust::GetRed() const { return m_pSetting->balance ? m_pSetting->balance[0] : 0; }
std::int32_t CColorAdjust::GetGreen() const { return m_pSetting->balance ? m_pSetting->balance[1] : 0; }
std::int32_t CColorAdjust::GetBlue() const { return m_pSetting->balance ? m_pSetting->balance[2] : 0; }
std::int32_t CColorAdjust::GetDensity() const { return m_pSetting->density ? m_pSetting->density[0] : 0; }

// Row 1 with first column 3 reads values 9 to 11, the green outputs. The result is a copy, so a
// chart can keep it while it overwrites the gradation.
std::vector<std::int32_t> CColorAdjust::Levels(int row, int first_column) const {
  if (!m_pSetting->gradation) return {};
  const std::int32_t* g = m_pSetting->gradation.get() + row * 6 + first_column;
  return {g[0], g[1], g[2]};
}

// These pointers lead into the model's own memory and end when the matching Clear method drops the
// block.
const std::int32_t* CColorAdjust::BalanceBlock() const { return m_pSetting->balance.get(); }
const std::int32_t* CColorAdjust::DensityBlock() const { return m_pSetting->density.get(); }
const std::int32_t* CColorAdjust::GradationBlock() const { return m_pSetting->gradation.get(); }

}  // namespace ZELGray
