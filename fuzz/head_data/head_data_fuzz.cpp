// The head data converter on a head-data line of any content. The first
// byte picks the head count (0 to 7); the rest is the line, two bytes a
// UTF-16 character. A good conversion gives one record per head, each with
// a check symbol that fits its fields; a failed one names a head that was
// read and leaves the result alone.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "printhub/maintenance/head_data_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 4096) return 0;
  const int heads = data[0] % 8;
  std::u16string text;
  for (std::size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  CZELHeadDataConvert converter;
  std::vector<CZELHeadData> out(1);
  const int status = converter.Convert(heads, text, &out);
  FUZZ_CHECK(status == converter.GetStatus());
  FUZZ_CHECK(status >= eHDC_OK && status <= eHDC_CheckSum);
  char16_t message[40];
  converter.GetStatusText(message, std::size(message));
  FUZZ_CHECK(message[0] != u'\0');
  if (status == eHDC_OK) {
    FUZZ_CHECK(converter.GetErrorIndex() == -1);
    FUZZ_CHECK(out.size() == static_cast<std::size_t>(heads));
    for (const CZELHeadData& h : out) {
      const unsigned bytes[12] = {h.maker,          h.properVoltage[0], h.properVoltage[1], h.properVoltage[2],
                                  h.properVoltage[3], h.colorAdjust[0], h.colorAdjust[1],   h.colorAdjust[2],
                                  h.colorAdjust[3], h.frequencyResponse, h.tcRank,          h.machine};
      unsigned sum = 0;
      for (unsigned k = 1; k <= 12; ++k) sum += bytes[k - 1] * k;
      FUZZ_CHECK(h.maker == 3 && h.machine == 2 && h.check == 31 - sum % 31);
    }
    return 0;
  }
  FUZZ_CHECK(out.size() == 1);
  if (status == eHDC_DataLength) {
    FUZZ_CHECK(converter.GetErrorIndex() == -1 && text.size() < 17u * static_cast<std::size_t>(heads));
  } else {
    FUZZ_CHECK(converter.GetErrorIndex() >= 0 && converter.GetErrorIndex() < heads);
  }
  return 0;
}
