// The replacement-date page over the control PC: an entered date as the
// printer holds it afterwards, refused entries, the
// changed flag that follows the field's text, and the date rules.
#include <cstring>
#include <ctime>

#include "maintenance/core/maintenance_utility.h"
#include "maintenance/pages/service/store_rpp_history_dlg.h"
#include "maintenance/pages/service/tests/service_host.h"

namespace {

using namespace servicetest;
using carepanel::CStoreRppHistoryDlg;

std::int64_t LocalMidnight(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&t));
}

class RppHistoryPage : public ServiceHost {
 protected:
  // The part's replacement time as the printer holds it (order 1036 of
  // the test's own, outside the page); -1 when the order fails.
  std::int64_t PrinterDate(std::uint32_t part) {
    std::uint8_t record[16] = {};
    std::memcpy(record, &part, 4);
    const int rc = bridge_->GetReplacementPartsDate(P(), record);
    if (rc != 0) {
      ADD_FAILURE() << "order 1036: " << rc;
      return -1;
    }
    std::int64_t time;
    std::memcpy(&time, record + 8, 8);
    return time;
  }
  // Types over the field's text as a user does (all selected, then keys).
  void Type(CStoreRppHistoryDlg* page, int id, const char16_t* text) {
    const ui::HWND edit = ui::GetDlgItem(page->m_hWnd, id);
    ui::SendMessageW(edit, ui::EM_SETSEL, 0, -1);
    ui::SendMessageW(edit, ui::WM_CHAR, ui::VK_BACK, 0);
    for (const char16_t* c = text; *c; ++c) ui::SendMessageW(edit, ui::WM_CHAR, *c, 0);
  }
};

TEST_F(RppHistoryPage, AnEnteredDateReachesThePrinterAndRefusedOnesSendNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenService(u"0451"));
  auto* page = PageOf<CStoreRppHistoryDlg>("0451");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->m_bUsable);
  const std::int64_t before = PrinterDate(carepanel::kPartCutter);
  ASSERT_NE(before, -1);
  EXPECT_TRUE(Shown(page, carepanel::kIdRppCutterApply));
  EXPECT_TRUE(Enabled(page, carepanel::kIdRppCutterEdit));

  Type(page, carepanel::kIdRppCutterEdit, u"2024/1/5");
  EXPECT_TRUE(page->m_bChanged[0]);
  EXPECT_EQ(window_->m_bSettingsChanged, 1);
  Press(page, carepanel::kIdRppCutterApply);
  EXPECT_TRUE(SawBox(u"Msg0061")) << BoxTexts();
  EXPECT_EQ(PrinterDate(carepanel::kPartCutter), LocalMidnight(2024, 1, 5));
  EXPECT_EQ(TextOf(page, carepanel::kIdRppCutterEdit), "2024/01/05");
  EXPECT_EQ(window_->m_bSettingsChanged, 0);

  // Refused entries: nothing sent, no box, the stored date shown again.
  const int boxes = BoxCount();
  for (const char16_t* text : {u"2023/2/29", u"2100/01/01", u"1999/12/31", u"2024-01-05", u"2024/0105"}) {
    SCOPED_TRACE(zel::ToUtf8(text));
    Type(page, carepanel::kIdRppCutterEdit, text);
    Press(page, carepanel::kIdRppCutterApply);
    EXPECT_EQ(PrinterDate(carepanel::kPartCutter), LocalMidnight(2024, 1, 5));
    EXPECT_EQ(TextOf(page, carepanel::kIdRppCutterEdit), "2024/01/05");
    EXPECT_FALSE(page->m_bChanged[0]);
  }
  EXPECT_EQ(BoxCount(), boxes) << BoxTexts();

  // Typing the shown date back leaves nothing changed.
  Type(page, carepanel::kIdRppPumpEdit, u"2024/2/29");
  EXPECT_EQ(window_->m_bSettingsChanged, 1);
  Type(page, carepanel::kIdRppPumpEdit, zel::ToUtf16(TextOf(page, carepanel::kIdRppCutterEdit)).c_str());
  Type(page, carepanel::kIdRppPumpEdit, page->m_strShown[1].c_str());
  EXPECT_FALSE(page->m_bChanged[1]);
  EXPECT_EQ(window_->m_bSettingsChanged, 0);

  // Both changed and the page left with Yes: one success box for both.
  Type(page, carepanel::kIdRppCutterEdit, u"2024/2/29");
  Type(page, carepanel::kIdRppPumpEdit, u"2025/12/31");
  Answer({ui::IDYES});
  Select("0452");
  EXPECT_TRUE(PumpUntil([&] { return BoxCount() >= 2; }, 10s)) << BoxTexts();
  EXPECT_EQ(PrinterDate(carepanel::kPartCutter), LocalMidnight(2024, 2, 29));
  EXPECT_EQ(PrinterDate(carepanel::kPartPump), LocalMidnight(2025, 12, 31));
  int successes = 0;
  for (const auto& b : boxes_->Boxes())
    if (b.find(zel::ToUtf8(FirstLine(String(u"Msg0061")))) != std::string::npos) ++successes;
  EXPECT_EQ(successes, 1) << BoxTexts();
}

TEST(RppDateRules, EntriesAreReadInTheUsersOrderAndLimitedTo2000To2099) {
  const struct {
    const char16_t* text;
    int order;
    std::int64_t time;  // 0: refused
  } cases[] = {
      {u"2024/1/5", kDateOrderYearMonthDay, LocalMidnight(2024, 1, 5)},
      {u"1/5/2024", kDateOrderMonthDayYear, LocalMidnight(2024, 1, 5)},
      {u"5/1/2024", kDateOrderDayMonthYear, LocalMidnight(2024, 1, 5)},
      {u"2024/2/29", 0, LocalMidnight(2024, 2, 29)},
      {u"2000/2/29", 0, LocalMidnight(2000, 2, 29)},
      {u"2023/2/29", 0, 0},
      {u"2100/2/29", 0, 0},
      {u"2024/13/1", 0, 0},
      {u"2024/4/31", 0, 0},
      {u"2024-01-05", 0, 0},
      {u"2024/0105", 0, 0},
      {u"2024/1/5/", 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDate(c.text, c.order), c.time) << zel::ToUtf8(c.text);
  EXPECT_FALSE(IsDateInRange(LocalMidnight(1999, 12, 31)));
  EXPECT_TRUE(IsDateInRange(LocalMidnight(2000, 1, 1)));
  EXPECT_TRUE(IsDateInRange(LocalMidnight(2099, 12, 31)));
  EXPECT_FALSE(IsDateInRange(LocalMidnight(2100, 1, 1)));
  char16_t shown[kDateTextChars] = {};
  FormatDate(shown, LocalMidnight(2024, 1, 5), kDateOrderDayMonthYear);
  EXPECT_EQ(zel::ToUtf8(shown), "05/01/2024");
}

}  // namespace
