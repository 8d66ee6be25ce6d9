#pragma once
// The client module's RPC interface on "\Pipe\QM8200_CLIENT_RPC_SERVER" (40
// procedures) and the callback interface every client interface library
// serves on "\Pipe\QM8200_CLIENT_RPC_CLIENT_<callback index>" (one
// procedure), declared once for the module, the library and the tests.
//
// A variant travels in a request as tag, element size, element count and a
// byte block of element size x element count bytes; a variant out comes
// back as element size, element count and the array the server sized.
#include <cstdint>
#include <string>

#include "platform/rpc_procedure.h"
#include "station/station_core.h"

namespace clientrpc {

using namespace zel::rpc;

inline constexpr InterfaceId kInterfaceId = MakeInterfaceId("b0b55be4-05e4-45a1-906e-0dce440cac82", 1, 0);
inline constexpr std::uint32_t kProcedureCount = 40;
inline constexpr const char16_t* kEndpoint = u"\\Pipe\\QM8200_CLIENT_RPC_SERVER";
inline constexpr const char16_t* kProtocolSequence = u"ncacn_np";

inline constexpr InterfaceId kCallbackInterfaceId = MakeInterfaceId("0ddfc8b5-77da-4311-a569-7de289f3bb43", 1, 0);
inline constexpr std::uint32_t kCallbackProcedureCount = 1;
inline constexpr const char16_t* kCallbackEndpointPrefix = u"\\Pipe\\QM8200_CLIENT_RPC_CLIENT_";
inline constexpr const char16_t* kCallbackEndpointFormat = u"\\Pipe\\QM8200_CLIENT_RPC_CLIENT_%d";

inline std::u16string CallbackEndpoint(std::int32_t index) {
  std::u16string text = kCallbackEndpointPrefix;
  for (char c : std::to_string(index)) text.push_back(static_cast<char16_t>(c));
  return text;
}

// Longest text of each string of the callback binding record.
inline constexpr std::size_t kBindingTextMax = 256;

using Long = In<std::int32_t>;
using LongOut = InOut<std::int32_t>;
using Text = WString<kBindingTextMax>;

// The module's procedures. A variant in is Long tag, Long size, Long
// count, Block; a variant out is SizedOut.
using GetCallbackIndex = Proc<0, LongOut>;
// Protocol sequence, network address, endpoint, callback index, 64-bit value.
using RegisterCallback = Proc<1, Text, Text, Text, Long, In<std::uint64_t>>;
using UnregisterCallback = Proc<2, Long>;
using GetClientIndex = Proc<3, LongOut>;
using BeginUtilization = Proc<4>;
using QuitUtilization = Proc<5>;
using ConnectPrinter = Proc<6, Long>;
using GetStatus = Proc<7, Long, Long, SizedOut>;
using GetStatusDirectly = Proc<8, Long, Long, SizedOut>;
using UpdateStatus = Proc<9, Long>;
// Answers 1 or 0.
using IsConnected = Proc<10, Long>;
using SearchPrinterID = Proc<11, Long, WChars<64>, LongOut>;
// Notify type, client index, observer mode, callback index.
using AddObserver = Proc<12, Long, Long, Long, Long>;
using RemoveObserver = Proc<13, Long, Long, Long>;
using RemoveAllObservers = Proc<14, Long, Long>;
using GetPollingInterval = Proc<15, Long>;
using BeginPrint = Proc<16, Long>;
using EndPrint = Proc<17, Long>;
using RegisterPrinter = Proc<18, Long>;
using UnregisterPrinter = Proc<19, Long>;
using GetPrinterState = Proc<20, Long, LongOut>;
using GetLocalIP = Proc<21, Long, LongOut>;
using SetLocalIP = Proc<22, Long, Long>;
// List kind (0 all, 1 registered, 2 saved), filter, the list.
using GetPrinters = Proc<23, Long, Long, SizedOut>;
using SearchNewPrinter = Proc<24, Long, SizedOut>;
// Printer, element size, element count, data.
using ReplyEvent = Proc<25, Long, Long, Long, Block>;
using SetEventReceiver = Proc<26, Long, Long>;
// Printer, order ID, tag (in and out), size, count, data, reply, client index.
using OrderMaintenance = Proc<27, Long, Long, LongOut, Long, Long, Block, SizedOut, Long>;
// Printer, order ID, tag, size, count, data, client index, callback index.
using OrderMaintenanceAsync = Proc<28, Long, Long, Long, Long, Long, Block, Long, Long>;
using CtrlPCTime = Proc<29, Long, Enum16, InOut<std::int64_t>>;
// Printer, lock type, client index.
using Lock = Proc<30, Long, Enum16, Long>;
using Unlock = Proc<31, Long, Enum16, Long>;
using StartCtrlPC = Proc<32, InRef<ZELClientTargetInfo>, Long>;
using Checkup = Proc<33, Long, Long, Long>;
// Printer, data kind, byte count, data, client index.
using SendProductData = Proc<34, Long, Enum16, Long, Block, Long>;
// Printer, product ID, page kind, byte count, page, data kind, byte count,
// print data, argument, client index.
using SendPrintData = Proc<35, Long, WChars<64>, Enum16, Long, Block, Enum16, Long, Block, Long, Long>;
using CtrlPrintStatus = Proc<36, Long, WChars<64>, Enum16, Long, WChars<512>, Long>;
// Printer, request, tag, size, count, data, client index.
using PrinterRequest = Proc<37, Long, Enum16, Long, Long, Long, Block, Long>;
using OrderUniversal = Proc<38, Long, Long, LongOut, Long, Long, Block, SizedOut, Long>;
using OrderUniversalAsync = Proc<39, Long, Long, Long, Long, Long, Block, Long, Long>;

// The callback procedure: printer, notify type, tag, element size, element
// count, data.
using ClientCallback = Proc<0, Long, Long, Long, Long, Long, Block>;

// The two interfaces as a client names them.
inline constexpr Interface kClientInterface{kInterfaceId, nullptr, kProcedureCount};
inline constexpr Interface kCallbackClientInterface{kCallbackInterfaceId, nullptr, kCallbackProcedureCount};

// Whether a conformant array of size x count elements (computed in 64
// bits) is exactly the bytes that arrived; a negative size or count never is.
inline bool ArrayMatches(std::int32_t size, std::int32_t count, std::uint32_t bytes) {
  if (size < 0 || count < 0) return false;
  return static_cast<std::uint64_t>(size) * static_cast<std::uint64_t>(count) == bytes;
}

}  // namespace clientrpc
