// The alert program's event path in-process: event notices through the
// observer callback, the alert windows they open, page and close, and the
// replies the operator's buttons send, over a client library whose
// answers the test sets and a reference table of the test's own. The
// windows' pictures go to the build folder (alertcenter_*.png).
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/errors.h"
#include "common/nation_info.h"
#include "platform/private_profile.h"
#include "maintenance/alertcenter/alert_desk.h"
#include "maintenance/alertcenter/communication.h"
#include "maintenance/alertcenter/message_dialog.h"
#include "maintenance/alertcenter/tests/utf16_file.h"
#include "maintenance/core/ref_table.h"
#include "platform/module_loader.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/ui/classlib/wnd.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/image_files.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
namespace ui = zel::ui;
using namespace alertcenter;

namespace {

using SetFn = void (*)(int, std::uint32_t, std::int32_t, std::int32_t, const void*);
using LastFn = std::uint32_t (*)(std::uint32_t*, std::uint32_t*, std::int32_t*, std::int32_t*, std::uint8_t*,
                                 std::int32_t, int*, int*);

// The test's reference table: general events with placeholders, a record
// without buttons, one whose second button is code 40 and the ink events.
constexpr const char* kTable = R"([1234]
Level=2
ErrorID=E1234
DialogType=1
Beep=0
LogSave=0
Display=1
Message1=Tray %NUM% of %NUM% is open.
Message2=Close the tray.
Buttons=2
ButtonString1=OK
ButtonString2=Help
DefaultButton=1
ButtonCode1=1
ButtonCode2=90
ReplyNotice=1
Factor=Tray open

[1235]
Level=2
ErrorID=E1235
DialogType=1
Beep=0
LogSave=0
Display=1
Message1=The front cover is open.
Buttons=2
ButtonString1=OK
ButtonString2=Maintenance
DefaultButton=40
ButtonCode1=1
ButtonCode2=40
ReplyNotice=1
Factor=Cover open

[1236]
Level=2
ErrorID=E1236
DialogType=1
Beep=0
LogSave=0
Display=1
Message1=The paper tray is empty.
Buttons=1
ButtonString1=OK
DefaultButton=1
ButtonCode1=1
ReplyNotice=1
Factor=Tray empty

[1240]
Level=1
ErrorID=E1240
DialogType=1
Beep=0
LogSave=0
Display=1
Message1=The printer is warming up.
Buttons=0
DefaultButton=0
ReplyNotice=0
Factor=Warming up

[1250]
Level=2
ErrorID=E1250
DialogType=1
Beep=0
LogSave=0
Display=1
Message1=Load paper of type %PTYPE%.
Buttons=1
ButtonString1=OK
DefaultButton=1
ButtonCode1=1
ReplyNotice=1
Factor=Paper type

[2350]
Level=2
ErrorID=E2350
DialogType=1
Beep=1
LogSave=1
Display=1
Message1=An ink cartridge error occurred.
Message2=Replace the ink cartridges named below.
Message3=Press Check to check them again.
Buttons=2
ButtonString1=OK
ButtonString2=Check
DefaultButton=1
ButtonCode1=1
ButtonCode2=2
ReplyNotice=1
Factor=Ink cartridge error

[2351]
Level=2
ErrorID=E2351
DialogType=1
Beep=1
LogSave=1
Display=1
Message1=Confirm the ink cartridge error.
Message2=Press OK once they are replaced.
Buttons=1
ButtonString1=OK
DefaultButton=1
ButtonCode1=1
ReplyNotice=1
Factor=Ink cartridge error

[BUTTON]
1=OK
2=Check
40=Maintenance
90=Help

[CARTRIDGE]
0=Black
1=Cyan
2=Light magenta
3=Light cyan
4=Magenta
5=Yellow
)";


