// The nozzle check page over the control PC: cleaning of chosen heads as
// the printer receives it, the missing-dot search's pictures and message,
// and the check pattern with the automatic check's permission withdrawn
// only while it prints.
#include "maintenance/pages/nozzle_check_dlg.h"
#include "maintenance/pages/tests/page_host.h"
#include "emulator/printed_pages.h"

namespace {

using namespace pagetest;
using carepanel::CNozzleCheckDlg;
using carepanel::kNozzleHeadBoxes;
using carepanel::kNozzleHeadPictures;

constexpr std::uint32_t kNvramAid = 0x1EC1;

TEST_F(PageHost, NormalCleaningOfHeads2And5ReachesThePrinterAsThoseHeads) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0312"));
  auto* page = PageOf<CNozzleCheckDlg>("0312");
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(Enabled(page, carepanel::kIdNozzleNormal)) << "no head chosen";
  Tick(page, kNozzleHeadBoxes[2], true);
  Tick(page, kNozzleHeadBoxes[5], true);
  EXPECT_TRUE(Enabled(page, carepanel::kIdNozzleNormal));
  EXPECT_TRUE(Enabled(page, carepanel::kIdNozzleStrong));
  EXPECT_FALSE(Checked(page, kNozzleHeadBoxes[0]));
  // The printer cleans until the steps below are seen.
  SetEmulator([](qm_emu::ControlSettings& s) { s.hold_busy = true; });
  const std::size_t journal = Journal().size();
  TestClock clock;
  Press(page, carepanel::kIdNozzleNormal);
  EXPECT_EQ(TextOf(page, carepanel::kIdNozzleStatus1), Key(u"Msg0006")) << BoxTexts();
  EXPECT_EQ(TextOf(page, carepanel::kIdNozzleStatus2), Key(u"Msg0008"));
  EXPECT_FALSE(TreeEnabled());
  EXPECT_FALSE(Enabled(page, carepanel::kIdNozzleSearch));
  for (int h = 0; h < 6; ++h)
    EXPECT_EQ(PictureColour(page, kNozzleHeadPictures[h]), HeadColour(h == 1 || h == 4 ? "Gray" : "White")) << h;
  // Two heads: one step every 3000 ms (from each tick); below, at and
  // above it.
  struct Step {
    std::uint64_t ms;
    int position;
  };
  for (const Step s : {Step{2999, 0}, Step{1, 1}, Step{2999, 1}, Step{1, 2}, Step{3001, 3}}) {
    clock.Advance(s.ms);
    ui::NotifyClockMoved();
    ui::PumpUntilIdle();
    EXPECT_EQ(Progress(page, carepanel::kIdNozzleProgress), s.position) << s.ms;
  }
  SetEmulator([](qm_emu::ControlSettings& s) { s.hold_busy = false; });
  clock.Fast(true);
  ASSERT_TRUE(PumpUntil([&] { return TextOf(page, carepanel::kIdNozzleStatus1) == Key(u"Msg0007"); }, 120s))
      << BoxTexts() << Lines("MainteID");
  EXPECT_EQ(Progress(page, carepanel::kIdNozzleProgress), 100);
  ASSERT_TRUE(PumpUntil([&] { return TreeEnabled(); }, 10s));
  clock.Fast(false);
  const std::vector<std::string> lines = Journal();
  ASSERT_GT(lines.size(), journal);
  bool cleaned = false;
  for (std::size_t i = journal; i < lines.size(); ++i) cleaned = cleaned || lines[i].rfind("CH=0012", 0) == 0;
  EXPECT_TRUE(cleaned) << "mode 0 (normal), heads 2 and 5: " << lines.back();
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
}

