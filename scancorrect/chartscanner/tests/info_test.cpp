#include "scancorrect/chartscanner/info.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "scancorrect/chartscanner/tests/param_fixture.h"
#include "scancorrect/common/log.h"

using namespace scancorrect;
using scancorrect::test::ParamFolders;

namespace {

std::uint32_t Item(CInfo& info, int index) {
  std::uint32_t v = 0xDEADBEEF;
  EXPECT_EQ(info.GetStatus(index, &v), 1) << index;
  return v;
}

}  // namespace

TEST(SessionState, StatusBlockItems) {
  ParamFolders f;
  CInfo info(f.params.c_str(), f.logs.c_str());
  for (int i : {0, 1, 2, 3, 4, 5, 6, 9}) EXPECT_EQ(Item(info, i), 0u) << i;
  char id[kPrinterIdSize];
  ASSERT_EQ(info.GetStatus(kStatusPrinterId, id), 1);
  EXPECT_STREQ(id, "000000000000000000");

  std::uint32_t v = 7;
  for (int i : {0, 1, 2, 3, 5, 6, 9}) {
    v = 100 + i;
    EXPECT_EQ(info.SetStatus(i, &v), 1);
    EXPECT_EQ(Item(info, i), 100u + i);
  }
  // Item 8 does not exist, item 4 cannot be set, nothing lies above 10.
  std::uint32_t untouched = 0xABCD;
  for (int i : {8, 11, -1}) {
    EXPECT_EQ(info.SetStatus(i, &v), 0) << i;
    EXPECT_EQ(info.GetStatus(i, &untouched), 0) << i;
    EXPECT_EQ(untouched, 0xABCDu);
  }
  EXPECT_EQ(info.SetStatus(kStatusResultSize, &v), 0);
  EXPECT_EQ(Item(info, kStatusResultSize), 0u);

  // The printer ID keeps at most 23 characters.
  const std::string longer(30, 'A');
  EXPECT_EQ(info.SetStatus(kStatusPrinterId, longer.c_str()), 1);
  ASSERT_EQ(info.GetStatus(kStatusPrinterId, id), 1);
  EXPECT_EQ(std::string(id), std::string(23, 'A'));

  void* address = &v;
  EXPECT_EQ(info.SetStatus(kStatusDustData, &address), 1);
  void* read = nullptr;
  EXPECT_EQ(info.GetStatus(kStatusDustData, &read), 1);
  EXPECT_EQ(read, &v);
}

TEST(SessionState, StatusLockExcludesAnotherThread) {
  ParamFolders f;
  CInfo info(f.params.c_str(), f.logs.c_str());
  info.LockStatus();
  std::atomic<bool> entered{false};
  std::thread other([&] {
    info.LockStatus();
    entered = true;
    info.UnlockStatus();
  });
  std::this_thread::yield();
  EXPECT_FALSE(entered.load());
  info.UnlockStatus();
  other.join();
  EXPECT_TRUE(entered.load());
}

