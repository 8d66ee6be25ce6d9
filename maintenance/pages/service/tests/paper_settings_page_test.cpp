// The paper settings page over the control PC: the rolls' remaining
// lengths in metres and feet, a typed length as a second client reads it
// from the paper information afterwards, the other roll kept to the tenth,
// and the conversions.
#include <cstring>

#include "maintenance/pages/service/paper_settings_dlg.h"
#include "maintenance/pages/service/tests/service_host.h"

namespace {

using namespace servicetest;
using carepanel::CPaperSettingsDlg;

// Checks the unit conversions on their own, then drives the page through a fixture that reads the
// printer's roll record as a second client, so a length counts as sent only once it can be read
// back from outside the page. Lengths travel as tenths of a millimetre, while the page shows whole
// metres or feet. OpenPage gives both rolls lengths that expose rounding, then selects the page;
// the tests type, press Apply and compare the shown text with the record.
TEST(PaperSettingRules, LengthsInTheDisplayUnit) {
  EXPECT_EQ(zel::ToUtf8(carepanel::PaperWidthText(2032, 0)), "203");
  EXPECT_EQ(zel::ToUtf8(carepanel::PaperWidthText(2032, 1)), "8.0");
  EXPECT_EQ(zel::ToUtf8(carepanel::PaperWidthText(2880, 1)), "11.3");
  // Shown lengths are cut, not rounded: 999744 tenths of a millimetre are 99.97 m and show as 99,
  // yet are exactly 328 ft at 3048 tenths each. 1000000 is 328.08 ft and shows the same 328.
  const struct {
    std::int32_t tenths;
    int unit;
    std::int32_t shown;
  } shown[] = {{1000000, 0, 100}, {1000000, 1, 328}, {999744, 1, 328}, {999744, 0, 99}, {0, 1, 0}, {9999, 0, 0}};
  for (const auto& c : shown) EXPECT_EQ(carepanel::RemainingInUnit(c.tenths, c.unit), c.shown) << c.tenths;
  // Sending multiplies the whole number back: 328 * 3048 = 999744, so the 256 tenths that 1000000
  // had beyond 328 ft are lost on such a round trip.
  EXPECT_EQ(carepanel::RemainingToSend(328, 1), 999744);
  EXPECT_EQ(carepanel::RemainingToSend(50, 0), 500000);
  EXPECT_EQ(carepanel::RemainingToSend(0, 1), 0);
  EXPECT_EQ(carepanel::RemainingMaximum(0), 180);
  // 180 m is 590.55 ft, and the limit in feet is the whole part.
  EXPECT_EQ(carepanel::RemainingMaximum(1), 590);
}

class PaperPage : public ServiceHost {
 protected:
  // Roll 0 or 1's remaining length as a second client reads it; -1 when
  // the record is missing.
  std::int64_t SecondRemaining(int roll) {
    const std::vector<std::uint8_t> rolls = api64_->Record(P(), 1011);
    // The record is two elements of 52 bytes, and any other size counts as no record. Byte 0 of an
    // element is its roll number, so the roll is searched for instead of taken from its position;
    // the length is the 32-bit value at offset 20.
    if (rolls.size() != 104) return -1;
    for (int e = 0; e < 2; ++e)
      if (rolls[52 * e] == roll) return carepaneltest::I32(rolls, 52 * e + 20);
    return -1;
  }
  void SetRemaining(int roll, std::int32_t tenths) {
    // The length goes into the upper 32 bits and the roll into the lower: roll 1 with 1234567
    // gives 0x0012D68700000001. The casts through unsigned keep a sign from spreading into the
    // other half.
    const std::int64_t element =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(tenths)) << 32 |
                                  static_cast<std::uint32_t>(roll));
    ASSERT_EQ(bridge_->SetPaperRemain(P(), element), 0);
    ASSERT_EQ(bridge_->m_pfnZEL_ClientUpdateStatus(P()), 0);
    // Waits until the second client sees the length, so that a page opened next does not read the
    // old one.
    ASSERT_TRUE(PumpUntil([&] { return SecondRemaining(roll) == tenths; }, 30s)) << SecondRemaining(roll);
  }
  CPaperSettingsDlg* OpenPage(int unit) {
    OpenService(u"0481", unit);
    // A fatal assertion in a helper returns only from that helper, so it has to be checked for
    // here and again after the lengths are set.
    if (HasFatalFailure()) return nullptr;
    // 1000000 is a whole number of metres but not of feet, and 1234567 is whole in neither, so
    // sending back a shown number would alter the record.
    SetRemaining(0, 1000000);
    SetRemaining(1, 1234567);
    if (HasFatalFailure()) return nullptr;
    // Page 022 is chosen only after the lengths are in place; the window was opened on another
    // item.
    Select("022");
    return PageOf<CPaperSettingsDlg>("022");
  }
  // Roll 0's width text and paper type name from the second client's record.
  std::string SecondWidth(int unit) {
    const std::vector<std::uint8_t> rolls = api64_->Record(P(), 1011);
    for (int e = 0; e < 2 && rolls.size() == 104; ++e)
      if (rolls[52 * e] == 0) return zel::ToUtf8(carepanel::PaperWidthText(carepaneltest::I32(rolls, 52 * e + 16), unit));
    return "<none>";
  }
  std::string SecondType() {
    const std::vector<std::uint8_t> rolls = api64_->Record(P(), 1011);
    // The size is tested in the loop condition, so a missing record falls through to the
    // placeholder text without being indexed. The paper type is the signed byte at offset 11 of
    // the element.
    for (int e = 0; e < 2 && rolls.size() == 104; ++e)
      if (rolls[52 * e] == 0) return zel::ToUtf8(bridge_->GetMediaNameById(static_cast<std::int8_t>(rolls[52 * e + 11])));
    return "<none>";
  }
  static void Type(CPaperSettingsDlg* page, int roll, const char16_t* text) {
    page->m_RemainEdit[roll].SetText(text);
    // Brings the changed mark up to date with the new text, since the tests check the window's
    // flag right after typing.
    page->UpdateChangedMark();
  }
};

