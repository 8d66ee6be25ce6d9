/*
 * Runs a series of echo requests on a worker thread and shows its counts and times on the page. A
 * click on the ping button starts ConnectConfirmPingThread, which reads the input fields, calls
 * SendEcho round by round, gathers the outcomes in a PingCounts and fills the result fields. The
 * worker sends UM_PING_SERIES before and after the rounds, so OnPingSeries changes the surrounding
 * window on that window's own thread. m_bRunning admits one series at a time and m_bClosing asks
 * the worker to stop; both are atomic because two threads use them. The destructor waits, since
 * the worker uses the page.
 */
#include "maintenance/pages/service/connect_confirm_dlg.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {

constexpr std::int32_t kTagPrinterStatus = 1000;
constexpr std::size_t kControlPcAddressAt = 1900;  // IPv4, host byte order
// A full series of 100 unanswered requests can last about 500 seconds; a closing page waits for
// little more than the request under way.
constexpr unsigned kEchoTimeoutMs = 5000;
constexpr int kCountMin = 1, kCountMax = 100, kCountDefault = 4;
constexpr int kSizeMin = 1, kSizeMax = 65500, kSizeDefault = 32;
constexpr int kResultFields[] = {kIdConnectSend,    kIdConnectRecv,     kIdConnectFail,
                                 kIdConnectLongest, kIdConnectShortest, kIdConnectAverage};
constexpr int kSeriesControls[] = {kIdConnectCount, kIdConnectCountSpin, kIdConnectSize, kIdConnectSizeSpin,
                                   kIdConnectPing};

// The edit's number, kept in its range; the fallback when it holds none.
int NumberIn(ui::HWND edit, int minimum, int maximum, int fallback) {
  // Leading digits count and the first other character ends the number: with a range of 1 to 100,
  // "12a" gives 12, "0" gives 1, and "-5" has no leading digit and gives the fallback.
  const std::string text = zel::ToUtf8(ui::GetWindowTextString(edit));
  long value = 0;
  bool digits = false;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    digits = true;
    value = value * 10 + (c - '0');
    // Stopping past the maximum keeps a long run of digits from overflowing: with a maximum of
    // 100, "2500" stops at 250 and returns 100.
    if (value > maximum) break;
  }
  if (!digits) return fallback;
  return static_cast<int>(value < minimum ? minimum : value > maximum ? maximum : value);
}

void EnableSeriesControls(ui::HWND page, bool enable) {
  for (int id : kSeriesControls)
    if (ui::HWND c = ui::GetDlgItem(page, id)) ui::EnableWindow(c, enable ? ui::TRUE : ui::FALSE);
}

}  // namespace

void PingCounts::Add(bool answered_now, std::uint32_t time_ms, std::uint8_t ttl) {
  if (!answered_now) {
    ++failed;
    return;
  }
  ++answered;
  if (ttl > 0) ++with_ttl;
  // A shortest of 0 counts as not yet set.
  if (shortest == 0 || shortest > time_ms) shortest = time_ms;
  if (longest == 0 || longest < time_ms) longest = time_ms;
  sum += time_ms;
}

// Whole milliseconds, rounded down: answers of 12, 7 and 21 ms have a sum of 40 and an average of
// 13. With no answer the division is skipped.
void PingCounts::Finish() { average = answered > 0 ? sum / answered : 0; }

