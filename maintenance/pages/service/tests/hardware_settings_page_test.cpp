// The hardware settings page over the control PC: the printer's name and
// installation date as a second client reads them after Apply, dates that
// send nothing, the level's rights, the name's character check and a
// refused order, and a name refused after the date went in.
#include <cstring>

#include "maintenance/core/maintenance_utility.h"
#include "maintenance/pages/service/hardware_settings_dlg.h"
#include "maintenance/pages/service/tests/service_host.h"

namespace {

using namespace servicetest;
using carepanel::CHardwareSettingsDlg;

// The bridge's order entry as the page reaches it, with the window's lock
// lost once the date's order has gone through: the name's order that
// follows meets a printer locked by no one of this window.
decltype(CDataInterface::m_pfnZEL_ClientOrderMaintenance) g_order = nullptr;
decltype(CDataInterface::m_pfnZEL_ClientUnlock) g_unlock = nullptr;
int OrderLosingTheLockAfterTheDate(std::uint32_t printer, std::uint32_t id, CZELVariant* request,
                                   ZELClientCompletionCallback completion, void* user) {
  const int rc = g_order(printer, id, request, completion, user);
  if (id == 6 && rc == 0) g_unlock(printer, 3);
  return rc;
}

class HardwarePage : public ServiceHost {
 protected:
  CHardwareSettingsDlg* OpenPage(int level = 93) {
    level_ = level;
    OpenService(u"011");
    if (HasFatalFailure()) return nullptr;
    return PageOf<CHardwareSettingsDlg>("011");
  }
  // The printer's table entry as a second client over StationApi reads it.
  std::string SecondName() {
    const std::vector<std::uint8_t> saved = api64_->Saved(P());
    if (saved.size() != 608) return "<none>";
    return zel::ToUtf8(zel::U16Field(reinterpret_cast<const char16_t*>(saved.data() + 36), 64));
  }
  std::int64_t SecondInstallDate() {
    const std::vector<std::uint8_t> saved = api64_->Saved(P());
    std::int64_t t = -1;
    if (saved.size() == 608) std::memcpy(&t, saved.data() + 584, 8);
    return t;
  }
  void Type(CHardwareSettingsDlg* page, int id, const char16_t* text) {
    ui::SetDlgItemTextW(page->m_hWnd, id, text);
  }
  bool ReadOnly(CHardwareSettingsDlg* page, int id) {
    return (ui::GetWindowLongPtrW(ui::GetDlgItem(page->m_hWnd, id), ui::GWL_STYLE) & ui::ES_READONLY) != 0;
  }
};

TEST_F(HardwarePage, ANewNameAndDateReachThePrinterTable) {
  CHardwareSettingsDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(TextOf(page, carepanel::kIdHardwareName), SecondName());
  EXPECT_TRUE(Shown(page, carepanel::kIdHardwareApply));
  EXPECT_FALSE(ReadOnly(page, carepanel::kIdHardwareName));
  EXPECT_EQ(TextOf(page, carepanel::kIdHardwareSerial).size(), 10u) << TextOf(page, carepanel::kIdHardwareSerial);
  EXPECT_EQ(TextOf(page, carepanel::kIdHardwareModel), "QM-8200");

  Type(page, carepanel::kIdHardwareName, u"LAB-2");
  EXPECT_EQ(window_->m_bSettingsChanged, 1);
  Type(page, carepanel::kIdHardwareDate, u"2099/12/31");
  Press(page, carepanel::kIdHardwareApply);
  EXPECT_TRUE(SawBox(u"Msg0061")) << BoxTexts();
  EXPECT_TRUE(PumpUntil([&] { return SecondName() == "LAB-2"; }, 30s)) << SecondName();
  EXPECT_EQ(SecondInstallDate(), ParseDate(u"2099/12/31", 0));
  EXPECT_EQ(TextOf(page, carepanel::kIdHardwareName), "LAB-2");
  EXPECT_EQ(TextOf(page, carepanel::kIdHardwareDate), "2099/12/31");
  EXPECT_EQ(window_->m_bSettingsChanged, 0);
}

TEST_F(HardwarePage, DatesOutsideTheSpanOrInvalidSendNothing) {
  CHardwareSettingsDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  const std::string name = SecondName();
  const std::int64_t date = SecondInstallDate();
  const struct {
    int format;
    const char16_t* text;
  } cases[] = {{0, u"2100/01/01"}, {1, u"02/29/2001"}, {0, u"1999/12/31"}, {0, u"2024/13/01"}, {0, u"tomorrow"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(zel::ToUtf8(c.text));
    page->m_nDateFormat = c.format;
    Type(page, carepanel::kIdHardwareName, u"OTHER");
    Type(page, carepanel::kIdHardwareDate, c.text);
    const int boxes = BoxCount();
    Press(page, carepanel::kIdHardwareApply);
    EXPECT_EQ(BoxCount(), boxes) << BoxTexts();
    EXPECT_EQ(window_->m_pFocusControl, ui::CWnd::FromHandle(ui::GetDlgItem(page->m_hWnd, carepanel::kIdHardwareDate)));
    // The stored values are shown again.
    EXPECT_EQ(TextOf(page, carepanel::kIdHardwareName), name);
  }
  Pump(300ms);
  EXPECT_EQ(SecondName(), name);
  EXPECT_EQ(SecondInstallDate(), date);
}

TEST_F(HardwarePage, ANameTakesHalfWidthCharactersOnly) {
  CHardwareSettingsDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  const std::string shown = TextOf(page, carepanel::kIdHardwareName);
  Type(page, carepanel::kIdHardwareName, u"LAB\uFF21");  // a full-width letter
  EXPECT_EQ(TextOf(page, carepanel::kIdHardwareName), shown);
  EXPECT_EQ(page->m_bNameChanged, 0);
  Type(page, carepanel::kIdHardwareName, u"\u30A2");  // katakana
  EXPECT_EQ(TextOf(page, carepanel::kIdHardwareName), shown);
  Type(page, carepanel::kIdHardwareName, u"");
  EXPECT_EQ(page->m_bNameChanged, 1) << "an empty name is taken";
  EXPECT_EQ(window_->m_bSettingsChanged, 1);
}

TEST_F(HardwarePage, BelowTheServiceLevelTheValuesAreReadOnly) {
  CHardwareSettingsDlg* page = OpenPage(92);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(Shown(page, carepanel::kIdHardwareApply));
  EXPECT_TRUE(ReadOnly(page, carepanel::kIdHardwareName));
  EXPECT_TRUE(ReadOnly(page, carepanel::kIdHardwareDate));
  EXPECT_EQ(TextOf(page, carepanel::kIdHardwareName), SecondName());
}

// The window's lock given up behind it: the date's order is refused for
// the lock, the name's is not sent, the stored values are shown again.
TEST_F(HardwarePage, AnOrderRefusedForTheLockSendsNothingMore) {
  CHardwareSettingsDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  const std::string name = SecondName();
  const std::int64_t date = SecondInstallDate();
  page->m_nDateFormat = 0;
  Type(page, carepanel::kIdHardwareName, u"LOCKED");
  Type(page, carepanel::kIdHardwareDate, u"2030/06/15");
  ASSERT_EQ(bridge_->m_pfnZEL_ClientUnlock(P(), 3), 0);
  Press(page, carepanel::kIdHardwareApply);
  EXPECT_TRUE(SawBox(u"Msg0084")) << BoxTexts();
  EXPECT_EQ(BoxCount(), 1) << BoxTexts();
  Pump(300ms);
  EXPECT_EQ(SecondName(), name);
  EXPECT_EQ(SecondInstallDate(), date);
  EXPECT_EQ(TextOf(page, carepanel::kIdHardwareName), name);
  EXPECT_EQ(window_->m_bSettingsChanged, 0);
}

// The date's order goes through, the name's is refused: the page asks the
// client for the printer's status and table again and shows what the
// printer holds, the new date with the old name, not the values it showed
// before Apply.
TEST_F(HardwarePage, ANameRefusedAfterTheDateShowsWhatThePrinterHolds) {
  CHardwareSettingsDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  const std::string name = SecondName();
  page->m_nDateFormat = 0;
  const std::string old_date = TextOf(page, carepanel::kIdHardwareDate);
  ASSERT_NE(old_date, "2031/07/16");
  Type(page, carepanel::kIdHardwareName, u"HALFWAY");
  Type(page, carepanel::kIdHardwareDate, u"2031/07/16");
  g_order = bridge_->m_pfnZEL_ClientOrderMaintenance;
  g_unlock = bridge_->m_pfnZEL_ClientUnlock;
  bridge_->m_pfnZEL_ClientOrderMaintenance = &OrderLosingTheLockAfterTheDate;
  Press(page, carepanel::kIdHardwareApply);
  bridge_->m_pfnZEL_ClientOrderMaintenance = g_order;
  EXPECT_TRUE(SawBox(u"Msg0084")) << BoxTexts();
  EXPECT_EQ(BoxCount(), 1) << BoxTexts();
  EXPECT_EQ(SecondInstallDate(), ParseDate(u"2031/07/16", 0)) << "the date went in";
  EXPECT_EQ(SecondName(), name) << "the name did not";
  EXPECT_EQ(TextOf(page, carepanel::kIdHardwareDate), "2031/07/16");
  EXPECT_EQ(TextOf(page, carepanel::kIdHardwareName), name);
  EXPECT_EQ(window_->m_bSettingsChanged, 0);
  EXPECT_EQ(page->m_bNameChanged, 0);
  EXPECT_EQ(page->m_bDateChanged, 0);
}

}  // namespace