TEST(SessionState, ProgressWeights) {
  ParamFolders f;
  CInfo info(f.params.c_str(), f.logs.c_str());
  ASSERT_EQ(info.GetLog()->OpenLog("session.log", true), 0);
  DefData& def = info.GetParamFilePnt()->Def;
  ChkData& chk = info.GetParamFilePnt()->Chk;
  EXPECT_EQ(info.InitProgressInfo(), kParamMissing);
  EXPECT_NE(f.LastLine().find("InitProgressInfo"), std::string::npos);
  EXPECT_NE(f.LastLine().find("  Details : DefData.InkCnt or DefData.ScanCnt is incorrect."), std::string::npos);

  const struct {
    std::uint32_t inks, scans, version, res, check_res;
    std::uint32_t scan_step, ink_step, scale_step, line_step;
  } cases[] = {
      {8, 1, 0, 720, 720, 12, 0, 6, 0},
      {1, 2, 0, 720, 360, 6, 6, 3, 5},
      {4, 2, 0, 1440, 1440, 6, 1, 6, 1},
      {4, 4, 1, 720, 720, 3, 1, 6, 7},
  };
  for (const auto& c : cases) {
    def.InkCnt = c.inks;
    def.ScanCnt = c.scans;
    def.PATTERN_VERSION = c.version;
    def.SCAN_RES_X = def.SCAN_RES_Y = c.res;
    chk.ScanResX = chk.ScanResY = c.check_res;
    ASSERT_EQ(info.InitProgressInfo(), 0);
    EXPECT_EQ(info.ProgressWeight(kWeightScanStep), c.scan_step);
    EXPECT_EQ(info.ProgressWeight(kWeightInkStep), c.ink_step);
    EXPECT_EQ(info.ProgressWeight(kWeightScaleStep), c.scale_step);
    EXPECT_EQ(info.ProgressWeight(kWeightLineStep), c.line_step);
    EXPECT_EQ(info.ProgressWeight(kWeightLocationStep), 3u);
    EXPECT_EQ(info.ProgressWeight(kWeightCheckStep), 6u);
    EXPECT_EQ(info.ProgressWeight(kWeightDispersionStep), 4u);
    EXPECT_EQ(info.ProgressWeight(kWeightIdScanStep), 12u);
    EXPECT_EQ(info.ProgressWeight(kWeightIdStep), 8u);
    EXPECT_EQ(info.ProgressWeight(kWeightLineLimitScan), 12u);
  }
  // A failed set-up leaves the weights as they were.
  def.ScanCnt = 0;
  EXPECT_EQ(info.InitProgressInfo(), kParamMissing);
  EXPECT_EQ(info.ProgressWeight(kWeightScanStep), 3u);
}

TEST(SessionState, DustLimitBlock) {
  ParamFolders f;
  CInfo info(f.params.c_str(), f.logs.c_str());
  unsigned char buffer[512];
  EXPECT_EQ(info.CopyDustLimit(buffer, sizeof buffer), kNoDustLimit);
  EXPECT_EQ(info.AllocDustLimit(), kParamMissing);
  EXPECT_EQ(info.SetDustLimit(0, 0, 0, 1), 0);
  EXPECT_EQ(info.GetDustLimit(0, 0, 0), 0u);

  DefData& def = info.GetParamFilePnt()->Def;
  def.InkCnt = 2;
  def.aPatternConcentCnt[0] = 3;
  def.aPatternConcentCnt[1] = 0;
  ASSERT_EQ(info.AllocDustLimit(), 0);
  const std::size_t size = sizeof(QSCN_DUSTLIMIT_DATA) + 2 * sizeof(QSCN_DUSTLIMIT_INK) + 3 * 36;
  EXPECT_EQ(info.DustLimitSize(), size);
  EXPECT_EQ(Item(info, kStatusDustSize), size);
  void* address = nullptr;
  info.GetStatus(kStatusDustData, &address);
  EXPECT_NE(address, nullptr);

  EXPECT_EQ(info.SetDustLimit(0, 2, 1, 41), 1);
  EXPECT_EQ(info.SetLightDust(0, 2, 2, 52), 1);
  EXPECT_EQ(info.SetDarkDust(0, 0, 0, 63), 1);
  EXPECT_EQ(info.GetDustLimit(0, 2, 1), 41u);
  // Out of range: ink, pattern (the second ink has none) or part.
  EXPECT_EQ(info.SetDustLimit(2, 0, 0, 1), 0);
  EXPECT_EQ(info.SetDustLimit(1, 0, 0, 1), 0);
  EXPECT_EQ(info.SetDustLimit(0, 3, 0, 1), 0);
  EXPECT_EQ(info.SetDustLimit(0, 0, 3, 1), 0);
  EXPECT_EQ(info.GetDustLimit(0, 0, 3), 0u);

  EXPECT_EQ(info.CopyDustLimit(buffer, size - 1), kParamNoMemory);
  EXPECT_EQ(info.CopyDustLimit(nullptr, size), kParamNoMemory);
  alignas(QSCN_DUSTLIMIT_DATA) unsigned char out[512] = {};
  ASSERT_EQ(info.CopyDustLimit(out, size), 0);
  const auto* head = reinterpret_cast<const QSCN_DUSTLIMIT_DATA*>(out);
  EXPECT_EQ(head->ink_count, 2u);
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(head->inks), out + sizeof(QSCN_DUSTLIMIT_DATA));
  EXPECT_EQ(head->inks[0].count, 3u);
  EXPECT_EQ(head->inks[1].count, 0u);
  const auto* entries = head->inks[0].entries;
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(entries), out + size - 3 * 36);
  EXPECT_EQ(entries[2].value[1], 41u);
  EXPECT_EQ(entries[2].value[5], 52u);
  EXPECT_EQ(entries[0].value[6], 63u);
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(head->inks[1].entries), out + size);

  info.FreeDustLimit();
  EXPECT_EQ(Item(info, kStatusDustSize), 0u);
  EXPECT_EQ(info.CopyDustLimit(out, sizeof out), kNoDustLimit);
}

