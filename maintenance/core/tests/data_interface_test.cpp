// The client bridge object on its own: construction from the staged paths,
// the region word, texts, the printer-window table, a client library that
// lacks a required function, and the two callbacks fed with variants of the
// staged StationApi32 (no StationCore runs: its initialisation fails, its
// variant functions work).
#include "maintenance/core/data_interface.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/module_path.h"
#include "maintenance/core/maintenance_xml.h"
#include "maintenance/core/tests/bridge_windows.h"
#include "platform/atomic_file.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using namespace bridgetest;
using zel::ToUtf16;
using zel::ToUtf8;

namespace {

// Expected wherever the stored word exists but isn't written in an accepted form. The literal
// doesn't fit a signed 32-bit integer, hence the cast; as a signed value it is -65536.
constexpr std::int32_t kDefault = static_cast<std::int32_t>(0xFFFF0000u);

// The buffer starts zeroed, so a lookup that fails still leaves a defined string to return. The
// expectation is non-fatal and prints the module id, and the caller goes on with whatever the path
// then is.
std::u16string Module(std::uint32_t id, int full = 1) {
  char16_t path[kZELPathChars] = {};
  EXPECT_EQ(ZELUtilGetModulePath(ZELSide_Operator, id, full, path), 0) << id;
  return zel::U16Field(path, kZELPathChars);
}

// root_ is a member, so the staged tree exists before SetUp asks for paths. GoogleTest builds a
// new fixture object for each test, so settings_ and resource_ changed by one test don't reach the
// next.
class Bridge : public ::testing::Test {
 protected:
  // Creates the folder of the settings file but not the file, so that SetWord can write there. A
  // fatal failure here makes GoogleTest skip the test body.
  void SetUp() override {
    char16_t path[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetAppDataPath(7, path), 0);
    settings_ = zel::U16Field(path, kZELPathChars);
    fs::create_directories(fs::path(ToUtf8(settings_)).parent_path());
    resource_ = Module(13);
    Forget();
  }
  void TearDown() override { Forget(); }
  // The object reads its settings while it is constructed. Anything a test wants in settings_ or
  // resource_ must therefore be in place before this call.
  std::unique_ptr<CDataInterface> Make(const std::u16string& library) {
    return std::make_unique<CDataInterface>(settings_.c_str(), resource_.c_str(), library.c_str());
  }
  // A path that no test creates. Loading it fails, which leaves a null client module and a
  // non-zero init state, while settings, texts and the window table still work.
  std::u16string NoLibrary() const { return ToUtf16((root_.path() / "none.so").string()); }
  // Removes the whole settings file, not just the word, so other values such as "Unit" must be
  // written after this call. With null no file is left at all.
  void SetWord(const char16_t* word) {
    fs::remove(ToUtf8(settings_));
    if (word) WriteXmlValue(settings_.c_str(), u"Word", word);
  }
  std::string Word() {
    char16_t out[kXmlValueChars] = {};
    return ReadXmlValue(settings_.c_str(), u"Word", out) ? ToUtf8(out) : "<none>";
  }
  // The key is created before the value is set in it. The fatal assertions need a function
  // returning void; when one fails, only this function returns, and the caller carries on.
  void SetUserLocale(const char16_t* locale) {
    ASSERT_EQ(zel::RegCreateKey(zel::RegHive::CurrentUser, u"Control Panel\\International"), zel::RegResult::Ok);
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::CurrentUser, u"Control Panel\\International", u"Locale",
                               zel::RegValue::String(locale)),
              zel::RegResult::Ok);
  }

  zel::test::StagedRoot root_;
  std::u16string settings_, resource_;
};

