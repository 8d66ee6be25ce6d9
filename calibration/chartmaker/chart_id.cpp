/*
 * Builds the identification a chart page carries and turns it into patch colours and a title.
 * ComposeIdentification joins the text s0, and PackIdentification then derives the numbers and
 * digit strings from it; it has to succeed before IdentificationColours can use s3. All results
 * live in the caller's ChartIdentification, which a failing call can leave partly filled.
 */
#include "calibration/chartmaker/chart_id.h"

#include <cmath>
#include <cstdio>

namespace zel::chart {
namespace {

constexpr int kBad = -3;

size_t Length(const char16_t* s, size_t cap) {
  size_t n = 0;
  while (n < cap && s[n] != 0) ++n;
  return n;
}

// Counts the terminator too, so dst holds at most 31 characters; on refusal it is unchanged.
bool Append(char16_t* dst, const char16_t* src, size_t count) {
  size_t at = Length(dst, kIdChars);
  if (at + count >= kIdChars) return false;
  for (size_t i = 0; i < count; ++i) dst[at + i] = src[i];
  dst[at + count] = 0;
  return true;
}

bool Digit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

int ComposeIdentification(const char16_t* chart_code, const NCBChartRequest& request, ChartIdentification* id) {
  if (chart_code == nullptr || id == nullptr) return kBad;
  *id = ChartIdentification{};
  const uint16_t page = request.ChartInfo.PageNumber;
  if (page < 1 || page > 9) return kBad;
  const size_t serial = Length(request.PrinterSerial, 33);
  if (serial < 6) return kBad;
  const char16_t* preset = request.PresetId;
  if (Length(preset, 32) != 4 || preset[0] < u'A' || preset[0] > u'Z' || !Digit(preset[1]) || !Digit(preset[2]) ||
      !Digit(preset[3]))
    return kBad;
  if (!Append(id->s0, chart_code, Length(chart_code, kIdChars)) || !Append(id->s0, preset, 4) ||
      !Append(id->s0, request.PrinterSerial + serial - 6, 6))
    return kBad;
  return 0;
}

int PackIdentification(ChartIdentification* id) {
  if (id == nullptr) return kBad;
  const char16_t* s = id->s0;
  // Seventeen is seven characters of chart code, four of preset and six of serial, so a chart code
  // of another length fails here.
  if (Length(s, kIdChars) != 17) return kBad;
  const int a = s[0] - u'1', b = s[1] - u'1', c = s[2] - u'1', d = s[4] - u'1', e = s[5] - u'1';
  if (a < 0 || a > 3 || b < 0 || b > 3 || !((c >= 0 && c <= 4) || c == 7) || d < 0 || d > 1 || e < 0 || e > 2 ||
      !Digit(s[6]))
    return kBad;
  const int f = 80 * a + 20 * b + 4 * c + 2 * d + e + 80;
  id->n1 = 10 * f + (s[6] - u'0');
  if (s[7] < u'A' || s[7] > u'Z' || !Digit(s[8]) || !Digit(s[9]) || !Digit(s[10])) return kBad;
  id->n2 = 1000 * (s[7] - u'A') + 100 * (s[8] - u'0') + 10 * (s[9] - u'0') + (s[10] - u'0');
  std::string digits;
  for (int i = 11; i < 17; ++i) {
    int v;
    if (s[i] >= u'A' && s[i] <= u'Z')
      v = s[i] - u'A' + 10;
    else if (Digit(s[i]))
      v = s[i] - u'0';
    else
      return kBad;
    // A letter adds two digits and a numeral one. A serial ending in A12345 gives 1012345, which
    // is cut to its last six digits, 012345, so n3 is 12345.
    digits += std::to_string(v);
  }
  if (digits.size() > 6) digits.erase(0, digits.size() - 6);
  id->n3 = std::stoi(digits);
  char octal[32];
  // n1 is at most 4129, n2 25999 and n3 999999. These fit 5, 5 and 7 octal digits, so the padded
  // string has exactly 17 characters.
  std::snprintf(octal, sizeof octal, "%05o%05o%07o", static_cast<unsigned>(id->n1), static_cast<unsigned>(id->n2),
                static_cast<unsigned>(id->n3));
  for (int i = 0; i < 17; ++i) id->s2[i] = static_cast<char16_t>(octal[i]);
  id->s2[17] = 0;
  id->s3[0] = id->s2[0];
  // An octal digit plus 1 moves the sum by 1 to 8, so neighbouring patches never show the same
  // digit. An s2 starting 01440 gives an s3 starting 02723.
  for (int i = 1; i < 17; ++i) id->s3[i] = static_cast<char16_t>(u'0' + ((id->s3[i - 1] - u'0') + (id->s2[i] - u'0') + 1) % 10);
  id->s3[17] = 0;
  return 0;
}

int IdentificationColours(const ChartIdentification& id, const std::vector<TiffDuty>& duty, int32_t (*table)[16]) {
  if (table == nullptr) return kBad;
  for (int i = 0; i < kIdPatches; ++i)
    for (int k = 0; k < 16; ++k) table[i][k] = 0;
  for (int i = 0; i < kIdPatches; ++i) {
    const int digit = id.s3[i] - u'0';
    // An identification that was not packed also ends here, since its zero characters are no
    // digits.
    if (digit < 0 || digit > 9 || static_cast<size_t>(digit) >= duty.size()) return kBad;
    for (int k = 0; k < 4; ++k) {
      const double v = duty[digit][k];
      table[i][k] = std::isfinite(v) && std::abs(v) < 2147483647.0 ? static_cast<int32_t>(v) : 0;
    }
  }
  return 0;
}

std::u16string ChartTitle(uint16_t chart_kind, const ChartIdentification& id) {
  const char16_t* word = chart_kind == 3   ? u"CalibChart"
                         : chart_kind == 2 ? u"BaseChart"
                         : chart_kind == 1 ? u"GradChart"
                                           : u"CheckChart";
  std::u16string title = word;
  title += u' ';
  title.append(id.s0, Length(id.s0, 7));
  return title;
}

}  // namespace zel::chart
