#include "stationagent/tests/fake_client_module.h"

#include <chrono>
#include <cstring>

#include "common/errors.h"
#include "common/variant.h"
#include "station/station_core.h"

namespace fakecore {

namespace {

std::mutex g_lock;
std::condition_variable g_changed;
State g_state;

void Record(const char* name, std::uint32_t printer = 0, std::int32_t value = 0) {
  g_state.calls.push_back(Call{name, printer, value});
  g_changed.notify_all();
}

}  // namespace

void With(const std::function<void(State&)>& f) {
  std::lock_guard lk(g_lock);
  f(g_state);
  g_changed.notify_all();
}

bool WaitUntil(const std::function<bool(State&)>& pred, int timeout_ms) {
  std::unique_lock lk(g_lock);
  return g_changed.wait_for(lk, std::chrono::milliseconds(timeout_ms), [&] { return pred(g_state); });
}

void Reset() {
  std::lock_guard lk(g_lock);
  g_state = State{};
}

SZELPrinterInfo Printer(std::int32_t id) {
  SZELPrinterInfo p{};
  p.nSerial = id;
  p.nPaperMaxWidth = 152;
  const std::u16string name = u"QM-8200 #" + std::u16string(1, static_cast<char16_t>(u'0' + id % 10));
  std::memcpy(p.szPrinterName, name.c_str(), (name.size() + 1) * sizeof(char16_t));
  return p;
}

void AddPrinter(std::int32_t id) {
  With([&](State& s) {
    s.printers.push_back(Printer(id));
    SZELStatusInfo status{};
    status.nVersion = 0x40000;
    status.ePrinterStatus = 0x10;
    status.stPrinterInfo = Printer(id);
    s.status[static_cast<std::uint32_t>(id)] = status;
  });
}

int CountCalls(const std::string& name, std::uint32_t printer) {
  std::lock_guard lk(g_lock);
  int n = 0;
  for (const Call& c : g_state.calls)
    if (c.name == name && (printer == 0 || c.printer == printer)) ++n;
  return n;
}

int FireEvent(std::uint32_t printer, bool on, std::int32_t event_id, std::int32_t flags) {
  ZELClientEventFunction f;
  {
    std::lock_guard lk(g_lock);
    f = g_state.event;
  }
  if (!f) return zel::ZELERROR_NO_OBJECT;
  SZELEventInfo event{};
  event.eID = event_id;
  event.eType = flags;
  CZELVariant v;
  v.Set(cpstag::kEvents, sizeof event, 1, &event);
  return f(printer, on ? 1 : 0, &v, nullptr);
}

int FireStateChange(std::uint32_t printer, std::uint32_t now, std::uint32_t before) {
  ZELClientNotifyFunction f;
  {
    std::lock_guard lk(g_lock);
    f = g_state.status_change;
  }
  if (!f) return zel::ZELERROR_NO_OBJECT;
  auto records = std::make_unique<SZELStatusInfo[]>(2);
  std::memset(records.get(), 0, 2 * sizeof(SZELStatusInfo));
  records[0].ePrinterStatus = now;
  records[1].ePrinterStatus = before;
  CZELVariant v;
  v.Set(cpstag::kStatusAll, sizeof(SZELStatusInfo), 2, records.get());
  return f(printer, &v);
}

}  // namespace fakecore

using fakecore::g_lock;
using fakecore::g_state;
using fakecore::Record;