// Builds two zero-filled records back to back. The number goes to offset 0 and the two texts, as
// UTF-16, to their own offsets; the zeros left behind them end the strings, since the copies carry
// no terminator.
std::vector<std::uint8_t> PrinterRecords() {
  struct P {
    std::int32_t id;
    const char* ident;
    const char* name;
  };
  const P printers[] = {{1, "QM8200-0001", "Lab printer A"}, {2, "QM8200-0002", "Lab printer B"}};
  // The array's element count times the record size, here 2 * kPrinterRecordBytes.
  std::vector<std::uint8_t> bytes(sizeof printers / sizeof printers[0] * kPrinterRecordBytes, 0);
  for (std::size_t i = 0; i < 2; ++i) {
    std::uint8_t* r = bytes.data() + i * kPrinterRecordBytes;
    std::memcpy(r, &printers[i].id, 4);
    const std::u16string ident = zel::ToUtf16(printers[i].ident), name = zel::ToUtf16(printers[i].name);
    // Lengths are in 16-bit units, so the byte count is twice the size: 11 characters of
    // "QM8200-0001" take 22 bytes.
    std::memcpy(r + kPrinterIdentOffset, ident.data(), ident.size() * 2);
    std::memcpy(r + kPrinterNameOffset, name.data(), name.size() * 2);
  }
  return bytes;
}

std::string Text(ui::HWND hwnd) { return zel::ToUtf8(ui::GetWindowTextString(hwnd)); }
std::string ItemText(ui::HWND dialog, int id) { return Text(ui::GetDlgItem(dialog, id)); }

// Polls for up to ten seconds and handles this thread's window messages between looks. A plain
// sleep would leave messages sent from another thread unanswered, and a condition that depends on
// them would never come true.
template <class Fn>
bool WaitUntil(Fn fn) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fn()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ui::WaitMessageFor(10);
    ui::PumpUntilIdle();
  }
  return true;
}

// What the scripted client library recorded of the last reply. The body stays all zero when the
// recorded data has another shape, and orders is a running count that tells a new reply from an
// old one.
struct Reply {
  std::uint32_t id = 0, printer = 0, tag = 0;
  int orders = 0;
  SZELEventReply body{};
};

