// The calibration data files as the plug-ins read them: the first byte picks
// the gradation file, the measurement file or the chart settings file, the
// rest is the text, read once as a file (its byte-order mark decides the
// encoding) and once as a memory block. A read gives one of the readers'
// codes; a text without a mark reads the same both ways; what a successful
// read holds can be fetched.
#include <cstring>
#include <string>
#include <vector>

#include "calibration/datafiles/grad_file.h"
#include "calibration/datafiles/meas_file.h"
#include "calibration/datafiles/tiff_settings.h"
#include "fuzz/fuzz_support.h"
#include "platform/text.h"

namespace {
constexpr std::size_t kMaxInput = 64 * 1024;
constexpr const char16_t* kInks = u"CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tCMYK_lc\tCMYK_lm";

struct Outcome {
  int rc;
  std::uint32_t flags;
  int rows;
  int columns;
  bool operator==(const Outcome&) const = default;
};

Outcome Grad(const NCBDataRef& ref) {
  CGradFile g;
  Outcome o{g.Read(&ref, kInks), 0, 0, 0};
  FUZZ_CHECK(o.rc == 0 || o.rc == -1 || o.rc == -2 || o.rc == -3 || o.rc == -4 || o.rc == -5 || o.rc == -10);
  g.GetErrorFlags(&o.flags);
  o.rows = g.GetRowCount();
  o.columns = g.GetColumnCount();
  if (o.rc != 0) {
    FUZZ_CHECK(o.flags & MEASFILE_FLAG_DATA);
    return o;
  }
  GradHeader h{};
  FUZZ_CHECK(g.GetHeader(&h) == 0);
  FUZZ_CHECK(h.ink_number <= 6 && o.columns == 6);
  std::vector<std::int32_t> flat(static_cast<std::size_t>(o.rows) * 16);
  const int rc = g.GetDataFlatInt(flat.data());
  FUZZ_CHECK(rc == 0 || rc == -5);
  FUZZ_CHECK(rc != 0 || h.sets == o.rows);
  return o;
}

Outcome Meas(const NCBDataRef& ref) {
  CMeasFile m;
  Outcome o{m.Read(&ref, u"LAB_L\tLAB_A\tLAB_B"), 0, 0, 0};
  FUZZ_CHECK(o.rc == 0 || o.rc == -1 || o.rc == -2 || o.rc == -3 || o.rc == -4 || o.rc == -10);
  m.GetErrorFlags(&o.flags);
  o.rows = m.GetRowCount();
  o.columns = m.GetColumnCount();
  if (o.rc != 0) return o;
  FUZZ_CHECK(o.columns == 3 || o.columns == 36);
  MeasHeader h{};
  FUZZ_CHECK(m.GetHeader(&h) == 0);
  FUZZ_CHECK(zel::U16Len(h.instrument, 64) < 64);
  if (o.rows > 0 && o.rows <= 65536) {
    std::vector<double> lab(static_cast<std::size_t>(o.rows) * 3);
    const int rc = m.GetLabValues(lab.data());
    FUZZ_CHECK(rc == 0 || rc == -4);
    FUZZ_CHECK(rc != 0 || o.columns == 3);
    std::vector<float> store(static_cast<std::size_t>(o.rows) * o.columns);
    std::vector<float*> rows;
    for (int r = 0; r < o.rows; ++r) rows.push_back(store.data() + static_cast<std::size_t>(r) * o.columns);
    const int rc2 = m.GetData(rows.data());
    FUZZ_CHECK(rc2 == rc || rc2 == 0);
  }
  return o;
}

Outcome Settings(const NCBDataRef& ref) {
  CTiffSettings s(0);
  Outcome o{s.Load(&ref), 0, 0, 0};
  FUZZ_CHECK(o.rc == 0 || o.rc == -8);
  FUZZ_CHECK((o.rc == 0) == s.Complete(CTiffSettings::kChart));
  if (o.rc == 0) {
    FUZZ_CHECK(s.Chart().Unit >= 0 && s.Chart().Unit <= 2);
    FUZZ_CHECK(s.Chart().Width > 0 && s.Chart().Height > 0 && s.Chart().NumX >= 1 && s.Chart().NumY >= 1);
  } else {
    FUZZ_CHECK(!s.Complete(CTiffSettings::kPatch) && s.Frames().empty() && s.Duty().empty());
  }
  FUZZ_CHECK(s.Duty().size() <= 10 && s.Colors().size() <= 6);
  o.rows = static_cast<int>(s.Frames().size());
  o.columns = static_cast<int>(s.Duty().size() * 100 + s.Colors().size());
  return o;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  const int kind = data[0] % 3;
  ++data;
  --size;
  auto run = [kind](const NCBDataRef& ref) {
    return kind == 0 ? Grad(ref) : kind == 1 ? Meas(ref) : Settings(ref);
  };
  const auto file = zel::fuzz::WriteInput("calib.txt", data, size);
  const std::u16string path = zel::ToUtf16(file.string());
  const NCBDataRef file_ref{1, 0, static_cast<std::uint32_t>(path.size() * 2), path.data()};
  const Outcome from_file = run(file_ref);
  if (size == 0) return 0;
  std::vector<std::uint8_t> block(data, data + size);
  const NCBDataRef memory_ref{0, 0, static_cast<std::uint32_t>(size), block.data()};
  const Outcome from_memory = run(memory_ref);
  const bool marked = (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) ||
                      (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF);
  // The file drops an odd last byte, the block pads it: compare even texts.
  if (!marked && size % 2 == 0) FUZZ_CHECK(from_file == from_memory);
  return 0;
}
