#pragma once
// The gradation file: the ink amounts of every patch of a calibration chart.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "calibration/datafiles/i_meas_file.h"

// Summary of a gradation file.
struct GradHeader {
  std::int32_t sets;        // NUMBER_OF_SETS, -1 when absent
  std::int32_t ink_number;  // INK_NUM, -1 when absent
  std::int16_t steps[16];   // NUMBER_OF_GRAD
};
static_assert(sizeof(GradHeader) == 40);

class CGradFile : public IMeasFile {
 public:
  static constexpr int kMaxColumns = 16;

  CGradFile();
  ~CGradFile() override = default;

  int GetHeader(GradHeader* header) const;
  int GetData(float* const* rows) override;
  int GetDataInt(std::int32_t* const* rows) override;
  int GetDataFlat(float* values) override;
  int GetDataFlatInt(std::int32_t* values) override;

  int Reset() override;
  int SetColumns(const char16_t* columns) override;
  int ParseHeaderLine(const char16_t* line) override;
  int ParseFormatLine(const char16_t* line) override;
  int ParseDataLine(const char16_t* line) override;
  // Gradation files are not written: -1.
  int WriteHeader(std::u16string* out) override;
  int GetRowCount() const override;
  int GetColumnCount() const override;
  int FormatValue(int row, int column, char16_t* out) override;

 private:
  template <typename T>
  int CopyRows(T* const* rows);
  template <typename T>
  int CopyFlat(T* values);
  // The checks before values are handed out, in order; a set count that
  // differs from the rows read adds mismatch_flag.
  int CheckSets(bool null_output, std::uint32_t mismatch_flag);
  int InkValues() const;

  std::int32_t sets_ = -1;
  std::int32_t ink_number_ = -1;
  std::int16_t steps_[16] = {};
  std::int32_t column_count_ = 0;
  std::int32_t positions_[16];  // -1 no column, -2 expected, else position
  std::vector<std::array<std::int32_t, 16>> rows_;
  std::u16string names_[16];
};
