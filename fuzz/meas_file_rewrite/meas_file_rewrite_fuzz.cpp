// A measurement file read from outside bytes and written again: whatever
// the reader accepted, the writer writes (or refuses with one of its codes)
// and the file it writes reads back with the same rows, kind and header.
#include <cstring>
#include <string>
#include <vector>

#include "calibration/datafiles/meas_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/text.h"

namespace {
constexpr std::size_t kMaxInput = 64 * 1024;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput || size < 2) return 0;
  std::vector<char16_t> text(size / 2);
  std::memcpy(text.data(), data, text.size() * 2);
  const NCBDataRef ref{0, 0, static_cast<std::uint32_t>(text.size() * 2), text.data()};
  CMeasFile in;
  if (in.Read(&ref, u"LAB_L\tLAB_A\tLAB_B") != 0) return 0;
  MeasHeader h{};
  FUZZ_CHECK(in.GetHeader(&h) == 0);
  const int rows = in.GetRowCount();
  std::vector<std::vector<float>> values;
  CMeasFile out;
  FUZZ_CHECK(out.SetHeader(&h) == 0);
  MeasChartInfo chart{};
  if (in.GetChartInfo(&chart)) FUZZ_CHECK(out.SetChartInfo(&chart) == 0);
  out.SetDataKind(in.GetDataKind());
  if (rows > 0) {
    // A file holds no more rows than characters: a larger set count is not
    // its data block's, and the rows cannot be fetched (nor are buffers for
    // the count made).
    if (static_cast<std::size_t>(rows) > text.size()) return 0;
    values.assign(static_cast<std::size_t>(rows), std::vector<float>(static_cast<std::size_t>(in.GetColumnCount())));
    std::vector<float*> ptrs;
    for (auto& v : values) ptrs.push_back(v.data());
    if (in.GetData(ptrs.data()) != 0) return 0;
    for (auto& v : values) FUZZ_CHECK(out.AddRow(v.data()) == 0);
  }
  const std::string path = (zel::fuzz::Root() / "rewrite.txt").string();
  const std::u16string path16 = zel::ToUtf16(path);
  const int rc = out.Write(path16.c_str(), u"%.6f");
  FUZZ_CHECK(rc == 0 || rc == -1 || rc == -3 || rc == -4);
  if (rc != 0) return 0;
  const NCBDataRef back_ref{1, 0, static_cast<std::uint32_t>(path16.size() * 2), path16.data()};
  CMeasFile back;
  const int read = back.Read(&back_ref, nullptr);
  // A file read without a positive set count (NUMBER_OF_SETS missing, 0 or
  // negative: its rows cannot be fetched) is written with an empty data
  // block, which the reader refuses. Values of no characters or of odd text
  // (nan, inf) are not numbers to the reader; everything else comes back.
  if (rows <= 0) {
    FUZZ_CHECK(read != 0);
    return 0;
  }
  if (read != 0) {
    bool finite = true;
    for (const auto& v : values)
      for (float x : v) finite = finite && x == x && x - x == 0;
    FUZZ_CHECK(!finite);
    return 0;
  }
  FUZZ_CHECK(back.GetRowCount() == rows);
  FUZZ_CHECK(back.GetDataKind() == in.GetDataKind());
  MeasHeader bh{};
  FUZZ_CHECK(back.GetHeader(&bh) == 0);
  FUZZ_CHECK(std::memcmp(bh.instrument, h.instrument, sizeof h.instrument) == 0);
  return 0;
}
