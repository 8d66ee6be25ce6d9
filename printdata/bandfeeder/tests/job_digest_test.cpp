// A picture page through the real BandFeeder, DotScreen and RasterWriter:
// the job stream the printer receives is byte for byte the one these
// libraries have always written for it (its SHA-256 recorded), for the
// print server's photo records at 360 and 720 dpi, sent in bands of 512
// lines as the print server sends them.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "printdata/bandfeeder/tests/band_job_fixture.h"

namespace {

using namespace bandfeeder_test;

std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  std::string hex;
  char two[3];
  for (unsigned int i = 0; i < size; ++i) {
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    hex += two;
  }
  return hex;
}

// A chart-like picture: gray and colour ramps across, flat patches, a
// white margin and a band of fine detail, so every tone and ink shows.
std::vector<std::uint8_t> Picture(int width, int height) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * height * 3);
  std::uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * width + x) * 3;
      const int ramp = x * 255 / (width - 1);
      const int row = y * 8 / height;
      noise = noise * 1103515245u + 12345u;
      switch (row) {
        case 0: p[0] = p[1] = p[2] = 255; break;
        case 1: p[0] = p[1] = p[2] = static_cast<std::uint8_t>(ramp); break;
        case 2: p[0] = static_cast<std::uint8_t>(ramp), p[1] = 255, p[2] = 255; break;
        case 3: p[0] = 255, p[1] = static_cast<std::uint8_t>(ramp), p[2] = 255; break;
        case 4: p[0] = 255, p[1] = 255, p[2] = static_cast<std::uint8_t>(ramp); break;
        case 5: {
          const int patch = (x / 32) % 6;
          const std::uint8_t v[6][3] = {{0, 0, 0}, {200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {128, 128, 128},
                                        {230, 200, 150}};
          p[0] = v[patch][0], p[1] = v[patch][1], p[2] = v[patch][2];
          break;
        }
        case 6:
          p[0] = static_cast<std::uint8_t>(noise >> 24), p[1] = static_cast<std::uint8_t>(noise >> 16),
          p[2] = static_cast<std::uint8_t>(noise >> 8);
          break;
        default: p[0] = p[1] = p[2] = ((x + y) & 1) ? 0 : 255; break;
      }
    }
  }
  return px;
}

std::string PrintPicture(int source_dpi, int width, int height, std::int32_t* rc) {
  Records rec;
  const std::string ht = (LibDir() / "libDotScreen.so").string();
  const std::string mw = (LibDir() / "libRasterWriter.so").string();
  rec.options.lpszHT_File = const_cast<char*>(ht.c_str());
  rec.options.lpszMW_File = const_cast<char*>(mw.c_str());
  FillPhotoRecords(source_dpi, 720, width, height, &rec.info, &rec.job, &rec.page);
  rec.page.lpML_PageInfoStruct = &rec.page_info;
  Library lib;
  *rc = -1;
  if (!lib.module.Loaded()) return {};
  void* job = nullptr;
  if ((*rc = lib.init_job(&job, &rec.job, &rec.options)) != 0) return {};
  const std::vector<std::uint8_t> px = Picture(width, height);
  if ((*rc = lib.init_page(job, &rec.page)) == 0) {
    *rc = SendPicture(lib, job, px, width, height, 512);
    if (*rc == 0) *rc = lib.terminate_page(job, nullptr);
  }
  const std::int32_t end = lib.destroy_job(job);
  if (*rc == 0) *rc = end;
  return rec.sink.All();
}

TEST(JobDigest, PicturePagesWriteTheJobStreamTheyAlwaysHave) {
  struct Case {
    int source_dpi, width, height;
    const char* sha256;
  };
  const Case cases[] = {
      {360, 720, 1100, "7d793e3ea990b60ef6f24004dce1588b3ca6180465ebd6eb33de8819c2b795e9"},
      {720, 1440, 600, "c20dc5dd2311ffda4ac5517e7a7eb8d1819820585b9a7dd63ab966014054fcaa"},
  };
  for (const Case& c : cases) {
    std::int32_t rc = -1;
    const std::string stream = PrintPicture(c.source_dpi, c.width, c.height, &rc);
    ASSERT_EQ(rc, 0) << c.source_dpi << " dpi";
    ASSERT_FALSE(stream.empty()) << c.source_dpi << " dpi";
    const DecodedStream decoded = DecodeStream(stream, 1);
    ASSERT_TRUE(decoded.loaded);
    EXPECT_EQ(decoded.job.pages.size(), 1u) << c.source_dpi << " dpi";
    EXPECT_EQ(Sha256Hex(stream), c.sha256) << c.source_dpi << " dpi, " << stream.size() << " bytes";
  }
}

}  // namespace
