#pragma once
// The measurement file: the colour measured for every patch, as CIE L*a*b*
// or as a reflectance spectrum (380 to 730 nm in 10 nm steps).
#include <cstdint>
#include <vector>

#include "calibration/datafiles/i_meas_file.h"

// Header fields of a measurement file.
struct MeasHeader {
  std::int32_t normalized;
  std::int32_t sets;        // NUMBER_OF_SETS, -1 when absent
  std::int32_t row_length;  // LGOROWLENGTH, -1 when absent
  char16_t instrument[64];
  std::int32_t source_present;
  std::int32_t illumination;  // 0 D50, 1 other
  std::int32_t observer;      // 0 the 2 degree observer, 1 other
  std::int32_t white_base;    // 0 absolute, 1 other
  std::int32_t filter;        // 1 none, 2 UV cut, -1 other
  std::int16_t year, month, day, hour, minute, spare;
};
static_assert(sizeof(MeasHeader) == 172);

// Chart lines of a measurement file.
struct MeasChartInfo {
  char16_t serial[33];
  char16_t preset[32];
  char16_t chart_id[8];
  std::uint8_t temperature_unit;  // not 0: Celsius
  std::uint8_t unused[5];
  std::int16_t temperature;
  std::uint16_t humidity;
};
static_assert(sizeof(MeasChartInfo) == 156);

class CMeasFile : public IMeasFile {
 public:
  enum : std::int32_t { kSpectral = 0, kLab = 1 };
  static constexpr int kSpectralValues = 36;

  CMeasFile();
  ~CMeasFile() override = default;

  int GetHeader(MeasHeader* header) const;
  // Takes the header but its creation time (a written file states the time
  // of writing); -3 null or an instrument text of 64 characters or more.
  int SetHeader(const MeasHeader* header);
  // The chart lines to write; -3 null.
  int SetChartInfo(const MeasChartInfo* info);
  // 1 Lab (3 values a row), 0 spectral (36).
  void SetDataKind(std::int32_t kind);
  // Appends the first GetColumnCount() values; -3 null.
  int AddRow(const float* values);
  // The chart lines read; false when the file had none.
  bool GetChartInfo(MeasChartInfo* info) const;
  std::int32_t GetDataKind() const { return data_kind_; }

  int GetData(float* const* rows) override;
  // L*, a*, b* of every set, one after another; -3 null output, -4 no
  // values, their number differs from the number of sets, or not Lab.
  int GetLabValues(double* values);

  int Reset() override;
  int SetColumns(const char16_t* columns) override;
  int ParseHeaderLine(const char16_t* line) override;
  int ParseFormatLine(const char16_t* line) override;
  int ParseDataLine(const char16_t* line) override;
  int WriteHeader(std::u16string* out) override;
  int GetRowCount() const override;
  int GetColumnCount() const override;
  int FormatValue(int row, int column, char16_t* out) override;

 private:
  int ParseSource(const std::vector<std::u16string_view>& tokens);
  int CheckRows();

  MeasHeader header_{};
  MeasChartInfo chart_{};
  std::uint8_t chart_flag_ = 0;
  std::int32_t data_kind_ = kLab;
  std::vector<std::int32_t> positions_;
  std::int32_t row_count_ = -1;
  std::int32_t values_per_row_ = 0;
  std::int32_t format_columns_ = 0;
  std::vector<std::vector<float>> rows_;
};
