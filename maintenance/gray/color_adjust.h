#pragma once
// The one gray-balance setting of a process (colour balance, density and a
// three-point gradation per component), the tables that turn a pattern
// choice into setting values, and the process-wide holder of the setting.
#include <cstdint>
#include <memory>
#include <vector>

namespace ZELGray {

class CSerializer;
struct RgbImage;

// One choice of a direction list: the component factors, the patch's place
// in a pattern chart and the label printed under it.
struct DirectionEntry {
  const char* label;
  int red, green, blue;
  int column, row;
};
inline constexpr int kDirectionCount = 13;
extern const DirectionEntry kDirections[kDirectionCount];

struct DensityEntry {
  const char* label;
  int density;
  int column, row;
};
inline constexpr int kDensityEntryCount = 11;
extern const DensityEntry kDensityEntries[kDensityEntryCount];

// Gradation layout: row 0 red, 1 green, 2 blue; columns 0 to 2 the input
// levels of P1, P2, P3, columns 3 to 5 their output levels.
inline constexpr int kGradationValues = 18;
inline constexpr int kDefaultLevels[3] = {64, 128, 191};  // 25, 50, 75 percent

class CColorAdjust {
 public:
  CColorAdjust();
  virtual ~CColorAdjust();
  CColorAdjust(const CColorAdjust&) = delete;
  CColorAdjust& operator=(const CColorAdjust&) = delete;

  // Applies the whole setting to the image in place through PhotoTune;
  // unchanged when PhotoTune is missing or nothing is set. Always true.
  virtual bool Apply(RgbImage& image);
  virtual bool Check() { return true; }
  virtual bool SaveTo(CSerializer& serializer, int paper_kind);
  virtual bool LoadFrom(CSerializer& serializer);
  virtual bool MakeBalanceChart(RgbImage& chart, const RgbImage& base, int amount);
  virtual bool MakeDensityChart(RgbImage& chart, const RgbImage& base);
  virtual bool MakeGradationChart(RgbImage& chart, const RgbImage& base, int amount, int x_offset);
  virtual void ClearBalance();
  virtual void ClearDensity();
  virtual void ClearGradation();
  virtual void ClearAll();
  virtual void SetBalance(std::int8_t red, std::int8_t green, std::int8_t blue);
  virtual void SetBalancePattern(int direction, int amount);
  virtual void SetDensity(std::int32_t value);
  virtual void AddBalancePattern(int direction, int amount);
  virtual void SetGradationColumn(int column, std::int32_t red, std::int32_t green, std::int32_t blue);
  virtual void SetGradationPattern(int d1, int a1, int l1, int d2, int a2, int l2, int d3, int a3, int l3);
  virtual std::int32_t GetRed() const;
  virtual std::int32_t GetGreen() const;
  virtual std::int32_t GetBlue() const;
  virtual std::int32_t GetDensity() const;
  virtual std::vector<std::int32_t> GetInputLevelsRed() const { return Levels(0, 0); }
  virtual std::vector<std::int32_t> GetInputLevelsGreen() const { return Levels(1, 0); }
  virtual std::vector<std::int32_t> GetInputLevelsBlue() const { return Levels(2, 0); }
  virtual std::vector<std::int32_t> GetOutputLevelsRed() const { return Levels(0, 3); }
  virtual std::vector<std::int32_t> GetOutputLevelsGreen() const { return Levels(1, 3); }
  virtual std::vector<std::int32_t> GetOutputLevelsBlue() const { return Levels(2, 3); }

  // The parts as PhotoTune takes them: null when absent.
  const std::int32_t* BalanceBlock() const;
  const std::int32_t* DensityBlock() const;
  const std::int32_t* GradationBlock() const;

 private:
  struct Setting {
    std::unique_ptr<std::int32_t[]> balance;    // 3
    std::unique_ptr<std::int32_t[]> density;    // 1
    std::unique_ptr<std::int32_t[]> gradation;  // 18, row by row
  };
  std::vector<std::int32_t> Levels(int row, int first_column) const;
  std::int32_t* Gradation();
  std::unique_ptr<Setting> m_pSetting;
};

// Holds the one model of the process.
class ApplicationFacade {
 public:
  virtual ~ApplicationFacade() = default;
  // The holder, created with an empty model when none exists.
  static ApplicationFacade* GetInstance();
  // True while a holder exists (a gray adjustment window is open).
  static bool Exists();
  // Destroys the holder and its model; a later GetInstance makes a new one.
  static void Destroy();
  CColorAdjust& Model() { return m_Model; }

 private:
  CColorAdjust m_Model;
};

// Percent 0..100 to a level 0..255 and back, rounded half up.
int PercentToLevel(double percent);
int LevelToPercent(int level);

}  // namespace ZELGray
