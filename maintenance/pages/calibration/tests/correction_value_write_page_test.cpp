// The correction value write page over the control PC with the emulated
// printer: the printer's stored and initial corrections listed, a row
// written to the printer through the print server, a file gone after the
// listing refused without an order.
#include <set>

#include "maintenance/pages/calibration/tests/correction_files.h"
#include "maintenance/pages/tests/page_host.h"

namespace {

using namespace pagetest;
using namespace calibtest;
using carepanel::CCorrectionValueWriteDlg;

// Files below the folder whose bytes equal the text, the given one left out.
std::vector<fs::path> CopiesOf(const fs::path& folder, const std::string& bytes, const fs::path& except) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (!it->is_regular_file(ec) || it->path() == except) continue;
    if (it->file_size(ec) == bytes.size() && Bytes(it->path()) == bytes) found.push_back(it->path());
  }
  return found;
}

class CorrectionWritePage : public PageHost {
 protected:
  // A click on the row's text, through the layer's input.
  static void ClickRow(CCorrectionValueWriteDlg* page, int row) {
    ui::POINT p{};
    ASSERT_TRUE(RowPoint(page, row, &p));
    ui::FeedMouseButton(ui::WM_LBUTTONDOWN, p);
    ui::FeedMouseButton(ui::WM_LBUTTONUP, p);
  }
};

TEST_F(CorrectionWritePage, StoredAndInitialCorrectionsAreListedAndTheSelectedOneReachesThePrintServer) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"034"));
  // A stored correction "run1" for medium 16 in both modes, newer than the
  // initial file placed now.
  const fs::path run1 = StoredCorrection(*bridge_, P(), "10", "Standard", "run1");
  const fs::path run1_quality = StoredCorrection(*bridge_, P(), "10", "Quality", "run1");
  Place(run1, "run1 standard correction");
  Place(run1_quality, "run1 quality correction");
  const std::int64_t run1_time = static_cast<std::int64_t>(std::time(nullptr)) + 3600;
  ASSERT_NO_FATAL_FAILURE(RecordCorrection(*bridge_, P(), 1, "run1", run1_time, "16"));
  const std::int32_t initial_media = InitialMedium(*bridge_, P());
  ASSERT_GE(initial_media, 0);
  const fs::path initial = InitialFile(*bridge_, P(), initial_media, 1);
  ASSERT_FALSE(initial.empty());
  Place(initial, "initial correction of the printer");

  Select("0342");
  auto* page = PageOf<CCorrectionValueWriteDlg>("0342");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  ASSERT_EQ(Rows(page), 2);
  // Newest first, the date in the bridge's format, the medium by name.
  EXPECT_EQ(Cell(page, 0, 1), "run1");
  EXPECT_EQ(Cell(page, 0, 0), LocalDateTime(run1_time, bridge_->m_iDateDisplaySetting));
  EXPECT_EQ(Cell(page, 0, 2), zel::ToUtf8(bridge_->GetCommonStringById(16)));
  EXPECT_EQ(Cell(page, 1, 1), initial.stem().string());
  EXPECT_FALSE(Enabled(page, carepanel::kIdCvwWrite));

  // Selecting the row enables Write; Write sends every file of the name.
  ASSERT_NO_FATAL_FAILURE(ClickRow(page, 0));
  ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdCvwWrite); }, 5s));
  Press(page, carepanel::kIdCvwWrite);
  ASSERT_TRUE(PumpUntil([&] { return TextOf(page, carepanel::kIdCvwStatus) != Key(u"CLBWriting"); }, 60s))
      << BoxTexts();
  EXPECT_EQ(TextOf(page, carepanel::kIdCvwStatus), Key(u"CLBWriteEnd")) << BoxTexts();
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
  // The print server installed both files for the driver.
  const fs::path root = fs::path(zel::ToUtf8(bridgetest::Path(1, true))).parent_path().parent_path();
  for (const fs::path& file : {run1, run1_quality})
    EXPECT_FALSE(CopiesOf(root, Bytes(file), file).empty()) << "no driver copy of " << file;
  EXPECT_TRUE(Enabled(page, carepanel::kIdCvwWrite));
  LetWindowTimersRun();
  EXPECT_TRUE(PumpUntil([&] { return TreeEnabled() && BackEnabled(); }, 5s));
}

TEST_F(CorrectionWritePage, AFileGoneAfterTheListingIsRefusedWithMsg0020AndNothingIsSent) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"034"));
  const std::int32_t media = InitialMedium(*bridge_, P());
  ASSERT_GE(media, 0);
  const fs::path initial = InitialFile(*bridge_, P(), media, 1);
  ASSERT_FALSE(initial.empty());
  Place(initial, "initial correction, soon gone");
  Select("0342");
  auto* page = PageOf<CCorrectionValueWriteDlg>("0342");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  const int row = RowOf(page, initial.stem().string());
  ASSERT_GE(row, 0);
  ASSERT_NO_FATAL_FAILURE(ClickRow(page, row));
  ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdCvwWrite); }, 5s));
  fs::remove(initial);
  const std::size_t journal = Journal().size();
  Press(page, carepanel::kIdCvwWrite);
  ASSERT_TRUE(PumpUntil([&] { return BoxCount() >= 1; }, 10s)) << BoxTexts();
  EXPECT_TRUE(SawBox(u"Msg0020")) << BoxTexts();
  EXPECT_EQ(TextOf(page, carepanel::kIdCvwStatus), Key(u"CLBWriteErr"));
  EXPECT_TRUE(Enabled(page, carepanel::kIdCvwWrite));
  EXPECT_EQ(Journal().size(), journal);
  // No copy of the file reached the print server.
  const fs::path root = fs::path(zel::ToUtf8(bridgetest::Path(1, true))).parent_path().parent_path();
  EXPECT_TRUE(CopiesOf(root, "initial correction, soon gone", initial).empty());
  LetWindowTimersRun();
  EXPECT_TRUE(PumpUntil([&] { return TreeEnabled() && BackEnabled(); }, 5s));
}

