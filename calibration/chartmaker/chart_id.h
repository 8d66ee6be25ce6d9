#pragma once
// The identification of a chart page: the chart code with the preset and the
// printer serial (S0), packed into three numbers (N1, N2, N3), their octal
// digits (S2) and the running-sum digits the 17 identification patches show
// (S3). Functions return 0 or -3.
#include <cstdint>
#include <string>
#include <vector>

#include "calibration/datafiles/tiff_settings.h"
#include "calibration/include/ncb_requests.h"

namespace zel::chart {

constexpr int kIdChars = 32;  // each string: 31 characters and the terminator
constexpr int kIdPatches = 17;

struct ChartIdentification {
  char16_t s0[kIdChars] = {};
  char16_t s2[kIdChars] = {};
  char16_t s3[kIdChars] = {};
  int32_t n1 = 0, n2 = 0, n3 = 0;
};

// S0 = chart code + preset ID + the serial's last six characters.
int ComposeIdentification(const char16_t* chart_code, const NCBChartRequest& request, ChartIdentification* id);
// N1 to N3, S2 and S3 from S0.
int PackIdentification(ChartIdentification* id);
// Row i: the first four [Duty] numbers of digit S3[i], truncated; the rest 0.
int IdentificationColours(const ChartIdentification& id, const std::vector<TiffDuty>& duty,
                          int32_t (*table)[16]);
// "<kind word> <chart code>".
std::u16string ChartTitle(uint16_t chart_kind, const ChartIdentification& id);

}  // namespace zel::chart