// The word is matched as text, not as a number: "0x020000" has the same value as "0x20000" but
// yields the default region. A word in the file is left as it stands, even a rejected one, whereas
// a region taken from the locale is written back in lower-case hexadecimal.
TEST_F(Bridge, TheRegionComesFromTheWordOrTheUsersLanguage) {
  EXPECT_EQ(fs::path(ToUtf8(resource_)).filename(), "MaintenanceResource");
  struct Case {
    const char16_t* word;  // null: no "Word"
    const char16_t* locale;
    std::int32_t region;
    std::string written;
  };
  // The first row pairs a valid word with a German locale and still expects 0x20000, so the word
  // wins over the locale. A rejected word doesn't fall back to the locale either: "20000" with
  // 00000409 gives kDefault.
  const Case cases[] = {
      {u"0x20000", u"00000407", 0x20000, "0x20000"},
      {u"0xb0000", u"00000409", 0xB0000, "0xb0000"},
      {u"0x020000", u"00000409", kDefault, "0x020000"},  // an extra leading digit
      {u"0xB0000", u"00000409", kDefault, "0xB0000"},    // upper-case digits
      {u"20000", u"00000409", kDefault, "20000"},        // no prefix
      {u"0x20000 ", u"00000409", kDefault, "0x20000 "},
      {nullptr, u"00000407", 0x30000, "0x30000"},        // German
      {nullptr, u"00000411", 0x20000, "0x20000"},        // Japanese
      {nullptr, u"00000804", 0x90000, "0x90000"},        // Chinese, PRC
      {nullptr, u"00001004", 0x90000, "0x90000"},        // Chinese, Singapore
      {nullptr, u"00000404", 0x80000, "0x80000"},        // Chinese, Taiwan
      {nullptr, u"0000041f", 0xB0000, "0xb0000"},        // Turkish
      {nullptr, u"00000416", 0x70000, "0x70000"},        // Portuguese
      {nullptr, u"00000419", 0x10000, "0x10000"},        // Russian: English
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word ? ToUtf8(c.word) : "locale " + ToUtf8(c.locale));
    SetWord(c.word);
    SetUserLocale(c.locale);
    // A new bridge for each case, since the region is settled during construction. Word() below is
    // read after that, so it sees what the constructor wrote.
    auto bridge = Make(NoLibrary());
    EXPECT_EQ(bridge->m_iRegion, c.region);
    EXPECT_EQ(bridge->m_iDisplayLanguage, c.region);
    EXPECT_EQ(Word(), c.written);
    EXPECT_EQ(bridge->m_hClientModule, nullptr);
    EXPECT_NE(bridge->m_iClientInitState, 0);
  }
}

TEST_F(Bridge, UnitAndDateSettingAndTheTextsOfTheStagedResourceFile) {
  // Must come before the two integer values, because it deletes the file they are stored in.
  SetWord(u"0x10000");
  WriteXmlIntValue(settings_.c_str(), u"Unit", 2);
  WriteXmlIntValue(settings_.c_str(), u"DateDisplaySetting", 1);
  auto bridge = Make(NoLibrary());
  EXPECT_EQ(bridge->m_iUnit, 2);
  EXPECT_EQ(bridge->m_iDateDisplaySetting, 1);
  EXPECT_EQ(ToUtf8(bridge->m_szOfflineText), "Off line");
  EXPECT_EQ(ToUtf8(bridge->m_szOnlineText), "On line");
  struct State {
    std::int32_t state;
    std::string text;
  };
  // States 4, 6 and 8 have texts of their own here. The others tried, including 9 and the negative
  // -1, come back as the offline text rather than as an empty string.
  for (const State s : {State{0, "Off line"}, State{4, "Printing"}, State{6, "Maintaining"}, State{7, "Off line"},
                        State{8, "Error"}, State{9, "Off line"}, State{-1, "Off line"}})
    EXPECT_EQ(ToUtf8(bridge->GetPrinterStateText(s.state)), s.text) << s.state;
  EXPECT_EQ(ToUtf8(bridge->GetQualityText(2)), "High quality");
  EXPECT_EQ(ToUtf8(bridge->GetQualityText(3)), "");
  EXPECT_EQ(ToUtf8(bridge->GetMediaNameById(17)), "Luster");
  EXPECT_EQ(ToUtf8(bridge->GetCommonStringById(20)), "Glossy");
  EXPECT_EQ(ToUtf8(bridge->GetMediaNameById(99)), "");
  // A text with the four characters \r\n comes back with a real line break.
  EXPECT_NE(bridge->GetCommonString(u"Msg0013").find(u"now.\r\nWait"), std::u16string::npos);
  EXPECT_FALSE(bridge->GetCommonString(u"Msg0001").empty());
  // The list is appended to text already there. Flags 0 and 4 select Black and Magenta, and the
  // final true adds the maintenance tank, joined by " / ".
  std::u16string inks = u"Replace:";
  const std::uint8_t flags[6] = {1, 0, 0, 0, 1, 0};
  AppendInkColorList(inks, bridge.get(), flags, true);
  EXPECT_EQ(ToUtf8(inks), "Replace:\r\n\r\n   Black / Magenta / Maintenance tank");
  // With no colour set, the tank alone still gets the blank line and the indent, and no separator
  // precedes it.
  const std::uint8_t none[6] = {};
  std::u16string tank;
  AppendInkColorList(tank, bridge.get(), none, true);
  EXPECT_EQ(ToUtf8(tank), "\r\n\r\n   Maintenance tank");
  // Region 0x10000 selects the "en" folder of the help path.
  EXPECT_NE(ToUtf8(GetHelpFilePath(bridge.get(), false)).find("Maintenance/Help/en/Maintenance.chm"),
            std::string::npos);
}

