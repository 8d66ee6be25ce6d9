// The connection check page over the control PC: the control PC's address
// from the printer status, a series of real echo requests to it, what the
// page counts for given answers (the echo service replaced), the window
// locked while a series runs, and addresses that must not be pinged.
#include <arpa/inet.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "maintenance/pages/service/connect_confirm_dlg.h"
#include "maintenance/pages/service/tests/service_host.h"

namespace {

using namespace servicetest;
using carepanel::CConnectConfirmDlg;

// The echo service's stand-in: answers from a script, one a request, and
// what it was asked; a closed gate holds each request until it opens.
struct ScriptedEcho {
  struct Answer {
    bool answered;
    std::uint32_t time_ms;
    std::uint8_t ttl;
  };
  std::mutex lock;
  std::vector<Answer> script;
  std::vector<std::uint32_t> addresses;
  std::vector<std::size_t> sizes;
  std::atomic<bool> gate_open{true};
  std::atomic<int> waiting{0};
};
ScriptedEcho g_echo;

int EchoFromScript(std::uint32_t address, const void* data, std::size_t size, unsigned timeout_ms,
                   zel::IcmpEchoResult* out) {
  (void)timeout_ms;
  ++g_echo.waiting;
  zel::test::WaitFor([] { return g_echo.gate_open.load(); }, std::chrono::seconds(30));
  --g_echo.waiting;
  std::lock_guard lk(g_echo.lock);
  const std::size_t n = g_echo.addresses.size();
  g_echo.addresses.push_back(address);
  g_echo.sizes.push_back(size);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i)
    if (bytes[i] != 0xAA) return 0;
  if (n >= g_echo.script.size() || !g_echo.script[n].answered) return 0;
  out->round_trip_ms = g_echo.script[n].time_ms;
  out->time_to_live = g_echo.script[n].ttl;
  return 1;
}

class ConnectPage : public ServiceHost {
 protected:
  // The printer served by a control PC, as the printer information file
  // says: the window offers the connection check only then.
  CConnectConfirmDlg* OpenPage() {
    OpenService(u"061", 0, [] {
      char16_t data[kZELPathChars] = {};
      ASSERT_EQ(ZELUtilGetAppDataPath(2, data), 0);
      const std::u16string info = (fs::path(zel::ToUtf8(data)) / "ZELPrinterInfo.ini").u16string();
      CZELFileUtility file(info.c_str(), ZEL_FILE_READWRITEMODE, ZEL_FILE_OPTION_NONE);
      ASSERT_EQ(file.WriteString(u"Printer", u"HasControlPC", u"1"), 0);
    });
    if (HasFatalFailure()) return nullptr;
    return PageOf<CConnectConfirmDlg>("061");
  }
  void SetEdit(CConnectConfirmDlg* page, int id, const char16_t* text) {
    ui::SetDlgItemTextW(page->m_hWnd, id, text);
  }
  bool RunSeries(CConnectConfirmDlg* page) {
    Press(page, carepanel::kIdConnectPing);
    return PumpUntil([&] { return !page->SeriesRunning() && Enabled(page, carepanel::kIdConnectPing); }, 120s);
  }
  // The results as shown: answered, with TTL, failed, longest, shortest, average.
  std::vector<std::string> Results(CConnectConfirmDlg* page) {
    std::vector<std::string> shown;
    for (int id : {carepanel::kIdConnectSend, carepanel::kIdConnectRecv, carepanel::kIdConnectFail,
                   carepanel::kIdConnectLongest, carepanel::kIdConnectShortest, carepanel::kIdConnectAverage})
      shown.push_back(TextOf(page, id));
    return shown;
  }
  void Script(std::vector<ScriptedEcho::Answer> script) {
    std::lock_guard lk(g_echo.lock);
    g_echo.script = std::move(script);
    g_echo.addresses.clear();
    g_echo.sizes.clear();
  }
  // The control PC's address as the printer status record holds it.
  std::string StatusAddress() {
    const std::uint8_t* status = bridge_->GetClientInfo(P(), 1000);
    if (!status) return "";
    std::uint32_t ip;
    std::memcpy(&ip, status + 1900, 4);
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." + std::to_string((ip >> 8) & 0xFF) +
           "." + std::to_string(ip & 0xFF);
  }
};

TEST_F(ConnectPage, FourRequestsToTheControlPcAreAnswered) {
  if (!zel::IcmpEchoAvailable()) GTEST_SKIP() << "no ICMP socket may be opened here";
  CConnectConfirmDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  const std::string address = StatusAddress();
  ASSERT_FALSE(address.empty());
  EXPECT_EQ(TextOf(page, carepanel::kIdConnectAddress), address);
  EXPECT_EQ(TextOf(page, carepanel::kIdConnectCount), "4");
  EXPECT_EQ(TextOf(page, carepanel::kIdConnectSize), "32");
  for (const std::string& r : Results(page)) EXPECT_EQ(r, "");
  ASSERT_TRUE(RunSeries(page));
  const std::vector<std::string> shown = Results(page);
  EXPECT_EQ(shown[0], "4");
  EXPECT_EQ(shown[1], "4") << "the replies carry a time-to-live";
  EXPECT_EQ(shown[2], "0");
  EXPECT_LE(std::stoi(shown[4]), std::stoi(shown[5]));
  EXPECT_LE(std::stoi(shown[5]), std::stoi(shown[3]));
  EXPECT_LT(std::stoi(shown[3]), 5000);
  LetWindowTimersRun();
  EXPECT_TRUE(TreeEnabled());
  EXPECT_TRUE(BackEnabled());
  EXPECT_EQ(window_->m_bSettingsChanged, 0);
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
}

