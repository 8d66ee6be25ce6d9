// ShadeMapper's actual measurement file: the input's first byte is the
// number of lines asked for, the rest the file. The read answers 0 with
// that many values or 12 for a shorter file, and the mapping through the
// values read stays finite where they are.
#include <cmath>
#include <string>

#include "fuzz/fuzz_support.h"
#include "scancorrect/shademapper/corrector.h"
#include "scancorrect/shademapper/info.h"

using namespace scancorrect::shademapper;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 64 * 1024) return 0;
  const std::uint32_t n = data[0];
  const auto path = zel::fuzz::WriteInput("SHMSCALE.txt", data + 1, size - 1);
  const std::string folder = path.parent_path().string() + "/";
  static CInfo info(folder.c_str(), folder.c_str());
  CCorrector corrector(&info, folder.c_str());
  std::unique_ptr<double[]> values;
  const int rc = corrector.ReadActualMeasureFile(n, folder.c_str(), "SHMSCALE.txt", &values);
  FUZZ_CHECK(rc == 0 || rc == kMeasureFileShort);
  if (rc != 0) {
    FUZZ_CHECK(values == nullptr);
    return 0;
  }
  FUZZ_CHECK(values != nullptr);
  if (n < 2) return 0;
  // Scanned positions 0, 10, 20, ... mapped to the values read.
  std::unique_ptr<double[]> rows(new double[n]);
  bool finite = true;
  for (std::uint32_t i = 0; i < n; ++i) {
    rows[i] = 10.0 * i;
    finite = finite && std::isfinite(values[i]) && std::fabs(values[i]) < 1e300;
  }
  for (double x : {0.0, 5.0, 10.0 * (n - 1)}) {
    const double y = CCorrector::ToActualPosition(x, rows.get(), values.get(), n);
    if (finite) FUZZ_CHECK(std::isfinite(y));
  }
  return 0;
}
