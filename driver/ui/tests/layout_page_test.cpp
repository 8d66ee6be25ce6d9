// The page set-up page through the staged sheet library, worked by the
// harness's sheet script: StudioDriverUi64's page (orientation, copies,
// collation, the two pictures, the permission rule and the application
// block) and, through the page's full-set sheet function, the groups the
// full page adds. Records are read with zeldevmode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/support/nv_res.h"
#include "driver/support/session_block.h"
#include "driver/ui/dialogs/nup_dialog.h"
#include "driver/ui/dialogs/poster_dialog.h"
#include "driver/ui/groups/layout_groups.h"
#include "driver/ui/pages/prop_pages.h"
#include "driver/ui/sheet/sheet_session.h"
#include "driver/ui/tests/model_descriptions.h"
#include "driver/ui/tests/sheet_fixture.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/property_sheet.h"
#include "platform/ui/gdi/png_io.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"
#include "platform/registry.h"
#include "platform/registry_api.h"
#include "platform/root.h"
#include "platform/text.h"
#include "platform/ui/dialogs/shell_open.h"
#include "testsupport/build_output_link.h"
#include "testsupport/child.h"
#include "testsupport/devmode_fields.h"

namespace {

namespace fs = std::filesystem;
namespace ui = zel::ui;
using namespace zel::drvui;
using zel::test::sheets::Dword;
using zel::test::sheets::PutDword;
using zel::test::sheets::Word;

// Copies two bytes in the machine's byte order, so the offset need not be aligned. The record must
// reach at least to at + 2; nothing here checks it.
void SetWord(std::vector<std::uint8_t>* r, std::size_t at, std::uint16_t v) { std::memcpy(r->data() + at, &v, 2); }

// The added newline fixes the end of the line, so a control whose text merely begins the same does
// not count as a match.
bool Has(const std::string& report, const std::string& line) { return report.find(line + "\n") != std::string::npos; }

// The staged model with every source's flag words replaced.
std::string SourceFlagsModel(std::uint32_t flags8, std::uint32_t flags12 = 0,
                             const std::string& model = zel::test::models::BaseModel({})) {
  std::string m = model;
  char text[64];
  std::snprintf(text, sizeof text, "8:u32=0x%X 12:u32=0x%X", flags8, flags12);
  // Visits each source line and swaps its field at 8 for the fields at 8 and 12, so 0x80001 gives
  // 8:u32=0x80001 12:u32=0x0. The next search starts one character on, so no line is handled
  // twice. A source line needs a hexadecimal field at 8 followed by a space.
  for (std::size_t at = m.find("source: "); at != std::string::npos; at = m.find("source: ", at + 1)) {
    const std::size_t flags = m.find("8:u32=0x", at);
    const std::size_t end = m.find(' ', flags);
    m.replace(flags, end - flags, text);
  }
  return m;
}

// A BMP of the art folder (24 bits) as rows of 0xRRGGBB.
std::vector<std::vector<std::uint32_t>> ReadArt(int id, const std::string& kind) {
  const std::string bytes =
      zel::test::ReadFile(zel::test::SourceDir() / "data/driver/art" / (kind + "_" + std::to_string(id) + ".bmp"));
  // The BMP header holds the start of the pixels at 10, the width at 18 and the height at 22.
  std::uint32_t offset = 0;
  std::int32_t w = 0, h = 0;
  std::memcpy(&offset, bytes.data() + 10, 4);
  std::memcpy(&w, bytes.data() + 18, 4);
  std::memcpy(&h, bytes.data() + 22, 4);
  // BMP rows are padded to a multiple of four bytes: 5 pixels are 120 bits, and (120 + 31) / 32 *
  // 4 gives 16 bytes.
  const std::size_t stride = (static_cast<std::size_t>(w) * 24 + 31) / 32 * 4;
  std::vector<std::vector<std::uint32_t>> rows(static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The file stores the bottom row first, so row y is found at h - 1 - y. This holds for a
      // positive height, which the row vector needs as well.
      const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset +
                      static_cast<std::size_t>(h - 1 - y) * stride + static_cast<std::size_t>(x) * 3;
      // The bytes lie as blue, green, red and are put together as 0xRRGGBB.
      rows[static_cast<std::size_t>(y)].push_back(static_cast<std::uint32_t>(p[2]) << 16 | p[1] << 8 | p[0]);
    }
  return rows;
}

// Whether the picture button's PNG shows the bitmap centred (every pixel
// but the transparent ones).
bool ShowsArt(const std::string& png, int id, const std::string& kind) {
  // An unreadable PNG counts as not showing the picture, so a dump that was never written makes a
  // positive check fail.
  ui::RgbaImage image;
  if (ui::ReadPngFile(png, &image) != 0) return false;
  const auto art = ReadArt(id, kind);
  const int bh = static_cast<int>(art.size()), bw = static_cast<int>(art[0].size());
  // The dump may be larger than the bitmap; half of the difference on each side is where a centred
  // picture begins.
  const int x0 = (image.color.width() - bw) / 2, y0 = (image.color.height() - bh) / 2;
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      const std::uint32_t want = art[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      // This colour marks the transparent pixels of the bitmaps. The button's own background shows
      // there, so these pixels are not compared.
      if (want == 0x008080) continue;
      // Only the three colour bytes are compared; the top byte is masked off.
      if ((image.color.Row(y0 + y)[x0 + x] & 0xFFFFFF) != want) return false;
    }
  return true;
}

// Shared helpers for both forms of the page. Run answers 1 after OK and 2 after Cancel, whereas
// RunFull of the derived fixture answers 0 after Cancel.
class LayoutPage : public zel::test::sheets::MainPageSheets {
 protected:
  // The record's fields as zeldevmode prints them, by byte offset.
  std::map<int, std::string> Fields(const std::vector<std::uint8_t>& record) {
    // The bytes go through a file because the field reader works on one. Each call overwrites the
    // same file, and the map is returned by value, so earlier results stay valid.
    const fs::path file = root_.path() / "record.bin";
    zel::test::WriteFile(file, std::string(record.begin(), record.end()));
    return zel::test::DevModeFieldsByOffset(file);
  }
  // The page set-up page of the sheet that is up.
  static ui::HWND Page() {
    // Works only while a sheet is up, which in these tests means inside hook_. Without an active
    // window the answer is null.
    ui::HWND top = ui::GetActiveWindow();
    return top ? reinterpret_cast<ui::HWND>(ui::SendMessageW(top, ui::PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
  }
  std::string Png(const std::string& name) { return (root_.path() / name).string(); }
  // -1 until the hook of the permission test has run, so a hook that was never called cannot pass
  // for a 0 or 1.
  int enabled_after_refresh_ = -1;
};

TEST_F(LayoutPage, CopiesAreClampedWhenTheEditIsLeft) {
  // Typed 0; 12345 put in by WM_SETTEXT (typing stops at 4 characters);
  // letters: 1, 9999 and the number kept.
  const std::u16string texts[] = {u"12345", u"ab", u"42"};
  // The script step call n runs this with n, which picks the text to put in. Setting the text
  // directly gets round the edit's typing limit of four characters.
  hook_ = [&](int n) {
    ui::HWND page = Page();
    ui::SetDlgItemTextW(page, 2509, texts[n].c_str());
    if (n == 2)
      ui::SendMessageW(page, ui::WM_VSCROLL, ui::MAKEWPARAM(ui::SB_THUMBPOSITION, 0),
                       reinterpret_cast<ui::LPARAM>(ui::GetDlgItem(page, 2510)));
  };
  std::vector<std::uint8_t> out;
  std::string report;
  // Leaving the edit is what clamps: 0 becomes 1 and 12345 becomes 9999. Letters bring back the
  // last good number, here the 7 typed just before, and that is also what the record gets.
  ASSERT_EQ(Run("page 901\ntype 2509 0\nfocus 2502\nexpect 2509 1\ntype 2509 123456\nexpect 2509 1234\n"
                "focus 2502\nexpect 2509 1234\ncall 0\nfocus 2509\nexpect 2509 12345\nfocus 2502\nexpect 2509 9999\n"
                "type 2509 7\nfocus 2502\ncall 1\nfocus 2509\nexpect 2509 ab\nfocus 2502\nexpect 2509 7\nok\n",
                &out, &report),
            1);
  EXPECT_EQ(Fields(out).at(86), "7");
  // The up-down control's thumb position takes the number in the edit.
  ASSERT_EQ(Run("page 901\ncall 2\nexpect 2509 42\nok\n", &out, &report), 1);
  EXPECT_EQ(Fields(out).at(86), "42");
}

TEST_F(LayoutPage, TheCheckedOrientationClickedAgainMarksNothing) {
  for (const bool same : {true, false}) {
    // The printer's record is marked changed; one that is not.
    std::vector<std::uint8_t> input = PrinterRecord();
    // The word at 452 is cleared so that a mark can only come from the click. A real change leaves
    // 5 there.
    SetWord(&input, 452, 0);
    std::vector<std::uint8_t> out;
    std::string report;
    // 2502 is the orientation the record already has, 2503 the other one. Only the second click
    // may change the orientation at 76 and set the mark.
    ASSERT_EQ(Run(std::string("page 901\nclick ") + (same ? "2502" : "2503") + "\nok\n", &out, &report,
                  DM_PROMPT | DM_COPY, &input),
              1);
    const auto fields = Fields(out);
    EXPECT_EQ(fields.at(76), same ? "1" : "2") << same;
    EXPECT_EQ(fields.at(452), same ? "0" : "5") << same;
  }
}

TEST_F(LayoutPage, ThePicturesFollowTheRecord) {
  // Orientation picture 2630 + 8 mirror + rotated + 2 landscape + 4 grey;
  // copies picture 2646 + 2 collated + forward + 4 grey.
  struct Case {
    // First case worked through: landscape, grey and rotated without mirror gives 2630 + 1 + 2 + 4
    // = 2637; collated, reversed and grey gives 2646 + 2 + 4 = 2652.
    int orientation, colour;
    bool rotated, mirrored, collated, reverse;
    int orientation_picture, copies_picture;
  } cases[] = {
      {2, 1, true, false, true, true, 2637, 2652},
      {2, 1, true, true, false, true, 2645, 2650},
      {1, 2, false, false, true, false, 2630, 2649},
      {1, 2, false, false, true, true, 2630, 2648},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> input = PrinterRecord();
    SetWord(&input, 76, static_cast<std::uint16_t>(c.orientation));
    SetWord(&input, 92, static_cast<std::uint16_t>(c.colour));
    SetWord(&input, 340, static_cast<std::uint16_t>(c.colour == 2 ? 1 : 0));
    SetWord(&input, 100, c.collated ? 1 : 0);
    // Both bits are cleared before being set, since the printer's record may hold either of them
    // already and would then show another picture.
    PutDword(&input, 456, (Dword(input, 456) & ~(256u | 128u)) | (c.rotated ? 256 : 0) | (c.reverse ? 128 : 0));
    PutDword(&input, 428, (Dword(input, 428) & ~8u) | (c.mirrored ? 8 : 0));
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(Run("page 901\ndumpitem 2501 " + Png("o.png") + "\ndumpitem 2507 " + Png("c.png") + "\ncancel\n", &out,
                  &report, DM_PROMPT | DM_COPY, &input),
              2);
    EXPECT_TRUE(ShowsArt(Png("o.png"), c.orientation_picture, "orientation")) << c.orientation_picture;
    EXPECT_TRUE(ShowsArt(Png("c.png"), c.copies_picture, "copies")) << c.copies_picture;
    // Not one of its neighbours.
    EXPECT_FALSE(ShowsArt(Png("o.png"), c.orientation_picture ^ 1, "orientation")) << c.orientation_picture;
    // The neighbour differs only in the lowest bit, such as 2649 and 2648. A comparison too loose
    // to tell forward from reversed copies would be caught here.
    EXPECT_FALSE(ShowsArt(Png("c.png"), c.copies_picture ^ 1, "copies")) << c.copies_picture;
  }
}

TEST_F(LayoutPage, CollateFollowsTheSourcesDefaultsAndIsStored) {
  // The source's collate nibble 1 or 2 lets the user choose; 0 and 3 not.
  for (const std::uint32_t nibble : {0u, 1u, 2u, 3u}) {
    UseModel(SourceFlagsModel(0x80000 | nibble));
    std::vector<std::uint8_t> out;
    std::string report;
    // The script touches the collate box only where the user may choose; for 0 and 3 the disabled
    // state in the report is the whole check.
    const bool free = nibble == 1 || nibble == 2;
    ASSERT_EQ(Run(std::string("page 901\nreport\n") + (free ? "check 2511 1\n" : "") + "ok\n", &out, &report), 1);
    EXPECT_NE(report.find("control 2511 enabled " + std::to_string(free ? 1 : 0)), std::string::npos)
        << nibble << report;
    if (free) EXPECT_EQ(Fields(out).at(100), "1");
  }
}

TEST_F(LayoutPage, WithoutPermissionEveryControlIsDisabledAfterEveryPaint) {
  UseModel(SourceFlagsModel(0x80001));
  std::vector<std::uint8_t> out;
  std::string report;
  // A refresh (WM_USER 0) enables collate again; the next paint disables it.
  hook_ = [&](int) {
    ui::HWND page = Page();
    ui::SendMessageW(page, ui::WM_USER, 0, 0);
    enabled_after_refresh_ = ui::IsWindowEnabled(ui::GetDlgItem(page, 2511)) ? 1 : 0;
    ui::InvalidateRect(page, nullptr, 1);
  };
  // The report is taken twice, before and after the refresh. The loop below therefore looks for
  // each control's line a second time, starting behind the first.
  ASSERT_EQ(Run("page 901\ndump 901 " + Png("a.png") + "\nreport\ncall 0\ndump 901 " + Png("b.png") + "\nreport\ncancel\n",
                &out, &report, DM_PROMPT | DM_COPY | DM_NOPERMISSION),
            2);
  for (const int id : {2502, 2503, 2511, 2508, 2509, 2510, 2549, 2550, 2552, 2504, 2505, 2512, 2515, 2517, 2518, 2525,
                       2532, 2536, 2541, 2542}) {
    const std::string line = "control " + std::to_string(id) + " enabled ";
    std::size_t at = report.find(line);
    ASSERT_NE(at, std::string::npos) << id;
    EXPECT_EQ(report.substr(at + line.size(), 1), "0") << id << report;
    at = report.find(line, at + 1);
    ASSERT_NE(at, std::string::npos) << id;
    EXPECT_EQ(report.substr(at + line.size(), 1), "0") << id;
  }
  // Shows that the refresh did enable collate. Without this, the 0 in the second report could also
  // mean that the box had never been enabled.
  EXPECT_EQ(enabled_after_refresh_, 1);
}

TEST_F(LayoutPage, TheApplicationBlockComesBackByteForByte) {
  std::vector<std::uint8_t> input = PrinterRecord();
  // Since 7 is odd, the 188 values are all different, so a shifted, swapped or shortened block
  // could not compare equal.
  for (std::size_t i = 0; i < 188; ++i) input[1016 + i] = static_cast<std::uint8_t>(i * 7 + 3);
  std::vector<std::uint8_t> out;
  std::string report;
  // Orientation and copies are edited so that the page really writes to the record; the block must
  // survive those writes.
  ASSERT_EQ(Run("page 901\nclick 2503\nclick 2502\ntype 2509 3\nfocus 2502\nexpect 2509 3\nok\n", &out, &report,
                DM_PROMPT | DM_COPY, &input),
            1);
  EXPECT_EQ(Fields(out).at(1016), Fields(input).at(1016));
  EXPECT_EQ(std::memcmp(out.data() + 1016, input.data() + 1016, 188), 0);
}

// The sheet function of the full page: the page set-up page with every
// group, added from the page's code.
ui::LONG FullSheetFunction(ui::PROPSHEETUI_INFO* info, ui::LPARAM l) {
  // Returns a positive number for success and -1 when the page could not be added. Of the reasons,
  // only INIT builds anything.
  switch (info->Reason) {
    case ui::PROPSHEETUI_REASON_INIT:
      return CPropPageLayout::AddFullSetPage(info->hComPropSheet, info->pfnComPropSheet,
                                             reinterpret_cast<CSheetSession*>(info->lParamInit))
                 ? 1
                 : -1;
    case ui::PROPSHEETUI_REASON_GET_INFO:
      reinterpret_cast<ui::PROPSHEETUI_INFO_HEADER*>(l)->pTitle = u"Queue";
      return 1;
    case ui::PROPSHEETUI_REASON_SET_RESULT:
      // The page's answer travels through info->Result to the result variable of the call in
      // RunFull, which returns it as 1 or 0.
      info->Result = static_cast<std::uintptr_t>(reinterpret_cast<const ui::SETRESULT_INFO*>(l)->Result);
      return 1;
    default: return 1;
  }
}

// Runs the full page without the driver's own entry points: a session block is made from the
// record, the sheet is shown over it and the block's record is handed back.
class FullLayoutPage : public LayoutPage {
 protected:
  void SetUp() override {
    LayoutPage::SetUp();
    ui::InitCommonControls();
  }
  // The full page's sheet over the record (the printer's when none), with
  // the same script steps; 1 after OK, 0 after Cancel. The record as the sheet left it in
  // *out.
  int RunFull(const std::string& script_text, std::vector<std::uint8_t>* out, std::string* report,
              const std::vector<std::uint8_t>* input = nullptr, int may_change = 1) {
    // The record is copied before anything is written, so a test may pass the same vector as input
    // and as out to carry on from its last result.
    const std::vector<std::uint8_t> record = input ? *input : PrinterRecord();
    SessionBlock* block = MakeSessionBlock(harness_.printer(), record.data(), 2);
    // An assertion that returns cannot be used in a function with a result, so the failure is
    // recorded and -9, which no button gives, ends the call.
    EXPECT_NE(block, nullptr);
    if (!block) return -9;
    int answer = -9;
    {
      CSheetSession session;
      session.block = block;
      EXPECT_EQ(session.Init(may_change), 1);
      // Lets hooks reach the live settings. The pointer is valid only while the sheet is up and is
      // cleared before the session ends.
      session_ = &session;
      std::FILE* f = std::tmpfile();
      zel::spoolharness::SheetScript script({901}, f);
      std::string error;
      EXPECT_TRUE(script.Load(script_text, &error)) << error;
      // hook_ is handed over here, so a test has to set it before it calls RunFull.
      script.SetHook(hook_);
      // The script starts before the sheet because the next call returns only when the sheet has
      // been closed; the script does the closing.
      script.Start();
      ui::DWORD result = 0;
      ui::CommonPropertySheetUIW(nullptr, &FullSheetFunction, reinterpret_cast<ui::LPARAM>(&session), &result);
      answer = static_cast<int>(result);
      script.Stop();
      // A script that stopped half way, for instance at a failed expect, is reported here with its
      // reason, even if the sheet itself answered normally.
      EXPECT_TRUE(script.Finished()) << script.Failure();
      std::rewind(f);
      report->clear();
      char buffer[4096];
      while (std::fgets(buffer, sizeof buffer, f)) *report += buffer;
      std::fclose(f);
      // Copied while the block still exists; it is deleted at the end of the function. After
      // Cancel this shows what the sheet left in the block.
      out->assign(block->record, block->record + kRecordSize);
      // This function deletes the block itself, so the session lets go of it before its destructor
      // runs at the end of this scope.
      session.block = nullptr;
      session_ = nullptr;
    }
    delete block;
    return answer;
  }
  // Builds one control line in the form the report uses, for comparison with Has. Enabled, visible
  // and checked are each 0 or 1.
  static std::string Line(int id, int enabled, int visible, int checked, const std::string& text) {
    return "control " + std::to_string(id) + " enabled " + std::to_string(enabled) + " visible " +
           std::to_string(visible) + " checked " + std::to_string(checked) + " text \"" + text + "\"";
  }
  CSheetSession* session_ = nullptr;
  // A control's enabled state in a report ("control <id> enabled <n>").
  static int EnabledIn(const std::string& report, int id) {
    // Finds the first line for the control only. When a script reports more than once, pass the
    // part of the text that is meant. -1 says that the control is not in the report.
    const std::string key = "control " + std::to_string(id) + " enabled ";
    const std::size_t at = report.find(key);
    return at == std::string::npos ? -1 : report[at + key.size()] - '0';
  }
};

TEST_F(FullLayoutPage, DuplexWithASourceThatDoesNotTurnPagesLocksRotationCollateAndReverseOrder) {
  // Collate and reverse order offered (nibbles 1 and 16), duplex possible
  // (0x100000); flag 4 at +12 says the source turns the pages itself.
  for (const std::uint32_t turns : {0u, 4u}) {
    // 0x100011 is made of duplex 0x100000, reverse order 0x10 and collate 1. Both runs offer the
    // same functions, so the flag at 12 alone explains a locked box.
    UseModel(zel::test::models::DuplexModel(SourceFlagsModel(0x100011, turns)));
    std::vector<std::uint8_t> input = PrinterRecord();
    SetWord(&input, 94, 2);
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(RunFull("report\ncancel\n", &out, &report, &input), 0) << turns;
    // Had the sheet switched duplex off on opening, the boxes would be free for another reason and
    // the check below would prove nothing.
    ASSERT_EQ(Word(out, 94), 2) << "duplex stays on";
    for (const int id : {2504, 2511, 2512}) EXPECT_EQ(EnabledIn(report, id), turns ? 1 : 0) << id << " " << turns;
    EXPECT_EQ(EnabledIn(report, 2505), 1) << "mirror is never locked";
  }
}

TEST_F(FullLayoutPage, RotationMirrorAndReverseOrderAreStoredFromTheirBoxes) {
  UseModel(SourceFlagsModel(0x80011));
  std::vector<std::uint8_t> out;
  std::string report;
  // The three boxes go to different places: rotation is 256 and reverse order 128 at 456, while
  // the mirror is bit 8 at 428.
  ASSERT_EQ(RunFull("check 2504 1\ncheck 2505 1\ncheck 2512 1\nok\n", &out, &report), 1);
  const auto f = Fields(out);
  EXPECT_EQ(Dword(out, 456) & (256 | 128), 256u | 128u) << f.at(456);
  EXPECT_EQ(Dword(out, 428) & 8, 8u) << f.at(428);
  EXPECT_EQ(f.at(452), "5");
  // Continues from the stored result, so the mirror bit must be taken out of a record where it is
  // set.
  ASSERT_EQ(RunFull("check 2505 0\nok\n", &out, &report, &out), 1);
  EXPECT_EQ(Dword(out, 428) & 8, 0u);
}

// A number outside the range is moved to the nearer limit, except 0, which goes back to 100. The
// limit 10 itself is accepted without a message.
TEST_F(FullLayoutPage, TheScaleIsKeptBetweenTenAndFourHundredPercent) {
  struct Case {
    std::string typed;
    bool message;
    int scale;
  } cases[] = {{"5", true, 10}, {"0", true, 100}, {"401", true, 400}, {"250", false, 250}, {"10", false, 10}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out;
    std::string report;
    // The steps that answer the message are added only where one is expected. A wait for a message
    // that never comes would hold the script up.
    const std::string answer = c.message ? "wait 0\nreport\nclick 1\n" : "";
    ASSERT_EQ(RunFull("check 2518 1\nclick 2520\ntype 2522 " + c.typed + "\nfocus 2502\n" + answer + "expect 2522 " +
                          std::to_string(c.scale) + "\nok\n",
                      &out, &report),
              1)
        << c.typed;
    // 65535 is the id a message box gives its text, so this looks at the message and not at a
    // control of the page.
    EXPECT_EQ(Has(report, Line(65535, 1, 1, 0, "Specify the scale between 10 and 400%.")), c.message)
        << c.typed << report;
    EXPECT_EQ(Fields(out).at(892), std::to_string(c.scale)) << c.typed;
    // Bit 8 at 888 says that the scale was typed by the user; a fitted page has bit 2 there
    // instead.
    EXPECT_EQ(Dword(out, 888) & 8, 8u) << "custom scale";
  }
}

TEST_F(FullLayoutPage, SwitchingReduceEnlargeOffGivesOneHundredPercent) {
  std::vector<std::uint8_t> out;
  std::string report;
  // 150 is typed first so that there is a custom scale to lose. Both bits at 888 must go along
  // with it, or the page would still count as scaled.
  ASSERT_EQ(RunFull("check 2518 1\nreport\nclick 2520\ntype 2522 150\nfocus 2502\nexpect 2522 150\ncheck 2518 0\n"
                    "report\nok\n",
                    &out, &report),
            1);
  // Neither radio chosen: fit to the output paper.
  EXPECT_TRUE(Has(report, Line(2519, 1, 1, 1, "To &Fit Page"))) << report;
  EXPECT_TRUE(Has(report, Line(2522, 0, 1, 0, ""))) << report;
  EXPECT_EQ(Fields(out).at(892), "100");
  EXPECT_EQ(Dword(out, 888) & (2 | 8), 0u);
}

TEST_F(FullLayoutPage, ReduceEnlargeOffOnAPaperWithoutDuplexSaysSoAndEndsDuplex) {
  // A 5x7 document fitted to 4x6 with automatic duplex; 5x7 (paper flag 16)
  // does not take automatic duplex, so it cannot become the output paper.
  for (const bool excluded : {true, false}) {
    std::string model = zel::test::models::DuplexModel(zel::test::models::BaseModel({}));
    // The 17 characters replaced are the start of the 5x7 line, written again with flag 16 at 20,
    // which excludes automatic duplex.
    if (excluded) model.replace(model.find("paper: 0:s16=700 "), 17, "paper: 0:s16=700 20:u32=0x10 ");
    UseModel(model);
    std::vector<std::uint8_t> input = PrinterRecord();
    SetWord(&input, 78, 700);
    SetWord(&input, 322, 1);
    SetWord(&input, 778, 280);
    // The record starts with reduce/enlarge on and fitted to the 4x6 output paper, so that
    // switching it off has to bring the output paper back to the 5x7 document.
    PutDword(&input, 888, 1 | 2 | 4);
    SetWord(&input, 94, 2);
    PutDword(&input, 896, Dword(input, 896) | 4);
    std::vector<std::uint8_t> out;
    std::string report;
    // Only the excluded paper brings up a message. Without the exclusion the same steps must run
    // through and duplex must stay at 2.
    ASSERT_EQ(RunFull(std::string("report\ncheck 2518 0\n") + (excluded ? "wait 0\nreport\nclick 1\n" : "") +
                          "ok\n",
                      &out, &report, &input),
              1)
        << report;
    EXPECT_TRUE(Has(report, Line(2518, 1, 1, 1, "Reduce/&Enlarge Document"))) << report;
    EXPECT_EQ(report.find("Automatic two-sided printing is not possible with these settings.") != std::string::npos,
              excluded)
        << report;
    // Duplex falls back to 1, one-sided, because the output paper has precedence over the duplex
    // setting.
    EXPECT_EQ(Word(out, 94), excluded ? 1 : 2);
    EXPECT_EQ(Fields(out).at(892), "100");
    EXPECT_EQ(Word(out, 778), 700) << "the output paper is the document's";
  }
}

TEST_F(FullLayoutPage, ASourceWithFlag8192LocksEveryReduceEnlargeControl) {
  for (const std::uint32_t flag : {0u, 0x2000u}) {
    UseModel(SourceFlagsModel(0x80000 | flag));
    std::vector<std::uint8_t> input = PrinterRecord();
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(RunFull("report\ncancel\n", &out, &report, &input), 0);
    EXPECT_EQ(EnabledIn(report, 2518), flag ? 0 : 1) << flag;
    // These are off in both runs, because reduce/enlarge itself is not switched on. The effect of
    // the flag shows in 2518 alone.
    for (const int id : {2519, 2520, 2521, 2522, 2523, 2524}) EXPECT_EQ(EnabledIn(report, id), 0) << id;
  }
}

// ---- N-up ----

CDlgNup* OpenNupDialog() {
  // Finds the dialog by its title, so it answers null unless the dialog is open. Used from hooks
  // to look at state that the report does not print.
  ui::HWND window = ui::FindWindowW(nullptr, u"Page Layout Order");
  return window ? DialogObject<CDlgNup>(window) : nullptr;
}

// The layout code at 872 is 1 for a single page, 2 for two pages, 3 for four, and negative for
// posters, stored in 16 bits as 0xFFFF for -1.
std::vector<std::uint8_t> WithLayout(std::vector<std::uint8_t> record, int code, int order, int orientation = 1) {
  SetWord(&record, 872, static_cast<std::uint16_t>(code));
  SetWord(&record, 874, static_cast<std::uint16_t>(order));
  SetWord(&record, 76, static_cast<std::uint16_t>(orientation));
  return record;
}

TEST_F(FullLayoutPage, TwoPagesFromFourHideTheFourthOrderAndNameTheTwoPageOrders) {
  std::vector<std::uint8_t> out;
  std::string report;
  // Four pages in the fourth order, which does not exist for two pages, so the change to two pages
  // has to deal with a choice that disappears.
  const auto input = WithLayout(PrinterRecord(), 3, 3);
  ASSERT_EQ(RunFull("report\nclick 2527\nwait 5850\nreport\nclick 5852\nreport\nclick 5864\nok\n", &out, &report,
                    &input),
            1);
  // Both reports are in one text. It is cut at the second heading so that a line from the
  // four-page state cannot satisfy a check for two pages.
  const std::size_t first = report.find("window 5850"), second = report.find("window 5850", first + 1);
  ASSERT_NE(second, std::string::npos) << report;
  const std::string four = report.substr(first, second - first), two = report.substr(second);
  EXPECT_TRUE(Has(four, Line(5858, 1, 1, 0, "&E"))) << four;
  EXPECT_TRUE(Has(four, Line(5862, 1, 1, 0, "Top Right, Down (E)"))) << four;
  EXPECT_TRUE(Has(two, Line(5852, 1, 1, 1, "&2 Pages"))) << two;
  EXPECT_TRUE(Has(two, Line(5858, 0, 0, 0, "&E"))) << two;
  EXPECT_TRUE(Has(two, Line(5862, 0, 0, 0, "Top Right, Down (E)"))) << two;
  EXPECT_TRUE(Has(two, Line(5859, 1, 1, 0, "Left to Right (L)"))) << two;
  EXPECT_TRUE(Has(two, Line(5860, 1, 1, 0, "Right to Left (R)"))) << two;
  EXPECT_TRUE(Has(two, Line(5861, 0, 1, 0, "Top to Bottom (P)"))) << two;
  EXPECT_EQ(Fields(out).at(872), "2");
  EXPECT_EQ(Fields(out).at(452), "5");
}

TEST_F(FullLayoutPage, AnUprightSheetPutsTwoPagesSideBySideAndALyingOneStacksThem) {
  // A stored order 2 (top to bottom) on the upright sheet shows as order 0
  // and stays stored; on the lying sheet only order 2 is offered.
  for (const int orientation : {1, 2}) {
    int shown = -1, stored = -1;
    // Call 0 stores order 2 behind the page's back before the dialog opens; call 1 then reads what
    // the open dialog shows and what is still stored.
    hook_ = [&](int n) {
      if (n == 0) {
        session_->settings->SetDmLayoutOrder(2);
        return;
      }
      CDlgNup* d = OpenNupDialog();
      // -2 means that the dialog or its order data was not there, and the -1 from above that the
      // hook did not run, so both fail differently from a wrong order.
      shown = d && d->orderCache ? d->orderCache->order : -2;
      stored = static_cast<int>(session_->settings->GetDmLayoutOrder());
    };
    std::vector<std::uint8_t> out;
    std::string report;
    const auto input = WithLayout(PrinterRecord(), 2, 0, orientation);
    ASSERT_EQ(RunFull("call 0\nclick 2527\nwait 5850\nreport\ncall 1\nclick 5864\nok\n", &out, &report, &input), 1);
    const bool side = orientation == 1;
    EXPECT_EQ(EnabledIn(report, 5855), side ? 1 : 0) << orientation;
    EXPECT_EQ(EnabledIn(report, 5856), side ? 1 : 0) << orientation;
    EXPECT_EQ(EnabledIn(report, 5857), side ? 0 : 1) << orientation;
    EXPECT_EQ(shown, side ? 0 : 2) << orientation;
    EXPECT_EQ(stored, 2) << "the stored order is kept";
    // On the upright sheet the dialog showed order 0 and was closed with OK, yet 2 must still be
    // written: what is shown does not replace what is stored.
    EXPECT_EQ(Word(out, 874), 2);
  }
}

TEST_F(FullLayoutPage, ClickingTheChosenOrderMarksNothingAndAnotherIsStored) {
  std::vector<std::uint8_t> out;
  std::string report;
  // The printer's record is marked changed; a record that is not.
  auto input = WithLayout(PrinterRecord(), 2, 0);
  SetWord(&input, 452, 0);
  // A run with nothing but OK gives the value that opening and closing alone leave at 452. The
  // later runs are measured against it.
  ASSERT_EQ(RunFull("ok\n", &out, &report, &input), 1);
  const std::string unmarked = Fields(out).at(452);
  ASSERT_NE(unmarked, "5");
  // OK without a click and a click on the order already chosen both have to leave the mark as the
  // plain run left it.
  for (const std::string& steps : {std::string("click 2527\nwait 5850\nclick 5864\nok\n"),
                                   std::string("click 2527\nwait 5850\nclick 5855\nclick 5864\nok\n")}) {
    ASSERT_EQ(RunFull(steps, &out, &report, &input), 1);
    EXPECT_EQ(Fields(out).at(452), unmarked) << steps;
  }
  ASSERT_EQ(RunFull("click 2527\nwait 5850\nclick 5856\nclick 5864\nok\n", &out, &report, &input), 1);
  EXPECT_EQ(Fields(out).at(874), "1");
  EXPECT_EQ(Fields(out).at(452), "5");
}

TEST_F(FullLayoutPage, CancelOfTheOrderDialogRestoresOrderAndPageCount) {
  std::vector<std::uint8_t> out;
  std::string report;
  const auto input = WithLayout(PrinterRecord(), 2, 0);
  // Page count, order and page frame are all changed before the dialog is cancelled. The sheet
  // itself is closed with OK, so anything not undone would reach the record.
  ASSERT_EQ(RunFull("click 2527\nwait 5850\nclick 5853\nclick 5858\ncheck 5863 1\nreport\ncancel\nok\n", &out,
                    &report, &input),
            1);
  // The report is taken before the cancel and proves that the change had taken effect, so there
  // was something to restore.
  EXPECT_TRUE(Has(report, Line(5853, 1, 1, 1, "&4 Pages"))) << report;
  const auto f = Fields(out);
  EXPECT_EQ(f.at(872), "2");
  EXPECT_EQ(f.at(874), "0");
  EXPECT_EQ(Dword(out, 456) & 64, 0u) << "no page frame";
}

TEST_F(FullLayoutPage, TheLayoutSwitchOnSquarePaperChoosesTheTwoByTwoPoster) {
  // The 8x10 record made square (8 x 8 inches) is the output paper.
  for (const bool square : {true, false}) {
    std::string model = zel::test::models::BaseModel({});
    const std::size_t at = model.find("paper: 0:s16=615 ");
    ASSERT_NE(at, std::string::npos);
    // Lengths are in 1/360 inch: 3600 is 10 inches and 2880 is 8, the paper's width. The replaced
    // text is 11 characters long.
    if (square) model.replace(model.find("12:s32=3600", at), 11, "12:s32=2880");
    UseModel(model);
    std::vector<std::uint8_t> input = PrinterRecord();
    SetWord(&input, 78, 615);
    SetWord(&input, 322, 3);
    SetWord(&input, 778, 615);
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(RunFull("check 2525 1\nreport\nok\n", &out, &report, &input), 1) << report;
    // On square paper the switch cannot give two pages, so it goes to poster code -1 and the N-up
    // choice is locked.
    EXPECT_EQ(Fields(out).at(872), square ? "-1" : "2") << square;
    EXPECT_TRUE(Has(report, Line(2526, square ? 0 : 1, 1, square ? 0 : 1, "&N-up"))) << report;
  }
}

// The full page and its dialogs as pictures; ZEL_SHEET_DUMP_DIR keeps them
// for a look.
TEST_F(FullLayoutPage, ThePageAndItsDialogsDumpAsPictures) {
  // With the variable set the pictures go to that folder and remain; otherwise they vanish with
  // the temporary root.
  const char* keep = std::getenv("ZEL_SHEET_DUMP_DIR");
  const fs::path folder = keep ? fs::path(keep) : root_.path();
  auto png = [&](const std::string& name) { return (folder / (name + ".png")).string(); };
  std::vector<std::uint8_t> out;
  std::string report;
  const auto input = WithLayout(PrinterRecord(), 3, 0);
  ASSERT_EQ(RunFull("dump 901 " + png("901-full") + "\nclick 2527\nwait 5850\ndump 5850 " + png("5850") +
                        "\nclick 5864\nok\n",
                    &out, &report, &input),
            1);
  // The whole report is compared, so a dump that failed or an additional line is noticed as well.
  EXPECT_EQ(report, "dump 901 1\ndump 5850 1\n");
  for (const char* name : {"901-full", "5850"}) EXPECT_GT(fs::file_size(png(name)), 1000u) << name;
}

// ---- Duplex and binding ----

// A model with manual duplex (kind 1), automatic duplex and the duplex
// unit, or without the unit.
std::string DuplexUnitModel(bool unit) {
  std::string m = zel::test::models::DuplexModel(zel::test::models::BaseModel({}));
  // 0x2C and 0x0C differ in bit 0x20 only, which stands for the duplex unit here; the other duplex
  // features stay the same.
  if (!unit) m.replace(m.find("dat 32 u32 = 0x2C"), 17, "dat 32 u32 = 0x0C");
  return m + "dat 20 u32 = 0x400\n";
}

// Automatic duplex on; booklet and the unit of the binding width as given.
std::vector<std::uint8_t> DuplexRecord(std::vector<std::uint8_t> record, bool booklet, bool mm, int width) {
  SetWord(&record, 94, 2);
  // Clears what a case decides for itself, then sets 4 for automatic duplex. Booklet is bit 1 and
  // millimetres bit 16.
  std::uint32_t flags = (Dword(record, 896) & ~(1u | 16u | 512u)) | 4u;
  if (booklet) flags |= 1;
  if (mm) flags |= 16;
  PutDword(&record, 896, flags);
  // The width is counted in tenths of a millimetre or hundredths of an inch, depending on bit 16
  // at 896: 100 is 10.0 mm and 118 is 1.18 inches.
  SetWord(&record, 902, static_cast<std::uint16_t>(width));
  return record;
}

class DuplexLayoutPage : public FullLayoutPage {
 protected:
  void StoreUiFlags(std::uint32_t flags) {
    // An empty record is enough, since the object serves only to reach the values stored for the
    // printer. It is declared before data, so it outlives the object that works on it.
    std::vector<std::uint8_t> scratch(1208, 0);
    std::unique_ptr<CData> data(CData::Create(scratch.data(), package_.printer, u"Queue", u"QM-8200"));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->Reg().WriteStoredValue(120, &flags, 4, 0), 0u);
  }
  // Same way as above for any number. A test calls it before its sheet opens, so that the page
  // finds the value.
  void StoreValue(std::uint32_t number, std::uint32_t value) {
    std::vector<std::uint8_t> scratch(1208, 0);
    std::unique_ptr<CData> data(CData::Create(scratch.data(), package_.printer, u"Queue", u"QM-8200"));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->Reg().WriteStoredValue(number, &value, 4, 0), 0u);
  }
};

TEST_F(DuplexLayoutPage, TheBindingWidthIsClampedAndConvertedBetweenUnits) {
  UseModel(DuplexUnitModel(true));
  // Booklet: 3.0 to 30.0 mm. 45 shows 30.0, then 1.18 in.
  std::vector<std::uint8_t> out;
  std::string report;
  auto input = DuplexRecord(PrinterRecord(), true, true, 100);
  // Moving the focus to the unit button is what clamps 45 to 30.0. Converted, 30.0 / 25.4 is 1.181
  // and shows as 1.18.
  ASSERT_EQ(RunFull("click 2533\nwait 6050\nreport\ntype 6059 45\nfocus 6063\nexpect 6059 30.0\nclick 6064\n"
                    "expect 6059 1.18\nclick 6065\nok\n",
                    &out, &report, &input),
            1)
      << report;
  EXPECT_TRUE(Has(report, Line(6061, 1, 1, 0, "(3.0 - 30.0)"))) << report;
  EXPECT_EQ(Fields(out).at(902), "118");
  EXPECT_EQ(Dword(out, 896) & 16, 0u) << "inches";
  // 10.0 mm, 0.39 in and back: 9.9 mm.
  input = DuplexRecord(PrinterRecord(), true, true, 100);
  // Each change of unit works on the shown number, so digits get lost: 10.0 / 25.4 is 0.3937 and
  // becomes 0.39, and 0.39 * 25.4 is 9.906 and becomes 9.9.
  ASSERT_EQ(RunFull("click 2533\nwait 6050\nexpect 6059 10.0\nclick 6064\nexpect 6059 0.39\nclick 6063\n"
                    "expect 6059 9.9\nclick 6065\nok\n",
                    &out, &report, &input),
            1);
  EXPECT_EQ(Fields(out).at(902), "99");
  EXPECT_EQ(Dword(out, 896) & 16, 16u) << "millimetres";
}

TEST_F(DuplexLayoutPage, BookletOnAnUprightAreaLocksTopBinding) {
  UseModel(DuplexUnitModel(true));
  std::vector<std::uint8_t> out;
  std::string report;
  const auto input = DuplexRecord(PrinterRecord(), true, true, 100);
  ASSERT_EQ(RunFull("click 2533\nwait 6050\nreport\ncancel\nok\n", &out, &report, &input), 1);
  for (const int id : {6052, 6053, 6056, 6057}) EXPECT_EQ(EnabledIn(report, id), 1) << id << report;
  // These two controls are the top binding and must be off, while the other four above stay on.
  for (const int id : {6054, 6055}) EXPECT_EQ(EnabledIn(report, id), 0) << id;
}

TEST_F(DuplexLayoutPage, TheDuplexBoxWithTheUnitTellsOfTheDensityUnlessTheUserSaidNo) {
  for (const bool told_no : {false, true}) {
    UseModel(DuplexUnitModel(true));
    // 2048 in the printer's stored value 120 remembers that the user does not want the note again,
    // so the second run must go on without it.
    if (told_no) StoreUiFlags(2048);
    std::vector<std::uint8_t> out;
    std::string report;
    // Waits for the note and closes it in the first run only; in the second the script goes
    // straight to the next report.
    const std::string note = told_no ? "" : "wait 6380\nreport\nclick 6384\n";
    ASSERT_EQ(RunFull("report\ncheck 2532 1\n" + note + "report\nok\n", &out, &report), 1) << told_no << report;
    EXPECT_EQ(report.find("click [Density...] to adjust the print density") != std::string::npos, !told_no) << report;
    // Any value but 1 is two-sided. The test leaves open which edge is bound.
    EXPECT_NE(Word(out, 94), 1) << "duplex on";
    EXPECT_EQ(Dword(out, 896) & 4, 4u) << "automatic duplex";
    // The automatic radio is chosen and the density button offered.
    EXPECT_TRUE(Has(report, Line(2544, 1, 1, 1, "A&uto"))) << report;
    // Takes the last line for the button, because the report from before the click holds one too.
    EXPECT_EQ(EnabledIn(report.substr(report.rfind("control 2546")), 2546), 1);
  }
}

TEST_F(DuplexLayoutPage, WithoutTheUnitTheManualBoxReplacesTheDuplexBox) {
  for (const bool unit : {true, false}) {
    UseModel(DuplexUnitModel(unit));
    // Whether the unit is installed is kept per printer.
    StoreValue(265, unit ? 1 : 0);
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(RunFull("report\ncancel\n", &out, &report), 0);
    // With the unit all four are visible but only the duplex box itself is enabled, as duplex is
    // still off. Without it they are hidden and disabled.
    for (const int id : {2532, 2544, 2545, 2546})
      EXPECT_NE(report.find("control " + std::to_string(id) + " enabled " + (id == 2532 && unit ? "1" : "0") +
                            " visible " + (unit ? "1" : "0")),
                std::string::npos)
          << id << " " << unit << report;
    // Manual duplex is offered in its place.
    EXPECT_NE(report.find(unit ? "control 2531 enabled 0 visible 0" : "control 2531 enabled 1 visible 1"),
              std::string::npos)
        << unit << report;
  }
}

TEST_F(DuplexLayoutPage, APosterOrSquarePaperLocksEveryDuplexControl) {
  struct Case {
    int layout;
    bool square;
  } cases[] = {{1, false}, {-1, false}, {1, true}};
  for (const Case& c : cases) {
    std::string model = DuplexUnitModel(true);
    // The 8x10 record made square (8 x 8 inches).
    if (c.square) model.replace(model.find("12:s32=3600", model.find("paper: 0:s16=615 ")), 11, "12:s32=2880");
    UseModel(model);
    StoreValue(265, 1);
    std::vector<std::uint8_t> input = PrinterRecord();
    SetWord(&input, 872, static_cast<std::uint16_t>(c.layout));
    SetWord(&input, 78, 615);
    SetWord(&input, 322, 3);
    SetWord(&input, 778, 615);
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(RunFull("report\ncancel\n", &out, &report, &input), 0);
    // Makes sure that the sheet kept the layout it was given; otherwise the lock would be tested
    // on another layout than the case says.
    ASSERT_EQ(static_cast<std::int16_t>(Word(out, 872)), c.layout);
    const bool locked = c.layout < 0 || c.square;
    EXPECT_EQ(EnabledIn(report, 2532), locked ? 0 : 1) << c.layout << c.square << report;
    // Off in all three cases, because they depend on duplex being on. Only 2532 tells the locked
    // cases from the free one.
    for (const int id : {2531, 2533, 2534, 2544, 2545, 2546}) EXPECT_EQ(EnabledIn(report, id), 0) << id;
  }
}

TEST_F(DuplexLayoutPage, TheBindingDialogDumpsAsAPicture) {
  const char* keep = std::getenv("ZEL_SHEET_DUMP_DIR");
  const fs::path folder = keep ? fs::path(keep) : root_.path();
  UseModel(DuplexUnitModel(true));
  std::vector<std::uint8_t> out;
  std::string report;
  const auto input = DuplexRecord(PrinterRecord(), false, true, 100);
  ASSERT_EQ(RunFull("dump 901 " + (folder / "901-duplex.png").string() + "\nclick 2533\nwait 6050\ndump 6050 " +
                        (folder / "6050.png").string() + "\ncancel\nok\n",
                    &out, &report, &input),
            1);
  EXPECT_EQ(report, "dump 901 1\ndump 6050 1\n");
  EXPECT_GT(fs::file_size(folder / "6050.png"), 1000u);
}

// ---- Stamp mark and the watermark module ----

class StampLayoutPage : public FullLayoutPage {
 protected:
  void SetUp() override {
    FullLayoutPage::SetUp();
    // A fatal failure in the base class ends only its own SetUp, so it has to be asked for before
    // more is built on the package.
    if (HasFatalFailure()) return;
    // The data file names the modules, and the two libraries are then placed in the package folder
    // under exactly these names. Both steps have to agree.
    DataFileLines(std::string(zel::test::kUiBundleLines) +
                  "ModelNameI=QM8200\nWatFileI=QM8200.QM8200U.wat\nWaterMarkDialog=NVWMDLG64.so\n"
                  "PreviewUII=NVPRVUI64.so\nPreviewUI2I=NVPRVUI64.so\n");
    zel::test::PlaceBuildOutput(zel::test::LibDir() / "libWatermarkDialog64.so", package_.folder / "NVWMDLG64.so");
    // The preview module makes the marks' bitmaps.
    zel::test::PlaceBuildOutput(zel::test::LibDir() / "libPreviewUiModule64.so", package_.folder / "NVPRVUI64.so");
  }
  // Tells the watermark module what to do when the page next calls it. The file is replaced each
  // time and stays in force until the next answer.
  void Answer(const std::string& lines) {
    zel::test::WriteFile(zel::MachineRoot() / "fixtures" / "WatermarkDialog.ini", "[Answer]\n" + lines);
  }
  std::string ModuleLog() {
    // The log need not exist before the module has been called; an empty text then makes a search
    // for a line fail.
    const fs::path log = zel::MachineRoot() / "fixtures" / "WatermarkDialog.log";
    return fs::exists(log) ? zel::test::ReadFile(log) : std::string();
  }
  // The printer's stamp list as a new settings object reads it.
  std::uint32_t StoredStampCount() {
    // Goes through a new object, so only marks that were really saved are counted and not those in
    // the sheet's memory. 0 also stands for an object that could not be made.
    std::vector<std::uint8_t> scratch(1208, 0);
    std::unique_ptr<CData> data(CData::Create(scratch.data(), package_.printer, u"Queue", u"QM-8200"));
    std::uint32_t n = 0;
    if (data) data->CWat::GetCount(&n);
    return n;
  }
  static std::vector<std::uint8_t> StampRecord(std::vector<std::uint8_t> record, int index, bool on) {
    // The mark's index is at 904 and its switch is bit 1 at 908. The word at 452 is cleared so
    // that a later 5 shows a change made by the page.
    SetWord(&record, 904, static_cast<std::uint16_t>(index));
    PutDword(&record, 908, on ? 1u : 0u);
    SetWord(&record, 452, 0);
    return record;
  }
  // The stamp fields of a record: index, words and flags, rectangle.
  static std::vector<std::uint8_t> StampFields(const std::vector<std::uint8_t>& r) {
    // The 40 bytes from 904 up to 944, compared as one block, so a change to the placement is
    // noticed as well as one to the index.
    return std::vector<std::uint8_t>(r.begin() + 904, r.begin() + 944);
  }
};

TEST_F(StampLayoutPage, TheSwitchAppliesTheCurrentMarkAndFitsIt) {
  std::vector<std::uint8_t> out;
  std::string report;
  // An off mark is record 0 once the sheet opens.
  const auto input = StampRecord(PrinterRecord(), 1, false);
  // The record names mark 1 but has it off, so switching it on gives mark 0 and not 1.
  ASSERT_EQ(RunFull("report\ncheck 2536 1\nexpect 2537 ﾏﾙ秘\nok\n", &out, &report, &input), 1) << report;
  EXPECT_EQ(EnabledIn(report, 2537), 0) << "off: the list is locked";
  EXPECT_EQ(Dword(out, 908) & 1, 1u);
  EXPECT_EQ(Word(out, 904), 0);
  EXPECT_NE(Dword(out, 924), 0u) << "the mark is placed on the page";
  EXPECT_EQ(Fields(out).at(452), "5");
  // Off again keeps the index.
  ASSERT_EQ(RunFull("choose 2537 CONFIDENTIAL\ncheck 2536 0\nok\n", &out, &report, &out), 1);
  EXPECT_EQ(Dword(out, 908) & 1, 0u);
  EXPECT_EQ(Word(out, 904), 1);
}

TEST_F(StampLayoutPage, ChoosingTheMarkInForceChangesNothing) {
  std::vector<std::uint8_t> out, first;
  std::string report;
  const auto input = StampRecord(PrinterRecord(), 2, true);
  // Opening the sheet may itself adjust the stamp fields, so the comparison is made with a plain
  // OK run and not with the input.
  ASSERT_EQ(RunFull("ok\n", &first, &report, &input), 1);
  ASSERT_EQ(RunFull("expect 2537 重要\nchoose 2537 重要\nok\n", &out, &report, &input), 1);
  EXPECT_EQ(StampFields(out), StampFields(first));
  EXPECT_EQ(Fields(out).at(452), Fields(first).at(452));
  // The counterpart: another mark does change the index and sets the mark at 452, so the equality
  // above is not due to a list that ignores choices.
  ASSERT_EQ(RunFull("choose 2537 CONFIDENTIAL\nok\n", &out, &report, &input), 1);
  EXPECT_EQ(Word(out, 904), 1);
  EXPECT_EQ(Fields(out).at(452), "5");
}

TEST_F(StampLayoutPage, AddingAndDeletingAUserMarkThroughTheModule) {
  std::vector<std::uint8_t> out;
  std::string report;
  const auto input = StampRecord(PrinterRecord(), 2, true);
  // The module adds "Proof" as record 13 and makes it current.
  Answer("add=Proof\nindex=13\n");
  ASSERT_EQ(RunFull("click 2538\nexpect 2537 Proof\nok\n", &out, &report, &input), 1) << report;
  EXPECT_EQ(Word(out, 904), 13);
  EXPECT_EQ(Dword(out, 908) & 1, 1u);
  EXPECT_EQ(StoredStampCount(), 14u) << "the list was saved";
  const std::string log = ModuleLog();
  // What the page told the module: the number of marks, the one in force and the room for more.
  EXPECT_NE(log.find("add-delete count=13 index=2 capacity=20 "), std::string::npos) << log;
  EXPECT_NE(log.find("owner=1 language=1 callbacks=1 ready=1 word1492=3 help="), std::string::npos) << log;
  // Deleting it answers index -1: the mark is off with record 0 current.
  Answer("delete=13\nindex=-1\n");
  ASSERT_EQ(RunFull("click 2538\nok\n", &out, &report, &out), 1);
  EXPECT_EQ(Word(out, 904), 0);
  EXPECT_EQ(Dword(out, 908) & 1, 0u);
  EXPECT_EQ(StoredStampCount(), 13u);
}

TEST_F(StampLayoutPage, AnAddDeleteCallThatChangesNothingRestoresTheSettings) {
  std::vector<std::uint8_t> out, first;
  std::string report;
  const auto input = StampRecord(PrinterRecord(), 4, true);
  ASSERT_EQ(RunFull("ok\n", &first, &report, &input), 1);
  // The module points at another mark but adds and deletes nothing. That choice is dropped and
  // mark 4 stays.
  Answer("index=2\n");
  ASSERT_EQ(RunFull("click 2538\nok\n", &out, &report, &input), 1);
  EXPECT_EQ(StampFields(out), StampFields(first));
  EXPECT_EQ(Word(out, 904), 4);
}

TEST_F(StampLayoutPage, AnAnswerTheListCannotTakeCountsAsACancelledCall) {
  // The very array handed back, a count below the built-in marks or past
  // the room, an index past the count, a block too small for the count,
  // and no answer at all: the mark in force stays.
  for (const std::string& answer :
       {std::string("mode=same\n"), std::string("count=5\n"), std::string("count=34\nblock=50864\n"),
        std::string("index=13\n"), std::string("block=1496\n"), std::string("mode=cancel\n")}) {
    Answer(answer);
    std::vector<std::uint8_t> out, first;
    std::string report;
    const auto input = StampRecord(PrinterRecord(), 3, true);
    ASSERT_EQ(RunFull("ok\n", &first, &report, &input), 1);
    ASSERT_EQ(RunFull("click 2538\nok\n", &out, &report, &input), 1) << answer;
    EXPECT_EQ(Word(out, 904), 3) << answer;
    EXPECT_EQ(Dword(out, 908) & 1, 1u) << answer;
    EXPECT_EQ(StampFields(out), StampFields(first)) << answer;
    // The refused list must not have been saved either.
    EXPECT_EQ(StoredStampCount(), 13u) << answer;
  }
}

// The module gets the sheet's help file and help callbacks: through them
// its dialog opens the stamp-mark topic of the driver's help.
TEST_F(StampLayoutPage, TheModuleOpensTheDriversHelpThroughTheCallbacks) {
  DataFileLines(std::string(zel::test::kUiBundleLines) +
                "ModelNameI=QM8200\nWatFileI=QM8200.QM8200U.wat\nWaterMarkDialog=NVWMDLG64.so\n"
                "PreviewUII=NVPRVUI64.so\nPreviewUI2I=NVPRVUI64.so\nHelpFile=QM8200.chm\nHelpFileS=QM8200.chm\n");
  // The help pages are copied into the package under the model's name, which is the folder the
  // opened topic path must contain.
  fs::copy(zel::test::SourceDir() / "data/driver/help", package_.folder / "QM8200",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  zel::reg::HKey key = 0;
  // The callbacks look for the registered help control before they show a topic. The key alone is
  // enough here; it gets no values.
  ASSERT_EQ(zel::reg::RegCreateKeyEx(zel::reg::kClassesRoot, u"CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}", 0,
                                     nullptr, 0, 0xF003F, nullptr, &key, nullptr),
            0);
  zel::reg::RegCloseKey(key);
  std::vector<std::vector<std::string>> opened;
  // Records the command instead of starting a program. The lambda refers to the local list, so the
  // runner is taken out again before the function ends.
  ui::SetOpenRunner([&](const std::vector<std::string>& argv) {
    opened.push_back(argv);
    return 0;
  });
  const auto input = StampRecord(PrinterRecord(), 2, true);
  std::vector<std::uint8_t> out;
  std::string report;
  // The two buttons call the module in different ways, and both have to hand over the help file
  // and the callbacks.
  for (const char* button : {"2539", "2538"}) {
    opened.clear();
    // Removed so that the lines checked below come from this button's call.
    fs::remove(zel::MachineRoot() / "fixtures" / "WatermarkDialog.log");
    Answer("topic=0x4060\n");
    ASSERT_EQ(RunFull(std::string("click ") + button + "\nok\n", &out, &report, &input), 1) << button;
    const std::string log = ModuleLog();
    EXPECT_NE(log.find("callbacks=1 ready=1 word1492=3 help="), std::string::npos) << log;
    EXPECT_NE(log.find("QM8200.chm\n"), std::string::npos) << "the driver's help file" << log;
    EXPECT_NE(log.find("topic 0x4060 shown=1\n"), std::string::npos) << log;
    ASSERT_EQ(opened.size(), 1u) << button;
    // The topic number becomes the page's file name, 0x4060 giving 0X4060.htm, passed as the last
    // argument of the command.
    EXPECT_NE(opened[0].back().find("QM8200/html/0X4060.htm"), std::string::npos) << opened[0].back();
  }
  ui::SetOpenRunner(nullptr);
  // Without the help control the callbacks answer that nothing was shown.
  zel::reg::RegDeleteKey(zel::reg::kClassesRoot, u"CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}");
  fs::remove(zel::MachineRoot() / "fixtures" / "WatermarkDialog.log");
  ASSERT_EQ(RunFull("click 2539\nok\n", &out, &report, &input), 1);
  // The answer file still asks for the topic, so the only difference from the runs above is the
  // removed key.
  EXPECT_NE(ModuleLog().find("topic 0x4060 shown=0\n"), std::string::npos) << ModuleLog();
}

// ---- Poster ----

CDlgPoster* OpenPosterDialog() {
  // Like the finder for the order dialog: null unless a window with this title is open.
  ui::HWND window = ui::FindWindowW(nullptr, u"Poster");
  return window ? DialogObject<CDlgPoster>(window) : nullptr;
}

// Clicks the middle of poster tile i of the open dialog.
void ClickTile(int i) {
  CDlgPoster* d = OpenPosterDialog();
  if (!d) return;
  // The tile rectangles are relative to the picture control, so its position on the screen is
  // added before the mouse is moved.
  const CDlgPoster::Geometry g = d->BuildPictureGeometry();
  ui::RECT place{};
  ui::GetWindowRect(ui::GetDlgItem(d->hwnd, CDlgPoster::kPicture), &place);
  ui::FeedMouseMove(ui::POINT{place.left + (g.tile[i].left + g.tile[i].right) / 2,
                              place.top + (g.tile[i].top + g.tile[i].bottom) / 2});
  // The message carries no position. The dialog takes the place of the click from the mouse, which
  // therefore has to be moved first.
  ui::SendMessageW(d->hwnd, ui::WM_LBUTTONDOWN, 0, 0);
}

TEST(PosterPieces, JoiningGuidesOverlapNeighboursByATenthAndFramesMeetEdgeToEdge) {
  for (const int code : {-1, -2, -3}) {
    // Codes -1, -2 and -3 cut the page into 2 by 2, 3 by 3 and 4 by 4 pieces. They are listed row
    // by row, so c + 1 is the right neighbour and c + n the one below.
    const int n = code == -1 ? 2 : code == -2 ? 3 : 4;
    const auto frames = CDlgPoster::PagePieces(600, 840, code, false, false);
    const auto joined = CDlgPoster::PagePieces(600, 840, code, false, true);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(n * n));
    ASSERT_EQ(joined.size(), frames.size());
    for (int c = 0; c + 1 < n; ++c) {
      EXPECT_EQ(frames[c + 1].left, frames[c].right) << code;
      // A tenth of a piece: two twentieths, each rounded down.
      EXPECT_EQ(joined[c].right - joined[c + 1].left, 2 * (600 / n / 20)) << code;
      EXPECT_EQ(joined[c * n].bottom - joined[(c + 1) * n].top, 2 * (840 / n / 20)) << code;
      EXPECT_EQ(frames[(c + 1) * n].top, frames[c * n].bottom) << code;
    }
  }
  // 2 x 1: the one divided direction.
  const auto wide = CDlgPoster::PagePieces(840, 600, -4, true, true);
  ASSERT_EQ(wide.size(), 2u);
  // Two pieces of 420 overlap by 2 * 21 = 42 across. Down the page there is no neighbour, so the
  // height stays at the full 600.
  EXPECT_EQ(wide[0].right - wide[1].left, 2 * (840 / 2 / 20));
  EXPECT_EQ(wide[1].bottom - wide[1].top, 600);
}

class PosterLayoutPage : public FullLayoutPage {};

// The paper is 2880 wide. 3600 is longer but less than 5760 and allows the choice; the square 2880
// and the exact double 5760 do not.
TEST_F(PosterLayoutPage, TwoByOneNeedsAnOutputPaperLessThanTwiceAsLongAsWide) {
  struct Case {
    std::string length;  // of the 8x10 record, 1/360 inch
    int enabled;
  } cases[] = {{"3600", 1}, {"2880", 0}, {"5760", 0}};
  for (const Case& c : cases) {
    std::string model = zel::test::models::BaseModel({});
    // Only the length changes, so a case differs from the others in the proportion of the paper
    // alone.
    model.replace(model.find("12:s32=3600", model.find("paper: 0:s16=615 ")), 11, "12:s32=" + c.length);
    UseModel(model);
    std::vector<std::uint8_t> input = WithLayout(PrinterRecord(), -1, 0);
    SetWord(&input, 78, 615);
    SetWord(&input, 322, 3);
    SetWord(&input, 778, 615);
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(RunFull("click 2529\nwait 5960\nreport\ncancel\nok\n", &out, &report, &input), 1) << report;
    EXPECT_EQ(EnabledIn(report, 5964), c.enabled) << c.length << report;
    EXPECT_TRUE(Has(report, Line(5965, 1, 1, 1, "2x2 (&4)"))) << report;
  }
}

TEST_F(PosterLayoutPage, TheLastPrintedSheetStaysAndASecondClickPrintsASheetAgain) {
  std::vector<std::uint32_t> masks;
  hook_ = [&](int n) {
    // At most 16 sheets exist, in the 4 by 4 poster. The mask is noted after each call, whether or
    // not the click changed it.
    if (n >= 0 && n < 16) ClickTile(n);
    masks.push_back(session_->settings->Get876());
  };
  std::vector<std::uint8_t> out;
  std::string report;
  const auto input = WithLayout(PrinterRecord(), -1, 0);
  ASSERT_EQ(RunFull("click 2529\nwait 5960\ncall 0\ncall 1\ncall 2\ncall 3\ncall 2\ncall 2\nclick 5972\nok\n", &out,
                    &report, &input),
            1);
  // One bit per sheet left out: 1, 2 and 4 add up to 7. Sheet 4 would leave nothing to print and
  // is refused; clicking sheet 3 again takes its 4 away, and once more puts it back.
  EXPECT_EQ(masks, (std::vector<std::uint32_t>{1, 3, 7, 7, 3, 7})) << "sheet 4 cannot be left out as well";
  EXPECT_EQ(Dword(out, 876) & 0xFFFF, 7u);
  // Bit 4 at 880 is set only while the dialog is open and must not reach the stored record.
  EXPECT_EQ(Dword(out, 880) & 4, 0u) << "OK clears the dialog's flag";
}

TEST_F(PosterLayoutPage, CancelRestoresKindGuidesAndLeftOutSheets) {
  std::uint32_t open_flags = 0;
  // Reads the flags after the changes and before the cancel, which proves that there was something
  // for the cancel to undo.
  hook_ = [&](int n) {
    if (n == 0) ClickTile(0);
    open_flags = session_->settings->Get880();
  };
  std::vector<std::uint8_t> out;
  std::string report;
  const auto input = WithLayout(PrinterRecord(), -1, 0);
  ASSERT_EQ(RunFull("click 2529\nwait 5960\nclick 5966\ncheck 5969 1\ncall 0\nreport\ncancel\nok\n", &out,
                    &report, &input),
            1);
  EXPECT_TRUE(Has(report, Line(5970, 1, 1, 1, "Print &Joining Guides"))) << report;
  EXPECT_EQ(open_flags & (4 | 8 | 2), 4u | 8u | 2u) << "open, guides on, joining guides";
  EXPECT_EQ(static_cast<std::int16_t>(Word(out, 872)), -1);
  EXPECT_EQ(Dword(out, 880) & (1 | 2 | 4 | 8), 0u);
  // The low 16 bits are the sheets left out. Sheet 1 was clicked in the dialog and has to be
  // printed again after the cancel.
  EXPECT_EQ(Dword(out, 876) & 0xFFFF, 0u);
}

TEST_F(PosterLayoutPage, TheBorderlessCaseHidesTheGuides) {
  for (const bool borderless : {false, true}) {
    // The borderless run needs more than the source's flags: the model's feature word at 32 is set
    // as well.
    UseModel(borderless ? SourceFlagsModel(0x480000, 0x800) + "dat 32 u32 = 0x1\n" : SourceFlagsModel(0x80000));
    std::vector<std::uint8_t> out;
    std::string report;
    const auto input = WithLayout(PrinterRecord(), -1, 0);
    ASSERT_EQ(RunFull("click 2529\nwait 5960\nreport\ncancel\nok\n", &out, &report, &input), 1) << report;
    for (const int id : {5969, 5970, 5971})
      EXPECT_NE(report.find("control " + std::to_string(id) + " enabled " + (borderless ? "0 visible 0" : "")),
                std::string::npos)
          << id << report;
    if (!borderless) EXPECT_TRUE(Has(report, Line(5969, 1, 1, 0, "Print C&ut/Paste Lines"))) << report;
  }
}

TEST_F(PosterLayoutPage, ThePosterDialogDumpsAsAPicture) {
  const char* keep = std::getenv("ZEL_SHEET_DUMP_DIR");
  const fs::path folder = keep ? fs::path(keep) : root_.path();
  // Leaves out the third sheet, so that the picture also shows how such a sheet is drawn.
  hook_ = [&](int) { ClickTile(2); };
  std::vector<std::uint8_t> out;
  std::string report;
  const auto input = WithLayout(PrinterRecord(), -2, 0);
  ASSERT_EQ(RunFull("click 2529\nwait 5960\ncheck 5969 1\ncall 0\ndump 5960 " + (folder / "5960.png").string() +
                        "\ncancel\nok\n",
                    &out, &report, &input),
            1);
  EXPECT_EQ(report, "dump 5960 1\n");
  EXPECT_GT(fs::file_size(folder / "5960.png"), 1000u);
}

// ---- Current settings, the page illustration and the density dialog ----

// The colours of a PNG.
std::size_t Colours(const std::string& png) {
  // Counts the different colours by a linear search, which is enough for a small picture. 0 stands
  // for a PNG that could not be read.
  ui::RgbaImage image;
  if (ui::ReadPngFile(png, &image) != 0) return 0;
  std::vector<std::uint32_t> seen;
  for (int y = 0; y < image.color.height(); ++y)
    for (int x = 0; x < image.color.width(); ++x) {
      const std::uint32_t p = image.color.Row(y)[x] & 0xFFFFFF;
      if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
    }
  return seen.size();
}

TEST_F(FullLayoutPage, ShowSettingsOpensTheWindowAndHidesItsButton) {
  std::vector<std::uint8_t> out;
  std::string report;
  ASSERT_EQ(RunFull("report\nclick 2541\npage 901\nreport\nok\n", &out, &report), 1);
  // The report begins with the heading of the first window 901, so the search starts at 1 to find
  // the second.
  const std::size_t second = report.find("window 901", 1);
  ASSERT_NE(second, std::string::npos);
  // The text is cut at the second heading because the same button appears in both reports, first
  // enabled and visible, then neither.
  EXPECT_TRUE(Has(report.substr(0, second), Line(2541, 1, 1, 0, "Show Se&ttings..."))) << report;
  EXPECT_TRUE(Has(report.substr(second), Line(2541, 0, 0, 0, "Show Se&ttings..."))) << report;
}

TEST_F(FullLayoutPage, TheLayoutPictureFollowsTheLayout) {
  std::vector<std::uint8_t> out;
  std::string report;
  const auto one = WithLayout(PrinterRecord(), 1, 0), four = WithLayout(PrinterRecord(), 3, 0);
  ASSERT_EQ(RunFull("dumpitem 2530 " + Png("one.png") + "\ncancel\n", &out, &report, &one), 0);
  ASSERT_EQ(RunFull("dumpitem 2530 " + Png("four.png") + "\ncancel\n", &out, &report, &four), 0);
  // Background and frame alone would hardly exceed two colours, so this rules out an empty
  // picture; the comparison below shows that the layout matters.
  EXPECT_GT(Colours(Png("one.png")), 2u) << "a page is drawn";
  EXPECT_NE(zel::test::ReadFile(Png("one.png")), zel::test::ReadFile(Png("four.png")));
}

TEST_F(DuplexLayoutPage, TheDensityButtonOpensTheDensityDialogAndOnlyItsOkMarks) {
  UseModel(DuplexUnitModel(true));
  StoreValue(265, 1);
  std::vector<std::uint8_t> out;
  std::string report;
  auto input = DuplexRecord(PrinterRecord(), false, true, 100);
  // The mark is cleared so that it can only come from the dialog. Cancel leaves it at 0, while OK
  // sets it although no density was moved.
  SetWord(&input, 452, 0);
  ASSERT_EQ(RunFull("click 2546\nwait 6400\ncancel\nok\n", &out, &report, &input), 1);
  EXPECT_EQ(Fields(out).at(452), "0");
  ASSERT_EQ(RunFull("click 2546\nwait 6400\nclick 6417\nok\n", &out, &report, &input), 1);
  EXPECT_EQ(Fields(out).at(452), "5");
}

TEST_F(StampLayoutPage, ADottedLineEndsTheBuiltInMarksOnlyWhenUserMarksFollow) {
  // The stamp list's item drawn into a bitmap while the list is open: the
  // black dots of its bottom row.
  std::vector<int> dots;
  hook_ = [&](int) {
    auto* page = DialogObject<CPropPageLayout>(Page());
    CStampMarkGroup* stamp = page ? page->stamp : nullptr;
    if (!stamp) return;
    // 12 is the last built-in mark and 11 the one before. Each call adds two counts in this order,
    // so dots holds first the pair without and then the pair with a user mark.
    for (const int index : {12, 11}) {
      ui::HDC screen = ui::GetDC(nullptr);
      ui::HDC dc = ui::CreateCompatibleDC(screen);
      ui::HBITMAP bitmap = ui::CreateCompatibleBitmap(screen, 120, 16);
      ui::HGDIOBJ old = ui::SelectObject(dc, bitmap);
      // The item is drawn straight into a bitmap by calling the group's own drawing method, which
      // leaves out the list window and its scroll position.
      ui::DRAWITEMSTRUCT item{};
      item.CtlType = ui::ODT_COMBOBOX;
      item.CtlID = CStampMarkGroup::kCombo;
      item.itemID = static_cast<ui::UINT>(index);
      item.itemAction = ui::ODA_DRAWENTIRE;
      item.hwndItem = ui::GetDlgItem(page->hwnd, CStampMarkGroup::kCombo);
      item.hDC = dc;
      item.rcItem = ui::RECT{0, 0, 120, 16};
      stamp->OnDrawItem(&item);
      int black = 0;
      // Row 15 is the last of the 16 high item, where the dividing line lies. A dotted line in 120
      // pixels gives well over 30 black ones.
      for (int x = 0; x < 120; ++x) black += (ui::GetPixel(dc, x, 15) & 0xFFFFFF) == 0;
      dots.push_back(black);
      // The bitmap must be out of the device context before it can be deleted, and the context is
      // deleted before the screen's is released.
      ui::SelectObject(dc, old);
      ui::DeleteObject(bitmap);
      ui::DeleteDC(dc);
      ui::ReleaseDC(nullptr, screen);
    }
  };
  std::vector<std::uint8_t> out;
  std::string report;
  const auto input = StampRecord(PrinterRecord(), 1, true);
  ASSERT_EQ(RunFull("drop 2537\ncall 0\ndrop 2537 0\nok\n", &out, &report, &input), 1);
  Answer("add=Proof\nindex=13\n");
  // The same steps after the module has added a user mark, so the line can only be due to that
  // mark.
  ASSERT_EQ(RunFull("click 2538\ndrop 2537\ncall 0\ndrop 2537 0\nok\n", &out, &report, &input), 1);
  ASSERT_EQ(dots.size(), 4u);
  EXPECT_EQ(dots[0], 0) << "no user marks";
  EXPECT_EQ(dots[1], 0);
  EXPECT_GT(dots[2], 30) << "under the last built-in mark";
  EXPECT_EQ(dots[3], 0) << "not under the others";
}

// ---- Troubleshooting ----

class TroubleshootingLayoutPage : public FullLayoutPage {
 protected:
  void SetUp() override {
    FullLayoutPage::SetUp();
    if (HasFatalFailure()) return;
    // Takes the place of starting a browser or program. Only the last argument is kept, which is
    // the file or address to open.
    ui::SetOpenRunner([this](const std::vector<std::string>& argv) {
      opened_.push_back(argv.back());
      return 0;
    });
  }
  void TearDown() override {
    // The runner refers to this fixture, so it is removed before the fixture is taken down.
    ui::SetOpenRunner(nullptr);
    FullLayoutPage::TearDown();
  }
  void Region(const std::string& code) {
    // Writes the data file again with a region section at its end. It has to be called before the
    // sheet opens.
    DataFileLines(std::string(zel::test::kUiBundleLines) + "ModelNameI=QM8200\n[Region Setting]\nRegion=" + code +
                  "\n");
  }
  // A value under the maker's key of the printer's model in one registry
  // view (the 32-bit view lies under WOW6432Node).
  static void MakerValue(bool view32, const std::u16string& suffix, const std::u16string& name,
                         const std::u16string& text) {
    // The doubled path is the whole difference between the views: the 32-bit value lies under
    // WOW6432Node, the rest of the key is the same.
    const std::u16string key = std::u16string(view32 ? u"SOFTWARE\\WOW6432Node\\NORVO\\" : u"SOFTWARE\\NORVO\\") +
                               u"QM-8200" + suffix + u"\\E";
    ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, key), zel::RegResult::Ok);
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, key, name, zel::RegValue::String(text)),
              zel::RegResult::Ok);
  }
  std::string Program(const std::string& name) {
    // The file has to exist, since a key file that is missing is reported as an error instead of
    // being opened.
    const fs::path file = root_.path() / name;
    zel::test::WriteFile(file, "#!/bin/sh\n");
    return file.string();
  }
  std::vector<std::string> opened_;
};

