/*
 * Answers the client module's functions from one global state behind one lock. A test prepares the
 * state through With or AddPrinter, the code under test calls the C functions, and these log what
 * they were given and return either 0 or a result the test has queued. Changes are announced on a
 * condition variable, which is how WaitUntil notices a call made on another thread. In the other
 * direction, the Fire functions copy a registered observer under the lock and run it after letting
 * go, so an observer may call the module again.
 */
#include "stationagent/tests/fake_client_module.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "common/errors.h"
#include "common/page_info.h"
#include "common/variant.h"
#include "station/station_core.h"

namespace fakecore {

namespace {

// Not recursive: code that holds it must not call With, Calls, CountCalls, AddPrinter or a module
// function, or it blocks on itself.
std::mutex g_lock;
// Serves two kinds of waiter, tests in WaitUntil and status reads held by hold_status, hence
// notify_all rather than notify_one.
std::condition_variable g_changed;
State g_state;

// Touches no shared state, so it may be called with or without the lock.
Call MakeCall(const char* name, std::uint32_t printer, std::int32_t value, std::u16string product = {},
              std::int32_t extra = 0, bool flag = false, std::u16string name2 = {}) {
  Call c;
  c.name = name;
  c.printer = printer;
  c.value = value;
  c.product = std::move(product);
  c.extra = extra;
  c.flag = flag;
  c.name2 = std::move(name2);
  return c;
}

// The caller must hold g_lock. The notification is sent under the lock, and a waiter goes on once
// the caller has released it.
void Record(const char* name, std::uint32_t printer = 0, std::int32_t value = 0) {
  g_state.calls.push_back(MakeCall(name, printer, value));
  g_changed.notify_all();
}

// Same rule as Record, for calls that carry more than a printer and a value.
void RecordCall(Call call) {
  g_state.calls.push_back(std::move(call));
  g_changed.notify_all();
}

// The next result for a call of that name (0 once used up).
int NextResult(const std::string& name) {
  // The caller must hold g_lock. Results are taken from the front: with {5, 0} queued for "Lock",
  // the first call gets 5, and the second and all later ones get 0.
  auto it = g_state.results.find(name);
  if (it == g_state.results.end() || it->second.empty()) return 0;
  const int rc = it->second.front();
  it->second.erase(it->second.begin());
  return rc;
}

// Stops at the terminator or after max characters, whichever comes first, so a completely filled
// field needs no terminator. Null gives an empty string.
std::u16string Text(const char16_t* text, std::size_t max) {
  std::u16string out;
  for (std::size_t i = 0; text && i < max && text[i]; ++i) out.push_back(text[i]);
  return out;
}

}  // namespace

// f runs with g_lock held and must stay clear of the helpers that take it. The notification
// afterwards lets held status reads see that hold_status was cleared.
void With(const std::function<void(State&)>& f) {
  std::lock_guard lk(g_lock);
  f(g_state);
  g_changed.notify_all();
}

// pred is evaluated under the lock, at the start and after each wake-up, so it may read the state
// directly but must not call CountCalls or Calls.
bool WaitUntil(const std::function<bool(State&)>& pred, int timeout_ms) {
  std::unique_lock lk(g_lock);
  return g_changed.wait_for(lk, std::chrono::milliseconds(timeout_ms), [&] { return pred(g_state); });
}

// To be called when no status read is being held: the reset zeroes status_reads_waiting, and a
// read still inside would decrement it afterwards.
void Reset() {
  std::lock_guard lk(g_lock);
  g_state = State{};
}

SZELPrinterInfo Printer(std::int32_t id) {
  SZELPrinterInfo p{};
  p.nSerial = id;
  p.nPaperMaxWidth = 152;
  // Only the last digit of the ID goes into the name: printer 12 is called "QM-8200 #2", as is
  // printer 2. Tests should tell printers apart by nSerial.
  const std::u16string name = u"QM-8200 #" + std::u16string(1, static_cast<char16_t>(u'0' + id % 10));
  // The extra character copies the terminator as well.
  std::memcpy(p.szPrinterName, name.c_str(), (name.size() + 1) * sizeof(char16_t));
  return p;
}

// The list entry and the status are added under one lock, so no caller sees a printer in the list
// without its status. Adding an ID twice gives two list entries but one status.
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

// Returns copies, which stay valid while other threads go on recording.
std::vector<Call> Calls(const std::string& name) {
  std::lock_guard lk(g_lock);
  std::vector<Call> out;
  for (const Call& c : g_state.calls)
    if (c.name == name) out.push_back(c);
  return out;
}

// Printer 0 matches every printer. Where a function logs failures under a name of its own, such as
// "LockFailed", counting "Lock" gives the successes only.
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
    // The copy is called after the lock is released. An observer that answers with
    // ZEL_ClientReplyEvent takes g_lock itself and would otherwise block for good.
    f = g_state.event;
  }
  // Without a registered observer the notice is not delivered, and the test sees that from the
  // result.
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
  // The observer gets both states in one variant of two records: index 0 is the new state and
  // index 1 the previous one.
  auto records = std::make_unique<SZELStatusInfo[]>(2);
  std::memset(records.get(), 0, 2 * sizeof(SZELStatusInfo));
  records[0].ePrinterStatus = now;
  records[1].ePrinterStatus = before;
  CZELVariant v;
  v.Set(cpstag::kStatusAll, sizeof(SZELStatusInfo), 2, records.get());
  return f(printer, &v);
}

