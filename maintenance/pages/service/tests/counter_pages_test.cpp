// The counter pages over the control PC: what the printer holds after a
// clear with the access code, a refused code and a cancelled one; the
// level-93 buttons; and the code and unit rules on their own.
#include <cstring>

#include "common/module_path.h"
#include "common/registry_string.h"
#include "maintenance/carepanel/apply_pass_word_dlg.h"
#include "common/access_code_hash.h"
#include "maintenance/pages/service/clear_counter1_dlg.h"
#include "maintenance/pages/service/clear_counter2_dlg.h"
#include "maintenance/pages/service/tests/service_host.h"
#include "platform/registry.h"
#include "testsupport/temp_root.h"

namespace {

using namespace servicetest;
using carepanel::CClearCounter1Dlg;
using carepanel::CClearCounter2Dlg;

// NVRAM addresses of the printer's counters 0 to 3 (carriage, carriage
// motor, carriage sensor, head), 14 and 15 (the two ink pumps).
constexpr std::uint32_t kNvramCarriage = 0x1104, kNvramCarriageMotor = 0x1108, kNvramCarriageSensor = 0x110C,
                        kNvramHead = 0x1110, kNvramPump1 = 0x1140, kNvramPump2 = 0x1144;

std::int32_t Field(const std::uint8_t* record, int offset) {
  std::int32_t v;
  std::memcpy(&v, record + offset, 4);
  return v;
}

class CounterPages : public ServiceHost {
 protected:
  // The printer's counters set by the test's own client: field i gets
  // 1000 + 37 i (negative for the head) before the page reads them.
  void SetPrinterCounters() {
    std::uint8_t record[carepanel::kCountRecordSize] = {};
    ASSERT_EQ(bridge_->GetCountInfo(P(), record), 0);
    for (int i = 0; i < 28; ++i) {
      if (i == 10 || i == 11) continue;  // the rolls: the print server's own
      const std::int32_t v = i == 3 ? -250 : 1000 + 37 * i;
      std::memcpy(record + 4 * i, &v, 4);
    }
    ASSERT_EQ(bridge_->SetCountInfo(P(), record), 0);
    ASSERT_EQ(bridge_->GetCountInfo(P(), printer_), 0);
  }
  std::uint8_t printer_[carepanel::kCountRecordSize] = {};
};

TEST_F(CounterPages, ClearedCountersReachThePrinterOnlyWithTheRightCode) {
  ASSERT_NO_FATAL_FAILURE(OpenService(u"0452"));
  ASSERT_NO_FATAL_FAILURE(SetPrinterCounters());
  Select("0453");
  auto* page = PageOf<CClearCounter2Dlg>("0453");
  ASSERT_NE(page, nullptr) << BoxTexts();
  ASSERT_TRUE(page->m_bValid);
  // The eleven rows as the printer holds them; the rolls in whole metres.
  for (int r = 0; r < carepanel::kCounter2Rows; ++r) {
    SCOPED_TRACE(r);
    const auto& row = page->RowAt(r);
    const std::int32_t held = Field(printer_, row.offset);
    EXPECT_EQ(TextOf(page, row.value), std::to_string(row.roll ? carepanel::RollUsageInUnit(held, 0) : held));
    // Level 93: no clear button for the carriage sensor and the feed roller.
    const bool offered = r != carepanel::kRowCarriageSensor && r != carepanel::kRowPFAR;
    EXPECT_EQ(Shown(page, row.button), offered);
  }
  EXPECT_EQ(TextOf(page, page->RowAt(carepanel::kRowHead).value), "-250");
  const std::int64_t motor = Nvram32(kNvramCarriageMotor), sensor = Nvram32(kNvramCarriageSensor);
  EXPECT_EQ(motor, 1037);

  // Carriage and head cleared on the page: nothing sent yet.
  Press(page, page->RowAt(carepanel::kRowCarriage).button);
  Press(page, page->RowAt(carepanel::kRowHead).button);
  EXPECT_EQ(TextOf(page, page->RowAt(carepanel::kRowCarriage).value), "0");
  EXPECT_EQ(window_->m_bSettingsChanged, 1);
  EXPECT_EQ(Nvram32(kNvramCarriage), 1000);

  // A wrong code empties the entry and keeps the dialog; the right one sends.
  bool kept = false;
  {
    DialogUser user([&](DialogUser& u) {
      ui::HWND code = u.AccessCodeDialog();
      if (!code) return;
      kept = !u.EnterCode(code, u"123456") && ui::IsWindow(code);
      if (!u.EnterCode(code, u"283914")) u.Fail("the right code was refused");
    });
    Press(page, carepanel::kIdCounter2Apply);
    user.Join();
    for (const auto& f : user.failures) ADD_FAILURE() << f;
    ASSERT_FALSE(user.titles.empty());
    const std::string& title = user.titles.front();
    EXPECT_EQ(title.substr(title.size() - 9), "  [P0014]") << title;
  }
  EXPECT_TRUE(kept);
  EXPECT_TRUE(SawBox(u"Msg0061")) << BoxTexts();
  EXPECT_TRUE(PumpUntil([&] { return Nvram32(kNvramCarriage) == 0 && Nvram32(kNvramHead) == 0; }, 10s))
      << Nvram32(kNvramCarriage) << " " << Nvram32(kNvramHead);
  EXPECT_EQ(Nvram32(kNvramCarriageMotor), motor);
  EXPECT_EQ(Nvram32(kNvramCarriageSensor), sensor);
  EXPECT_EQ(window_->m_bSettingsChanged, 0);
  EXPECT_EQ(TextOf(page, page->RowAt(carepanel::kRowHead).value), "0");

  // Cancel: nothing sent, the value as last read back on the page.
  const int boxes = BoxCount();
  Press(page, page->RowAt(carepanel::kRowCarriageMotor).button);
  EXPECT_EQ(TextOf(page, page->RowAt(carepanel::kRowCarriageMotor).value), "0");
  {
    DialogUser user([&](DialogUser& u) {
      if (ui::HWND code = u.AccessCodeDialog()) u.Cancel(code);
    });
    Press(page, carepanel::kIdCounter2Apply);
    user.Join();
    for (const auto& f : user.failures) ADD_FAILURE() << f;
  }
  EXPECT_EQ(TextOf(page, page->RowAt(carepanel::kRowCarriageMotor).value), "1037");
  EXPECT_EQ(Nvram32(kNvramCarriageMotor), motor);
  EXPECT_EQ(BoxCount(), boxes) << BoxTexts();
  EXPECT_EQ(window_->m_bSettingsChanged, 0);

  // Apply without a pending clear asks nothing and sends nothing.
  Press(page, carepanel::kIdCounter2Apply);
  EXPECT_EQ(BoxCount(), boxes) << BoxTexts();
}

TEST_F(CounterPages, TheInkPartsPageClearsItsPumpsAndFeetAreShownWithUnitOne) {
  ASSERT_NO_FATAL_FAILURE(OpenService(u"0453", 1));
  ASSERT_NO_FATAL_FAILURE(SetPrinterCounters());
  Select("0452");
  auto* page = PageOf<CClearCounter1Dlg>("0452");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(TextOf(page, 1957), std::to_string(Field(printer_, 88)));
  EXPECT_EQ(TextOf(page, 1960), std::to_string(Field(printer_, 104)));
  EXPECT_EQ(TextOf(page, 1963), std::to_string(Field(printer_, 108)));
  Press(page, 1961);  // the decompression pump
  {
    DialogUser user([&](DialogUser& u) {
      if (ui::HWND code = u.AccessCodeDialog(); code && !u.EnterCode(code, u"283914")) u.Fail("refused");
    });
    Press(page, carepanel::kIdCounter1Apply);
    user.Join();
    for (const auto& f : user.failures) ADD_FAILURE() << f;
  }
  EXPECT_TRUE(PumpUntil([&] { return Nvram32(kNvramPump1) == 0; }, 10s)) << Nvram32(kNvramPump1);
  EXPECT_EQ(Nvram32(kNvramPump2), Field(printer_, 108));

  // The rolls of page 0453 in feet.
  Select("0453");
  auto* second = PageOf<CClearCounter2Dlg>("0453");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->m_nUnit, 1);
  for (int r : {carepanel::kRowUARU, carepanel::kRowLARU})
    EXPECT_EQ(TextOf(second, second->RowAt(r).value),
              std::to_string(carepanel::RollUsageInUnit(Field(printer_, second->RowAt(r).offset), 1)));
}