TEST_F(TroubleshootingLayoutPage, TheButtonOpensTheKeyFileOfThe32BitViewFirst) {
  Region("W");
  const std::string first = Program("solver32.key"), second = Program("solver64.key");
  MakerValue(true, u" PSOLVER", u"KeyFile", zel::ToUtf16(first));
  MakerValue(false, u" PSOLVER", u"KeyFile", zel::ToUtf16(second));
  std::vector<std::uint8_t> out;
  std::string report;
  ASSERT_EQ(RunFull("click 2542\nok\n", &out, &report), 1);
  // Both views hold a value, and only the 32-bit one is opened, once.
  EXPECT_EQ(opened_, std::vector<std::string>{first});
  // Only the 64-bit view has one: that one.
  zel::RegDeleteKey(zel::RegHive::LocalMachine, u"SOFTWARE\\WOW6432Node\\NORVO");
  opened_.clear();
  ASSERT_EQ(RunFull("click 2542\nok\n", &out, &report), 1);
  // With the 32-bit key removed, the same click falls through to the 64-bit value.
  EXPECT_EQ(opened_, std::vector<std::string>{second});
  // The page itself is left as it was: nothing marked.
  EXPECT_EQ(Fields(out).at(452), Fields(PrinterRecord()).at(452));
  // StudioDriverUi64's own page makes no troubleshooting group: the button
  // does nothing there.
  opened_.clear();
  ASSERT_EQ(Run("page 901\nclick 2542\nok\n", &out, &report), 1);
  EXPECT_TRUE(opened_.empty());
}