TEST_F(PageHost, TheSearchShowsEachHeadAndTheWorstMessage) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0312"));
  auto* page = PageOf<CNozzleCheckDlg>("0312");
  ASSERT_NE(page, nullptr);
  struct Case {
    std::vector<std::uint32_t> results;
    std::vector<const char*> heads;
    const char16_t* message;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 1, 2, 0, 0, 20, 5, 0, 0}, {"Green", "Green", "Yellow", "Green", "Red", "Green"}, u"Msg0028"},
      {{0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0}, {"Green", "Green", "Green", "Yellow", "Green", "Green"}, u"Msg0048"},
      {std::vector<std::uint32_t>(12, 0), {"Green", "Green", "Green", "Green", "Green", "Green"}, u"Msg0010"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zel::ToUtf8(c.message));
    SetEmulator([&](qm_emu::ControlSettings& s) { s.aid_results = c.results; });
    Press(page, carepanel::kIdNozzleSearch);
    EXPECT_EQ(TextOf(page, carepanel::kIdNozzleStatus1), Key(u"Msg0002"));
    EXPECT_FALSE(TreeEnabled());
    ASSERT_TRUE(PumpUntil([&] { return TextOf(page, carepanel::kIdNozzleStatus1) == Key(u"Msg0003"); }, 120s))
        << BoxTexts() << TextOf(page, carepanel::kIdNozzleStatus1);
    for (int h = 0; h < 6; ++h)
      EXPECT_EQ(PictureColour(page, kNozzleHeadPictures[h]), HeadColour(c.heads[h])) << "head " << h + 1;
    EXPECT_EQ(TextOf(page, carepanel::kIdNozzleStatus2), Key(c.message));
    const bool bold = std::u16string(c.message) == u"Msg0010";
    EXPECT_EQ(FontWeight(page, carepanel::kIdNozzleStatus2), bold ? 700 : 400);
    EXPECT_EQ(page->Text(carepanel::kIdNozzleStatus2)->text_color.Get(), bold ? ui::RGB(0, 0, 255) : ui::RGB(0, 0, 0));
    EXPECT_EQ(Progress(page, carepanel::kIdNozzleProgress), 100);
    ASSERT_TRUE(PumpUntil([&] { return TreeEnabled() && Enabled(page, carepanel::kIdNozzleSearch); }, 10s));
  }
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
}

// The pattern comes out of the printer; the automatic check is off while
// it prints and on again afterwards, also after a refused print.
TEST_F(PageHost, ThePatternPrintsAndTheAutomaticCheckComesBack) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0312"));
  auto* page = PageOf<CNozzleCheckDlg>("0312");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdNozzlePattern); }, 15s));
  EXPECT_EQ(Nvram(kNvramAid), 1);
  const qm_emu::PrintedPageRecord printed(StateFolder());
  const std::size_t before = printed.List().size();
  // The page lasts six of the print server's looks, which must see it
  // print before the order ends.
  SetEmulator([this](qm_emu::ControlSettings& s) { s.page_ms = OperationMs(); });
  Press(page, carepanel::kIdNozzlePattern);
  EXPECT_EQ(TextOf(page, carepanel::kIdNozzleStatus1), Key(u"Msg0004")) << BoxTexts();
  EXPECT_TRUE(PumpUntil([&] { return Nvram(kNvramAid) == 0; }, 20s)) << "withdrawn while the pattern prints";
  ASSERT_TRUE(PumpUntil([&] { return TextOf(page, carepanel::kIdNozzleStatus1) != Key(u"Msg0004"); }, 180s));
  EXPECT_EQ(TextOf(page, carepanel::kIdNozzleStatus1), Key(u"Msg0005")) << BoxTexts();
  EXPECT_TRUE(PumpUntil([&] { return Nvram(kNvramAid) == 1; }, 20s)) << "given back";
  EXPECT_TRUE(PumpUntil([&] { return printed.List().size() == before + 1; }, 30s)) << printed.List().size();
  ASSERT_TRUE(PumpUntil([&] { return TreeEnabled() && Enabled(page, carepanel::kIdNozzlePattern); }, 10s));
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();

  // Refused at once (lock 3 gone): one box, nothing withdrawn.
  ASSERT_EQ(bridge_->m_pfnZEL_ClientUnlock(printer_, 3), 0);
  Press(page, carepanel::kIdNozzlePattern);
  ASSERT_TRUE(PumpUntil([&] { return BoxCount() >= 1; }, 15s));
  Pump(500ms);
  EXPECT_TRUE(SawBox(u"Msg0084")) << BoxTexts();
  EXPECT_EQ(TextOf(page, carepanel::kIdNozzleStatus1), Key(u"Msg0094"));
  EXPECT_EQ(Nvram(kNvramAid), 1);
  EXPECT_EQ(printed.List().size(), before + 1);
  EXPECT_EQ(bridge_->m_pfnZEL_ClientLock(printer_, 3), 0);
}

}  // namespace