CConnectConfirmDlg::CConnectConfirmDlg(const PageArguments& a) : CMaintenanceOrderPage(a, kConnectConfirmTemplate) {
  m_pPageKey = u"DialogConnectConfirm";
  m_Controls = {{kIdConnectGroup, u"GroupConnectConfirm", ControlKind::Button},
                {kIdConnectAddressLabel, u"StrIpAdr", ControlKind::Text},
                {kIdConnectAddress, u"EditIpAdr", ControlKind::Text},
                {kIdConnectCountLabel, u"StrSendFreq", ControlKind::Text},
                {kIdConnectCount, u"EditSendFreq", ControlKind::Plain},
                {kIdConnectCountSpin, u"SpinSendFreq", ControlKind::Plain},
                {kIdConnectSizeLabel, u"StrSendSize", ControlKind::Text},
                {kIdConnectSize, u"EditSendSize", ControlKind::Plain},
                {kIdConnectSizeSpin, u"SpinSendSize", ControlKind::Plain},
                {kIdConnectPing, u"BtnPing", ControlKind::Button},
                {kIdConnectResultGroup, u"GroupResult", ControlKind::Button},
                {kIdConnectSendLabel, u"StrSend", ControlKind::Text},
                {kIdConnectSend, u"EditSend", ControlKind::Text},
                {kIdConnectRecvLabel, u"StrRecv", ControlKind::Text},
                {kIdConnectRecv, u"EditRecv", ControlKind::Text},
                {kIdConnectFailLabel, u"StrFail", ControlKind::Text},
                {kIdConnectFail, u"EditFail", ControlKind::Text},
                {kIdConnectLongestLabel, u"StrLTime", ControlKind::Text},
                {kIdConnectLongest, u"EditLTime", ControlKind::Text},
                {kIdConnectShortestLabel, u"StrSTime", ControlKind::Text},
                {kIdConnectShortest, u"EditSTime", ControlKind::Text},
                {kIdConnectAverageLabel, u"StrAvrTime", ControlKind::Text},
                {kIdConnectAverage, u"EditAvrTime", ControlKind::Text},
                {kIdConnectHelp, u"BtnHelp", ControlKind::Button}};
  m_OwnMembers = {{kIdConnectCount, &m_CountEdit},
                  {kIdConnectCountSpin, &m_CountSpin},
                  {kIdConnectSize, &m_SizeEdit},
                  {kIdConnectSizeSpin, &m_SizeSpin}};
  m_Spins = {&m_CountSpin, &m_SizeSpin};
}

// A std::thread destroyed while still joinable ends the program, so the join must come before the
// members go.
CConnectConfirmDlg::~CConnectConfirmDlg() { WaitForSeries(); }

CMaintenancePage* MakeConnectConfirmDlg(const PageArguments& a) { return new (std::nothrow) CConnectConfirmDlg(a); }

void CConnectConfirmDlg::WaitForSeries() {
  if (!m_Worker.joinable()) return;
  // Joining at once could deadlock: the worker's SendMessageW calls need this thread to handle
  // them before the worker can reach its end.
  m_bClosing = true;
  // The worker's calls into this thread's windows are served meanwhile.
  while (m_bRunning) ui::WaitMessageFor(20);
  m_Worker.join();
}

ui::BOOL CConnectConfirmDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  SetItemText(kIdConnectAddress, u"");
  for (int id : kResultFields) SetItemText(id, u"");
  if (const std::uint8_t* status = m_pBridge ? m_pBridge->GetClientInfo(m_nPrinterID, kTagPrinterStatus) : nullptr) {
    std::uint32_t ip = 0;
    // The address lies inside a byte block, so it is copied out rather than read through a pointer
    // that may be misaligned.
    std::memcpy(&ip, status + kControlPcAddressAt, 4);
    char text[16];
    // The value is in host order, so the top byte is printed first. The longest text, 15
    // characters and the terminator, just fills the buffer.
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
    SetItemText(kIdConnectAddress, zel::ToUtf16(text));
  }
  SetUpIntEdit(m_CountEdit, m_CountSpin, kCountMin, kCountMax, kCountDefault);
  SetUpIntEdit(m_SizeEdit, m_SizeSpin, kSizeMin, kSizeMax, kSizeDefault);
  return ui::TRUE;
}

void CConnectConfirmDlg::OnBnClickedConnectConfirmPingButton() {
  ZEL_TRACE_IN("CConnectConfirmDlg::OnBnClickedConnectConfirmPingButton");
  if (m_bRunning) return;
  // Assigning to a std::thread that is still joinable would end the program.
  if (m_Worker.joinable()) m_Worker.join();  // the last series has ended
  m_ThreadData.hWindow = m_hWnd;
  m_ThreadData.pPage = this;
  // Set before the thread starts: set afterwards, it could overwrite the false a quick worker had
  // already stored, and later clicks would be refused.
  m_bRunning = true;
  try {
    m_Worker = std::thread(ConnectConfirmPingThread, &m_ThreadData);
  } catch (...) {
    // No thread was created, so the button must work again.
    m_bRunning = false;
  }
}

void CConnectConfirmDlg::OnClickedHelpButton() {
  ZEL_TRACE_IN("CConnectConfirmDlg::OnClickedHelpButton");
  ShowHelp(u"M0610.htm");
}

