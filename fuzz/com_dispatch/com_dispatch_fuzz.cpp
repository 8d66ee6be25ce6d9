// A request or notification from a peer as LinkHost and LinkPeer receive it
// from a transport: whatever arrives, every handler gets records that lie
// within what arrived and texts that end within their fields, and a reply is
// one whole variant block given only with result 0.
//   byte 0: bit 0 LinkPeer instead of LinkHost, bit 1 a datagram (no text),
//           bit 2 over the local transport
//   byte 1: the command whose request text comes with the message
//   then the message
#include <cstring>
#include <filesystem>
#include <string>

#include "common/variant.h"
#include "fuzz/fuzz_support.h"
#include "link/common/com_request.h"
#include "link/common/tests/arrival_transport.h"
#include "link/linkhost/com_server_if.h"
#include "link/linkpeer/com_client_if.h"
#include "platform/text.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 20;

// The bytes a handler was given, read whole so that the sanitizer sees them.
volatile std::uint32_t g_sum = 0;
// The sum is stored through a volatile, so the loop of reads can't be optimised away. The caller's
// n states how many bytes the handler is entitled to read.
void Touch(const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  std::uint32_t s = 0;
  for (std::size_t i = 0; i < n; ++i) s += b[i];
  g_sum = g_sum + s;
}
// Looks at no more than field units. With a field of 4, "abc" stops at n = 3 and passes, while
// four non-zero units give n = 4 and fail.
void Text(const char16_t* t, std::size_t field) {
  FUZZ_CHECK(t != nullptr);
  std::size_t n = 0;
  while (n < field && t[n]) ++n;
  FUZZ_CHECK(n < field);
}
// A null variant is accepted and skipped. The size is widened before multiplying so that a large
// size times count can't wrap in 32 bits, and a zero or negative product reads nothing.
void Variant(const CZELVariant* v) {
  if (!v) return;
  const long long bytes = static_cast<long long>(v->GetDataSize()) * v->GetDataCount();
  if (bytes > 0) Touch(v->GetData(), static_cast<std::size_t>(bytes));
}

// Fills the inherited handler table with captureless lambdas that return 0, so a failing handler
// is not among the cases driven here.
class Host : public CComServerIF {
 public:
  Host() {
    ComServerHandlerTable& t = handlers_;
    // The comma expression reads the first four bytes of the client record, then yields 0 as the
    // handler's result.
    t.RegistTerminal = [](const ZELComClientRecord* c, void*) { return Touch(c, 4), 0; };
    t.UnRegistTerminal = [](const ZELComClientRecord* c, void*) { return Touch(c, 4), 0; };
    t.Lock = [](const ZELComClientRecord* c, std::uint32_t, std::uint32_t, void*) { return Touch(c, 4), 0; };
    t.Unlock = t.Lock;
    t.ExecuteCheckup = t.Lock;
    t.ExecuteMaintenance = [](const ZELComClientRecord*, CZELVariant* v, void*) { return Variant(v), 0; };
    // Handlers that fill a buffer write its full stated size, so one allocated too short shows up
    // as an overrun. The fill bytes differ from handler to handler.
    t.GetPrinterStatus = [](const ZELComClientRecord*, std::uint32_t, std::uint8_t* b, std::uint32_t, void*) {
      return std::memset(b, 1, kZELComPrinterStatusSize), 0;
    };
    t.SendProductData = [](const ZELComClientRecord*, std::uint32_t, const std::uint8_t* p, void*) {
      return Touch(p, kZELComProductRecordSize), 0;
    };
    // The identifier must end within its own field, and the page record must be readable to its
    // full size.
    t.SendPrintData = [](const ZELComClientRecord*, std::uint32_t, const char16_t* id, const std::uint8_t* p, void*) {
      Text(id, kZELComIdChars);
      return Touch(p, kZELComPageInfoSize), 0;
    };
    t.CtrlPrintingStatus = [](const ZELComClientRecord*, std::uint32_t, const char16_t* id, std::uint32_t,
                              std::uint32_t, const char16_t* path, void*) {
      Text(id, kZELComIdChars);
      Text(path, kZELComTextChars);
      return 0;
    };
    t.CtrlPCTime = [](std::uint32_t, std::uint64_t* time, void*) { return *time = 1, 0; };
    t.PrinterRequest = [](const ZELComClientRecord*, std::uint32_t, std::uint32_t, CZELVariant* v, void*) {
      return Variant(v), 0;
    };
    t.ReplyEvent = [](const ZELComClientRecord*, std::uint32_t, const std::uint8_t* r, void*) { return Touch(r, 16), 0; };
    t.GetControlPcInfo = [](std::uint8_t* b, void*) { return std::memset(b, 2, 172), 0; };
    t.GetMagazineList = [](const ZELComClientRecord*, std::uint32_t, std::uint8_t* b, void*) {
      return std::memset(b, 3, kZELComMagazineListSize), 0;
    };
    t.GetSoftwareVersionInfo = [](const ZELComClientRecord*, std::uint8_t* b, void*) {
      return std::memset(b, 4, kZELComSoftwareVersionsSize), 0;
    };
    t.DiscoveryServer = [](const std::uint32_t* sender, void*) { return Touch(sender, 4), 0; };
    // Odd commands set a reply and even ones leave it untouched, so both outcomes occur. The 4
    // passed to Set matches "abc" with its NUL.
    t.UserRequest = [](std::uint32_t, std::uint32_t, std::int32_t command, CZELVariant* request, CZELVariant* reply,
                       void*) {
      Variant(request);
      if (command & 1) reply->Set(77, 4, 1, "abc");
      return 0;
    };
    t.GetFirmwareVersionInfo = [](const ZELComClientRecord*, std::uint32_t, std::uint8_t* b, void*) {
      return std::memset(b, 5, kZELComFirmwareVersionsSize), 0;
    };
    SetReceiveFolder(zel::ToUtf16((zel::fuzz::Root() / "received").string()).c_str());
  }
};