TEST_F(TroubleshootingLayoutPage, TheSupportPageOpensAfterAQuestionOnlyInRegionJ) {
  MakerValue(false, u" TS_URL", u"TSupportURL", u"https://support.example/qm8200");
  std::vector<std::uint8_t> out;
  std::string report;
  // Region W opens the address at once. Region J asks first: 7 is the No button and opens nothing,
  // 6 is Yes.
  struct Case {
    std::string region, steps;
    bool asked, opened;
  } cases[] = {{"W", "", false, true}, {"J", "wait 0\nreport\nclick 7\n", true, false},
               {"J", "wait 0\nreport\nclick 6\n", true, true}};
  for (const Case& c : cases) {
    Region(c.region);
    opened_.clear();
    ASSERT_EQ(RunFull("click 2542\n" + c.steps + "ok\n", &out, &report), 1) << c.region << c.steps;
    EXPECT_EQ(Has(report, Line(65535, 1, 1, 0, "The support web page opens in your browser. Continue?")), c.asked)
        << report;
    EXPECT_EQ(opened_.size(), c.opened ? 1u : 0u) << c.region << c.steps;
    if (c.opened && !opened_.empty()) EXPECT_EQ(opened_[0], "https://support.example/qm8200");
  }
}

TEST_F(TroubleshootingLayoutPage, WhatCannotBeOpenedIsReportedWithItsNumber) {
  // Nothing registered: 1; a key file that is not there: 1 + 2.
  Region("W");
  const struct Case {
    // The order of the cases matters, since the first needs a registry without any value and the
    // second adds one that stays.
    std::string key_file, text;
  } cases[] = {{"", "The file could not be opened - 1"},
               {(fs::path("/nonexistent") / "solver.key").string(), "The file could not be opened - 3"}};
  for (const Case& c : cases) {
    if (!c.key_file.empty()) MakerValue(false, u" PSOLVER", u"KeyFile", zel::ToUtf16(c.key_file));
    opened_.clear();
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(RunFull("click 2542\nwait 0\nreport\nclick 1\nok\n", &out, &report), 1) << c.text;
    EXPECT_TRUE(Has(report, Line(65535, 1, 1, 0, c.text))) << report;
    EXPECT_TRUE(opened_.empty());
  }
}

