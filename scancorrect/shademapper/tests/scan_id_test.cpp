// The ID scan against the stand-in scanner: the ID area of a printed page,
// deskewed, trimmed, made black and white and read by the recognition
// module's stand-in (scancorrect/tests), which answers as its control file
// beside it says and records what it was given.
#include <gtest/gtest.h>

#include <cstdlib>

#include "scancorrect/shademapper/bmp_file.h"
#include "scancorrect/shademapper/info.h"
#include "scancorrect/shademapper/tests/shm_chart_run.h"
#include "testsupport/wait_for.h"

using namespace scancorrect::shademapper;
using namespace scancorrect::shademapper::test;

namespace {

constexpr double kDpi = 300;

struct IdRun : ShmChartRun {
  // The ID page of configuration 2: the straightening line 5 mm into the
  // ID area and a printed block inside its trim area.
  void PrepareId(double skew_deg, const std::string& extra = "") {
    scansim::GreyPage p;
    p.dpi = kDpi;
    p.width = std::uint32_t(100 / 25.4 * kDpi);
    p.height = std::uint32_t(160 / 25.4 * kDpi);
    p.pixels.assign(std::size_t(p.width) * p.height, 255);
    const auto fill = [&](double x0, double y0, double x1, double y1) {
      for (auto y = std::uint32_t(y0 / 25.4 * kDpi); y < std::uint32_t(y1 / 25.4 * kDpi); ++y)
        for (auto x = std::uint32_t(x0 / 25.4 * kDpi); x < std::uint32_t(x1 / 25.4 * kDpi); ++x)
          p.pixels[std::size_t(y) * p.width + x] = 20;
    };
    fill(12, 134.7, 66, 135.3);
    fill(20, 138, 40, 141);
    bed = zel::ProgramDataFolder() / "ScanBeds" / "FlatScan 600";
    ASSERT_TRUE(scansim::SaveGrey((bed / "id.bmp").string(), p.width, p.height, p.pixels));
    char scan[256];
    std::snprintf(scan, sizeof scan, "[Scan0]\r\nPage=id.bmp\r\nPageDpi=%g\r\nSkew=%g\r\nNoise=1\r\nSeed=3\r\n", kDpi,
                  skew_deg);
    zel::test::WriteFile(bed / "scanbed.ini",
                         std::string("[Bed]\r\nResXMin=100\r\nResXMax=1440\r\nResYMin=100\r\nResYMax=1440\r\n"
                                     "Sources=0x5\r\n") +
                             scan + extra);
    fs::copy_file(zel::test::LibDir() / "libQSCNIDRD.so", lib_folder / "libQSCNIDRD.so",
                  fs::copy_options::overwrite_existing);
  }
  // The ID scan starts at state 0 and ends at 0 with progress 100, or 255.
  SHM_STATUS WaitIdEnd() {
    SHM_STATUS st{};
    zel::test::WaitFor([&] {
      st = Status();
      return st.state == kStateFailed || (st.state == kStateIdle && st.progress == 100);
    }, std::chrono::seconds(30), std::chrono::milliseconds(2));
    return st;
  }
  // The stand-in's answer, read by it at every call.
  void Answer(const std::string& lines) { zel::test::WriteFile(lib_folder / "QSCNIDRD_DOUBLE.ini", lines); }
  std::string Record() const { return zel::test::ReadFile(lib_folder / "QSCNIDRD_DOUBLE.log"); }
  std::string Id() {
    char id[SHM_ID_BUFFER_SIZE] = {};
    EXPECT_EQ(GetID(id), 0u);
    return id;
  }
};

}  // namespace