// The rows of the stored corrections: one per name regardless of case, a
// medium listed once for both modes, a medium without a name not added to
// a row, a correction whose files are missing not listed.
TEST_F(CorrectionWritePage, OneRowPerNameEachMediumOnceAndNoRowForMissingFiles) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"034"));
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  for (const char* mode : {"Standard", "Quality"}) {
    Place(StoredCorrection(*bridge_, P(), "10", mode, "Evening"), "evening 16");
    Place(StoredCorrection(*bridge_, P(), "11", mode, "EVENING"), "evening 17");
  }
  ASSERT_NO_FATAL_FAILURE(RecordCorrection(*bridge_, P(), 1, "Evening", now + 7200, "16"));
  ASSERT_NO_FATAL_FAILURE(RecordCorrection(*bridge_, P(), 2, "EVENING", now + 3600, "17"));
  ASSERT_NO_FATAL_FAILURE(RecordCorrection(*bridge_, P(), 3, "Gone", now + 9000, "16"));
  Select("0342");
  auto* page = PageOf<CCorrectionValueWriteDlg>("0342");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  EXPECT_EQ(RowOf(page, "Gone"), -1);
  const int row = RowOf(page, "Evening");
  ASSERT_GE(row, 0);
  EXPECT_EQ(RowOf(page, "EVENING"), -1);
  std::string media = zel::ToUtf8(bridge_->GetCommonStringById(16));
  const std::string second = zel::ToUtf8(bridge_->GetCommonStringById(17));
  if (!second.empty()) media += "," + second;
  EXPECT_EQ(Cell(page, row, 2), media);
  EXPECT_EQ(Cell(page, row, 0), LocalDateTime(now + 7200, bridge_->m_iDateDisplaySetting));
  // Selecting the row marks the values of both spellings.
  ASSERT_NO_FATAL_FAILURE(ClickRow(page, row));
  ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdCvwWrite); }, 5s));
  std::set<std::string> marked;
  for (const auto& v : page->m_lstCibFileInfo)
    if (v.marked) marked.insert(fs::path(zel::ToUtf8(v.path)).stem().string() + "/" + std::to_string(v.media));
  EXPECT_EQ(marked, (std::set<std::string>{"Evening/16", "EVENING/17"}));
  // A refresh (the item chosen again) clears the selection.
  Select("0341");
  Select("0342");
  LetWindowTimersRun();
  EXPECT_FALSE(Enabled(page, carepanel::kIdCvwWrite));
}

// The order's record holds ten correction values: a name with more is
// refused before anything is sent.
TEST_F(CorrectionWritePage, MoreThanTenValuesOfANameAreRefusedWithMsg0020AndNothingIsSent) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"034"));
  std::string media;
  std::vector<fs::path> files;
  for (int m = 1; m <= 11; ++m) {
    char code[8], id[8];
    std::snprintf(code, sizeof code, "%02x", m);
    std::snprintf(id, sizeof id, "%02d", m);
    media += (media.empty() ? "" : ",") + std::string(id);
    for (const char* mode : {"Standard", "Quality"}) {
      files.push_back(StoredCorrection(*bridge_, P(), code, mode, "Many"));
      Place(files.back(), "many " + std::to_string(m) + " " + mode);
    }
  }
  ASSERT_NO_FATAL_FAILURE(
      RecordCorrection(*bridge_, P(), 1, "Many", static_cast<std::int64_t>(std::time(nullptr)), media.c_str()));
  Select("0342");
  auto* page = PageOf<CCorrectionValueWriteDlg>("0342");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  const int row = RowOf(page, "Many");
  ASSERT_GE(row, 0);
  ASSERT_NO_FATAL_FAILURE(ClickRow(page, row));
  ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdCvwWrite); }, 5s));
  Press(page, carepanel::kIdCvwWrite);
  ASSERT_TRUE(PumpUntil([&] { return BoxCount() >= 1; }, 10s)) << BoxTexts();
  EXPECT_TRUE(SawBox(u"Msg0020")) << BoxTexts();
  EXPECT_EQ(TextOf(page, carepanel::kIdCvwStatus), Key(u"CLBWriteErr"));
  const fs::path root = fs::path(zel::ToUtf8(bridgetest::Path(1, true))).parent_path().parent_path();
  for (const fs::path& f : files) EXPECT_TRUE(CopiesOf(root, Bytes(f), f).empty()) << f;
  LetWindowTimersRun();
  EXPECT_TRUE(PumpUntil([&] { return TreeEnabled() && BackEnabled(); }, 5s));
}

}  // namespace