TEST_F(PaperPage, ATypedLengthReachesThePrinterAndTheOtherRollKeepsItsTenths) {
  CPaperSettingsDlg* page = OpenPage(0);
  ASSERT_NE(page, nullptr);
  const auto& upper = carepanel::kPaperRollIds[0];
  const auto& lower = carepanel::kPaperRollIds[1];
  EXPECT_EQ(TextOf(page, upper.remain), "100");
  EXPECT_EQ(TextOf(page, lower.remain), "123");
  EXPECT_EQ(TextOf(page, upper.remain_unit), Key(u"UnitMetre"));
  EXPECT_EQ(TextOf(page, upper.width), SecondWidth(0));
  EXPECT_EQ(TextOf(page, upper.type), SecondType());
  EXPECT_NE(SecondType(), "");
  EXPECT_TRUE(Enabled(page, carepanel::kIdPaperApply));
  EXPECT_EQ(window_->m_bSettingsChanged, 0);

  Type(page, 0, u"50");
  EXPECT_EQ(window_->m_bSettingsChanged, 1);
  Press(page, carepanel::kIdPaperApply);
  EXPECT_TRUE(SawBox(u"Msg0061")) << BoxTexts();
  EXPECT_TRUE(PumpUntil([&] { return SecondRemaining(0) == 500000; }, 30s)) << SecondRemaining(0);
  // The page shows 123 for this roll; sending that number back would have left 1230000.
  EXPECT_EQ(SecondRemaining(1), 1234567) << "the untouched roll keeps its length to the tenth";
  EXPECT_EQ(TextOf(page, upper.remain), "50");
  EXPECT_EQ(window_->m_bSettingsChanged, 0);
  LetWindowTimersRun();
  EXPECT_TRUE(BackEnabled());
}

TEST_F(PaperPage, FeetShowAndAnUntouchedRollIsSentAsRead) {
  CPaperSettingsDlg* page = OpenPage(1);
  ASSERT_NE(page, nullptr);
  const auto& upper = carepanel::kPaperRollIds[0];
  EXPECT_EQ(TextOf(page, upper.remain), "328");
  EXPECT_EQ(TextOf(page, upper.remain_unit), Key(u"UnitFeet"));
  EXPECT_EQ(TextOf(page, upper.width_unit), Key(u"UnitInch"));
  EXPECT_EQ(TextOf(page, upper.width), SecondWidth(1));
  Press(page, carepanel::kIdPaperApply);
  EXPECT_TRUE(SawBox(u"Msg0061")) << BoxTexts();
  // The expected lengths equal those before Apply, so waiting for them would succeed at once. The
  // fixed pause gives a wrongly converted length, such as 999744, time to arrive.
  Pump(300ms);
  EXPECT_EQ(SecondRemaining(0), 1000000) << "not cut to whole feet";
  EXPECT_EQ(SecondRemaining(1), 1234567);
  Type(page, 0, u"327");
  Press(page, carepanel::kIdPaperApply);
  // 327 ft are 327 * 3048 = 996696 tenths of a millimetre.
  EXPECT_TRUE(PumpUntil([&] { return SecondRemaining(0) == carepanel::RemainingToSend(327, 1); }, 30s))
      << SecondRemaining(0);
}

// Records that cannot be read: no information, nothing to apply, instead
// of zeros that Apply would send.
TEST_F(PaperPage, WithoutTheRecordsNothingCanBeApplied) {
  CPaperSettingsDlg* page = OpenPage(0);
  ASSERT_NE(page, nullptr);
  // The window's printer table without the printer: the records cannot be read.
  std::memset(bridge_->m_SavedPrinters, 0, sizeof bridge_->m_SavedPrinters);
  // Runs the page's periodic refresh directly, so the checks below need not wait for a timer.
  page->OnTimer();
  const auto& upper = carepanel::kPaperRollIds[0];
  EXPECT_EQ(TextOf(page, upper.type), "-");
  EXPECT_EQ(TextOf(page, upper.width), "-");
  EXPECT_FALSE(Enabled(page, upper.remain));
  EXPECT_FALSE(Enabled(page, carepanel::kIdPaperApply));
  EXPECT_EQ(page->m_bInfoValid, 0);
  // Fills the printer table again, so the next refresh must bring back both the texts and the
  // Apply button.
  bridge_->GetSavedPrinters();
  page->OnTimer();
  EXPECT_EQ(TextOf(page, upper.width), SecondWidth(0));
  EXPECT_TRUE(Enabled(page, carepanel::kIdPaperApply));
}

}  // namespace