TEST(CounterRules, RollUsageInMetresAndFeet) {
  const struct {
    std::int32_t mm;
    int unit;
    std::int32_t shown;
  } cases[] = {{1500000, 0, 1500}, {1500000, 1, 4921}, {0, 1, 0},      {999, 0, 0},
               {-1500000, 0, -1500}, {-1500000, 1, -4921}, {304800, 1, 1000}, {304799, 1, 999}};
  for (const auto& c : cases) EXPECT_EQ(carepanel::RollUsageInUnit(c.mm, c.unit), c.shown) << c.mm << " " << c.unit;
}

// The clear code by edition, and a code stored in the registry in place of
// the delivered one.
TEST(CounterRules, TheClearCodeFollowsTheEditionAndTheStoredValue) {
  zel::test::TempRoot root;
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, kZELInstallerKey), zel::RegResult::Ok);
  const struct {
    const char16_t* brand;
    const char16_t* code;
    bool accepted;
  } cases[] = {{u"", u"283914", true},  {u"", u"2947", false},     {u"", u"283914 ", false}, {u"", u"0283914", false},
               {u"", u"", false},        {u"1", u"2947", true},     {u"1", u"283914", false}, {u"1", u"02947", false}};
  for (const auto& c : cases) {
    ASSERT_EQ(ZELUtilWriteRegistryString(kZELInstallerKey, u"NORVO", c.brand, 0), 0);
    EXPECT_EQ(carepanel::IsClearAccessCode(c.code), c.accepted) << zel::ToUtf8(c.brand) << " " << zel::ToUtf8(c.code);
  }
  ASSERT_EQ(ZELUtilWriteRegistryString(kZELInstallerKey, u"NORVO", u"", 0), 0);
  const std::string stored = MakeAccessCodeValue(u"5555", "00112233445566778899aabbccddeeff");
  ASSERT_FALSE(stored.empty());
  ASSERT_EQ(ZELUtilWriteRegistryString(kZELInstallerKey, carepanel::kClearCodeValue, zel::ToUtf16(stored).c_str(), 0),
            0);
  EXPECT_TRUE(carepanel::IsClearAccessCode(u"5555"));
  EXPECT_FALSE(carepanel::IsClearAccessCode(u"283914"));
}

}  // namespace
