// The input check pages over the control PC: sensor words and temperatures
// the emulated printer reports, repainted from the print server's notices;
// an equal notice that repaints nothing; the reset on printer event 5001;
// the end of the notices when the item is left; the temperature rules.
#include "maintenance/pages/service/input_chk1_dlg.h"
#include "maintenance/pages/service/input_chk2_dlg.h"
#include "maintenance/pages/service/input_chk3_dlg.h"
#include "maintenance/pages/service/tests/service_host.h"

namespace {

using namespace servicetest;
using carepanel::CInputChk1Dlg;
using carepanel::CInputChk3Dlg;

constexpr int kFrontRollEnd = 1197, kRearRollSlack = 1690, kTopCover = 1820, kPaperFeedHome = 1461;

// The colour a field is painted in, beside its centred text.
ui::COLORREF Back(carepanel::CMaintenancePage* page, int id) {
  ui::Surface picture;
  if (!ui::ComposeWindow(page->m_hWnd, &picture)) return 0xFFFFFFFFu;
  ui::RECT page_rect{}, r{};
  ui::GetWindowRect(page->m_hWnd, &page_rect);
  ui::GetWindowRect(ui::GetDlgItem(page->m_hWnd, id), &r);
  const int x = r.left + 3 - page_rect.left, y = (r.top + r.bottom) / 2 - page_rect.top;
  if (!picture.Inside(x, y)) return 0xFFFFFFFEu;
  // The surface holds 0xRRGGBB; a COLORREF is 0x00BBGGRR.
  const std::uint32_t p = picture.At(x, y);
  return ui::RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

TEST_F(ServiceHost, SensorWordsOfThePrinterRepaintTheFirstInputCheck) {
  ASSERT_NO_FATAL_FAILURE(OpenService(u"0421", 0, [&] {
    SetEmulator([](qm_emu::ControlSettings& s) { s.sensor_words = std::vector<std::uint32_t>{0, 0}; });
  }));
  auto* page = PageOf<CInputChk1Dlg>("0421");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(window_->m_bSensorNotices, 1);
  EXPECT_FALSE(Shown(page, carepanel::kIdInputChk1Execute));
  EXPECT_FALSE(Shown(page, carepanel::kIdInputChk1Progress));
  EXPECT_TRUE(Shown(page, carepanel::kIdInputChk1Help));
  // All clear: the top cover "On" on blue, the feed home "Light" on red.
  ASSERT_TRUE(PumpUntil([&] { return TextOf(page, kTopCover) == Key(u"On"); }, 5s)) << TextOf(page, kTopCover);
  EXPECT_EQ(Back(page, kTopCover), carepanel::kBlueColour);
  EXPECT_EQ(TextOf(page, kPaperFeedHome), Key(u"Light"));
  EXPECT_EQ(Back(page, kPaperFeedHome), carepanel::kRedColour);

  // Word A 0x4000000: the front-roll end receives light, the rear roll's
  // slack sensor above it stays in the light; within two seconds.
  SetEmulator([](qm_emu::ControlSettings& s) { s.sensor_words = std::vector<std::uint32_t>{0x4000000, 0}; });
  const auto set = std::chrono::steady_clock::now();
  ASSERT_TRUE(PumpUntil([&] { return TextOf(page, kFrontRollEnd) == Key(u"LightReceve"); }, 5s))
      << TextOf(page, kFrontRollEnd);
  EXPECT_LT(std::chrono::steady_clock::now() - set, 2500ms);
  EXPECT_EQ(Back(page, kFrontRollEnd), carepanel::kRedColour);
  EXPECT_EQ(TextOf(page, kRearRollSlack), Key(u"Light"));
  EXPECT_EQ(Back(page, kRearRollSlack), carepanel::kRedColour);

  // Equal notices repaint nothing: a text put over a field stays.
  ui::SetWindowTextW(ui::GetDlgItem(page->m_hWnd, kTopCover), u"kept");
  Pump(2s);
  EXPECT_EQ(TextOf(page, kTopCover), "kept");

  // Printer event 5001: every field "-" on grey, and the next notice
  // repaints every row.
  window_->ReceivePrinterEvent(5001, 0);
  EXPECT_EQ(TextOf(page, kTopCover), "-");
  EXPECT_EQ(Back(page, kFrontRollEnd), carepanel::kNoValueColour);
  for (const auto& r : page->Rows()) EXPECT_EQ(TextOf(page, r.value), "-") << r.entry;
  ASSERT_TRUE(PumpUntil([&] { return TextOf(page, kTopCover) == Key(u"On"); }, 5s));

  // Leaving the item ends the notices on the print server.
  Select("044");
  EXPECT_EQ(window_->m_bSensorNotices, 0);
  EXPECT_TRUE(PumpUntil([&] { return Lines("CInputCheckMonitor::EndMonitoring").find("in:") != std::string::npos; },
                        5s));
}

TEST_F(ServiceHost, HeadAndHeaterTemperaturesOfThePrinterShowInTheThirdInputCheck) {
  ASSERT_NO_FATAL_FAILURE(OpenService(u"0423", 0, [&] {
    SetEmulator([](qm_emu::ControlSettings& s) {
      s.head_temperatures = std::vector<std::uint32_t>{2599, 3000, 3150, 2800, 0xFFFF, 2700};
      s.heater_temperature = 45;
    });
  }));
  auto* page = PageOf<CInputChk3Dlg>("0423");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(window_->m_bTemperatureNotices, 1);
  const int* heads = carepanel::kHeadValueIds;
  ASSERT_TRUE(PumpUntil([&] { return TextOf(page, heads[0]) == "25"; }, 10s)) << TextOf(page, heads[0]);
  EXPECT_EQ(TextOf(page, heads[1]), "30");
  EXPECT_EQ(TextOf(page, heads[2]), "31");
  EXPECT_EQ(TextOf(page, heads[4]), "-");
  EXPECT_EQ(Back(page, heads[4]), carepanel::kNoValueColour);
  EXPECT_EQ(Back(page, heads[0]), ui::GetSysColor(ui::COLOR_BTNFACE));
  EXPECT_EQ(TextOf(page, carepanel::kIdInputChk3Heater), "45");
  window_->ReceivePrinterEvent(5001, 0);
  EXPECT_EQ(TextOf(page, heads[0]), "-");
  EXPECT_EQ(TextOf(page, carepanel::kIdInputChk3Heater), "-");
  EXPECT_EQ(Back(page, heads[0]), carepanel::kNoValueColour);
}

TEST(InputCheckRules, TemperatureTexts) {
  const struct {
    std::int32_t reading;
    int divisor;
    const char* shown;
  } cases[] = {{2599, 100, "25"}, {-1, 100, "-"}, {-1, 1, "-"},     {0x1FFFF, 100, "-"}, {0xFFFF, 1, "-"},
               {0x10064, 100, "1"}, {45, 1, "45"},  {0, 100, "0"}, {99, 100, "0"}};
  for (const auto& c : cases)
    EXPECT_EQ(zel::ToUtf8(carepanel::TemperatureText(c.reading, c.divisor)), c.shown) << c.reading;
}

}  // namespace
