// The preview corrects photos with the same engine as the printing road, but
// without the job's resource parameters and as the preview asks for it (no
// enlargement, no sharpening, no noise reduction, no output colour space):
// a photo rendered through JCPRenderRect equals the engine's own result for
// those settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/module_loader.h"
#include "platform/ui/gdi/png_io.h"
#include "spoolrenderer/imagecorrection/ec_despool_api.h"
#include "spoolrenderer/imagecorrection/ec_settings.h"
#include "spoolrenderer/jobcontrol/job_record.h"
#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/preview/preview.h"
#include "spoolrenderer/jobcontrol/preview/tests/preview_api.h"
#include "spoolrenderer/jobcontrol/records/page_builder.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"
#include "tools/spoolharness/despool_job.h"

namespace zel::jc::preview {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

template <typename T>
void Put(Bytes& b, std::size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}

constexpr std::int32_t kW = 320, kH = 240, kLeft = 30, kTop = 30, kPageW = 380, kPageH = 300;

// Part of a test photo at half exposure (blue, green, red rows, top first).
Bytes Photo() {
  ui::RgbaImage image;
  EXPECT_EQ(ui::ReadPngFile(std::string(ZEL_SKIMAGE_DATA) + "/coffee.png", &image), 0);
  Bytes px(static_cast<std::size_t>(kW) * 3 * kH, 0);
  if (image.color.width() < 100 + kW || image.color.height() < 80 + kH) return px;
  for (std::int32_t y = 0; y < kH; ++y)
    for (std::int32_t x = 0; x < kW; ++x) {
      const std::uint32_t c = image.color.Row(80 + y)[100 + x];
      std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * kW + x) * 3;
      p[0] = static_cast<std::uint8_t>((c & 0xFF) / 2);
      p[1] = static_cast<std::uint8_t>((c >> 8 & 0xFF) / 2);
      p[2] = static_cast<std::uint8_t>((c >> 16 & 0xFF) / 2);
    }
  return px;
}

// The engine on the photo as the preview drives it: settings without
// resource parameters, the preview flag set.
Bytes EngineResult(const ECCorrectionParams& params, const Bytes& photo) {
  Bytes out(photo.size(), 0);
  void* context = nullptr;
  EXPECT_EQ(ECApi_CreateSettings(1, 1, &params, nullptr, &context), 0);
  std::int32_t pass = 0, request = 0, a = 0, b = 0, c = 0;
  EXPECT_EQ(ECApi_SetPasses(&pass, &request, &a, &b, &c, 1, 1, &params.settings, 2), 0);
  EXPECT_EQ(a, 1);  // an analysis is wanted
  ECHandle* h = nullptr;
  EXPECT_EQ(ECApi_Create(static_cast<ECContext*>(context), &params.settings, &h), 0);
  const ECImageDesc source{kW, kH, 24, 2, kW * 3, {0, 0, 0}};
  ECImageDesc target = source;
  std::int32_t resolution = 360 << 16, rect[4] = {kLeft, kTop, kLeft + kW, kTop + kH}, factor = 0;
  const int r = ECApi_Process(h, 1, &source, &target, &resolution, 1, &rect[0], &rect[1], &rect[2], &rect[3], &factor,
                              0, 1);
  EXPECT_EQ(r, EC_FAST_PATH);  // the preview neither sharpens nor reduces noise
  EXPECT_EQ(ECApi_SampleImage(h, 0, 0, &source, photo.data(), 0), 0);
  EXPECT_EQ(ECApi_SampleImage(h, 0, 0, nullptr, nullptr, 1), 0);
  EXPECT_EQ(ECApi_FeedRegion(h, 0, 0, &source, photo.data()), 0);
  EXPECT_EQ(ECApi_ConvertDirect(h->chain, &source, photo.data(), &target, out.data()), 0);
  ECApi_FreeContext(context);
  ECApi_Close(h);
  return out;
}

using Preview = PreviewApi;

std::u16string Wide(const fs::path& p) {
  const std::string s = p.string();
  return std::u16string(s.begin(), s.end());
}