extern "C" {

int ZEL_ClientInit(std::int32_t) {
  std::lock_guard lk(g_lock);
  g_state.initialised = true;
  Record("Init");
  return 0;
}

int ZEL_ClientRelease() {
  std::lock_guard lk(g_lock);
  g_state.initialised = false;
  g_state.event = nullptr;
  g_state.printing = nullptr;
  g_state.status_change = nullptr;
  Record("Release");
  return 0;
}

int ZEL_ClientGetStatus(std::uint32_t printer, CZELVariant* variant) {
  std::unique_lock lk(g_lock);
  if (!variant) return zel::ZELERROR_PARAMETER;
  Record("GetStatus", printer, static_cast<std::int32_t>(variant->GetTag()));
  ++g_state.status_reads_waiting;
  fakecore::g_changed.notify_all();
  fakecore::g_changed.wait(lk, [] { return !g_state.hold_status; });
  --g_state.status_reads_waiting;
  auto it = g_state.status.find(printer);
  if (it == g_state.status.end()) return zel::ZELERROR_NO_OBJECT;
  const SZELStatusInfo& s = it->second;
  const std::uint32_t tag = variant->GetTag();
  variant->Clear();
  switch (tag) {
    case cpstag::kStatusAll:
      return variant->Set(tag, sizeof s, 1, &s);
    case cpstag::kState:
      return variant->Set(tag, 4, 1, &s.ePrinterStatus);
    case cpstag::kEvents:
      return variant->Set(tag, sizeof(SZELEventInfo), 32, s.stEvent);
    case cpstag::kProgress:
      return variant->Set(tag, sizeof s.stProgress, 1, &s.stProgress);
    case cpstag::kPrinterInfo:
      return variant->Set(tag, sizeof s.stPrinterInfo, 1, &s.stPrinterInfo);
    case cpstag::kOption:
      return variant->Set(tag, sizeof s.stOption, 1, &s.stOption);
    default:
      return zel::ZELERROR_PARAMETER;
  }
}

static int PrinterList(CZELVariant* out, const char* name) {
  std::lock_guard lk(g_lock);
  if (!out) return zel::ZELERROR_PARAMETER;
  Record(name);
  if (g_state.printer_list_result != 0) return g_state.printer_list_result;
  out->Clear();
  if (g_state.printers.empty()) return 0;
  return out->Set(cpstag::kPrinterInfo, sizeof(SZELPrinterInfo), static_cast<int>(g_state.printers.size()),
                  g_state.printers.data());
}

int ZEL_ClientGetRegisteredPrinters(std::uint32_t, CZELVariant* out) { return PrinterList(out, "GetPrinters"); }
int ZEL_ClientGetSavedPrinters(std::uint32_t, CZELVariant* out) { return PrinterList(out, "GetSavedPrinters"); }

int ZEL_ClientAddBoostObserver(std::int32_t type, const void* function) {
  std::lock_guard lk(g_lock);
  Record("AddBoostObserver", 0, type);
  if (type == ZELClientNotifyType_Event)
    g_state.event = *static_cast<const ZELClientEventFunction*>(function);
  else if (type == ZELClientNotifyType_Printing)
    g_state.printing = *static_cast<const ZELClientNotifyFunction*>(function);
  else if (type == ZELClientNotifyType_Status)
    g_state.status_change = *static_cast<const ZELClientNotifyFunction*>(function);
  return 0;
}

int ZEL_ClientRemoveAllObservers() {
  std::lock_guard lk(g_lock);
  Record("RemoveAllObservers");
  g_state.event = nullptr;
  g_state.printing = nullptr;
  g_state.status_change = nullptr;
  return 0;
}

int ZEL_ClientBeginUtilization() {
  std::lock_guard lk(g_lock);
  ++g_state.utilization;
  Record("BeginUtilization");
  return 0;
}

int ZEL_ClientQuitUtilization() {
  std::lock_guard lk(g_lock);
  --g_state.utilization;
  Record("QuitUtilization");
  return 0;
}

int ZEL_ClientSetEventReceiver(std::uint32_t printer, std::int32_t flag) {
  std::lock_guard lk(g_lock);
  Record("SetEventReceiver", printer, flag);
  return 0;
}

int ZEL_ClientConnectPrinter(std::uint32_t printer) {
  std::lock_guard lk(g_lock);
  Record("ConnectPrinter", printer);
  return 0;
}

int ZEL_ClientReplyEvent(std::uint32_t printer, CZELVariant* reply) {
  std::lock_guard lk(g_lock);
  std::int32_t button = 0;
  if (reply && reply->GetData() && reply->GetDataSize() == static_cast<int>(sizeof(SZELEventReplyInfo)))
    button = static_cast<const SZELEventReplyInfo*>(reply->GetData())->eReplyButtonID;
  int rc = 0;
  if (!g_state.reply_results.empty()) {
    rc = g_state.reply_results.front();
    g_state.reply_results.erase(g_state.reply_results.begin());
  }
  Record(rc == 0 ? "ReplyEvent" : "ReplyEventFailed", printer, button);
  return rc;
}

int ZEL_ClientCtrlPrintStatus(std::uint32_t printer, const char16_t*, std::int32_t kind, std::int32_t,
                              const char16_t*) {
  std::lock_guard lk(g_lock);
  Record("CtrlPrintStatus", printer, kind);
  return 0;
}

int ZEL_ClientUpdateStatus(std::uint32_t printer) {
  std::lock_guard lk(g_lock);
  Record("UpdateStatus", printer);
  return 0;
}

int ZEL_ClientSendPrintData(std::uint32_t printer, const char16_t*, std::int32_t, const void*, std::int32_t,
                            const char16_t* image, std::int32_t) {
  std::lock_guard lk(g_lock);
  int rc = 0;
  if (!g_state.send_results.empty()) {
    rc = g_state.send_results.front();
    g_state.send_results.erase(g_state.send_results.begin());
  }
  Record(image ? "SendPrintData" : "SendPrintDataInfoOnly", printer, rc);
  return rc;
}

int ZEL_ClientGetLocalIP(std::uint32_t printer, std::uint32_t* out) {
  std::lock_guard lk(g_lock);
  if (!out) return zel::ZELERROR_PARAMETER;
  Record("GetLocalIP", printer);
  *out = g_state.local_ip;
  return 0;
}

}  // extern "C"
