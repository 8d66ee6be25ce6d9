#pragma once
// The items of a chart page in drawing order and the job that carries them
// to the renderer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zel::chart {

enum ItemKind : uint16_t { kItemRect = 0, kItemText = 1 };
enum ItemUnit : uint16_t { kUnitPixel = 0, kUnitMillimetre = 1, kUnitInch = 2 };

class CInfo {
 public:
  explicit CInfo(uint16_t kind) : kind(kind) {}
  virtual ~CInfo() = default;
  uint16_t kind;
};

class CInfoRect : public CInfo {
 public:
  CInfoRect() : CInfo(kItemRect) {}
  uint16_t unit = kUnitPixel;
  double x = 0, y = 0, width = 0, height = 0;
  uint16_t filled = 1;
  double thickness = 0;
  uint16_t value_count = 0;
  uint32_t supplied_count = 0;  // 0: the outline takes the complementary colour
  std::vector<int32_t> values;  // value_count entries
};

class CInfoText : public CInfo {
 public:
  CInfoText() : CInfo(kItemText) {}
  uint16_t size = 0;
  uint16_t alignment = 0;
  uint16_t rotation = 0;
  uint16_t unit = kUnitPixel;
  double x = 0, y = 0, width = 0, height = 0;
  uint16_t value_count = 0;
  int32_t values[16] = {0, 0, 0, 255};
  std::u16string text;
};

struct ChartImageJob {
  char16_t input_path[1024] = {};
  char16_t output_path[1024] = {};
  uint16_t enlarge_x = 1;
  uint16_t enlarge_y = 1;
  uint16_t canvas_growth = 0;
  std::vector<std::unique_ptr<CInfo>> items;
};

}  // namespace zel::chart