// ---- Borderless follow-up of reduce/enlarge ----

// Reduce/enlarge switched off with a document paper the source does not
// take moves the paper to the output paper; that paper's borderless kind
// sets or clears the borderless margins' restriction bit (2 at 884). A
// paper that does not move keeps the bit.
TEST_F(FullLayoutPage, SwitchingReduceEnlargeOffOntoABorderlessPaperSelectsItsBorderlessState) {
  struct Case {
    bool moves;           // 5x7 is not printed from the source
    std::string fields;   // of the 4x6 paper record
    std::uint32_t before, after;
  } cases[] = {
      {true, "20:u32=0x400 46:u8=3", 2, 0},
      {true, "20:u32=0x400 46:u8=2", 2, 0},
      {true, "20:u32=0x400 46:u8=1", 0, 2},
      {true, "46:u8=3", 2, 2},
      {false, "20:u32=0x400 46:u8=3", 2, 2},
  };
  for (const Case& c : cases) {
    // The field at 46 is the borderless kind and 0x400 at 20 makes it count. Kinds 2 and 3 clear
    // the restriction bit and kind 1 sets it; without 0x400 the bit stays as it was.
    std::string model = zel::test::models::WithPaper(zel::test::models::BaseModel({}), 280, c.fields);
    // Changes the sources the 5x7 paper can come from, so that it has to give way to the output
    // paper when reduce/enlarge ends.
    if (c.moves) model = zel::test::models::WithPaper(model, 700, "16:u32=0xC");
    UseModel(model);
    std::vector<std::uint8_t> input = PrinterRecord();
    SetWord(&input, 78, 700);
    SetWord(&input, 322, 1);
    SetWord(&input, 778, 280);
    PutDword(&input, 888, 1 | 2 | 4);
    PutDword(&input, 884, (Dword(input, 884) & ~2u) | c.before);
    std::vector<std::uint8_t> out, opened;
    std::string report;
    // The first run lets the sheet settle the record, and the second starts from that result. What
    // changes then is due to the steps of the second run.
    ASSERT_EQ(RunFull("ok\n", &opened, &report, &input), 1) << c.fields;
    // The sheet opens on the output paper; 5x7 comes back as the document
    // paper while the page is up.
    hook_ = [&](int) {
      session_->settings->SetDmPaperSize(700);
      session_->settings->SetDmPaperIndex(1);
    };
    ASSERT_EQ(RunFull("call 0\ncheck 2518 0\nok\n", &out, &report, &opened), 1) << c.fields;
    // 280 shows that the document paper moved to the output paper. In the last case it stays 700,
    // and with it the restriction bit.
    EXPECT_EQ(Word(out, 78), c.moves ? 280 : 700) << c.fields;
    EXPECT_EQ(Dword(out, 884) & 2, c.after) << c.fields << " " << Fields(out).at(884);
  }
}

