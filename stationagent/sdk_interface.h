#pragma once
// The print SDK's interface with StationAgent: the service's interface on
// "\Pipe\ZELCPS_02" (23 procedures) and the callback interface every SDK
// client serves on "\Pipe\NPC_02_<connection ID>" (4 procedures), declared
// once for both sides.
#include <cstdint>
#include <string>

#include "platform/rpc_procedure.h"
#include "stationagent/sdk_records.h"

namespace cpssdk {

using namespace zel::rpc;

inline constexpr InterfaceId kInterfaceId = MakeInterfaceId("ca925925-0819-4be5-a2ad-6a1c5c391d04", 1, 0);
inline constexpr std::uint32_t kProcedureCount = 23;
inline constexpr const char16_t* kEndpoint = u"\\Pipe\\ZELCPS_02";
inline constexpr const char16_t* kProtocolSequence = u"ncacn_np";

inline constexpr InterfaceId kCallbackInterfaceId = MakeInterfaceId("6547b979-3d59-4f36-9225-d6a890e83b8f", 1, 0);
inline constexpr std::uint32_t kCallbackProcedureCount = 4;
// The callback endpoint of a connection: the prefix and the ID in decimal.
inline constexpr const char16_t* kCallbackEndpointPrefix = u"\\Pipe\\NPC_02_";
inline constexpr const char16_t* kCallbackEndpointFormat = u"\\Pipe\\NPC_02_%d";
std::u16string CallbackEndpoint(std::int32_t connection);

// Longest text of each string of the binding record.
inline constexpr std::size_t kBindingTextMax = 256;

// The binding record by value: its three strings (none null), the client
// index and the 64-bit value.
struct BindingRecord {
  using Arg = const _SZELRpcBindingInfo*;
  struct Store {
    std::u16string protseq, address, endpoint;
    _SZELRpcBindingInfo record{};
  };
  using Text = WString<kBindingTextMax>;
  static constexpr std::uint64_t kMaxSize = 3 * Text::kMaxSize + sizeof(std::uint32_t) + sizeof(std::uint64_t);
  static RpcStatus Put(Writer& w, Arg p) {
    if (!p) return kRpcNullRefPointer;
    RpcStatus st = Text::Put(w, p->pszProtocolSequence);
    if (st == kRpcOk) st = Text::Put(w, p->pszNetworkAddress);
    if (st == kRpcOk) st = Text::Put(w, p->pszEndpoint);
    if (st != kRpcOk) return st;
    w.Value(p->nClientIndex);
    w.Value(p->llValue);
    return kRpcOk;
  }
  static bool Take(Reader& r, Store& s) {
    if (!Text::Take(r, s.protseq) || !Text::Take(r, s.address) || !Text::Take(r, s.endpoint)) return false;
    if (!r.Value(&s.record.nClientIndex) || !r.Value(&s.record.llValue)) return false;
    s.record.pszProtocolSequence = s.protseq.c_str();
    s.record.pszNetworkAddress = s.address.c_str();
    s.record.pszEndpoint = s.endpoint.c_str();
    return true;
  }
  static std::tuple<const _SZELRpcBindingInfo*> Pass(Store& s) { return {&s.record}; }
  static void PutOut(Writer&, Store&) {}
  static bool TakeOut(Reader&, Arg) { return true; }
};

using Long = In<std::int32_t>;
using LongOut = InOut<std::int32_t>;
using Byte = In<std::uint8_t>;

// The service's procedures.
using GetClientIndex = Proc<0, InOut<std::uint32_t>>;
using Connect = Proc<1, BindingRecord>;
using Disconnect = Proc<2, Long>;
using BeforeDisconnect = Proc<3, Long>;
using OpenPrinter = Proc<4, Long, Long, Byte>;
using ClosePrinter = Proc<5, Long, Long>;
using GetLockedTaskID = Proc<6, Long, Long, LongOut>;
using LockPrinterQue = Proc<7, Long, Long, Byte, LongOut>;
using UnLockPrinterQue = Proc<8, Long, Long, Long>;
using GetPrinterNum = Proc<9, Long, LongOut>;
using GetPrinterList = Proc<10, Long, Long, InOut<SZELPrinterInfo>>;
using GetPrintCountInformation = Proc<11, Long, Long, LongOut, LongOut, LongOut, LongOut>;
using SetPrinterEventReaction = Proc<12, Long, Long, InRef<SZELEventInfo>, InRef<SZELEventReplyInfo>>;
using PrintPage = Proc<13, Long, Long, Long, Long, Long, Long, Long, Long, InRef<SZELSize>, InRef<SZELSize>,
                       InRef<SZELPagePrintInfo>, Long, WChars<1024>, Long, LongOut>;
using PrintCancel = Proc<14, Long, Long, Long, Long>;
using MoveUpSorterTray = Proc<15, Long, Long, Long>;
using PrintStop = Proc<16, Long, Long>;
using PrintResume = Proc<17, Long, Long>;
using PrinterIsSelfOperation = Proc<18, Long, Byte, Long, InOut<std::uint8_t>>;
using GetPageInformation = Proc<19, Long, Long, Long, Long, SizedInOut>;
using GetPrinterInformation = Proc<20, Long, Long, Long, SizedInOut>;
using GetPrinterStatus = Proc<21, Long, Long, Long, SizedInOut>;
using ConnectPrinter = Proc<22, Long, Long>;

// The callback procedures.
using CallbackProcessState = Proc<0, Long, In<std::int16_t>, Long, Long>;
using CallbackPrinterEvent = Proc<1, Long, Byte, InRef<SZELEventInfo>>;
using CallbackStateChange = Proc<2, Long, InRef<SZELStatusInfo>, InRef<SZELStatusInfo>>;
using CallbackAlive = Proc<3, Long>;

// The two interfaces as a client names them.
extern const Interface kClientInterface;
extern const Interface kCallbackClientInterface;

}  // namespace cpssdk
