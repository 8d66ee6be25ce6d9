// Whole photo pages through BandFeeder, the real DotScreen (behind the tap
// that records what it gave) and the real RasterWriter, their job stream
// read back by JobDecode without options: every dot DotScreen made is in
// the decoded planes and none is printed twice, at 720 x 720 on 8 x 10 in
// and at 1440 x 720 on 4 x 6 in.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include "printdata/bandfeeder/tests/band_job_fixture.h"
#include "testsupport/temp_root.h"

namespace {

using namespace bandfeeder_test;
namespace fs = std::filesystem;

// Non-zero dots of the tap file, by page: the file read at once, the dots
// of a row's whole bytes counted by a table of each byte's non-zero fields.
std::vector<std::uint64_t> TappedDots(const fs::path& file) {
  std::vector<std::uint64_t> pages(1, 0);
  std::string bytes;
  {
    std::error_code ec;
    bytes.resize(static_cast<std::size_t>(fs::file_size(file, ec)));
    std::ifstream in(file, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
  }
  std::size_t at = 0;
  auto s32 = [&](std::int32_t* v) {
    if (bytes.size() - at < 4) return false;
    std::memcpy(v, bytes.data() + at, 4);
    at += 4;
    return true;
  };
  // Non-zero fields of a byte, for each width of a field.
  std::array<std::array<std::uint8_t, 256>, 9> fields{};
  for (int bits = 1; bits <= 8; ++bits)
    for (int v = 0; v < 256; ++v)
      for (int f = 0; f < 8 / bits; ++f)
        fields[static_cast<std::size_t>(bits)][static_cast<std::size_t>(v)] +=
            (v >> (8 - bits * (f + 1)) & ((1 << bits) - 1)) != 0;
  std::int32_t line = 0;
  while (s32(&line)) {
    if (line == -1) {
      pages.push_back(0);
      continue;
    }
    std::int32_t a = 0, b = 0, phase = 0, bits = 0;
    if (line == -2) {
      if (!s32(&a)) break;
      at += std::min<std::size_t>(static_cast<std::size_t>(std::max(a, 0)), bytes.size() - at);
      continue;
    }
    if (!s32(&a) || !s32(&b) || !s32(&phase) || !s32(&bits) || bits < 1 || bits > 8) break;
    const std::size_t size = static_cast<std::size_t>((phase + b) * bits + 7) / 8;
    if (bytes.size() - at < size) break;
    const auto* r = reinterpret_cast<const std::uint8_t*>(bytes.data() + at);
    at += size;
    const int per_byte = 8 / bits;
    const auto& table = fields[static_cast<std::size_t>(bits)];
    auto dot = [&](std::int32_t i) {
      return (r[i / per_byte] >> (8 - bits * (i % per_byte + 1)) & ((1 << bits) - 1)) != 0;
    };
    std::uint64_t dots = 0;
    std::int32_t i = phase;
    const std::int32_t last = phase + b;
    for (; i < last && i % per_byte != 0; ++i) dots += dot(i);
    for (; i + per_byte <= last; i += per_byte) dots += table[r[i / per_byte]];
    for (; i < last; ++i) dots += dot(i);
    pages.back() += dots;
  }
  if (pages.back() == 0) pages.pop_back();
  return pages;
}

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  ::pclose(p);
  return out;
}

TEST(JobDecodePages, WholePagesDecodeWithTheLayoutOfTheirRasterMode) {
  struct Case {
    const char* name;
    int inches_w, inches_h, horizontal;
    const char* mode;
  } const cases[] = {{"8x10 at 720x720", 8, 10, 720, "mode 1 "}, {"4x6 at 1440x720", 4, 6, 1440, "mode 2 "}};
  // The tap keeps its file open for the process: one file, a page a case.
  zel::test::TempRoot root;
  const fs::path tap = root.path() / "tap.bin";
  std::size_t pages = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tap_lib = (LibDir() / "libDotScreenTap.so").string();
    ::setenv("DOTSCREEN_TAP_REAL", (LibDir() / "libDotScreen.so").c_str(), 1);
    ::setenv("DOTSCREEN_TAP_FILE", tap.c_str(), 1);
    Records rec;
    std::string mw = (LibDir() / "libRasterWriter.so").string();
    std::string ht = tap_lib;
    rec.options.lpszHT_File = ht.data();
    rec.options.lpszMW_File = mw.data();
    rec.job.prt_resolution = {c.horizontal, 720};
    // 360 dpi source; white above and below, so that the raster margins
    // drop no dot.
    const int width = c.inches_w * 360, height = c.inches_h * 360;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * 3 * height, 255);
    for (int y = 16; y < height - 16; ++y)
      for (int x = 0; x < width; ++x) {
        std::uint8_t* p = &px[(static_cast<std::size_t>(y) * width + x) * 3];
        p[0] = static_cast<std::uint8_t>(x * 255 / width);
        p[1] = static_cast<std::uint8_t>(y * 255 / height);
        p[2] = static_cast<std::uint8_t>((x + y) % 256);
      }
    rec.job.src_paper_size = {width, 2692914};
    rec.job.src_print_area = {width, height};
    Library lib;
    void* job = nullptr;
    ASSERT_EQ(lib.init_job(&job, &rec.job, &rec.options), 0);
    ASSERT_EQ(lib.init_page(job, &rec.page), 0);
    for (int top = 0; top < height; top += 64) {
      const int lines = std::min(64, height - top);
      BandBitmap bitmap{width * 3, px.data() + static_cast<std::size_t>(top) * width * 3};
      BandRect band{0, top, width, top + lines}, clip{0, 0, width, lines};
      BandNumber number{static_cast<std::uint16_t>(top / 64), 0, 0, 0};
      ASSERT_EQ(lib.band_out(job, &clip, &bitmap, nullptr, &band, &number), 0);
    }
    ASSERT_EQ(lib.terminate_page(job, nullptr), 0);
    ASSERT_EQ(lib.destroy_job(job), 0);
    ::unsetenv("DOTSCREEN_TAP_FILE");
    ::unsetenv("DOTSCREEN_TAP_REAL");
    const std::vector<std::uint64_t> tapped = TappedDots(tap);
    ASSERT_EQ(tapped.size(), ++pages);
    ASSERT_GT(tapped.back(), 0u);

    const fs::path stream = root.path() / (std::to_string(pages) + ".prn");
    {
      std::ofstream out(stream, std::ios::binary);
      const std::string all = rec.sink.All();
      out.write(all.data(), static_cast<std::streamsize>(all.size()));
    }
    const std::string report = RunCommand("ZEL_LIB_DIR=" + LibDir().string() + " " + (zel::test::BinDir() / "JobDecode").string() +
                                   " " + stream.string() + " 2>&1; echo rc=$?");
    EXPECT_NE(report.find(c.mode), std::string::npos) << report;
    EXPECT_NE(report.find("rc=0"), std::string::npos) << report;
    EXPECT_EQ(report.find("clipped"), std::string::npos) << report;
    std::uint64_t dots = 0, overprinted = 0;
    const std::regex colour(R"(colour [0-9A-F]{2} dots (\d+) overprinted (\d+))");
    for (std::sregex_iterator it(report.begin(), report.end(), colour), end; it != end; ++it) {
      dots += std::stoull((*it)[1]);
      overprinted += std::stoull((*it)[2]);
    }
    EXPECT_EQ(dots, tapped.back()) << report;
    EXPECT_EQ(overprinted, 0u) << report;
  }
}

}  // namespace