// Runs the real main window and communication object in this process against the scripted library.
// Notices go in through CallbackEvent, button presses through WM_COMMAND, and the results are read
// from the controls, the selector and the library's record of replies.
class AlertWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::UseTestFont(false);
    CRefTable table;
    ASSERT_EQ(table.CheckFile(), 0);
    // The test's table goes to the path that CRefTable itself reports, so the code under test
    // reads kTable.
    alerttest::WriteUtf16(zel::PathFromU16(table.Path()), kTable);
    // The alert resources are taken from the built AlertCenter program, not from this test's
    // binary, so the instance has to be set before LoadAlertResources and Create.
    ui::SetResourceInstance(ui::ResourcesOfModule(zel::test::BinDir() / "AlertCenter"));
    ASSERT_NE(ui::GetResourceInstance(), nullptr);
    app_ = std::make_unique<CAlertDeskApp>(zel::ToUtf16((zel::test::LibDir() / "libscripted_client_api.so").string()));
    ASSERT_TRUE(LoadAlertResources());
    main_ = std::make_unique<CAlertDeskDlg>();
    ASSERT_TRUE(main_->Create(kMainTemplate, nullptr));
    comm_ = main_->Communication();
    ASSERT_NE(comm_, nullptr);
    // Create may return before the communication is running, so its flag is polled. The script
    // functions are looked up afterwards, in the module the client has loaded by then.
    ASSERT_TRUE(WaitUntil([&] { return comm_->m_bRunning.load(); }));
    EXPECT_FALSE(main_->IsWindowVisible());
    set_ = zel::GetModuleFunction<SetFn>(app_->m_ClientIF.Module(), "Script_Set");
    last_ = zel::GetModuleFunction<LastFn>(app_->m_ClientIF.Module(), "Script_Last");
    ASSERT_TRUE(set_ && last_);
    const auto records = PrinterRecords();
    // Both printers' records are in place before a test sends its first notice; the window titles
    // are made from them.
    set_(0, 1, static_cast<std::int32_t>(kPrinterRecordBytes), 2, records.data());
  }
  void TearDown() override {
    // The window goes first, then its object, then the application with the client library. The
    // checks let this run after a SetUp that stopped early and after a test that destroyed the
    // window itself.
    if (main_ && main_->m_hWnd) main_->DestroyWindow();
    main_.reset();
    app_.reset();
    // The window's end posted the quit of its loop.
    ui::MSG m;
    // Left in the queue, the quit would reach the message loop of the next test on this thread.
    while (ui::PeekMessageW(&m, nullptr, 0, 0, ui::PM_REMOVE)) {
    }
  }

  static SZELEventInfo Event(std::uint32_t code, std::uint32_t time, std::uint32_t number = 0,
                             std::uint32_t paper = 0) {
    SZELEventInfo e{};
    e.dwEventCode = code;
    e.dwTimeLow = time;
    // Both halves depend on the time, so a reply that mixes up events shows in either: time 300
    // (0x12C) gives low 0x12C and high 0x01DB012C.
    e.dwTimeHigh = 0x01DB0000u + time;
    e.dwNumber = number;
    e.dwPaperType = paper;
    return e;
  }
  // A notice as the client library delivers it: one 48-byte element.
  int Notice(std::int32_t printer, std::int32_t on, const SZELEventInfo& e, std::int32_t size = 48,
             std::int32_t count = 1, CClientIF* via = nullptr) {
    // One library instance creates, fills and deletes the variant. It is the application's unless
    // the caller passes its own, which is needed when the application's library may be released
    // during the call.
    CClientIF& c = via ? *via : app_->m_ClientIF;
    ZELVariant h = c.ZEL_ClientVariantCreate();
    // The buffer follows the stated shape, not the event: 48 by 2 gives 96 bytes with a zero
    // second record, and 40 by 1 cuts the event short.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size * count), 0);
    std::memcpy(bytes.data(), &e, std::min<std::size_t>(sizeof e, bytes.size()));
    c.ZEL_ClientVariantSet(h, 8000, size, count, bytes.data());
    // Called directly on the current thread, so the result the client library would receive comes
    // back to the test.
    const int rc = CallbackEvent(printer, on, h, nullptr, comm_);
    c.ZEL_ClientVariantDelete(h);
    // Posted window messages are handled before the caller looks at the windows.
    ui::PumpUntilIdle();
    return rc;
  }
  CMessageDialog* Dialog(std::int32_t printer, std::uint32_t code) { return comm_->m_Selector.Find(printer, code); }
  void Press(CMessageDialog* d, int id) {
    // The command a button click sends: the control's id in the low word, notification code 0 in
    // the high word, and the control's handle. It is sent to the dialog directly, so a disabled
    // button would not stop it.
    d->SendMessage(ui::WM_COMMAND, static_cast<ui::WPARAM>(id), reinterpret_cast<ui::LPARAM>(ui::GetDlgItem(d->m_hWnd, id)));
    ui::PumpUntilIdle();
  }
  Reply LastReply() {
    Reply r;
    std::uint8_t bytes[64] = {};
    std::int32_t size = 0, count = 0;
    int callback = 0;
    // Fills the fields through pointers and returns the reply's id. The capacity of 64 bytes is
    // passed along with the buffer.
    r.id = last_(&r.printer, &r.tag, &size, &count, bytes, sizeof bytes, &callback, &r.orders);
    // Bytes are taken as a reply for a single 16-byte element; otherwise the body keeps its zeros
    // and the tests' comparisons of code and button fail.
    if (size == 16 && count == 1) std::memcpy(&r.body, bytes, 16);
    return r;
  }
  void Dump(CMessageDialog* d, const std::string& name) {
    const char* bin = std::getenv("ZEL_BIN_DIR");
    // Pictures are optional: without ZEL_BIN_DIR, a dialog or a window, nothing is written and the
    // test goes on.
    if (!bin || !d || !d->m_hWnd) return;
    ui::PumpUntilIdle();
    EXPECT_EQ(ui::DumpWindowPng(d->m_hWnd, (fs::path(bin).parent_path() / ("alertcenter_" + name + ".png")).string()), 0);
  }

  // Declared first and so destroyed last, after the application and the window that work in it.
  zel::test::StagedRoot root_;
  std::unique_ptr<CAlertDeskApp> app_;
  std::unique_ptr<CAlertDeskDlg> main_;
  // Borrowed from main_ in SetUp; the fixture does not delete it.
  CCommunication* comm_ = nullptr;
  // These two point into the client library's module and are of use while it is loaded.
  SetFn set_ = nullptr;
  LastFn last_ = nullptr;
};