// Expects a call logged by ZEL_ClientSendPrintData, where extra is the page number and flag the
// end-page mark. The page file name is generated again from these, so it fits the page that was
// sent.
SZELPrintProgressInfo ProgressRecord(const Call& sent, std::int32_t printed, std::int32_t copies) {
  SZELPrintProgressInfo r{};
  // At most 63 characters are copied into the zeroed record, which leaves a terminator behind
  // them.
  std::memcpy(r.szProductID, sent.product.data(), std::min<std::size_t>(sent.product.size(), 63) * sizeof(char16_t));
  char16_t name[512] = {};
  zel::GeneratePageInfoFileName(sent.product.c_str(), 1, sent.extra, sent.flag, name);
  std::memcpy(r.szPageFileName, name, 63 * sizeof(char16_t));
  r.nCopiesPrinted = printed;
  r.nCopiesToPrint = copies;
  return r;
}

// size is the byte size of the single record; the tag is passed on unchecked.
int FireJobNotice(std::uint32_t printer, std::uint32_t tag, const void* record, int size) {
  ZELClientNotifyFunction f;
  {
    std::lock_guard lk(g_lock);
    f = g_state.printing;
  }
  if (!f) return zel::ZELERROR_NO_OBJECT;
  CZELVariant v;
  v.Set(tag, size, 1, record);
  return f(printer, &v);
}

}  // namespace fakecore

using fakecore::g_lock;
using fakecore::g_state;
using fakecore::MakeCall;
using fakecore::NextResult;
using fakecore::Record;
using fakecore::RecordCall;
using fakecore::Text;