int CConnectConfirmDlg::SendEcho(const std::u16string& address, int size, std::uint32_t* round_trip_ms,
                                 std::uint8_t* ttl) {
  if (!m_pfnSendEcho || size < 0) return 0;
  // Only a dotted unicast address: an empty or broken text must not turn
  // into the broadcast address.
  in_addr to{};
  // Both excluded values read the same in either byte order, so they are compared with the network
  // order address as they stand.
  if (inet_pton(AF_INET, zel::ToUtf8(address).c_str(), &to) != 1 || to.s_addr == INADDR_ANY ||
      to.s_addr == INADDR_BROADCAST)
    return 0;
  std::vector<std::uint8_t> data;
  try {
    // On the worker thread an escaping exception would end the program; a failed allocation counts
    // as an unanswered request instead.
    data.assign(static_cast<std::size_t>(size), 0xAA);
  } catch (...) {
    return 0;
  }
  zel::IcmpEchoResult result;
  if (m_pfnSendEcho(to.s_addr, data.data(), data.size(), kEchoTimeoutMs, &result) == 0) return 0;
  if (round_trip_ms) *round_trip_ms = result.round_trip_ms;
  if (ttl) *ttl = result.time_to_live;
  return 1;
}

int ConnectConfirmPingThread(ConnectConfirmThreadData* data) {
  CConnectConfirmDlg* page = data ? data->pPage : nullptr;
  if (!page) return 0;
  const ui::HWND h = data->hWindow;
  std::u16string address = ui::GetWindowTextString(ui::GetDlgItem(h, kIdConnectAddress));
  if (address.size() > 15) address.resize(15);
  // The count is fixed for the whole series, while the size is read again in each round.
  const int count = NumberIn(ui::GetDlgItem(h, kIdConnectCount), kCountMin, kCountMax, kCountDefault);
  PingCounts counts;
  EnableSeriesControls(h, false);
  // SendMessageW returns after the page's thread has handled the step, so OnPingSeries has
  // finished before the first request goes out.
  ui::SendMessageW(h, UM_PING_SERIES, 1, 0);
  for (int i = 0; i < count; ++i) {
    if (page->m_bClosing) {
      // The requests not made count as failed: closing before the second of 4 adds 3.
      counts.failed += static_cast<std::uint32_t>(count - i);
      break;
    }
    const int size = NumberIn(ui::GetDlgItem(h, kIdConnectSize), kSizeMin, kSizeMax, kSizeDefault);
    std::uint32_t time_ms = 0;
    std::uint8_t ttl = 0;
    const bool answered = page->SendEcho(address, size, &time_ms, &ttl) == 1;
    counts.Add(answered, time_ms, ttl);
  }
  counts.Finish();
  const std::pair<int, std::uint32_t> shown[] = {
      {kIdConnectSend, counts.answered}, {kIdConnectRecv, counts.with_ttl},     {kIdConnectFail, counts.failed},
      {kIdConnectLongest, counts.longest}, {kIdConnectShortest, counts.shortest}, {kIdConnectAverage, counts.average}};
  for (const auto& [id, value] : shown)
    if (ui::HWND field = ui::GetDlgItem(h, id))
      zel::uikit::SetTextIfChanged(field, zel::ToUtf16(std::to_string(static_cast<int>(value))).c_str());
  ui::SendMessageW(h, UM_PING_SERIES, 2, 0);
  EnableSeriesControls(h, true);
  // From here the destructor may leave its loop, but its join still keeps the page alive until
  // this function returns.
  page->m_bRunning = false;
  ui::PostMessageW(h, ui::WM_NULL, 0, 0);  // wakes a destructor that waits
  return 0;
}

ui::LRESULT CConnectConfirmDlg::OnPingSeries(ui::WPARAM step) {
  if (!m_pWindow || !m_pWindow->m_hWnd) return 0;
  if (step == 1) {
    m_pWindow->ScheduleRefresh(0, false);
    // A window that holds its own lock keeps its Back button as it is, here and at the end of the
    // series.
    if (!m_pWindow->m_bOwnLock) {
      m_pWindow->m_BackButton.EnableWindow(ui::FALSE);
      m_pWindow->m_bBackReenablePending = 0;
    }
    ui::UpdateWindow(m_pWindow->m_hWnd);
  } else if (step == 2) {
    m_pWindow->ScheduleRefresh(0, true);
    if (!m_pWindow->m_bOwnLock) {
      // Back is not enabled at this point; timer 2 and the pending flag are set instead.
      m_pWindow->SetTimer(2, 1);
      m_pWindow->m_bBackReenablePending = 1;
    }
  }
  return 0;
}

ui::LRESULT CConnectConfirmDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == UM_PING_SERIES) return OnPingSeries(w);
  if (msg == ui::WM_COMMAND && ui::HIWORD(w) == ui::BN_CLICKED) {
    switch (ui::LOWORD(w)) {
      case kIdConnectPing: OnBnClickedConnectConfirmPingButton(); return 0;
      case kIdConnectHelp: OnClickedHelpButton(); return 0;
      default: break;
    }
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
