// CalibBuilder's readers of outside bytes. First byte even: the rest is a
// correction file for CCalibFile::Parse; what it accepts holds its tables
// and saves back to the bytes it read. First byte odd: the second byte is
// every ink's step count, the rest the gradation, target and measured texts
// (UTF-8, separated by form feeds), read as the entry points read them,
// made into correction tables and checked as NCBCheckCalib checks them.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/calibbuilder/calib_check.h"
#include "calibration/calibbuilder/calib_file.h"
#include "calibration/calibbuilder/calib_inputs.h"
#include "calibration/calibbuilder/correction_curves.h"
#include "calibration/datafiles/printer_base_info.h"
#include "fuzz/fuzz_support.h"
#include "platform/atomic_file.h"
#include "platform/text.h"

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;

void CorrectionFile(const std::uint8_t* data, std::size_t size) {
  CCalibFile f;
  const int rc = f.Parse(data, static_cast<std::int64_t>(size));
  FUZZ_CHECK(rc == 0 || rc == -3 || rc == -9);
  if (rc != 0) return;
  FUZZ_CHECK(f.TableCount() <= 16 && f.HeaderField(16) == 256);
  const std::size_t total = f.HeaderField(0);
  FUZZ_CHECK(total <= size && total == 160 + f.ExtraLength() + 512 * static_cast<std::size_t>(f.TableCount()));
  std::uint16_t table[256];
  for (int i = 0; i < f.TableCount(); ++i)
    FUZZ_CHECK(f.GetTable(static_cast<std::int32_t>(f.HeaderField(36 + 8 * i)), 256, table) == 0);
  const auto path = zel::fuzz::Root() / "again.clb";
  FUZZ_CHECK(f.Save(path) == 0);
  std::string back;
  FUZZ_CHECK(zel::ReadWholeFile(path, &back));
  FUZZ_CHECK(back.size() == total && std::memcmp(back.data(), data, total) == 0);
}

void Inputs(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return;
  const int steps = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::u16string parts[3];
  std::size_t begin = 0;
  for (int k = 0; k < 3; ++k) {
    const std::size_t end = k < 2 ? text.find('\f', begin) : std::string_view::npos;
    parts[k] = zel::ToUtf16(text.substr(begin, end == std::string_view::npos ? text.npos : end - begin));
    if (end == std::string_view::npos) break;
    begin = end + 1;
  }
  NCBCalibData d{};
  for (int i = 0; i < 16; ++i) d.InkStepCounts[i] = static_cast<std::uint16_t>(steps);
  NCBDataRef* refs[3] = {&d.GradationRef, &d.TargetLabRef, &d.MeasuredLabRef};
  for (int k = 0; k < 3; ++k)
    *refs[k] = NCBDataRef{0, 0, static_cast<std::uint32_t>(parts[k].size() * 2), parts[k].data()};
  CHeronPBInfo info;
  CBWorkRecord work;
  work.ink_count = 6;
  std::memcpy(work.step_counts, d.InkStepCounts, sizeof work.step_counts);
  const int rc = calib::ReadCalibInputs(d, info, work);
  FUZZ_CHECK(rc == 0 || rc == -1 || rc == -2 || rc == -3 || rc == -4 || rc == -5 || rc == -10);
  if (rc != 0) return;
  FUZZ_CHECK(work.patch_count > 0 && work.gradation.size() == work.patch_count * 6u);
  FUZZ_CHECK(work.target_lab.size() == work.patch_count * 3u && work.measured_lab.size() == work.patch_count * 3u);
  for (std::int32_t v : work.gradation) FUZZ_CHECK(v <= 255);
  // The generator and the finishing on what the readers accepted.
  work.colorimetry_method = 1;
  work.output_channel_count = 6;
  const std::int32_t ids[6] = {1, 2, 3, 0, 4, 5};
  std::vector<std::uint16_t> tables(6 * 256);
  const int build = BuildCorrectionTables(work, ids, tables.data(), tables.size() * 2);
  FUZZ_CHECK(build == 0 || build == -1 || build == -2);
  if (build == 0)
    for (std::uint16_t v : tables) FUZZ_CHECK(v <= 4080);
  for (bool adapt : {false, true}) {
    double result = -1;
    const int check = calib::CheckCalibration(work, adapt, true, &result);
    FUZZ_CHECK(check == 0 || check == -3);
    FUZZ_CHECK(check != 0 || !(result < 0));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  if (data[0] % 2 == 0) CorrectionFile(data + 1, size - 1);
  else Inputs(data + 1, size - 1);
  return 0;
}