// A paper chosen in the page's document paper list selects the borderless
// state its borderless kind asks for.
TEST_F(FullLayoutPage, ChoosingABorderlessPaperSelectsItsBorderlessState) {
  struct Case {
    std::string fields;  // of the 5x7 paper record
    std::uint32_t before, after;
  } cases[] = {
      {"20:u32=0x400 46:u8=3", 2, 0},
      {"20:u32=0x400 46:u8=1", 0, 2},
      {"46:u8=3", 2, 2},
  };
  for (const Case& c : cases) {
    UseModel(zel::test::models::WithPaper(zel::test::models::BaseModel({}), 700, c.fields));
    std::vector<std::uint8_t> input = PrinterRecord();
    PutDword(&input, 884, (Dword(input, 884) & ~2u) | c.before);
    std::vector<std::uint8_t> out, opened;
    std::string report;
    ASSERT_EQ(RunFull("ok\n", &opened, &report, &input), 1) << c.fields;
    // Opening the sheet alone must not touch the bit; otherwise the change could not be put down
    // to the paper chosen in the list.
    ASSERT_EQ(Dword(opened, 884) & 2, c.before) << c.fields;
    ASSERT_EQ(RunFull("choose 2515 5x7\nok\n", &out, &report, &opened), 1) << c.fields;
    EXPECT_EQ(Word(out, 78), 700) << c.fields;
    // Each of the first two cases starts from the opposite state, so the expected bit cannot be
    // there by chance. The third has no 0x400 and keeps its bit.
    EXPECT_EQ(Dword(out, 884) & 2, c.after) << c.fields << " " << Fields(out).at(884);
  }
}

}  // namespace