TEST(ShmIdScan, TheModuleReadsTheIdOfTheDeskewedArea) {
  IdRun f;
  f.PrepareId(0.4);
  ASSERT_TRUE(f.OpenSession(2));
  f.Answer("ID=QM8200-0012345678\n");
  const SHM_SCAN_PARAM scan{0};
  ASSERT_EQ(f.ScanID(&scan), 0u);
  SHM_STATUS st = f.WaitIdEnd();
  ASSERT_EQ(st.state, kStateIdle) << st.error << "\n" << f.OperationLog();
  EXPECT_EQ(st.progress, 100u);
  EXPECT_EQ(f.Id(), "QM8200-0012345678");
  EXPECT_NE(f.OperationLog().find("USB ID : QM8200-0012345678"), std::string::npos);
  // The module was handed the 24-byte buffer's size and a picture with its
  // printed block.
  const std::string record = f.Record();
  EXPECT_NE(record.find(" size=24 "), std::string::npos) << record;
  EXPECT_EQ(record.find(" dark=0 "), std::string::npos) << record;

  // 22 characters are an ID; 23 or more give 7 and the ID stays.
  f.Answer("ID=ABCDEFGHIJKLMNOPQRSTUV\n");
  ASSERT_EQ(f.ScanID(&scan), 0u);
  ASSERT_EQ(f.WaitIdEnd().state, kStateIdle);
  EXPECT_EQ(f.Id(), "ABCDEFGHIJKLMNOPQRSTUV");
  for (const char* id : {"ABCDEFGHIJKLMNOPQRSTUVW", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"}) {
    f.Answer(std::string("ID=") + id + "\n");
    ASSERT_EQ(f.ScanID(&scan), 0u);
    st = f.WaitIdEnd();
    EXPECT_EQ(st.state, kStateFailed);
    EXPECT_EQ(st.error, 7u);
    EXPECT_EQ(f.Id(), "ABCDEFGHIJKLMNOPQRSTUV");
  }
  // The module's failures: 2 gives 7, others 203.
  for (auto [result, code] : {std::pair{"2", 7u}, std::pair{"5", 203u}}) {
    f.Answer(std::string("ID=X\nResult=") + result + "\n");
    ASSERT_EQ(f.ScanID(&scan), 0u);
    st = f.WaitIdEnd();
    EXPECT_EQ(st.state, kStateFailed);
    EXPECT_EQ(st.error, code) << result;
  }
}

// With the ID file's picture switch the scan still reads the ID, and its
// black-and-white picture is saved beside the others.
TEST(ShmIdScan, WithThePictureSwitchTheIdIsReadAndItsPicturesAreSaved) {
  IdRun f;
  f.PrepareId(0.4);
  f.SetNumber(scanparams::ShmRidFileName(2), "DEBUG", "BMP_SWITCH", 1);
  ASSERT_TRUE(f.OpenSession(2));
  f.Answer("ID=QM8200-0012345678\n");
  const SHM_SCAN_PARAM scan{0};
  ASSERT_EQ(f.ScanID(&scan), 0u);
  const SHM_STATUS st = f.WaitIdEnd();
  ASSERT_EQ(st.state, kStateIdle) << st.error << "\n" << f.OperationLog();
  EXPECT_EQ(f.Id(), "QM8200-0012345678");
  for (const char* name : {"SHM_ID_SKEW.BMP", "SHM_ID_TRIM.BMP", "SHM_ID_MON.BMP"})
    EXPECT_TRUE(fs::exists(f.work + name)) << name;
  CBmpFile mon;
  ASSERT_EQ(mon.Open(f.work.c_str(), "SHM_ID_MON.BMP"), 1);
  EXPECT_EQ(mon.GetBytesPerPixel(), 1u);
  bool marked = false, clear = false;
  for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(mon.GetHeight()); ++y)
    for (std::uint32_t x = 0; x < mon.GetWidth(); ++x) {
      const std::uint8_t v = *mon.GetPixelAddress(x, y);
      ASSERT_TRUE(v == 0 || v == 255) << x << "," << y;
      (v == 255 ? marked : clear) = true;
    }
  EXPECT_TRUE(marked) << "the printed block's pixels";
  EXPECT_TRUE(clear);
  mon.Close();
}

TEST(ShmIdScan, WithoutTheModuleTheReadingFails) {
  IdRun f;
  f.PrepareId(0.0);
  fs::remove(f.lib_folder / "libQSCNIDRD.so");
  ASSERT_TRUE(f.OpenSession(2));
  f.Answer("ID=X\n");
  const SHM_SCAN_PARAM scan{0};
  ASSERT_EQ(f.ScanID(&scan), 0u);
  const SHM_STATUS st = f.WaitIdEnd();
  EXPECT_EQ(st.state, kStateFailed);
  EXPECT_EQ(st.error, 203u);
  EXPECT_EQ(f.Id(), "000000000000000000");
}

TEST(ShmIdScan, AScannerErrorKeepsThePreviousId) {
  IdRun f;
  f.PrepareId(0.0, "[Fail]\r\nErrorAtPercent=30\r\nErrorCode=0x5003\r\n");
  ASSERT_TRUE(f.OpenSession(2));
  const SHM_SCAN_PARAM scan{0};
  ASSERT_EQ(f.ScanID(&scan), 0u);
  const SHM_STATUS st = f.WaitIdEnd();
  EXPECT_EQ(st.state, kStateFailed);
  EXPECT_EQ(st.error, 4u);
  EXPECT_EQ(f.Id(), "000000000000000000");
}

TEST(ShmIdScan, BusyWhileItRunsAndTheSkewLimit) {
  {
    IdRun f;
    f.PrepareId(0.0, "[Fail]\r\nNeverFinish=1\r\n");
    ASSERT_TRUE(f.OpenSession(2));
    const SHM_SCAN_PARAM scan{0};
    ASSERT_EQ(f.ScanID(&scan), 0u);
    zel::test::WaitFor([&] { return f.Status().state == kStateIdScan; }, std::chrono::seconds(10),
                       std::chrono::milliseconds(1));
    char id[SHM_ID_BUFFER_SIZE] = {};
    EXPECT_EQ(f.GetID(id), 701u);
    EXPECT_EQ(f.ScanID(&scan), 23u);
    EXPECT_EQ(f.Scan(&scan), 23u);
  }
  {
    // A straightening line turned beyond ANGLE_LIMIT (1 degree): 6.
    IdRun f;
    f.PrepareId(1.5);
    ASSERT_TRUE(f.OpenSession(2));
    f.Answer("ID=X\n");
    const SHM_SCAN_PARAM scan{0};
    ASSERT_EQ(f.ScanID(&scan), 0u);
    const SHM_STATUS st = f.WaitIdEnd();
    EXPECT_EQ(st.state, kStateFailed);
    EXPECT_EQ(st.error, 6u);
  }
}