TEST(SessionState, LineLimitBlock) {
  ParamFolders f;
  CInfo info(f.params.c_str(), f.logs.c_str());
  unsigned char out[16];
  EXPECT_EQ(info.GetLineLimit(), 0xFFFFFFFFu);
  EXPECT_EQ(info.CopyLineLimit(out, sizeof out), kNoLineLimit);
  EXPECT_EQ(info.SetLineLimit(0, 5), 0);
  EXPECT_EQ(info.AllocLineLimit(), kParamMissing);
  info.GetParamFilePnt()->Def.InkCnt = 4;
  ASSERT_EQ(info.AllocLineLimit(), 0);
  EXPECT_TRUE(info.HasLineLimit());
  EXPECT_EQ(CInfo::LineLimitSize(), 16u);
  EXPECT_EQ(info.GetLineLimit(), 0u);
  for (int w = 0; w < 4; ++w) EXPECT_EQ(info.SetLineLimit(w, 10 + w), 1);
  EXPECT_EQ(info.SetLineLimit(4, 1), 0);
  EXPECT_EQ(info.CopyLineLimit(out, 15), kParamNoMemory);
  ASSERT_EQ(info.CopyLineLimit(out, 16), 0);
  std::uint32_t words[4];
  std::memcpy(words, out, sizeof words);
  EXPECT_EQ(words[0], 10u);
  EXPECT_EQ(words[3], 13u);
  info.FreeLineLimit();
  EXPECT_FALSE(info.HasLineLimit());
}

TEST(SessionState, RunEventIsNamedAndManualReset) {
  ParamFolders f;
  CInfo info(f.params.c_str(), f.logs.c_str());
  ASSERT_NE(info.RunEvent(), nullptr);
  EXPECT_TRUE(info.RunEventSet());
  EXPECT_TRUE(info.RunEventSet());  // a test does not reset it
  {
    // A second state opens the same event.
    CInfo second(f.params.c_str(), f.logs.c_str());
    second.ResetRunEvent();
    EXPECT_FALSE(info.RunEventSet());
  }
  EXPECT_FALSE(info.RunEventSet());
}

TEST(SessionState, DebugParamsAndInputs) {
  ParamFolders f;
  CInfo info(f.params.c_str(), f.logs.c_str());
  EXPECT_EQ(info.SetDebugParam(nullptr), 1);
  const DebugParams d{0x1234, 1};
  EXPECT_EQ(info.SetDebugParam(&d), 0);
  EXPECT_EQ(info.GetDebugParam()->image_callback, 0x1234u);
  EXPECT_EQ(info.GetDebugParam()->flags, 1u);

  const std::uint32_t margins[3] = {1, 2, 3};
  const std::uint32_t measure[10] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  info.SetDustLimitInputs(margins, measure);
  EXPECT_EQ(info.DustMargins()[2], 3u);
  EXPECT_EQ(info.DustMeasure()[9], 19u);
  const std::string name(300, 'n');
  info.SetScanImageInputs(2, name.c_str());
  EXPECT_EQ(info.ScanImageIndex(), 2u);
  EXPECT_EQ(std::strlen(info.ScanImageFile()), CInfo::kFolderSize - 1);
  info.SetLineLimitInputs(7, 8);
  EXPECT_EQ(info.LineLimitInputs()[1], 8u);
}