// Four notices make three windows: 1234 and 1236 are both of kind -1 and share printer 1's general
// window, while 2350 has one of its own for each of the two printers.
TEST_F(AlertWindows, OneWindowPerPrinterAndKind) {
  EXPECT_EQ(Notice(1, 1, Event(2350, 10, 0x21)), 0);
  EXPECT_EQ(Notice(1, 1, Event(1234, 11, 3)), 0);
  EXPECT_EQ(Notice(2, 1, Event(2350, 12, 0x08)), 0);
  EXPECT_EQ(Notice(1, 1, Event(1236, 13)), 0);
  ASSERT_EQ(comm_->m_Selector.Count(), 3);
  struct Case {
    std::int32_t printer;
    std::uint32_t code;
    int kind;
    int events;
    const char* title;
  };
  const Case cases[] = {
      {1, 2350, 2350, 1, "Lab printer A (QM8200-0001)"},
      {1, 1234, -1, 2, "Lab printer A (QM8200-0001)"},
      {1, 1236, -1, 2, "Lab printer A (QM8200-0001)"},
      {2, 2350, 2350, 1, "Lab printer B (QM8200-0002)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    CMessageDialog* d = Dialog(c.printer, c.code);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetKind(), c.kind);
    EXPECT_EQ(d->EventCount(), c.events);
    EXPECT_TRUE(d->IsWindowVisible());
    EXPECT_EQ(Text(d->m_hWnd), c.title);
  }
  // The last notice counts, not the newest window: 1236 for printer 1 came after printer 2's 2350.
  EXPECT_EQ(comm_->m_nLastPrinter.load(), 1);
  EXPECT_EQ(comm_->m_nLastEvent.load(), 1236);
  CMessageDialog* general = Dialog(1, 1234);
  // The newest of the two entries is on show, so the position equals the count.
  EXPECT_EQ(ItemText(general->m_hWnd, kIdCounter), "2 / 2");
  EXPECT_EQ(ItemText(general->m_hWnd, kIdErrorId), "E1236");
  Dump(general, "general");
}

TEST_F(AlertWindows, AnswersPageThroughTheEntriesAndSendTheirReplies) {
  // A, B, C: the newest, C, is shown.
  Notice(1, 1, Event(1234, 100, 1));
  Notice(1, 1, Event(1235, 200));
  Notice(1, 1, Event(1236, 300));
  CMessageDialog* d = Dialog(1, 1234);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(ItemText(d->m_hWnd, kIdCounter), "3 / 3");
  EXPECT_EQ(ItemText(d->m_hWnd, kIdErrorId), "E1236");
  EXPECT_TRUE(ui::IsWindowEnabled(ui::GetDlgItem(d->m_hWnd, kIdLeftArrow)));
  EXPECT_FALSE(ui::IsWindowEnabled(ui::GetDlgItem(d->m_hWnd, kIdRightArrow)));
  // A reply_code of 0 marks a step that must not send a reply; shown and counter are the state
  // after the step.
  struct Step {
    const char* action;
    int control;
    std::uint32_t reply_code, reply_button, reply_time;
    const char* shown;
    const char* counter;
  };
  // Answers with button code 1 (position 1) and a page to the left.
  const Step steps[] = {
      {"answer C", kIdAnswer1, 1236, 1, 300, "E1235", "2 / 2"},
      {"page left", kIdLeftArrow, 0, 0, 0, "E1234", "1 / 2"},
      {"page right", kIdRightArrow, 0, 0, 0, "E1235", "2 / 2"},
      {"answer B", kIdAnswer1, 1235, 1, 200, "E1234", "1 / 1"},
  };
  // The steps build on each other. Answering C leaves A and B with B shown as 2 of 2; paging goes
  // to A and back; answering B then leaves A alone as 1 of 1.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.action);
    // The library keeps the last reply, so the count taken before the press shows whether this
    // press sent one.
    const int before = LastReply().orders;
    Press(d, s.control);
    const Reply r = LastReply();
    if (s.reply_code) {
      ASSERT_EQ(r.orders, before + 1);
      EXPECT_EQ(r.id, 8001u);
      EXPECT_EQ(r.printer, 1u);
      EXPECT_EQ(r.body.dwEventCode, s.reply_code);
      EXPECT_EQ(r.body.dwButtonCode, s.reply_button);
      EXPECT_EQ(r.body.dwTimeLow, s.reply_time);
      // The reply carries the answered event's own time in both halves, which tells apart entries
      // of the same code.
      EXPECT_EQ(r.body.dwTimeHigh, 0x01DB0000u + s.reply_time);
    } else {
      EXPECT_EQ(r.orders, before);
    }
    EXPECT_EQ(ItemText(d->m_hWnd, kIdErrorId), s.shown);
    EXPECT_EQ(ItemText(d->m_hWnd, kIdCounter), s.counter);
  }
  // The last answer hides the window; it stays for the next event.
  Press(d, kIdAnswer1);
  EXPECT_EQ(d->EventCount(), 0);
  EXPECT_FALSE(d->IsWindowVisible());
  // Answering empties the dialog but does not take it out of the selector, so the same object is
  // found and used again by the next event.
  EXPECT_EQ(Dialog(1, 1234), d);
  Notice(1, 1, Event(1236, 400));
  EXPECT_TRUE(d->IsWindowVisible());
  EXPECT_EQ(ItemText(d->m_hWnd, kIdCounter), "1 / 1");
}

