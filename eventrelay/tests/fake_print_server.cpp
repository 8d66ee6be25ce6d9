/*
 * Serves 22 print-server routines over RPC inside the test's own process. Each routine formats its
 * arguments as one text line and passes it to the live FakePrintServer, which it reaches through a
 * global. Record stores the line, counts the call, waits if the procedure is held and returns the
 * chosen answer, while the test reads and steers through the other methods. One mutex guards the
 * calls, counters, answer and hold flags, and one condition variable signals their changes.
 */
#include "eventrelay/tests/fake_print_server.h"

#include <chrono>

#include "common/rpc_binding_info.h"
#include "platform/text.h"
#include "printhub/service/print_server_interface.h"

namespace relaytest {

namespace {

using namespace printserver;

// The routines are plain functions with no context argument and find their object here. The latest
// constructed instance receives the calls, so keep only one alive at a time.
FakePrintServer* g_instance = nullptr;

std::string Req(const PSRequester* r) { return r ? std::to_string(r->nClientIP) : "null"; }
std::string Text(const char16_t* t, std::size_t n) { return zel::ToUtf8(zel::U16Field(t, n)); }
// Puts the procedure number in front: R2 for printer 3, nClientIP 7 and value 5 records "2 3 7 5",
// and a null requester gives "2 3 null 5".
std::int32_t Rec(int p, const std::string& line, bool* hold = nullptr) {
  return g_instance->Record(p, std::to_string(p) + " " + line, hold);
}
std::string P(std::int32_t p, const PSRequester* r) { return std::to_string(p) + " " + Req(r); }

std::int32_t R0(const PSRequester* r) { return Rec(0, Req(r)); }
std::int32_t R1(std::int32_t p, const PSRequester* r) { return Rec(1, P(p, r)); }
std::int32_t R2(std::int32_t p, const PSRequester* r, std::int32_t v) { return Rec(2, P(p, r) + " " + std::to_string(v)); }
std::int32_t R3(std::int32_t p, const PSRequester* r) { return Rec(3, P(p, r)); }
std::int32_t R4(std::int32_t p, const PSRequester* r, PSPrinterStatus* s, PSStatusKind k) {
  s->nServerState = 0x10;
  // Passes the flag's address, not its value, so that Record sees it change while it waits.
  return Rec(4, P(p, r) + " " + std::to_string(k), &g_instance->hold_status_);
}
std::int32_t R5(std::int32_t p, const PSRequester* r) { return Rec(5, P(p, r)); }
std::int32_t R6(std::int32_t p, const PSRequester* r, const char16_t* id) {
  return Rec(6, P(p, r) + " " + Text(id, kPSProductIdChars));
}
std::int32_t R7(std::int32_t p, const PSRequester* r) { return Rec(7, P(p, r)); }
std::int32_t R8(std::int32_t p, const PSRequester* r, PSCancelKind k, const char16_t* id, const char16_t* t) {
  return Rec(8, P(p, r) + " " + std::to_string(k) + " " + Text(id, kPSProductIdChars) + " " +
                    Text(t, kPSCancelTextChars));
}
std::int32_t R9(std::int32_t p, const PSRequester* r) { return Rec(9, P(p, r)); }
std::int32_t R10(const PSRequester* r, const std::uint8_t*, std::uint32_t n) {
  // Only the length of the data is recorded, so Calls() can't show which bytes arrived.
  return Rec(10, Req(r) + " " + std::to_string(n));
}
std::int32_t R11(std::int32_t p, const PSRequester* r) { return Rec(11, P(p, r)); }
std::int32_t R12(const std::int64_t* t) { return Rec(12, std::to_string(*t), &g_instance->hold_set_time_); }
std::int32_t R13(std::int64_t* t) {
  *t = 1234567;
  // With no arguments the line is "13 ", trailing space included, which an exact comparison must
  // allow for.
  return Rec(13, "");
}
std::int32_t R14(std::int32_t p, const PSRequester* r, const PSSorterRecord* s) {
  return Rec(14, P(p, r) + " " + std::to_string(s->nCommand));
}
std::int32_t R15(std::int32_t p, const PSRequester* r, const PSReplyRecord* reply) {
  return Rec(15, P(p, r) + " " + std::to_string(reply->nEventID));
}
std::int32_t R16(PSControlPcRecord* c) {
  c->nIP = 0x0A0B0C0D;
  return Rec(16, "");
}
std::int32_t R17(std::int32_t p, const PSRequester* r) { return Rec(17, P(p, r)); }
std::int32_t R18(std::int32_t p, const PSRequester* r, PSMagazineList* l) {
  l->entries[0].nValue = 0x40000;
  return Rec(18, P(p, r));
}
std::int32_t R19(std::int32_t p, const PSRequester* r, PSFirmwareVersion*) { return Rec(19, P(p, r)); }
std::int32_t R20(std::uint32_t ip, std::int32_t v, std::int32_t o, const std::uint8_t*, std::uint32_t n) {
  return Rec(20, std::to_string(ip) + " " + std::to_string(v) + " " + std::to_string(o) + " " + std::to_string(n));
}
std::int32_t R21(const PSRequester* r) { return Rec(21, Req(r)); }

// An entry's index must equal the number its routine passes to Rec: FeedSorter sits at index 14
// and R14 records 14. Otherwise calls would be listed and counted under the wrong procedure.
const zel::rpc::ServerStub kRoutines[kProcedureCount] = {
    DiscoveryServer::Stub<&R0>,        StartCheckup::Stub<&R1>,
    ExecuteCheckup::Stub<&R2>,         TerminateCheckup::Stub<&R3>,
    GetPrinterStatus::Stub<&R4>,       ReserveSendPrintData::Stub<&R5>,
    RequestProductPrint::Stub<&R6>,    CompleteSendPrintData::Stub<&R7>,
    CancelProductPrint::Stub<&R8>,     StartMaintenance::Stub<&R9>,
    ExecuteMaintenance::Stub<&R10>,    TerminateMaintenance::Stub<&R11>,
    SetTime::Stub<&R12>,               GetTime::Stub<&R13>,
    FeedSorter::Stub<&R14>,            ReceiveReply::Stub<&R15>,
    GetControlPcInfo::Stub<&R16>,      RebootPrinter::Stub<&R17>,
    GetMagazineList::Stub<&R18>,       GetFirmwareVersionInfo::Stub<&R19>,
    ExecuteUniversalOrder::Stub<&R20>, CommunicationErrorOccurred::Stub<&R21>,
};

zel::rpc::Interface g_interface{kInterfaceId, kRoutines, kProcedureCount};

}  // namespace

FakePrintServer::FakePrintServer(std::uint32_t procedures) {
  // Must precede Listen: a call can arrive at once, and the routines use g_instance without a null
  // check.
  g_instance = this;
  // The interface object outlives each instance, so the count is set every time. With 12, the
  // table ends before SetTime at index 12.
  g_interface.count = procedures;
  CRpcBindingInfo info;
  info.Set(u"ncacn_np", u"", kEndpoint);
  // Each step runs only if the one before it returned 1, so one failure leaves Serving() false.
  serving_ = server_.Initialize() == 1 && server_.Binding(&g_interface, info, 64) == 1 &&
             server_.Listen(1, 64, true) == 1;
}

FakePrintServer::~FakePrintServer() {
  // Held calls wait without a timeout, so both holds are lifted before the server is finalized.
  // g_instance is cleared last because calls still finishing need it.
  HoldStatus(false);
  HoldSetTime(false);
  server_.Finalize(true);
  g_instance = nullptr;
}

FakePrintServer* FakePrintServer::Instance() { return g_instance; }

void FakePrintServer::Answer(std::int32_t code) {
  std::lock_guard lk(lock_);
  answer_ = code;
}

std::vector<std::string> FakePrintServer::Calls() {
  std::lock_guard lk(lock_);
  return calls_;
}

void FakePrintServer::ClearCalls() {
  std::lock_guard lk(lock_);
  // The begun_ and ended_ counters stay, so WaitBegun still counts from construction: one call
  // before the clear and one after make 2.
  calls_.clear();
}

void FakePrintServer::HoldStatus(bool hold) {
  std::lock_guard lk(lock_);
  hold_status_ = hold;
  changed_.notify_all();
}

void FakePrintServer::HoldSetTime(bool hold) {
  std::lock_guard lk(lock_);
  hold_set_time_ = hold;
  changed_.notify_all();
}

bool FakePrintServer::WaitBegun(int procedure, int n) {
  std::unique_lock lk(lock_);
  return changed_.wait_for(lk, std::chrono::seconds(30), [&] { return begun_[procedure] >= n; });
}

int FakePrintServer::Running(int procedure) {
  std::lock_guard lk(lock_);
  return begun_[procedure] - ended_[procedure];
}

std::int32_t FakePrintServer::Record(int procedure, const std::string& line, bool* hold_flag) {
  std::unique_lock lk(lock_);
  calls_.push_back(line);
  ++begun_[procedure];
  changed_.notify_all();
  // Waiting gives up lock_, so other calls can be recorded and the test can change the flag. The
  // held call is already in calls_ and begun_, which lets WaitBegun notice it.
  if (hold_flag) changed_.wait(lk, [&] { return !*hold_flag; });
  ++ended_[procedure];
  changed_.notify_all();
  // Read after the hold, so an Answer() made meanwhile applies to the held call too.
  return answer_;
}

}  // namespace relaytest