TEST_F(ConnectPage, CountsWhatTheAnswersGive) {
  CConnectConfirmDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  page->m_pfnSendEcho = EchoFromScript;
  const struct {
    const char16_t* count;
    std::vector<ScriptedEcho::Answer> answers;
    std::vector<std::string> shown;
  } cases[] = {
      // A stored shortest of 0 counts as not yet set.
      {u"4", {{true, 0, 64}, {true, 5, 64}, {true, 0, 64}, {true, 3, 64}}, {"4", "4", "0", "5", "3", "2"}},
      {u"2", {{true, 3, 64}, {true, 4, 64}}, {"2", "2", "0", "4", "3", "3"}},
      // A reply with time-to-live 0 is answered, not counted with TTL.
      {u"3", {{true, 7, 0}, {false, 0, 0}, {true, 9, 128}}, {"2", "1", "1", "9", "7", "8"}},
      {u"5", {}, {"0", "0", "5", "0", "0", "0"}},
      {u"1", {{true, 12, 64}}, {"1", "1", "0", "12", "12", "12"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(zel::ToUtf8(c.count));
    Script(c.answers);
    SetEdit(page, carepanel::kIdConnectCount, c.count);
    ASSERT_TRUE(RunSeries(page));
    EXPECT_EQ(Results(page), c.shown);
    std::lock_guard lk(g_echo.lock);
    EXPECT_EQ(g_echo.addresses.size(), static_cast<std::size_t>(std::stoi(zel::ToUtf8(c.count))));
    for (std::uint32_t a : g_echo.addresses) {
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &a, text, sizeof text);
      EXPECT_EQ(text, StatusAddress());
    }
    for (std::size_t s : g_echo.sizes) EXPECT_EQ(s, 32u);
  }
}

TEST_F(ConnectPage, TheWindowStaysLockedWhileASeriesRuns) {
  CConnectConfirmDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  page->m_pfnSendEcho = EchoFromScript;
  Script({{true, 1, 64}, {true, 2, 64}});
  SetEdit(page, carepanel::kIdConnectCount, u"2");
  SetEdit(page, carepanel::kIdConnectSize, u"100");
  g_echo.gate_open = false;
  Press(page, carepanel::kIdConnectPing);
  ASSERT_TRUE(PumpUntil([&] { return g_echo.waiting == 1; }, 30s));
  Pump(100ms);
  EXPECT_FALSE(TreeEnabled());
  EXPECT_FALSE(BackEnabled());
  for (int id : {carepanel::kIdConnectPing, carepanel::kIdConnectCount, carepanel::kIdConnectCountSpin,
                 carepanel::kIdConnectSize, carepanel::kIdConnectSizeSpin})
    EXPECT_FALSE(Enabled(page, id)) << id;
  // A second press while it runs starts nothing.
  ui::SendMessageW(page->m_hWnd, ui::WM_COMMAND, ui::MAKEWPARAM(carepanel::kIdConnectPing, ui::BN_CLICKED), 0);
  g_echo.gate_open = true;
  ASSERT_TRUE(PumpUntil([&] { return !page->SeriesRunning(); }, 30s));
  ASSERT_TRUE(PumpUntil([&] { return BackEnabled() && TreeEnabled(); }, 10s));
  EXPECT_TRUE(Enabled(page, carepanel::kIdConnectPing));
  EXPECT_EQ(Results(page), (std::vector<std::string>{"2", "2", "0", "2", "1", "1"}));
  std::lock_guard lk(g_echo.lock);
  EXPECT_EQ(g_echo.sizes, (std::vector<std::size_t>{100, 100}));
}

TEST_F(ConnectPage, WithoutAValidAddressNothingIsSent) {
  CConnectConfirmDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  page->m_pfnSendEcho = EchoFromScript;
  for (const char16_t* address : {u"", u"not an address", u"255.255.255.255", u"0.0.0.0", u"10.0.0"}) {
    SCOPED_TRACE(zel::ToUtf8(address));
    Script({{true, 1, 64}, {true, 1, 64}, {true, 1, 64}, {true, 1, 64}});
    SetEdit(page, carepanel::kIdConnectAddress, address);
    ASSERT_TRUE(RunSeries(page));
    EXPECT_EQ(Results(page), (std::vector<std::string>{"0", "0", "4", "0", "0", "0"}));
    std::lock_guard lk(g_echo.lock);
    EXPECT_TRUE(g_echo.addresses.empty());
  }
}

}  // namespace