// With 100, 200 and 300 listed and the first shown, there is no older entry to fall back to.
// Removing it moves 200 into first place, so 1235 appears as 1 of 2.
TEST_F(AlertWindows, AnsweringTheOldestWhileItIsShownShowsTheNext) {
  Notice(1, 1, Event(1234, 100, 1));
  Notice(1, 1, Event(1235, 200));
  Notice(1, 1, Event(1236, 300));
  CMessageDialog* d = Dialog(1, 1234);
  Press(d, kIdLeftArrow);
  Press(d, kIdLeftArrow);
  EXPECT_EQ(ItemText(d->m_hWnd, kIdErrorId), "E1234");
  // The first of three entries is reached, so there is nothing further to the left.
  EXPECT_FALSE(ui::IsWindowEnabled(ui::GetDlgItem(d->m_hWnd, kIdLeftArrow)));
  Press(d, kIdAnswer1);
  EXPECT_EQ(ItemText(d->m_hWnd, kIdErrorId), "E1235");
  EXPECT_EQ(ItemText(d->m_hWnd, kIdCounter), "1 / 2");
}

TEST_F(AlertWindows, HelpAnswerKeepsTheEntryAndCode40IsSent) {
  Notice(1, 1, Event(1235, 200));
  CMessageDialog* d = Dialog(1, 1235);
  ASSERT_NE(d, nullptr);
  // Button code 40 is the default: its button has the focus.
  EXPECT_EQ(ui::GetFocus(), ui::GetDlgItem(d->m_hWnd, kIdAnswer2));
  Press(d, kIdAnswer2);
  EXPECT_EQ(LastReply().body.dwButtonCode, 40u);
  // Code 40 sends its reply and removes the entry, as OK does.
  EXPECT_EQ(d->EventCount(), 0);
  Notice(1, 1, Event(1234, 300, 2));
  // The same control now means something else: in section 1234 the second button has code 90.
  Press(d, kIdAnswer2);
  const Reply r = LastReply();
  EXPECT_EQ(r.body.dwEventCode, 1234u);
  EXPECT_EQ(r.body.dwButtonCode, 90u);
  // Code 90 is replied as well, but the event still waits for a real answer, so its entry and the
  // window stay.
  EXPECT_EQ(d->EventCount(), 1);
  EXPECT_TRUE(d->IsWindowVisible());
}