// The counterpart of Host for notifications. Its handlers follow the same pattern: read records in
// full, check that texts end, return 0.
class Peer : public CComClientIF {
 public:
  Peer() {
    ComClientHandlerTable& t = handlers_;
    t.NotifyBootSystem = [](const std::uint8_t* info, void*) { return Touch(info, 172), 0; };
    t.NotifyDiscoveryServer = t.NotifyBootSystem;
    // The sizes given as plain numbers in this table are the lengths read from each record; a
    // shorter record from the dispatcher would be read past its end.
    t.NotifyEventOccurred = [](std::uint32_t, const std::uint8_t* info, void*) { return Touch(info, 1536), 0; };
    t.NotifyCtrlPrint = [](std::uint32_t, std::uint32_t, const char16_t* id, std::uint32_t, const char16_t* path,
                           void*) {
      Text(id, kZELComIdChars);
      Text(path, kZELComTextChars);
      return 0;
    };
    t.NotifyPrinting = [](std::uint32_t, std::uint32_t, const char16_t* id, const std::uint8_t* p, void*) {
      Text(id, kZELComIdChars);
      return Touch(p, 332), 0;
    };
    t.NotifyMaintenance = [](CZELVariant* v, void*) { return Variant(v), 0; };
    t.UserRequest = [](std::uint32_t, std::uint32_t, std::int32_t command, CZELVariant* request, CZELVariant* reply,
                       void*) {
      Variant(request);
      if (command & 1) reply->Set(77, 4, 1, "abc");
      return 0;
    };
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The two control bytes are required, but the message may be empty: an input of size 2 passes
  // length 0.
  if (size < 2 || size > kMaxInput) return 0;
  // Created once and never deleted, so any state they hold carries over from one input to the
  // next.
  static Host* host = new Host();
  static Peer* peer = new Peer();
  const std::uint8_t mode = data[0];
  // Remainders 0 to 28 are used as the command itself, while 29 selects the user request with its
  // low bit set. A byte of 35 gives command 5, and 59 gives the user request.
  const std::int32_t command = data[1] % 30 == 29 ? ZELCOM_USER_REQUEST_TCP | 1 : data[1] % 30;
  std::string text;
  // A command without a request text still gets a request line, so its message goes through the
  // receive path as well.
  if (ZELComBuildRequestText(command, &text) != 0) text = "GET /wwwroot/NORVO/Heron/Unknown.aspx HTTP/1.0";
  const bool datagram = mode & 2;
  CArrivalTransport arrival(mode & 4 ? ZELCOM_PROTOCOL_LOCAL : ZELCOM_PROTOCOL_TCP, -7000);
  ZELComEndpoint from{};
  from.nAddress = 0x7F000001;
  std::uint8_t* reply = nullptr;
  std::uint32_t reply_size = 0;
  // Both casts go to the shared interface because the conditional needs one common type for its
  // two branches.
  IZELComNotify* sink = mode & 1 ? static_cast<IZELComNotify*>(peer) : static_cast<IZELComNotify*>(host);
  // A datagram passes null for the text and both reply pointers, so reply stays null and the block
  // below is skipped. The message points straight into the fuzzer's buffer, with nothing copied.
  const int rc = sink->ZELComNotifyReceive(&arrival, from, ZELComEndpoint{}, datagram ? nullptr : text.c_str(),
                                           data + 2, static_cast<std::uint32_t>(size - 2),
                                           datagram ? nullptr : &reply, datagram ? nullptr : &reply_size);
  // Without a reply, rc may be anything; only a reply ties it to 0.
  if (reply) {
    FUZZ_CHECK(rc == 0);
    // Must come before the memcpy, which reads 12 bytes.
    FUZZ_CHECK(reply_size >= 12);
    std::uint32_t head[3] = {};
    std::memcpy(head, reply, sizeof head);
    // The second word counts the bytes after the 12-byte head: 16 there means a reply of 28. The
    // sum is made in 64 bits because 0xFFFFFFFC + 12 would wrap to 8.
    FUZZ_CHECK(head[2] == 1 && static_cast<std::uint64_t>(head[1]) + 12 == reply_size);
    // The reply is released through the transport it came with, after the last read of it.
    arrival.ZELComIFFree(reply);
  }
  return 0;
}
