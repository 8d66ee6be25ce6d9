// The movement history page over the control PC: the print server's
// working record of 1500 errors listed newest first up to the level's
// limit, saved whole as a file another reader decodes, and a counter
// cleared on the printer's side; the check letter and copy name rules.
#include <fstream>

#include "common/file_utility.h"
#include "common/module_path.h"
#include "common/working_record_file.h"
#include "maintenance/core/maintenance_utility.h"
#include "maintenance/core/received_files.h"
#include "maintenance/pages/service/movement_history_dlg.h"
#include "maintenance/pages/service/tests/service_host.h"
#include "platform/ui/controls/list_view.h"
#include "testsupport/temp_root.h"

namespace {

using namespace servicetest;
using carepanel::CMovementHistoryDlg;

constexpr int kErrors = 1500;
constexpr std::int64_t kFirstTime = 1767000000;  // 2025-12-29, a minute apart

std::string Cell(ui::HWND list, int row, int column) {
  char16_t text[512] = {};
  ui::LVITEMW item;
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 512;
  ui::SendMessageW(list, ui::LVM_GETITEMTEXTW, static_cast<ui::WPARAM>(row), reinterpret_cast<ui::LPARAM>(&item));
  return zel::ToUtf8(text);
}

class MovementHistoryPage : public ServiceHost {
 protected:
  // The print server's working record of the printer, as an ini file of
  // UTF-16 text: error i has number 1004 + i % 5, a code of zeros every
  // third entry, and its time a minute after the one before.
  void WriteControllerRecord() {
    char16_t data[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetAppDataPath(2, data), 0);
    const fs::path folder = fs::path(zel::ToUtf8(data)) / "WorkingRecord";
    fs::create_directories(folder);
    std::u16string text = u"[Base]\r\nCount=" + zel::ToUtf16(std::to_string(kErrors)) + u"\r\nLatest=" +
                          zel::ToUtf16(std::to_string(kErrors)) +
                          u"\r\n[Counter]\r\nTotalPrintCount=1234\r\nPrintCount=567\r\nHeadCleaningCount=89\r\n";
    for (int i = 0; i < kErrors; ++i) {
      char section[128];
      std::snprintf(section, sizeof section, "[Error%04d]\r\nErrorNo=%d\r\nFatalErrorCode=%s\r\nTime=%lld\r\n", i + 1,
                    1004 + i % 5, i % 3 == 0 ? "0000" : "00A1", static_cast<long long>(kFirstTime + 60 * i));
      text += zel::ToUtf16(section);
    }
    std::ofstream out(folder / ("WorkingRecord_" + Id() + ".ini"), std::ios::binary);
    out.write("\xFF\xFE", 2);
    for (char16_t c : text) {
      const char b[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
      out.write(b, 2);
    }
    ASSERT_TRUE(out.good());
  }
};

TEST_F(MovementHistoryPage, TheRecordIsListedNewestFirstSavedWholeAndACounterCleared) {
  ASSERT_NO_FATAL_FAILURE(OpenService(u"044", 0, [&] {
    ASSERT_NO_FATAL_FAILURE(WriteControllerRecord());
    ASSERT_NO_FATAL_FAILURE(RestartPrintHub());
  }));
  auto* page = PageOf<CMovementHistoryDlg>("044");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->m_bLoaded);
  EXPECT_EQ(page->m_strCopyPath, carepanel::WorkingRecordCopyPath(P()));
  // The fetched copy as an independent reader sees it: the test's 1500
  // errors and any the print server added since it started.
  CZELWorkingRecordFile copy;
  ASSERT_EQ(copy.Load(page->m_strCopyPath.c_str()), 0);
  const int count = copy.GetErrorCount();
  ASSERT_GE(count, kErrors);
  ASSERT_LE(count, kErrors + 5);
  WorkingErrorRecord oldest;
  ASSERT_EQ(copy.GetError(0, oldest), 0);
  EXPECT_EQ(oldest.tTime, kFirstTime);
  WorkingCounters counters;
  ASSERT_EQ(copy.GetCounters(counters), 0);
  EXPECT_EQ(TextOf(page, carepanel::kIdHistoryTotal), std::to_string(counters.nTotalPrintCount));
  EXPECT_EQ(TextOf(page, carepanel::kIdHistoryPrint), std::to_string(counters.nPrintCount));
  EXPECT_EQ(TextOf(page, carepanel::kIdHistoryCleaning), std::to_string(counters.nHeadCleaningCount));
  EXPECT_EQ(TextOf(page, carepanel::kIdHistoryCheck),
            zel::ToUtf8(carepanel::TotalCountCheckLetter(static_cast<std::int32_t>(counters.nTotalPrintCount))));