TEST_F(Bridge, TextFallbacksAndLineBreaksOfTheCommonStringLookup) {
  const fs::path file = root_.path() / "Texts.xml";
  // Binary mode keeps the line feed as written, and the temporary stream is closed at the end of
  // the statement, before the bridge reads the file. The Breaks entry holds three kinds of break:
  // a bare line feed, the four characters \r\n, and a carriage return and line feed given as
  // character references.
  std::ofstream(file, std::ios::binary)
      << "<Root><msg><Confirm>"
         "<OnlyDefault><Caption><default>Plain</default></Caption></OnlyDefault>"
         "<Both><Caption><_de>Deutsch</_de><default>Plain</default></Caption></Both>"
         "<Breaks><Caption><default>a\nb\\r\\nc&#13;&#10;d</default></Caption></Breaks>"
         "<EmptyDe><Caption><_de></_de></Caption></EmptyDe>"
         "</Confirm></msg></Root>";
  // 0x30000 is the German region, so the _de element is looked up first and default serves where
  // it is absent.
  SetWord(u"0x30000");
  // The path is passed without its extension; the bridge finds Texts.xml from it.
  const std::u16string base = ToUtf16((root_.path() / "Texts").string());
  CDataInterface bridge(settings_.c_str(), base.c_str(), NoLibrary().c_str());
  struct Case {
    const char16_t* key;
    std::u16string text;
  };
  // In Breaks the bare line feed becomes a pair, and the escaped characters become a single pair.
  // The referenced pair already has its carriage return and gets a second one, giving \r\r\n.
  const Case cases[] = {
      {u"OnlyDefault", u"Plain"},
      {u"Both", u"Deutsch"},
      {u"Breaks", u"a\r\nb\r\nc\r\r\nd"},  // every line feed gets its carriage return
      {u"EmptyDe", u""},
      {u"Missing", u""},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(bridge.GetCommonString(c.key), c.text) << ToUtf8(c.key);
  EXPECT_EQ(bridge.GetCommonString(nullptr), u"");
}

// AddPrinterWindow returns the slot it filled, or -1 when the table is full. Slots are not stable:
// after a removal, an index kept for a later entry points one too far.
TEST_F(Bridge, RemovingAPrinterWindowMovesTheLaterEntriesDown) {
  auto bridge = Make(NoLibrary());
  for (int i = 0; i < kBridgeSlots; ++i)
    EXPECT_EQ(bridge->AddPrinterWindow(100 + i, HandleFromId(static_cast<std::uint32_t>(500 + i))), i);
  EXPECT_EQ(bridge->AddPrinterWindow(1, HandleFromId(1)), -1);
  // Both indexes lie outside 0 to 9 and are ignored, so printer 109 is still in slot 9 afterwards.
  bridge->RemovePrinterWindow(10).RemovePrinterWindow(-1);
  EXPECT_EQ(bridge->m_PrinterWindows[9].nPrinterID, 109);
  // Printers 101 to 109 move to slots 0 to 8 and slot 9 is cleared, so the next window added lands
  // in slot 9.
  bridge->RemovePrinterWindow(0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(bridge->m_PrinterWindows[i].nPrinterID, 101 + i);
  EXPECT_EQ(bridge->m_PrinterWindows[9].nPrinterID, 0);
  EXPECT_EQ(bridge->m_PrinterWindows[9].hWindow, nullptr);
  EXPECT_EQ(bridge->AddPrinterWindow(7, HandleFromId(7)), 9);
}

// The resource and library paths are usable here, yet the null settings path alone stops
// construction before anything is loaded. Calls on the empty object answer with null or -1999.
TEST_F(Bridge, AMissingPathLeavesTheObjectEmpty) {
  CDataInterface bridge(nullptr, resource_.c_str(), Module(3).c_str());
  EXPECT_EQ(bridge.m_hClientModule, nullptr);
  EXPECT_EQ(bridge.m_pCommonStrings, nullptr);
  EXPECT_EQ(bridge.m_szResourceFile[0], 0);
  EXPECT_NE(bridge.m_iClientInitState, 0);
  EXPECT_EQ(bridge.GetSavedPrinters(), nullptr);
  EXPECT_EQ(bridge.SetSorterUnit(1, 1), -1999);
}

TEST_F(Bridge, ALibraryWithoutTheCheckupIsUnloadedAndEveryOrderAnswersAFailure) {
  const std::u16string partial = ToUtf16((zel::test::LibDir() / "libpartial_client_api.so").string());
  ASSERT_TRUE(fs::exists(ToUtf8(partial)));
  auto bridge = Make(partial);
  // One missing function rejects the whole library. The other entry points are null too, since a
  // pointer into an unloaded library must not be kept.
  EXPECT_EQ(bridge->m_hClientModule, nullptr);
  EXPECT_EQ(bridge->m_pfnZEL_ClientInit, nullptr);
  EXPECT_EQ(bridge->m_pfnZEL_ClientVariantCreate, nullptr);
  EXPECT_EQ(bridge->m_pfnZEL_ClientGetPrinters, nullptr);
  EXPECT_NE(bridge->m_iClientInitState, 0);
  SOrderContext context{};
  const std::uint8_t record[6] = {};
  // A failed order leaves this output alone, so 5 must survive. SearchNewPrinter differs: it sets
  // its count to 0, which is why that one starts at 3.
  std::int32_t value = 5;
  std::uint8_t bytes[512] = {};
  char16_t path[1024] = {};
  EXPECT_EQ(bridge->SetSorterUnit(1, 1), -1999);
  EXPECT_EQ(bridge->HeadCleaningNormal(1, record, &context), -1999);
  EXPECT_EQ(bridge->RebootPrinter(1, 0, &context, 1), -1999);
  EXPECT_EQ(bridge->CalibrationPreChartStart(1, &context), -1999);
  EXPECT_EQ(bridge->MechanismShutDown(1), -1999);
  EXPECT_EQ(bridge->GetLongPrintMessage(1, &value), -1999);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(bridge->GetFatalErrorCode(1, bytes), -1999);
  EXPECT_EQ(bridge->GetPrinterInitialSettingInfo(1, bytes), -1999);
  EXPECT_EQ(bridge->GetErrorHistoryPath(1, path), -1999);
  EXPECT_EQ(bridge->OutputCheck(1032, 1, bytes, nullptr), -1999);
  EXPECT_EQ(bridge->GetSavedPrinters(), nullptr);
  std::int32_t count = 3;
  EXPECT_EQ(bridge->SearchNewPrinter(1, &count), nullptr);
  EXPECT_EQ(count, 0);
}

// One bridge on the staged StationApi32 for the callback tests: its
// initialisation fails without StationCore, its entry points are bound.
class Callbacks : public Bridge {
 protected:
  // The base runs first because Make needs its paths. The assertions pin the state these tests
  // rely on: library loaded and variant functions bound, but the client not initialised.
  void SetUp() override {
    Bridge::SetUp();
    bridge_ = Make(Module(3));
    ASSERT_NE(bridge_->m_hClientModule, nullptr);
    ASSERT_NE(bridge_->m_pfnZEL_ClientVariantCreate, nullptr);
    ASSERT_NE(bridge_->m_iClientInitState, 0);
  }
  // Releases the bridge before the base forgets the recorded messages, so whatever the release
  // still causes is cleared with them.
  void TearDown() override {
    bridge_.reset();
    Bridge::TearDown();
  }
  // The element count is the byte count divided by size: 8 bytes of size 8 make one element. Empty
  // data skips the set call and so the division. The caller must delete the variant through the
  // library's own function.
  CZELVariant* Variant(std::uint32_t tag, const std::vector<std::uint8_t>& data, int size) {
    CZELVariant* v = bridge_->m_pfnZEL_ClientVariantCreate();
    if (!data.empty())
      EXPECT_EQ(bridge_->m_pfnZEL_ClientVariantSet(v, static_cast<std::int32_t>(tag), size,
                                                   static_cast<std::int32_t>(data.size()) / size, data.data()),
                0);
    return v;
  }
  // Runs the call on another thread, as the library does, while this
  // thread handles its windows' messages.
  int OnLibraryThread(const std::function<int()>& call) {
    // Only done is shared while both threads run, so it is atomic. result is written before done
    // is set and read after the join, which orders the two accesses.
    std::atomic<bool> done{false};
    int result = 0;
    std::thread t([&] {
      result = call();
      done = true;
    });
    // A blocking send to a window of this thread returns only while this thread handles messages,
    // so joining straight away would deadlock.
    PumpUntil([&] { return done.load(); }, std::chrono::seconds(10));
    t.join();
    // Posted messages may still be queued when the call has returned; draining them here makes
    // Got() complete for the caller.
    PumpUntilIdle();
    return result;
  }
  std::unique_ptr<CDataInterface> bridge_;
};

std::vector<std::uint8_t> Int32Bytes(std::int32_t v) {
  std::vector<std::uint8_t> b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

TEST_F(Callbacks, CompletionResultsAndTheReplyWindow) {
  HWND reply = ProbeWindow();
  ASSERT_NE(reply, nullptr);
  struct Case {
    std::uint32_t tag;
    std::vector<std::uint8_t> data;
    int size;
    bool null_reply;
    std::int32_t result;
  };
  // Tag 7000 with four bytes carries the order's result. Eight bytes under that tag give -1999,
  // while another tag or a null variant gives 0. The data reaches the window in each case that has
  // any.
  const Case cases[] = {
      {7000, Int32Bytes(-8004), 4, false, -8004},
      {7000, Int32Bytes(0), 4, false, 0},
      {7000, {1, 2, 3, 4, 5, 6, 7, 8}, 8, false, -1999},  // a result of another size
      {7136, {9, 9, 9}, 3, false, 0},
      {0, {}, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    Forget();
    // The 22 comes back as the message's first parameter. The callback itself returns 0 even for a
    // failed order, since the failure travels in the context's result.
    SOrderContext context{reply, 22, 12345, bridge_.get(), 0, nullptr};
    TheProbe().watched = &context;
    CZELVariant* v = c.null_reply ? nullptr : Variant(c.tag, c.data, c.size);
    EXPECT_EQ(OnLibraryThread([&] { return CDataInterface::CallbackMaintenanceData(1, v, &context); }), 0);
    const auto got = Got();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, UM_ORDER_COMPLETE);
    EXPECT_EQ(got[0].w, 22u);
    EXPECT_EQ(got[0].result, c.result);
    EXPECT_EQ(got[0].reply, c.null_reply ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>(c.data.begin(), c.data.begin() + c.size));
    if (v) bridge_->m_pfnZEL_ClientVariantDelete(v);
  }
  EXPECT_EQ(CDataInterface::CallbackMaintenanceData(1, nullptr, nullptr), -1999);
  DestroyWindow(reply);
}

// A page that ends with its order's reply frees the context it gave while
// it handles the completion: the callback writes nothing into it after
// (the sanitizer's build reports a write into freed memory).
TEST_F(Callbacks, AContextTheReplyWindowFreesIsNotWrittenAfterTheCompletion) {
  HWND reply = ProbeWindow();
  ASSERT_NE(reply, nullptr);
  // Covers both completion paths, with and without reply data, because each could touch the
  // context after the send.
  for (const bool with_data : {true, false}) {
    SCOPED_TRACE(with_data);
    Forget();
    auto* context = new SOrderContext{reply, 22, 12345, bridge_.get(), 0, nullptr};
    TheProbe().watched = context;
    TheProbe().on_message = [&](HWND, UINT m) {
      if (m != UM_ORDER_COMPLETE) return;
      // Cleared before the delete, so the probe no longer points at the freed context.
      TheProbe().watched = nullptr;
      delete context;
    };
    CZELVariant* v = with_data ? Variant(7000, Int32Bytes(-8004), 4) : nullptr;
    EXPECT_EQ(OnLibraryThread([&] { return CDataInterface::CallbackMaintenanceData(1, v, context); }), 0);
    const auto got = Got();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, UM_ORDER_COMPLETE);
    EXPECT_EQ(got[0].result, with_data ? -8004 : 0);
    // The handler captures this iteration's context variable by reference, so it must be gone
    // before the iteration ends.
    TheProbe().on_message = nullptr;
    if (v) bridge_->m_pfnZEL_ClientVariantDelete(v);
  }
  DestroyWindow(reply);
}

TEST_F(Callbacks, MaintenanceDataReachesEveryWindowOfThePrinterAndOnlyThose) {
  HWND a = ProbeWindow(), b = ProbeWindow(), other = ProbeWindow();
  bridge_->AddPrinterWindow(7, a);
  bridge_->AddPrinterWindow(8, other);
  // Printer 7 gets slots 0 and 2 with printer 8 between them, so delivery has to search the whole
  // table. The windows are reached in table order, a before b.
  bridge_->AddPrinterWindow(7, b);
  SOrderContext& context = bridge_->m_MaintenanceObserverContext;
  // The callback is static and finds the window table through this pointer.
  context.pOwner = bridge_.get();
  TheProbe().watched = &context;
  // With data: a blocking send, the copy readable in the handler.
  CZELVariant* v = Variant(7442, {1, 2, 3, 4, 5, 6}, 6);
  EXPECT_EQ(OnLibraryThread([&] { return CDataInterface::CallbackMaintenanceData(7, v, &context); }), 0);
  auto got = Got();
  ASSERT_EQ(got.size(), 2u);
  for (const auto& r : got) {
    EXPECT_EQ(r.message, UM_MAINTENANCE_DATA);
    EXPECT_EQ(r.w, 7442u);
    EXPECT_EQ(r.reply, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
  }
  EXPECT_EQ(got[0].window, a);
  EXPECT_EQ(got[1].window, b);
  // A notice without a reply is posted with tag 7000.
  Forget();
  EXPECT_EQ(OnLibraryThread([&] { return CDataInterface::CallbackMaintenanceData(7, nullptr, &context); }), 0);
  got = Got();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].w, 7000u);
  // No window of that printer: nobody gets it, and the failure is told.
  Forget();
  EXPECT_EQ(OnLibraryThread([&] { return CDataInterface::CallbackMaintenanceData(9, v, &context); }), -1999);
  EXPECT_TRUE(Got().empty());
  // A window that removes its entry while it handles the notice: the
  // callback sends after releasing the table, so nothing waits on it.
  Forget();
  // Starts from 7, 8, 7. Handling in a removes slot 0, which moves b's entry to slot 1, and b
  // still gets its notice. Its own removal then leaves printer 8 in slot 0 and slot 1 empty. The
  // loop stops after one removal because later entries have shifted.
  TheProbe().on_message = [&](HWND h, UINT) {
    for (int i = 0; i < kBridgeSlots; ++i)
      if (bridge_->m_PrinterWindows[i].hWindow == h) {
        bridge_->RemovePrinterWindow(i);
        break;
      }
  };
  EXPECT_EQ(OnLibraryThread([&] { return CDataInterface::CallbackMaintenanceData(7, v, &context); }), 0);
  EXPECT_EQ(Got().size(), 2u);
  EXPECT_EQ(bridge_->m_PrinterWindows[0].nPrinterID, 8);
  EXPECT_EQ(bridge_->m_PrinterWindows[1].hWindow, nullptr);
  bridge_->m_pfnZEL_ClientVariantDelete(v);
  for (HWND h : {a, b, other}) DestroyWindow(h);
}

TEST_F(Callbacks, PrinterEventsArePostedAndARecordOfAnotherSizeIsDropped) {
  HWND a = ProbeWindow(), b = ProbeWindow();
  bridge_->AddPrinterWindow(7, a);
  bridge_->AddPrinterWindow(7, b);
  SOrderContext& context = bridge_->m_EventObserverContext;
  context.pOwner = bridge_.get();
  std::vector<std::uint8_t> record(48, 0);
  // The first four bytes of the 48-byte record are the event code, which arrives as the first
  // message parameter. Of the 0x101 passed to the callback, only the low byte 0x01 arrives as the
  // second.
  const std::int32_t code = 2111;
  std::memcpy(record.data(), &code, 4);
  CZELVariant* event = Variant(1006, record, 48);
  EXPECT_EQ(OnLibraryThread([&] { return CDataInterface::CallbackPrinterEvent(7, 0x101, event, nullptr, &context); }),
            0);
  auto got = Got();
  ASSERT_EQ(got.size(), 2u);
  for (const auto& r : got) {
    EXPECT_EQ(r.message, UM_PRINTER_EVENT);
    EXPECT_EQ(r.w, 2111u);
    EXPECT_EQ(r.l, 0x01);
  }
  Forget();
  // Called directly on this thread: events are posted, not sent, so nothing has to handle messages
  // meanwhile.
  EXPECT_EQ(CDataInterface::CallbackPrinterEvent(8, 1, event, nullptr, &context), -1999);  // no window
  std::vector<std::uint8_t> short_record(44, 0);
  CZELVariant* small = Variant(1006, short_record, 44);
  EXPECT_EQ(CDataInterface::CallbackPrinterEvent(7, 1, small, nullptr, &context), -1999);
  EXPECT_EQ(CDataInterface::CallbackPrinterEvent(7, 1, nullptr, nullptr, &context), -1999);
  // A zeroed context has no owner, so there is no table to search and the callback fails.
  SOrderContext orphan{};
  EXPECT_EQ(CDataInterface::CallbackPrinterEvent(7, 1, event, nullptr, &orphan), -1999);
  // Without draining the queue first, a message posted by mistake would go unseen by the check
  // below.
  PumpUntilIdle();
  EXPECT_TRUE(Got().empty());
  // A window gone before the post: the post fails and so does the callback.
  DestroyWindow(b);
  // Slot 0 is a's entry, so only the destroyed b remains for printer 7, and its post is the one
  // that fails.
  bridge_->RemovePrinterWindow(0);
  EXPECT_EQ(CDataInterface::CallbackPrinterEvent(7, 1, event, nullptr, &context), -1999);
  bridge_->m_pfnZEL_ClientVariantDelete(event);
  bridge_->m_pfnZEL_ClientVariantDelete(small);
  DestroyWindow(a);
}

// The texts come from the resource file as it is at each read: rewritten
// in place at the same size at once (its times may not tell), replaced,
// or gone.
TEST_F(Bridge, EachTextIsReadFromTheResourceFileAsItIsNow) {
  SetWord(u"0x10000");
  const fs::path file = root_.path() / "texts" / "Texts.xml";
  fs::create_directories(file.parent_path());
  // "One" and "Two" have the same length, so swapping them leaves the file size unchanged and a
  // cached copy checked by size would go stale.
  const auto texts = [](const std::string& english) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root><msg><Confirm><Msg0001><Caption><_en>" + english +
           "</_en><default>Base</default></Caption></Msg0001></Confirm></msg></Root>\n";
  };
  zel::test::WriteFile(file, texts("One"));
  resource_ = ToUtf16((file.parent_path() / "Texts").string());
  auto bridge = Make(NoLibrary());
  EXPECT_EQ(ToUtf8(bridge->GetCommonString(u"Msg0001")), "One");
  EXPECT_EQ(ToUtf8(bridge->GetCommonString(u"Msg0001")), "One");
  {
    // Opening for both input and output keeps the existing file and overwrites it from the start.
    // The enclosing block closes the stream, which flushes the text before the next read.
    std::fstream in_place(file, std::ios::in | std::ios::out | std::ios::binary);
    const std::string now = texts("Two");
    in_place.write(now.data(), static_cast<std::streamsize>(now.size()));
  }
  EXPECT_EQ(ToUtf8(bridge->GetCommonString(u"Msg0001")), "Two");
  ASSERT_TRUE(zel::WriteFileAtomic(file, texts("Three")));
  EXPECT_EQ(ToUtf8(bridge->GetCommonString(u"Msg0001")), "Three");
  ASSERT_TRUE(zel::WriteFileAtomic(file, texts("")));
  EXPECT_EQ(ToUtf8(bridge->GetCommonString(u"Msg0001")), "Base") << "the default text without the language's";
  // Filled beforehand so that a failed lookup can be told from one that clears the buffer.
  // ReadResourceText reports the miss as false, whereas GetCommonString turns it into an empty
  // text.
  std::vector<char16_t> kept(kBridgeTextChars, u'\0');
  zel::U16Copy(kept.data(), kept.size(), u"kept");
  EXPECT_FALSE(bridge->ReadResourceText(u"Msg0002", kept.data(), 0x10000));
  EXPECT_EQ(ToUtf8(kept.data()), "kept") << "a missing key leaves the text";
  // Msg0001 was readable a moment ago, so an answer after this could only come from a remembered
  // copy.
  fs::remove(file);
  EXPECT_EQ(ToUtf8(bridge->GetCommonString(u"Msg0001")), "");
  EXPECT_FALSE(bridge->ReadResourceText(u"Msg0001", kept.data(), 0x10000));
}

}  // namespace