// The photo as the preview renders it (blue, green, red rows, top first):
// a page of it spooled with the job's correction settings.
Bytes Rendered(const fs::path& root, const Bytes& photo, std::int16_t correction_switch) {
  const fs::path driver = root / "Driver", spool = root / "spool";
  fs::create_directories(driver);
  fs::create_directories(spool);
  if (!fs::exists(driver / "QmRaster64.so")) fs::create_symlink(test::LibDir() / "libQmRaster64.so", driver / "QmRaster64.so");
  test::WriteFile(driver / "QM8200.ini", "[User Mode Printer Driver Information]\nIMMDModule64=QmRaster64.so\n");
  Bytes record(kJobCopyArea, 0);
  const std::u16string ini = Wide(driver / "QM8200.ini");
  std::memcpy(record.data() + jr::kDriverIniPath, ini.c_str(), 2 * (ini.size() + 1));
  Put<std::uint32_t>(record, jr::kPageWidth, kPageW);
  Put<std::uint32_t>(record, jr::kSheetWidth, kPageW);
  Put<std::uint32_t>(record, jr::kPageHeight, kPageH);
  Put<std::uint32_t>(record, jr::kSheetHeight, kPageH);
  Put<std::int16_t>(record, jr::kOrientation, 1);
  Put<std::uint16_t>(record, jr::kMode1Switch, 2);  // colour
  Put<std::uint16_t>(record, jr::kResolutionX, 360);
  Put<std::uint16_t>(record, jr::kResolutionY, 360);
  Put<std::uint16_t>(record, jr::kExtensionSize, static_cast<std::uint16_t>(kJobExtensionMax));
  // Scene 6, sharpening strength 10, noise reduction method 2; the output
  // colour class of Adobe RGB, which only the printing road converts to.
  Put<std::int16_t>(record, jr::kCorrectionSwitch, correction_switch);
  Put<std::int16_t>(record, 1366, 6);
  Put<std::int32_t>(record, 1368, 0x41);
  Put<std::int32_t>(record, 1376, 0);
  Put<std::int32_t>(record, 1380, 3);
  Put<std::int32_t>(record, 1310, 5);
  PageBuilder b;
  b.Head<std::uint32_t>(kHeadPageNumber, 1).Head<std::uint32_t>(kHeadPrintMask, 0xF);
  b.Head<std::int32_t>(kHeadPrintedCount, 1).Head<std::uint16_t>(724, 2);
  b.Raw(spoolharness::SettingsRecord(17, record, Bytes(220, 'S')));
  PageBuilder::ImageSpec image;
  image.wide = true;
  image.dest = {kLeft, kTop, kLeft + kW, kTop + kH};
  image.source = Rect32{0, 0, kW, kH};
  image.picture = MakePicture(5, kW, -kH, kW * 3, {}, photo, 1);
  b.Image(image).Summary(0, 1, 0);
  const fs::path file = spool / "photo.spl";
  EXPECT_TRUE(WritePageFile(file, b.Page()));

  Preview api;
  Bytes init(kInitPathOffset + 2 * kPathChars, 0);
  const std::u16string ui = Wide(test::LibDir() / "libjcp_ui_module_double.so");
  std::memcpy(init.data() + kInitPathOffset, ui.c_str(), 2 * (ui.size() + 1));
  void* h = api.init(init.data());
  EXPECT_NE(h, nullptr);
  if (!h) return {};
  EXPECT_EQ(api.analyze(h, Wide(file).c_str()), 1u);
  // A 32-bit top-down bitmap of the page.
  PreviewBitmap bitmap(kPageW, kPageH);
  const Bytes& bits = bitmap.bits;
  EXPECT_EQ(api.render(h, 1, bitmap.target.data(), nullptr, 0, 0, 1.0f), 1);
  api.free(h);
  // The bitmap holds red, green, blue and a spare byte a pixel.
  Bytes out(photo.size());
  for (std::int32_t y = 0; y < kH; ++y)
    for (std::int32_t x = 0; x < kW; ++x) {
      const std::uint8_t* from = bits.data() + 52 + 4 * (static_cast<std::size_t>(y + kTop) * kPageW + x + kLeft);
      std::uint8_t* to = out.data() + (static_cast<std::size_t>(y) * kW + x) * 3;
      to[0] = from[2], to[1] = from[1], to[2] = from[0];
    }
  return out;
}

TEST(PreviewEngine, ThePreviewCorrectsWithTheEngineWithoutResourceParameters) {
  test::MemoryRoot root(test::kTestRootRoom);
  const Bytes photo = Photo();
  const Bytes plain = Rendered(root.path(), photo, 0);
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(plain, photo);  // without correction the preview shows the photo as spooled
  const Bytes corrected = Rendered(root.path(), photo, 2);
  ASSERT_FALSE(corrected.empty());
  ECCorrectionParams params{};
  params.settings = ECSettings{56, 0, 6, 0, 10, 2, {0, 0, 0, 1, 0, 0}};
  const Bytes engine = EngineResult(params, photo);
  EXPECT_NE(engine, photo);
  std::size_t differ = 0;
  for (std::size_t i = 0; i < engine.size(); ++i) differ += engine[i] != corrected[i];
  EXPECT_EQ(differ, 0u) << "samples of the preview that differ from the engine's result";
}

}  // namespace
}  // namespace zel::jc::preview