namespace {

// The ink entry (0 to 5) of an ink code in the printer's operation record.
int EntryOfInk(const std::vector<std::uint8_t>& operation, std::int32_t code) {
  for (int k = 0; k < 6; ++k)
    if (carepaneltest::I32(operation, 4 + 12 * k) == code) return k;
  return -1;
}

TEST_F(PageHost, StrongCleaningStopsOnlyForTheInksOfTheChosenHeads) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0312"));
  auto* page = PageOf<CNozzleCheckDlg>("0312");
  ASSERT_NE(page, nullptr);
  std::vector<std::uint8_t> operation = api64_->Record(printer_, 1013);
  ASSERT_EQ(operation.size(), 164u);
  const int light_cyan = EntryOfInk(operation, 5), cyan = EntryOfInk(operation, 0);
  ASSERT_GE(light_cyan, 0);
  ASSERT_GE(cyan, 0);
  // One empty cartridge at a time; the printer reports it in the entry's warning.
  const auto empty = [&](int entry) {
    SetEmulator([&](qm_emu::ControlSettings& s) {
      s.ink_levels = qm_emu::Bytes{100, 100, 100, 100, 100, 100};
      (*s.ink_levels)[static_cast<std::size_t>(entry)] = 0;
      s.warnings = qm_emu::Bytes{};
    });
    ASSERT_TRUE(PumpUntil([&] {
      operation = api64_->Record(printer_, 1013);
      if (operation.size() != 164) return false;
      for (int k = 0; k < 6; ++k)
        if ((carepaneltest::I32(operation, 8 + 12 * k) != 0) != (k == entry)) return false;
      return true;
    }, 90s)) << "entry " << entry;
    // The bridge reads the same record on its next refresh.
    ASSERT_TRUE(PumpUntil([&] {
      const std::uint8_t* seen = bridge_->GetClientInfo(P(), 1013);
      return seen && carepaneltest::I32(std::vector<std::uint8_t>(seen, seen + 164), 8 + 12 * entry) != 0;
    }, 30s));
  };
  Tick(page, kNozzleHeadBoxes[1], true);  // head 1 only: light cyan and light magenta
  ASSERT_NO_FATAL_FAILURE(empty(light_cyan));
  Answer({});
  Press(page, carepanel::kIdNozzleStrong);
  ASSERT_TRUE(PumpUntil([&] { return BoxCount() == 1; }, 10s));
  const std::string told = BoxTexts();
  EXPECT_NE(told.find(zel::ToUtf8(FirstLine(String(u"Msg0130")))), std::string::npos) << told;
  EXPECT_NE(told.find(Key(u"StrInkLightCyan")), std::string::npos) << told;
  EXPECT_EQ(told.find(Key(u"StrInkCyan") + " "), std::string::npos) << told;
  EXPECT_TRUE(TreeEnabled()) << "nothing started";

  ASSERT_NO_FATAL_FAILURE(empty(cyan));
  Answer({});
  Press(page, carepanel::kIdNozzleStrong);
  EXPECT_EQ(TextOf(page, carepanel::kIdNozzleStatus1), Key(u"Msg0006")) << BoxTexts();
  ASSERT_TRUE(PumpUntil([&] { return TextOf(page, carepanel::kIdNozzleStatus1) == Key(u"Msg0007"); }, 120s))
      << BoxTexts();
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
  ASSERT_TRUE(PumpUntil([&] { return TreeEnabled(); }, 10s));

  // Timer cleaning only when the printer asks for it (its notice 1345).
  Press(page, carepanel::kIdNozzleTimer);
  ASSERT_TRUE(PumpUntil([&] { return BoxCount() == 1; }, 10s));
  EXPECT_TRUE(SawBox(u"Msg0131")) << BoxTexts();
}

}  // namespace

namespace {

// The window closed while the search runs: the page waits for the search
// thread before it goes, so the thread's record and window outlive it.
TEST_F(PageHost, AWindowClosedDuringTheSearchWaitsForTheSearchThread) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0312"));
  auto* page = PageOf<CNozzleCheckDlg>("0312");
  ASSERT_NE(page, nullptr);
  // The printer checks until 1.5 s after the close began.
  SetEmulator([](qm_emu::ControlSettings& s) { s.hold_busy = true; });
  Press(page, carepanel::kIdNozzleSearch);
  ASSERT_EQ(TextOf(page, carepanel::kIdNozzleStatus1), Key(u"Msg0002"));
  // The check has reached the printer.
  ASSERT_TRUE(PumpUntil([&] {
    const std::vector<std::string> lines = Journal();
    return !lines.empty() && lines.back().rfind("NC=00", 0) == 0;
  }, 30s));
  const auto start = std::chrono::steady_clock::now();
  std::thread release([start] {
    std::this_thread::sleep_until(start + 1500ms);
    EXPECT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update([](qm_emu::ControlSettings& s) {
      s.hold_busy = false;
    }));
  });
  window_->RequestClose();
  window_ = nullptr;
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1s) << "the page waited for the check to end";
  release.join();
  EXPECT_TRUE(PumpUntil([&] { return info_ == nullptr; }, 10s));
  Pump(500ms);  // the thread's end message finds no window: nothing happens
}

}  // namespace