TEST_F(AlertWindows, TextsAndRefusals) {
  struct Case {
    const char* what;
    SZELEventInfo event;
    int result;
    int listed;
    const char* text;  // the message box
  };
  // Each message line is followed by an empty one, and both %NUM% are replaced by the event's
  // number 12. Paper type 16 has no text in kTable, so the whole event is refused rather than
  // shown with the placeholder.
  const Case cases[] = {
      {"%NUM% twice", Event(1234, 1, 12), 0, 1, "Tray 12 of 12 is open.\r\n\r\nClose the tray.\r\n\r\n"},
      {"%PTYPE% without the section", Event(1250, 2, 0, 16), zel::ZELERROR_READ_FILE, 0, ""},
      {"code 10000", Event(10000, 3), zel::ZELERROR_PARAMETER, 0, ""},
      {"code without a section", Event(4321, 4), zel::ZELERROR_READ_FILE, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Notice(2, 1, c.event), c.result);
    // The dialog is found even for a refused event, because it is created before the event's texts
    // are read.
    CMessageDialog* d = Dialog(2, c.event.dwEventCode);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->EventCount(), c.listed);
    // A new window stays shown, empty, when its first event is refused.
    EXPECT_TRUE(d->IsWindowVisible());
    EXPECT_EQ(ItemText(d->m_hWnd, kIdMessageBox), c.text);
    // The window is emptied again for the next case.
    Notice(2, 0, c.event);
    // All four codes are of kind -1, so a window left over would be shared by the next case and
    // hide whether that case creates its own.
    EXPECT_EQ(Dialog(2, c.event.dwEventCode), nullptr);
  }
}

TEST_F(AlertWindows, NoButtonsHidesAllFourUntilTheClearNotice) {
  Notice(1, 1, Event(1240, 7));
  CMessageDialog* d = Dialog(1, 1240);
  ASSERT_NE(d, nullptr);
  // The loop relies on the four answer ids being consecutive.
  for (int id = kIdAnswer1; id <= kIdAnswer4; ++id) EXPECT_FALSE(ui::IsWindowVisible(ui::GetDlgItem(d->m_hWnd, id)));
  EXPECT_EQ(ItemText(d->m_hWnd, kIdMessageBox), "The printer is warming up.\r\n\r\n");
  Dump(d, "no_buttons");
  // The handle is kept because the clear notice deletes the dialog object; d must not be used
  // after it.
  const ui::HWND window = d->m_hWnd;
  EXPECT_EQ(Notice(1, 0, Event(1240, 7)), 0);
  EXPECT_EQ(Dialog(1, 1240), nullptr);
  EXPECT_FALSE(ui::IsWindow(window));
}

TEST_F(AlertWindows, ClearNotices) {
  // The same code twice: one entry; the clear with its time removes it.
  Notice(1, 1, Event(1234, 5, 1));
  Notice(1, 1, Event(1234, 6, 1));
  Notice(1, 1, Event(1236, 8));
  CMessageDialog* d = Dialog(1, 1234);
  // Three notices, two entries: the second 1234 is a repeat and leaves the first one's time, 5, in
  // place. That is why a clear with time 6 matches nothing below.
  ASSERT_EQ(d->EventCount(), 2);
  EXPECT_EQ(Notice(1, 0, Event(1234, 6)), 0);  // another time: nothing removed
  EXPECT_EQ(d->EventCount(), 2);
  EXPECT_EQ(Notice(1, 0, Event(1234, 5)), 0);
  EXPECT_EQ(d->EventCount(), 1);
  // The entry that remains is the one on show.
  EXPECT_EQ(ItemText(d->m_hWnd, kIdErrorId), "E1236");
  // This clear removes the last entry, and the dialog with it, so d is no longer valid from here
  // on.
  EXPECT_EQ(Notice(1, 0, Event(1236, 8)), 0);
  EXPECT_EQ(comm_->m_Selector.Count(), 0);
  // A clear for an event never shown leaves no window behind.
  EXPECT_EQ(Notice(2, 0, Event(1235, 9)), 0);
  EXPECT_EQ(comm_->m_Selector.Count(), 0);
}

