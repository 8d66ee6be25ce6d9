// A parameter data file as the driver installs it: whatever the bytes, the
// reader answers one of its codes, and the record it fills holds only values
// within their tags' ranges and counts within their lists.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "spoolrenderer/imagecorrection/ec_param_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = zel::fuzz::WriteInput("param.dat", data, size).string();
  ECDataOptions options{1, 5, 7, path.c_str(), 2, 0, 0};
  ECOptions correction{};
  ECParamData record;
  const int rc = ECParamFile_Load(&options, &correction, &record);
  const int codes[] = {0, 272, 288, 290, 512, 514, 515};
  bool known = false;
  for (int c : codes) known = known || c == rc;
  FUZZ_CHECK(known);
  FUZZ_CHECK(record.face_count >= 0 && record.face_count <= EC_PD_FACES);
  for (int i = 0; i < EC_PD_LISTS; ++i) FUZZ_CHECK(record.list_counts[i] >= 0 && record.list_counts[i] <= 10);
  for (int32_t n = 0; n < EC_PD_TAG_COUNT; ++n) {
    const ECParamTag* t = ECParamTag_ByNumber(n);
    if (!record.present[n]) continue;
    for (int k = 0; k < t->fields; ++k) FUZZ_CHECK(record.values[n][k] >= t->min[k] && record.values[n][k] <= t->max[k]);
  }
  return 0;
}
