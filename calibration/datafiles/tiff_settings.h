#pragma once
// The chart settings file: where the patches, identification patches, texts
// and frames of a calibration chart go on the base chart image, and the
// colours of the identification digits.
#include <array>
#include <cstdint>
#include <vector>

#include "calibration/datafiles/ini_file.h"

struct TiffChartGrid {  // [Chart]
  std::int32_t Unit;    // 0 pixels, 1 millimetres, 2 inches
  double Width, Height, PosX, PosY;
  std::int32_t NumX, NumY;
};

struct TiffPatchPlacement {  // [Patch], [IDPatch]
  std::int32_t Num, Offset, OrderX, OrderY, Direction;
};

struct TiffTextBox {  // [Text], [IDText]
  double Width, Height, PosX, PosY;
  std::int32_t Size, Rotate, Arrange, NewLine;
};

struct TiffFrame {  // one frame of [Frame]
  double Width, Height, PosX, PosY;
  std::int32_t Size;
  bool Complementary;
  double Color[4];
};

struct TiffInkColor {  // one ink of [Color]
  std::int32_t Mode;
  double Values[3];
};

using TiffDuty = std::array<double, 7>;  // one digit of [Duty]

class CTiffSettings : public CIniFile {
 public:
  // Sections, for the completeness flags.
  enum Section { kChart, kPatch, kIDPatch, kIDText, kText, kDuty, kFrame, kColor, kSectionCount };

  explicit CTiffSettings(std::uint16_t chart_type);

  // 0, or -8 when the text cannot be read or [Chart] is missing, incomplete
  // or out of range. The other sections keep what was read of them.
  int Load(const NCBDataRef* ref);

  // Whether a section was read to its end.
  bool Complete(Section s) const { return complete_[s]; }

  std::uint16_t ChartType() const { return chart_type_; }
  const TiffChartGrid& Chart() const { return chart_; }
  const TiffPatchPlacement& Patch() const { return patch_; }
  const TiffPatchPlacement& IDPatch() const { return id_patch_; }
  const TiffTextBox& Text() const { return text_; }
  const TiffTextBox& IDText() const { return id_text_; }
  const std::vector<TiffDuty>& Duty() const { return duty_; }
  const std::vector<TiffFrame>& Frames() const { return frames_; }
  const std::vector<TiffInkColor>& Colors() const { return colors_; }

 private:
  void Clear();
  bool ReadChart(const NCBDataRef* ref);
  bool ReadPatch(const NCBDataRef* ref, const char16_t* section, TiffPatchPlacement& out);
  bool ReadText(const NCBDataRef* ref, const char16_t* section, TiffTextBox& out);
  bool ReadDuty(const NCBDataRef* ref);
  bool ReadFrames(const NCBDataRef* ref);
  bool ReadColors(const NCBDataRef* ref);

  std::uint16_t chart_type_;
  TiffChartGrid chart_{};
  TiffPatchPlacement patch_{};
  TiffPatchPlacement id_patch_{};
  TiffTextBox text_{};
  TiffTextBox id_text_{};
  std::vector<TiffDuty> duty_;
  std::vector<TiffFrame> frames_;
  std::vector<TiffInkColor> colors_;
  bool complete_[kSectionCount] = {};
};