// A notice is taken for exactly one element of 48 bytes. The shape is checked before a window is
// created, so a refused notice leaves the selector empty.
TEST_F(AlertWindows, NoticesOfAnotherShapeAreNotTaken) {
  struct Case {
    const char* what;
    std::int32_t size, count;
  };
  const Case cases[] = {{"two records", 48, 2}, {"short record", 40, 1}, {"long record", 52, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Notice(1, 1, Event(1234, 1), c.size, c.count), zel::ZELERROR_UNKNOWN);
    EXPECT_EQ(comm_->m_Selector.Count(), 0);
  }
  EXPECT_EQ(CallbackEvent(1, 1, nullptr, nullptr, nullptr), zel::ZELERROR_PARAMETER);
  // Printer records of another size give no names.
  std::vector<std::uint8_t> shorter(600, 0);
  // The short record does carry number 1, so it is its size of 600 bytes that keeps it from
  // matching, not a missing printer.
  const std::int32_t one = 1;
  std::memcpy(shorter.data(), &one, 4);
  // Replaces the two records that SetUp gave the library.
  set_(0, 1, 600, 1, shorter.data());
  SPrinterNames names;
  // The call still returns 0 when it finds nothing; the caller sees it from the printer number 0
  // and the empty name.
  EXPECT_EQ(comm_->GetPrinterNames(1, &names), 0);
  EXPECT_EQ(names.printer, 0);
  EXPECT_EQ(names.name[0], 0);
}

// The names come in the order of the section's keys, not of the mask's bits. Mask 0x21 is 0x20 and
// 0x01: bit 0x01 belongs to key 1 and 0x20 to key 2, so Cyan precedes Light magenta.
TEST_F(AlertWindows, InkAlertNamesTheCartridgesOfItsMask) {
  struct Case {
    std::uint32_t mask;
    const char* names;
  };
  // Keys 0 to 5 of section "CARTRIDGE" stand for the masks 8, 1, 32, 16, 2, 4.
  const Case cases[] = {
      {0x08, "Black"},
      {0x01, "Cyan"},
      {0x21, "Cyan\r\nLight magenta"},
      {0x10, "Light cyan"},
      {0x02, "Magenta"},
      {0x04, "Yellow"},
      {0x3F, "Black\r\nCyan\r\nLight magenta\r\nLight cyan\r\nMagenta\r\nYellow"},
  };
  // Raised before each notice, so the times run from 21 and no two notices are equal.
  std::uint32_t time = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    // A repeated code changes no entry but the kept event.
    Notice(1, 1, Event(2350, ++time, c.mask));
    auto* ink = dynamic_cast<CInkAlertDialog*>(Dialog(1, 2350));
    ASSERT_NE(ink, nullptr);
    // The repeats add no entry, yet the names below follow the newest mask.
    EXPECT_EQ(ink->EventCount(), 1);
    EXPECT_EQ(ItemText(ink->m_hWnd, kIdTextBlock1 + 1), c.names);
  }
  auto* ink = Dialog(1, 2350);
  // The names stand between the first and second message lines: blocks 1 and 3 hold the table's
  // text, block 2 the cartridges.
  EXPECT_EQ(ItemText(ink->m_hWnd, kIdTextBlock1), "An ink cartridge error occurred.");
  EXPECT_EQ(ItemText(ink->m_hWnd, kIdTextBlock1 + 2), "Replace the ink cartridges named below.");
  Dump(ink, "ink_alert");
  Notice(1, 1, Event(2351, 50));
  CMessageDialog* change = Dialog(1, 2351);
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(change->GetKind(), 2351);
  // This dialog puts both message lines into one block with nothing between them.
  EXPECT_EQ(ItemText(change->m_hWnd, kIdTextBlock1), "Confirm the ink cartridge error.Press OK once they are replaced.");
  Dump(change, "ink_change");
  Press(change, kIdAnswer1);
  EXPECT_EQ(LastReply().body.dwEventCode, 2351u);
}

