// The correction value write page over the control PC with the emulated
// printer: the printer's stored and initial corrections listed, a row
// written to the printer through the print server, a file gone after the
// listing refused without an order.
#include <ctime>

#include <pugixml.hpp>

#include "maintenance/pages/calibration/correction_value_write_dlg.h"
#include "maintenance/pages/tests/page_host.h"

namespace {

using namespace pagetest;
using carepanel::CCorrectionValueWriteDlg;

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
  std::u16string Serial() {
    const std::uint8_t* rec = bridge_->FindSavedPrinter(P());
    return rec ? zel::U16Field(reinterpret_cast<const char16_t*>(rec + 4), 16) : std::u16string();
  }
  static fs::path CalibFolder() { return fs::path(zel::ToUtf8(bridgetest::Path(27, true))); }
  // The list's cell as the list shows it.
  static std::string Cell(CCorrectionValueWriteDlg* page, int row, int column) {
    char16_t text[260] = {};
    ui::LVITEMW item;
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 260;
    ui::SendMessageW(page->m_List.m_hWnd, ui::LVM_GETITEMTEXTW, static_cast<ui::WPARAM>(row),
                     reinterpret_cast<ui::LPARAM>(&item));
    return zel::ToUtf8(text);
  }
  static int Rows(CCorrectionValueWriteDlg* page) {
    return static_cast<int>(ui::SendMessageW(page->m_List.m_hWnd, ui::LVM_GETITEMCOUNT, 0, 0));
  }
  static int RowOf(CCorrectionValueWriteDlg* page, const std::string& name) {
    for (int r = 0; r < Rows(page); ++r)
      if (Cell(page, r, 1) == name) return r;
    return -1;
  }
  // A click on the row's text, through the layer's input.
  static void ClickRow(CCorrectionValueWriteDlg* page, int row) {
    ui::RECT r{};
    r.left = 0;  // LVIR_BOUNDS
    ASSERT_TRUE(ui::SendMessageW(page->m_List.m_hWnd, ui::LVM_GETITEMRECT, static_cast<ui::WPARAM>(row),
                                 reinterpret_cast<ui::LPARAM>(&r)));
    ui::POINT p{r.left + 20, (r.top + r.bottom) / 2};
    ui::ClientToScreen(page->m_List.m_hWnd, &p);
    ui::FeedMouseButton(ui::WM_LBUTTONDOWN, p);
    ui::FeedMouseButton(ui::WM_LBUTTONUP, p);
  }
  // The printer's first medium of its initial setting information.
  std::int32_t InitialMedium() {
    std::uint8_t info[160] = {};
    if (bridge_->GetPrinterInitialSettingInfo(P(), info) != 0) return -1;
    std::int32_t v[8];
    std::memcpy(v, info, sizeof v);
    return (v[4] == -1 || v[4] == -2) ? v[0] : v[4];
  }
  fs::path InitialFile(std::int32_t media, int mode) {
    char16_t path[kZELPathChars] = {};
    if (ZELUtilGetInitialCBFilePath(Serial().c_str(), media, mode, path) != 0) return {};
    return fs::path(zel::ToUtf8(zel::U16Field(path, kZELPathChars)));
  }
  // A stored correction of the printer in the information file.
  void RecordCorrection(const char* name, std::int64_t time, const char* media) {
    const std::string file = zel::ToUtf8(bridgetest::Path(7, true));
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str())) doc.append_child("Root");
    pugi::xml_node root = doc.child("Root");
    pugi::xml_node cc = root.child("ColorCalibration");
    if (!cc) cc = root.append_child("ColorCalibration");
    pugi::xml_node out = cc.child("Output");
    if (!out) out = cc.append_child("Output");
    pugi::xml_node printer = out.append_child("PrinterSerial");
    printer.append_attribute("id") = zel::ToUtf8(Serial()).c_str();
    pugi::xml_node f = printer.append_child("File");
    f.append_attribute("id") = 1;
    f.append_child("Name").text() = name;
    f.append_child("Time").text() = static_cast<long long>(time);
    f.append_child("Media").text() = media;
    ASSERT_TRUE(doc.save_file(file.c_str()));
  }
};

TEST_F(CorrectionWritePage, StoredAndInitialCorrectionsAreListedAndTheSelectedOneReachesThePrintServer) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"034"));
  // A stored correction "run1" for medium 16 (both modes when it prints in
  // high quality), newer than the initial file placed now.
  const fs::path run1 = CalibFolder() / zel::ToUtf8(Serial()) / "10" / "Standard" / "run1.clb";
  fs::create_directories(run1.parent_path());
  zel::test::WriteFile(run1, "run1 standard correction");
  const fs::path run1_quality = CalibFolder() / zel::ToUtf8(Serial()) / "10" / "Quality" / "run1.clb";
  fs::create_directories(run1_quality.parent_path());
  zel::test::WriteFile(run1_quality, "run1 quality correction");
  const std::int64_t run1_time = static_cast<std::int64_t>(std::time(nullptr)) + 3600;
  ASSERT_NO_FATAL_FAILURE(RecordCorrection("run1", run1_time, "16"));
  const std::int32_t initial_media = InitialMedium();
  ASSERT_GE(initial_media, 0);
  const fs::path initial = InitialFile(initial_media, 1);
  ASSERT_FALSE(initial.empty());
  fs::create_directories(initial.parent_path());
  zel::test::WriteFile(initial, "initial correction of the printer");

  Select("0342");
  auto* page = PageOf<CCorrectionValueWriteDlg>("0342");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  ASSERT_EQ(Rows(page), 2);
  // Newest first, the date in the bridge's format, the medium by name.
  EXPECT_EQ(Cell(page, 0, 1), "run1");
  const std::time_t t = static_cast<std::time_t>(run1_time);
  std::tm local{};
  localtime_r(&t, &local);
  const char* layouts[] = {"%Y/%m/%d %H:%M:%S", "%m/%d/%Y %H:%M:%S", "%d/%m/%Y %H:%M:%S"};
  char date[64];
  std::strftime(date, sizeof date, layouts[std::clamp(bridge_->m_iDateDisplaySetting, 0, 2)], &local);
  EXPECT_EQ(Cell(page, 0, 0), date);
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
  const fs::path root = fs::path(zel::ToUtf8(bridgetest::Path(1, true))).parent_path().parent_path();
  const std::vector<fs::path> copies = CopiesOf(root, Bytes(run1), run1);
  EXPECT_FALSE(copies.empty()) << "no driver copy of the standard correction";
  EXPECT_TRUE(Enabled(page, carepanel::kIdCvwWrite));
  LetWindowTimersRun();
  EXPECT_TRUE(PumpUntil([&] { return TreeEnabled() && BackEnabled(); }, 5s));
}

TEST_F(CorrectionWritePage, AFileGoneAfterTheListingIsRefusedWithMsg0020AndNothingIsSent) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"034"));
  const std::int32_t media = InitialMedium();
  ASSERT_GE(media, 0);
  const fs::path initial = InitialFile(media, 1);
  ASSERT_FALSE(initial.empty());
  fs::create_directories(initial.parent_path());
  zel::test::WriteFile(initial, "initial correction, soon gone");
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
  LetWindowTimersRun();
  EXPECT_TRUE(PumpUntil([&] { return TreeEnabled() && BackEnabled(); }, 5s));
}

}  // namespace
