/*
 * Plays the agent's end of the SDK's RPC interface inside the test process. The stub table leads
 * an incoming procedure to a small function that logs its number, looks up the result the test set
 * and fills the out values from fixed numbers, the globals or the fields of Agent(). Connect keeps
 * the endpoint the SDK names, and the callback methods bind to that endpoint, so the SDK has to
 * connect before a test calls back.
 */
#include "ordersdk/tests/stand_in_agent.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/rpc_binding.h"
#include "platform/rpc_server_runtime.h"
#include "stationagent/sdk_interface.h"

using namespace zel::rpc;
namespace sdk = cpssdk;

namespace sdktest {
namespace {

// Guards the globals below, which RPC calls and the test both touch. It is not recursive: a
// handler has to be done with Record, which takes it too, before it locks.
std::mutex g_mu;
std::vector<int> g_calls;
std::map<int, int> g_answers;
// No printer has index -1, so the list fails nowhere until FailListAt is called.
int g_fail_index = -1, g_fail_result = 0;
SZELPagePrintInfo g_page{};
std::u16string g_image;
SZELSize g_mm{};
std::u16string g_endpoint;
std::int32_t g_connected = 0;
SZELPrinterInfo g_printer{};

// Logs the call in order of arrival, repeats included, and returns the set answer or 0. The lock
// ends with the return, so callers may lock again.
int Record(int proc) {
  std::lock_guard lk(g_mu);
  g_calls.push_back(proc);
  auto it = g_answers.find(proc);
  return it == g_answers.end() ? 0 : it->second;
}

// Counts before it stores: with next_index at 0 the first client gets 1, the second 2. A failing
// answer uses up an index as well.
std::int32_t GetClientIndex(std::uint32_t* index) {
  const int rc = Record(0);
  *index = static_cast<std::uint32_t>(++Agent().next_index);
  return rc;
}
// The endpoint is copied, as the record belongs to the running call, and it is kept even when the
// answer is a failure.
std::int32_t Connect(const _SZELRpcBindingInfo* record) {
  const int rc = Record(1);
  std::lock_guard lk(g_mu);
  g_endpoint = record->pszEndpoint;
  g_connected = static_cast<std::int32_t>(record->nClientIndex);
  return rc;
}
std::int32_t Disconnect(std::int32_t) { return Record(2); }
std::int32_t BeforeDisconnect(std::int32_t) { return Record(3); }
std::int32_t OpenPrinter(std::int32_t, std::int32_t, std::uint8_t) { return Record(4); }
std::int32_t ClosePrinter(std::int32_t, std::int32_t) { return Record(5); }
// Procedure 7, not 6: slot 6 of the stub table is unused.
std::int32_t LockPrinterQue(std::int32_t, std::int32_t, std::uint8_t, std::int32_t* task) {
  const int rc = Record(7);
  *task = 41;
  return rc;
}
std::int32_t UnLockPrinterQue(std::int32_t, std::int32_t, std::int32_t) { return Record(8); }
std::int32_t GetPrinterNum(std::int32_t, std::int32_t* count) {
  const int rc = Record(9);
  *count = Agent().printer_count;
  return rc;
}
// FailListAt wins over an answer set for procedure 10 and leaves the record unwritten. Otherwise
// the serial grows with the index: a set serial of 500 is listed as 502 at index 2.
std::int32_t GetPrinterList(std::int32_t, std::int32_t index, SZELPrinterInfo* record) {
  int rc = Record(10);
  std::lock_guard lk(g_mu);
  if (index == g_fail_index) return g_fail_result;
  *record = g_printer;
  record->nSerial += index;
  return rc;
}
std::int32_t GetPrintCountInformation(std::int32_t, std::int32_t, std::int32_t* a, std::int32_t* b, std::int32_t* c,
                                      std::int32_t* d) {
  // Four different values, so a swap of two outs shows in a test.
  const int rc = Record(11);
  *a = 1, *b = 2, *c = 3, *d = 4;
  return rc;
}
std::int32_t SetPrinterEventReaction(std::int32_t, std::int32_t, const SZELEventInfo*, const SZELEventReplyInfo*) {
  return Record(12);
}
// Keeps copies, since the pointers are good only during the call. Of the two sizes only the
// second, mm, is kept.
std::int32_t PrintPage(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                       std::int32_t, std::int32_t, const SZELSize*, const SZELSize* mm, const SZELPagePrintInfo* page,
                       std::int32_t, const char16_t* name, std::int32_t, std::int32_t* page_id) {
  const int rc = Record(13);
  std::lock_guard lk(g_mu);
  g_page = *page;
  g_image = name;
  g_mm = *mm;
  *page_id = 77;
  return rc;
}
std::int32_t PrintCancel(std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return Record(14); }
std::int32_t MoveUpSorterTray(std::int32_t, std::int32_t, std::int32_t) { return Record(15); }
std::int32_t GetPrinterInformation(std::int32_t, std::int32_t, std::int32_t tag, std::int32_t size,
                                   std::uint8_t* data) {
  // A set failure returns before the buffer is touched. Tag 1100 asks for 160 bytes but fills only
  // the first 32, the eight loaded kinds.
  const int rc = Record(20);
  if (rc != 0) return rc;
  if (tag == 1009) {
    if (size < static_cast<std::int32_t>(sizeof(SZELPrinterInfo))) return -1004;
    std::lock_guard lk(g_mu);
    std::memcpy(data, &g_printer, sizeof(SZELPrinterInfo));
  } else if (tag == 1100) {
    if (size < 160) return -1004;
    std::memcpy(data, Agent().loaded_kinds, sizeof Agent().loaded_kinds);
  }
  return 0;
}

RpcStatus Unused(Reader&, Writer&) { return kRpcProcnumOutOfRange; }

// The position is the procedure number and has to agree with the number its handler gives Record;
// GetPrinterInformation, for one, stands at 20.
const ServerStub kStubs[] = {
    sdk::GetClientIndex::Stub<&GetClientIndex>,
    sdk::Connect::Stub<&Connect>,
    sdk::Disconnect::Stub<&Disconnect>,
    sdk::BeforeDisconnect::Stub<&BeforeDisconnect>,
    sdk::OpenPrinter::Stub<&OpenPrinter>,
    sdk::ClosePrinter::Stub<&ClosePrinter>,
    {&Unused, 64},
    sdk::LockPrinterQue::Stub<&LockPrinterQue>,
    sdk::UnLockPrinterQue::Stub<&UnLockPrinterQue>,
    sdk::GetPrinterNum::Stub<&GetPrinterNum>,
    sdk::GetPrinterList::Stub<&GetPrinterList>,
    sdk::GetPrintCountInformation::Stub<&GetPrintCountInformation>,
    sdk::SetPrinterEventReaction::Stub<&SetPrinterEventReaction>,
    sdk::PrintPage::Stub<&PrintPage>,
    sdk::PrintCancel::Stub<&PrintCancel>,
    sdk::MoveUpSorterTray::Stub<&MoveUpSorterTray>,
    {&Unused, 64},
    {&Unused, 64},
    {&Unused, 64},
    {&Unused, 64},
    sdk::GetPrinterInformation::Stub<&GetPrinterInformation>,
    {&Unused, 64},
    {&Unused, 64},
};
// Catches a missing or extra row, but not two rows exchanged.
static_assert(std::size(kStubs) == sdk::kProcedureCount);
const Interface kServer{sdk::kInterfaceId, kStubs, sdk::kProcedureCount};

// A call on the connected SDK's callback endpoint.
template <class P, class... A>
long Callback(std::int32_t* result, A... args) {
  // The endpoint is copied and the lock released before the call: if the SDK calls the agent from
  // its callback, Record needs g_mu.
  std::u16string endpoint;
  {
    std::lock_guard lk(g_mu);
    endpoint = g_endpoint;
  }
  std::u16string text;
  RpcStatus st = ComposeStringBinding(nullptr, sdk::kProtocolSequence, u"", endpoint.c_str(), nullptr, &text);
  if (st != kRpcOk) return st;
  RpcBinding b = nullptr;
  st = BindingFromStringBinding(text.c_str(), &b);
  if (st != kRpcOk) return st;
  st = P::Call(b, sdk::kCallbackClientInterface, result, args...);
  // Freed whether or not the call succeeded; st still holds the call's status.
  BindingFree(&b);
  return st;
}

}  // namespace

StandIn& Agent() {
  static StandIn agent;
  return agent;
}

bool StandIn::Start() {
  if (ServerUseEndpoint(sdk::kProtocolSequence, 10, sdk::kEndpoint) != kRpcOk) return false;
  if (ServerRegisterInterface(&kServer) != kRpcOk) return false;
  const RpcStatus st = ServerListen(1, 1234, true);
  // A runtime that already listens in this process serves the new interface too, so that counts as
  // started.
  return st == kRpcOk || st == kRpcAlreadyListening;
}

// Log, answers and last values outlive a stop.
void StandIn::Stop() {
  ServerStopListening(nullptr);
  ServerUnregisterInterface(&kServer, true);
}

std::vector<int> StandIn::Calls() {
  std::lock_guard lk(g_mu);
  return g_calls;
}
// Empties only the log; answers and the failing index stay.
void StandIn::ClearCalls() {
  std::lock_guard lk(g_mu);
  g_calls.clear();
}
// Holds for later calls of the procedure until set again.
void StandIn::Answer(int proc, int result) {
  std::lock_guard lk(g_mu);
  g_answers[proc] = result;
}
void StandIn::FailListAt(int index, int result) {
  std::lock_guard lk(g_mu);
  g_fail_index = index;
  g_fail_result = result;
}
std::vector<std::uint8_t> StandIn::LastPage() {
  std::lock_guard lk(g_mu);
  const auto* p = reinterpret_cast<const std::uint8_t*>(&g_page);
  return std::vector<std::uint8_t>(p, p + sizeof g_page);
}
// Copies sizeof(SZELPrinterInfo) bytes, so the caller's buffer must hold that many.
void StandIn::SetPrinter(const void* record608) {
  std::lock_guard lk(g_mu);
  std::memcpy(&g_printer, record608, sizeof g_printer);
}
std::u16string StandIn::LastImageName() {
  std::lock_guard lk(g_mu);
  return g_image;
}
std::pair<int, int> StandIn::LastMm() {
  std::lock_guard lk(g_mu);
  return {g_mm.nWidth, g_mm.nHeight};
}
std::u16string StandIn::CallbackEndpoint() {
  std::lock_guard lk(g_mu);
  return g_endpoint;
}
std::int32_t StandIn::ConnectedIndex() {
  std::lock_guard lk(g_mu);
  return g_connected;
}

// The return value tells whether the RPC went through, *result what the SDK answered.
long StandIn::CallProgress(std::int32_t printer, std::int16_t type, std::int32_t task, std::int32_t page,
                           std::int32_t* result) {
  return Callback<sdk::CallbackProcessState>(result, printer, type, task, page);
}
// Copied into a typed local, as the caller's bytes need not be aligned for the record.
long StandIn::CallEvent(std::int32_t printer, std::uint8_t on, const void* event48, std::int32_t* result) {
  SZELEventInfo event;
  std::memcpy(&event, event48, sizeof event);
  return Callback<sdk::CallbackPrinterEvent>(result, printer, on, &event);
}
long StandIn::CallStateChange(std::int32_t printer, const void* now2992, const void* before2992,
                              std::int32_t* result) {
  auto now = std::make_unique<SZELStatusInfo>();
  auto before = std::make_unique<SZELStatusInfo>();
  std::memcpy(now.get(), now2992, sizeof *now);
  std::memcpy(before.get(), before2992, sizeof *before);
  return Callback<sdk::CallbackStateChange>(result, printer, now.get(), before.get());
}
long StandIn::CallAlive(std::int32_t value, std::int32_t* result) {
  return Callback<sdk::CallbackAlive>(result, value);
}

}  // namespace sdktest
