#pragma once
// Page 061: a series of ICMP echo requests to the control PC that serves
// the printer, and how many were answered, with the round-trip times. The
// series runs on a worker thread; the window stays locked while it runs.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "maintenance/pages/page_base.h"
#include "platform/icmp_echo.h"

namespace carepanel {

inline constexpr zel::ui::UINT kConnectConfirmTemplate = 138;
inline constexpr zel::ui::UINT UM_PING_SERIES = 0x8012;  // wParam 1: a series begins, 2: it has ended

enum : int {
  kIdConnectGroup = 1115,
  kIdConnectAddressLabel = 1118,
  kIdConnectAddress = 1117,
  kIdConnectCountLabel = 1129,
  kIdConnectCount = 1127,
  kIdConnectCountSpin = 1128,
  kIdConnectSizeLabel = 1132,
  kIdConnectSize = 1130,
  kIdConnectSizeSpin = 1131,
  kIdConnectPing = 1121,
  kIdConnectResultGroup = 1124,
  kIdConnectSendLabel = 1126,
  kIdConnectSend = 1125,
  kIdConnectRecvLabel = 1123,
  kIdConnectRecv = 1122,
  kIdConnectFailLabel = 1114,
  kIdConnectFail = 1113,
  kIdConnectLongestLabel = 1120,
  kIdConnectLongest = 1119,
  kIdConnectShortestLabel = 1134,
  kIdConnectShortest = 1133,
  kIdConnectAverageLabel = 1112,
  kIdConnectAverage = 1111,
  kIdConnectHelp = 1116,
};

// One echo: IPv4 address in network byte order, payload, time-out.
using EchoFunction = int (*)(std::uint32_t address, const void* data, std::size_t size, unsigned timeout_ms,
                             zel::IcmpEchoResult* out);

// What a series counts.
struct PingCounts {
  std::uint32_t answered = 0, with_ttl = 0, failed = 0;
  std::uint32_t longest = 0, shortest = 0, sum = 0, average = 0;
  void Add(bool answered_now, std::uint32_t time_ms, std::uint8_t ttl);
  void Finish();
};

class CConnectConfirmDlg;
struct ConnectConfirmThreadData {
  zel::ui::HWND hWindow = nullptr;
  CConnectConfirmDlg* pPage = nullptr;
};
// The worker thread's procedure: one series; 0.
int ConnectConfirmPingThread(ConnectConfirmThreadData* data);

class CConnectConfirmDlg : public CMaintenanceOrderPage {
 public:
  explicit CConnectConfirmDlg(const PageArguments& arguments);
  // Waits for a running series (which sends no further request).
  ~CConnectConfirmDlg() override;

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  void OnBnClickedConnectConfirmPingButton();
  void OnClickedHelpButton();
  zel::ui::LRESULT OnPingSeries(zel::ui::WPARAM step);
  // 1 answered, 0 failed. The address as dotted text; without a valid
  // unicast address nothing is sent.
  int SendEcho(const std::u16string& address, int size, std::uint32_t* round_trip_ms, std::uint8_t* ttl);
  bool SeriesRunning() const { return m_bRunning; }

  zel::uikit::CIntEditSpinAdapt m_CountEdit;
  zel::uikit::CIntEditSpinAdapt m_SizeEdit;
  zel::ui::CSpinButtonCtrl m_CountSpin;
  zel::ui::CSpinButtonCtrl m_SizeSpin;
  // The echo service (replaceable by tests).
  EchoFunction m_pfnSendEcho = &zel::IcmpEcho;

 private:
  friend int ConnectConfirmPingThread(ConnectConfirmThreadData* data);
  void WaitForSeries();
  ConnectConfirmThreadData m_ThreadData;
  std::thread m_Worker;
  std::atomic<bool> m_bRunning{false};
  std::atomic<bool> m_bClosing{false};
};

CMaintenancePage* MakeConnectConfirmDlg(const PageArguments& arguments);

}  // namespace carepanel