extern "C" {

int ZEL_ClientInit(std::int32_t) {
  std::lock_guard lk(g_lock);
  g_state.initialised = true;
  Record("Init");
  return 0;
}

// The observers are dropped along with the session, so a Fire call after this returns
// ZELERROR_NO_OBJECT.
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
  // A unique_lock, because the wait below has to release the mutex while the read is held.
  std::unique_lock lk(g_lock);
  if (!variant) return zel::ZELERROR_PARAMETER;
  Record("GetStatus", printer, static_cast<std::int32_t>(variant->GetTag()));
  // Lets a test wait until a read has really arrived before it changes the state or starts the
  // next step.
  ++g_state.status_reads_waiting;
  fakecore::g_changed.notify_all();
  // The lock is free during this wait, so other calls go on. The status is looked up only
  // afterwards, and a held read therefore answers with what the test has set in the meantime.
  fakecore::g_changed.wait(lk, [] { return !g_state.hold_status; });
  --g_state.status_reads_waiting;
  auto it = g_state.status.find(printer);
  if (it == g_state.status.end()) return zel::ZELERROR_NO_OBJECT;
  const SZELStatusInfo& s = it->second;
  // Kept in a local because the variant is cleared before the tag selects the answer.
  const std::uint32_t tag = variant->GetTag();
  variant->Clear();
  switch (tag) {
    case cpstag::kStatusAll:
      return variant->Set(tag, sizeof s, 1, &s);
    case cpstag::kState:
      return variant->Set(tag, 4, 1, &s.ePrinterStatus);
    case cpstag::kEvents:
      // All 32 event slots are handed over, whether in use or not.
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

// Both list functions share the same printers and the same forced result; only the logged name
// tells them apart. A forced failure leaves the variant as it was, while an empty list clears it
// and returns 0.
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

// The pointer leads to a function object whose type depends on the notification type, so each cast
// must match its case. The object is copied, and the caller's own need not outlive the call.
// Another type is logged and answered with 0 but stores nothing.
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
  // Goes up here and down in ZEL_ClientQuitUtilization, so balanced use brings it back to 0.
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
  // The button is read only if the data has exactly the size of a reply record; otherwise 0 is
  // logged.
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

int ZEL_ClientCtrlPrintStatus(std::uint32_t printer, const char16_t* product, std::int32_t kind,
                              std::int32_t cancel_kind, const char16_t* text) {
  std::lock_guard lk(g_lock);
  const int rc = NextResult("CtrlPrintStatus");
  // A failure keeps the name here and is marked by flag instead. The value is the kind, extra the
  // cancel kind and name2 the text.
  RecordCall(fakecore::MakeCall("CtrlPrintStatus", printer, kind, Text(product, 64), cancel_kind, rc != 0, Text(text, 512)));
  return rc;
}

int ZEL_ClientLock(std::uint32_t printer, std::int32_t lock_type) {
  std::lock_guard lk(g_lock);
  // The queued result decides the logged name too: with {7} queued, the first call is logged as
  // "LockFailed" and the next as "Lock".
  const int rc = NextResult("Lock");
  Record(rc == 0 ? "Lock" : "LockFailed", printer, lock_type);
  return rc;
}

int ZEL_ClientUnlock(std::uint32_t printer, std::int32_t lock_type) {
  std::lock_guard lk(g_lock);
  const int rc = NextResult("Unlock");
  Record(rc == 0 ? "Unlock" : "UnlockFailed", printer, lock_type);
  return rc;
}

int ZEL_ClientSendProductData(std::uint32_t printer, std::int32_t, const void* data) {
  std::lock_guard lk(g_lock);
  const int rc = NextResult("SendProductData");
  if (!data) return zel::ZELERROR_PARAMETER;
  const auto* product = static_cast<const SZELProductInfo*>(data);
  // The value holds the print quality and extra the order ID.
  RecordCall(fakecore::MakeCall(rc == 0 ? "SendProductData" : "SendProductDataFailed", printer, product->ePrintQuality,
                            Text(product->strProductID, 64), product->nOrderID));
  return rc;
}

int ZEL_ClientPrinterRequestEx(std::uint32_t printer, std::int32_t type, CZELVariant* data) {
  std::lock_guard lk(g_lock);
  const int rc = NextResult("PrinterRequestEx");
  std::int32_t order = 0;
  // Only a block with this tag and size supplies the order number, from its first four bytes. For
  // other data extra stays 0.
  if (data && data->GetData() && data->GetTag() == 9030 && data->GetDataSize() == 24)
    std::memcpy(&order, data->GetData(), sizeof order);
  RecordCall(fakecore::MakeCall(rc == 0 ? "PrinterRequestEx" : "PrinterRequestExFailed", printer, type, u"", order));
  return rc;
}

int ZEL_ClientUpdateStatus(std::uint32_t printer) {
  std::lock_guard lk(g_lock);
  Record("UpdateStatus", printer);
  return 0;
}

int ZEL_ClientSendPrintData(std::uint32_t printer, const char16_t* product, std::int32_t, const void* page,
                            std::int32_t, const char16_t* image, std::int32_t) {
  std::lock_guard lk(g_lock);
  int rc = 0;
  if (!g_state.send_results.empty()) {
    rc = g_state.send_results.front();
    g_state.send_results.erase(g_state.send_results.begin());
  }
  // The result is logged as the value and the name stays the same on failure; the name differs
  // only by whether an image was given.
  fakecore::Call call = fakecore::MakeCall(image ? "SendPrintData" : "SendPrintDataInfoOnly", printer, rc, Text(product, 64));
  if (page) {
    const auto* record = static_cast<const SZELPageInfo*>(page);
    // ProgressRecord later builds the page file name from these two fields.
    call.extra = record->nPageNo;
    call.flag = record->bEndPage != 0;
  }
  call.name2 = Text(image, 1024);
  RecordCall(std::move(call));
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