// The user's nation from the registry selects the area, and the area the layout and icon. The area
// numbers map as 11 to layout 1, 4 to layout 2 with the information icon, and the other cases to
// layout 0.
TEST_F(AlertWindows, InkAlertLayoutFollowsTheUsersNation) {
  struct Case {
    const char* nation;
    int layout;
    int icon;
  };
  // 154 is in area 11, 122 in area 1, 110 in area 4 and 0 in none.
  const Case cases[] = {{"154", 1, ui::IDI_WARNING}, {"122", 0, ui::IDI_WARNING}, {"110", 2, ui::IDI_INFORMATION},
                        {"0", 0, ui::IDI_WARNING}};
  std::uint32_t printer = 1;
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::CurrentUser, u"Control Panel\\International\\Geo"), zel::RegResult::Ok);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nation);
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::CurrentUser, u"Control Panel\\International\\Geo", u"Nation",
                               zel::RegValue::String(zel::ToUtf16(c.nation))),
              zel::RegResult::Ok);
    // A new printer number for each nation gives a new dialog; the same number would find the
    // window already laid out for the nation before. Printers 3 and 4 have no record, and their
    // windows open all the same.
    Notice(static_cast<std::int32_t>(printer), 1, Event(2350, 30, 0x21));
    auto* ink = dynamic_cast<CInkAlertDialog*>(Dialog(static_cast<std::int32_t>(printer), 2350));
    ++printer;
    ASSERT_NE(ink, nullptr);
    EXPECT_EQ(ink->m_nLayout, c.layout);
    EXPECT_EQ(ink->m_hIcon, ui::LoadSystemIcon(c.icon));
    // In layout 1 the third message line takes the block that follows the first two, and the two
    // names get a block each instead of sharing one.
    if (c.layout == 1) {
      // Lines 1 to 3, then the names in two columns.
      EXPECT_EQ(ItemText(ink->m_hWnd, kIdTextBlock1 + 2), "Press Check to check them again.");
      EXPECT_EQ(ItemText(ink->m_hWnd, kIdTextBlock1 + 3), "Cyan");
      EXPECT_EQ(ItemText(ink->m_hWnd, kIdTextBlock1 + 4), "Light magenta");
    } else {
      EXPECT_EQ(ItemText(ink->m_hWnd, kIdTextBlock1 + 1), "Cyan\r\nLight magenta");
    }
  }
  EXPECT_EQ(GetAreaOfGeoId(154), 11);
  EXPECT_EQ(GetAreaOfGeoId(122), 1);
}

TEST_F(AlertWindows, EndingWhileANoticeWaitsForTheWindow) {
  // The notice thread's send to the main window is handled while the end
  // waits for the worker; the alert objects go after both.
  std::atomic<int> result{1};
  // The notice's variant is the library's own, alive after the release.
  CClientIF library(zel::ToUtf16((zel::test::LibDir() / "libscripted_client_api.so").string()));
  ASSERT_EQ(library.LoadDLL(), 0);
  // The notice runs on a thread of its own, as it needs this thread to handle the messages it
  // sends to the main window.
  std::thread notice([&] { result = Notice(1, 1, Event(1234, 77, 1), 48, 1, &library); });
  // The count turns 1 as soon as the dialog is listed, so the end below can begin while the notice
  // is still waiting for its window.
  ASSERT_TRUE(WaitUntil([&] { return comm_->m_Selector.Count() == 1; }));
  main_->DestroyWindow();
  // Joined before the checks, so the result is final and nothing uses the communication object
  // when TearDown deletes it.
  notice.join();
  EXPECT_EQ(result.load(), 0);
  // Ending the main window already releases the client library, although the application object
  // still exists.
  EXPECT_FALSE(app_->m_ClientIF.Loaded());
}

// Binding is all or nothing: when one function is missing, the load fails and the pointers found
// before it are cleared too. A library that cannot be opened gives the same error code.
TEST(AlertClient, AMissingEntryPointLeavesNothingBound) {
  zel::test::StagedRoot root;
  CClientIF partial(zel::ToUtf16((zel::test::LibDir() / "libpartial_client_api.so").string()));
  EXPECT_EQ(partial.LoadDLL(), zel::ZELERROR_READ_FILE);
  EXPECT_FALSE(partial.Loaded());
  EXPECT_EQ(partial.ZEL_ClientAddObserver, nullptr);
  CClientIF missing(u"/nonexistent/libStationApi32.so");
  EXPECT_EQ(missing.LoadDLL(), zel::ZELERROR_READ_FILE);
  CClientIF scripted(zel::ToUtf16((zel::test::LibDir() / "libscripted_client_api.so").string()));
  EXPECT_EQ(scripted.LoadDLL(), 0);
  EXPECT_NE(scripted.ZEL_ClientReplyEvent, nullptr);
  // A release after a complete load succeeds and leaves the object unloaded.
  EXPECT_EQ(scripted.FreeDLL(), 0);
  EXPECT_FALSE(scripted.Loaded());
}

}  // namespace