  // Level 93: 1000 rows, the newest first.
  const ui::HWND list = ui::GetDlgItem(page->m_hWnd, carepanel::kIdHistoryList);
  ASSERT_EQ(ui::SendMessageW(list, ui::LVM_GETITEMCOUNT, 0, 0), 1000);
  for (int row : {0, 1, 2, count - kErrors, 998, 999}) {
    SCOPED_TRACE(row);
    WorkingErrorRecord e;
    ASSERT_EQ(copy.GetError(count - 1 - row, e), 0);
    EXPECT_EQ(Cell(list, row, 0), std::to_string(row + 1));
    EXPECT_EQ(Cell(list, row, 2), zel::ToUtf8(FatalCodeText(e.szFatalErrorCode)));
    char16_t date[kDateTextChars] = {};
    FormatDateTime(date, e.tTime, 0);
    EXPECT_EQ(Cell(list, row, 3), zel::ToUtf8(date));
  }
  // The newest of the test's own errors, a code of "00A1".
  EXPECT_EQ(Cell(list, count - kErrors, 2), "00A1");
  EXPECT_TRUE(Shown(page, carepanel::kIdHistorySave));

  // Save: read back by Python, every line of UTF-16 with CR LF.
  const fs::path folder = fs::path(zel::ToUtf8(bridgetest::Path(25, true))).parent_path() / "chosen";
  fs::create_directories(folder);
  const fs::path saved = folder / "history.txt";
  {
    DialogUser user([&](DialogUser& u) { u.AnswerFileDialog(u"Save As", saved.string()); });
    Press(page, carepanel::kIdHistorySave);
    user.Join();
    for (const auto& f : user.failures) ADD_FAILURE() << f;
  }
  EXPECT_TRUE(SawBox(u"Msg0068")) << BoxTexts();
  const std::string script = zel::test::SourceDir().string() + "/maintenance/pages/service/tests/read_history.py";
  const std::string report = Shell("python3 '" + script + "' '" + saved.string() + "'");
  ASSERT_FALSE(report.empty());
  EXPECT_NE(report.find("bom ok\n"), std::string::npos) << report;
  EXPECT_NE(report.find("crlf ok\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Printer\tQM-8200\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Total Number Of Copies\t" + std::to_string(counters.nTotalPrintCount) + "\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("errors " + std::to_string(count) + "\n"), std::string::npos) << report;
  char16_t first[kDateTextChars] = {};
  FormatDateTime(first, kFirstTime, 0);
  EXPECT_NE(report.find("first -\t" + zel::ToUtf8(first) + "\n"), std::string::npos) << report;

  // The print count cleared on the printer's side: 0 after the fetch.
  Press(page, carepanel::kIdHistoryClear2);
  EXPECT_TRUE(SawBox(u"Msg0070")) << BoxTexts();
  EXPECT_EQ(TextOf(page, carepanel::kIdHistoryPrint), "0");
  // The error history cleared: the test's errors are gone from the list.
  Press(page, carepanel::kIdHistoryClear1);
  EXPECT_LT(ui::SendMessageW(list, ui::LVM_GETITEMCOUNT, 0, 0), 10);
  CZELWorkingRecordFile after;
  ASSERT_EQ(after.Load(page->m_strCopyPath.c_str()), 0);
  EXPECT_LT(after.GetErrorCount(), 10);
}

TEST(MovementHistoryRules, CheckLetterAndCopyName) {
  const struct {
    std::int32_t count;
    const char* letter;
  } cases[] = {{1234, "A"}, {5, "F"}, {0, "A"}, {19, "A"}, {-5, "F"}, {2147483647, "G"}};
  for (const auto& c : cases) EXPECT_EQ(zel::ToUtf8(carepanel::TotalCountCheckLetter(c.count)), c.letter) << c.count;
  EXPECT_EQ(zel::ToUtf8(WorkingRecordPath(u"/w", 42)), "/w/WorkingRecord_        42.ini");
  EXPECT_EQ(zel::ToUtf8(FatalCodeText(u"0000")), "-");
  EXPECT_EQ(zel::ToUtf8(FatalCodeText(u"")), "-");
  EXPECT_EQ(zel::ToUtf8(FatalCodeText(u"0012")), "0012");
}

}  // namespace
