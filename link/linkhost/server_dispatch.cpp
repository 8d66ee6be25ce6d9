// What LinkHost does with a request received from an operator PC: checks,
// the requester's address, the handler call, the reply, and the product
// and page files it stores itself.
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "common/errors.h"
#include "common/module_path.h"
#include "common/page_info.h"
#include "common/product.h"
#include "common/trace.h"
#include "common/variant.h"
#include "link/common/com_request.h"
#include "link/common/local_address_list.h"
#include "link/common/receive_target.h"
#include "link/common/zel_com_errors.h"
#include "link/linkhost/com_server_if.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "platform/uuid.h"

namespace fs = std::filesystem;

// One request on its way through Dispatch. It only points at the message, so the parser that
// supplied it must live until Dispatch returns. For a datagram reply and reply_size are null.
struct CComServerIF::Received {
  IZELCommunicationModuleIF* transport;
  ZELComEndpoint from;
  std::uint8_t** reply;
  std::uint32_t* reply_size;
  std::int32_t command;
  const std::uint8_t* message;
  std::uint32_t length;
  CZELVariant variant;  // the payload, once checked
};

namespace {

// The payload's record, copied so that its texts end within their fields;
// null when the payload is shorter than the record.
template <typename R>
bool TakeRecord(const CZELVariant& v, R* out) {
  // A longer payload is accepted and its tail ignored.
  if (VariantDataBytes(v) < sizeof(R)) return false;
  std::memcpy(out, v.GetData(), sizeof(R));
  return true;
}

// The caller must have checked that the payload reaches at + 4 bytes. The copy lets the position
// be unaligned.
std::uint32_t U32At(const CZELVariant& v, std::size_t at) {
  std::uint32_t x = 0;
  std::memcpy(&x, static_cast<const std::uint8_t*>(v.GetData()) + at, sizeof x);
  return x;
}

// When the address list cannot be read the answer is false, so a check that relies on it refuses
// the request.
bool IsOwnAddress(std::uint32_t address) {
  if (address == kZELComLoopback) return true;
  std::uint32_t list[64] = {};
  int count = 64;
  if (LocalIPv4AddressList(list, &count) != zel::ZELERROR_NO_ERROR) return false;
  for (int i = 0; i < count && i < 64; ++i)
    if (list[i] == address) return true;
  return false;
}

// Loads a variant from a block inside the payload: at `at`, its size at `size_at`.
bool InnerVariant(const CZELVariant& v, std::size_t size_at, std::size_t at, CZELVariant* out) {
  const std::size_t bytes = VariantDataBytes(v);
  if (bytes < at) return false;
  const std::uint32_t b = U32At(v, size_at);
  // The size comes from the peer and must fit in what follows the header. The check above keeps
  // bytes - at from wrapping: with 100 bytes and at = 12, b may run from 12 to 88.
  if (b > bytes - at || b <= 11) return false;
  return out->SetFromBlock(static_cast<int>(b), static_cast<const std::uint8_t*>(v.GetData()) + at) ==
         zel::ZELERROR_NO_ERROR;
}

// Maintenance ID of an order that shuts the control PC down.
constexpr std::int32_t kShutDownOrder = 3;
// Printing-control kind that cancels a product.
constexpr std::uint32_t kCancelProduct = 0;

// The maintenance ID in the header that begins the order's data; -1 without one.
std::int32_t MaintenanceId(const CZELVariant& order) {
  // The ID is the third 32-bit word, at byte 8, so 12 bytes must be present before it is read.
  if (VariantDataBytes(order) < 3 * sizeof(std::uint32_t)) return -1;
  return static_cast<std::int32_t>(U32At(order, 8));
}

// The 36-character form of a UUID, as maintenance orders name their files.
bool IsUniqueName(std::u16string_view name) {
  if (name.size() != 36) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    // Groups of 8, 4, 4, 4 and 12 hex digits put the hyphens at these positions. Any other
    // character, a dot or a separator included, fails the name.
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (hyphen ? c != u'-' : !hex) return false;
  }
  return true;
}

}  // namespace

// Runs before a file is stored and decides whether it may be. The peer must be both served and
// registered; then the name must be expected, the target path must resolve, and only at the end is
// the size booked against the peer's budget, so a refused file costs the peer nothing. Leading
// separators are skipped for the name check, while the path is resolved from the name as it was
// given.
int CComServerIF::ZELComNotifyFileOffered(ZELComEndpoint from, const char16_t* name, std::uint64_t size) {
  try {
    const std::uint32_t peer = from.nAddress;
    if (!served_.Serves(peer) || !terminals_.IsRegistered(peer)) {
      ZEL_TRACE_MSG("CComServerIF::ZELComNotifyFileOffered", "file from an unregistered terminal (%08x) refused", peer);
      return zel::ZELERROR_STATE;
    }
    std::u16string_view rest(name ? name : u"");
    while (!rest.empty() && (rest.front() == u'/' || rest.front() == u'\\')) rest.remove_prefix(1);
    const std::size_t sep = rest.find_first_of(u"/\\");
    bool expected = false;
    // A name without a folder can only be a maintenance file and must have the UUID form. With a
    // folder, the part before the first separator must be the ID of a product that this same peer
    // has sent; Dispatch makes that entry when it stores the product.
    if (sep == std::u16string_view::npos) {
      expected = IsUniqueName(rest);
    } else {
      std::lock_guard lk(announced_lock_);
      const auto it = announced_.find(std::u16string(rest.substr(0, sep)));
      expected = it != announced_.end() && it->second == peer;
    }
    if (!expected) {
      ZEL_TRACE_MSG("CComServerIF::ZELComNotifyFileOffered", "file %s that no product or order of %08x names refused",
                    zel::ToUtf8(std::u16string(rest)).c_str(), peer);
      return zel::ZELERROR_PARAMETER;
    }
    fs::path target;
    const int nResult = ZELComReceiveTarget(ReceiveFolder(), name, &target);
    if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
    // The entry is made under the resolved path, which is what NamePageImage later has to match.
    return files_.Offer(peer, target, size);
  } catch (...) {
    return zel::ZELERROR_UNKNOWN;
  }
}

// The local transport passes without a look at the address list, so an OperatorPCs key that leaves
// this computer out does not shut off its own requests.
bool CComServerIF::FromServedPeer(const Received& r) {
  std::int32_t protocol = 0;
  r.transport->ZELComIFGetSuportProtocol(&protocol);
  if (protocol == ZELCOM_PROTOCOL_LOCAL || served_.Serves(r.from.nAddress)) return true;
  ZEL_TRACE_MSG("CComServerIF::ZELComNotifyReceive", "Command %d from an operator PC not served (%08x) refused",
                r.command, r.from.nAddress);
  return false;
}

// Stricter than FromServedPeer: the peer must have registered. Over the local transport the
// sender's address is not used; one registered address that belongs to this computer is enough.
bool CComServerIF::FromRegisteredTerminal(const Received& r) {
  std::int32_t protocol = 0;
  r.transport->ZELComIFGetSuportProtocol(&protocol);
  if (protocol == ZELCOM_PROTOCOL_LOCAL) {
    // The peer is this computer: registered under any of its addresses.
    for (std::uint32_t address : terminals_.List())
      if (address != 0 && IsOwnAddress(address)) return true;
    return false;
  }
  // Zero stands for no address and does not count as a registration, here or in the loop above.
  return r.from.nAddress != 0 && terminals_.IsRegistered(r.from.nAddress);
}

int CComServerIF::RefuseUnregistered(const Received& r, const char* what) {
  ZEL_TRACE_MSG("CComServerIF::ZELComNotifyReceive", "%s from an unregistered terminal (%08x) refused", what,
                r.from.nAddress);
  return zel::ZELERROR_STATE;
}

// Reads the address that begins the payload and checks it against the peer, so that one operator
// PC cannot act in another's name. Dispatch has made sure of the four bytes. The claimed value is
// written to address even when the check fails.
int CComServerIF::RequesterAddress(Received& r, std::uint32_t* address) {
  const std::uint32_t claimed = U32At(r.variant, 0);
  *address = claimed;
  // A request may leave its address out. It passes with 0, and a caller that needs a destination
  // has to fall back on the peer's address.
  if (claimed == 0) return zel::ZELERROR_NO_ERROR;
  std::int32_t protocol = 0;
  r.transport->ZELComIFGetSuportProtocol(&protocol);
  // Over the local transport the peer is this computer.
  const bool ok = protocol == ZELCOM_PROTOCOL_LOCAL ? IsOwnAddress(claimed) : claimed == r.from.nAddress;
  if (ok) return zel::ZELERROR_NO_ERROR;
  ZEL_TRACE_MSG("CComServerIF::ZELComNotifyReceive", "Requester (%08x) is not the peer (%08x)", claimed,
                r.from.nAddress);
  return zel::ZELERROR_PARAMETER;
}

// Entry point for the transports. A UDP datagram is copied and queued, and the call returns at
// once; a request of another transport is parsed and dispatched on the calling thread, so its
// result and reply are ready on return. Exceptions become ZELERROR_UNKNOWN instead of reaching the
// transport.
int CComServerIF::ZELComNotifyReceive(IZELCommunicationModuleIF* transport, ZELComEndpoint from, ZELComEndpoint,
                                      const char* request, const std::uint8_t* data, std::uint32_t size,
                                      std::uint8_t** reply, std::uint32_t* reply_size) {
  try {
    std::int32_t protocol = 0;
    if (transport) transport->ZELComIFGetSuportProtocol(&protocol);
    if (protocol == ZELCOM_PROTOCOL_UDP) return QueueDatagram(transport, from, data, size);
    CParseRequest parsed(request, data, size);
    Received r{transport, from, reply, reply_size, parsed.Command(), parsed.Message(), parsed.MessageLength(), {}};
    return Dispatch(r);
  } catch (...) {
    return zel::ZELERROR_UNKNOWN;
  }
}

int CComServerIF::QueueDatagram(IZELCommunicationModuleIF* transport, ZELComEndpoint from, const std::uint8_t* data,
                                std::uint32_t size) {
  if (!data && size > 0) return zel::ZELERROR_PARAMETER;
  // The caller's buffer need not outlast this call, while the lane may run later, so the bytes are
  // copied. The shared pointer keeps them alive as long as the queued work exists.
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(data, data + size);
  // The lambda holds this and transport as plain pointers; both must stay valid until the sender's
  // lane has run it.
  const bool queued = datagram_lanes_.Post(from.nAddress, [this, transport, from, bytes] {
    CParseRequest parsed(nullptr, bytes->data(), static_cast<std::uint32_t>(bytes->size()));
    Received r{transport, from, nullptr, nullptr, parsed.Command(), parsed.Message(), parsed.MessageLength(), {}};
    return Dispatch(r);
  });
  // Success means queued, not handled: what Dispatch returns later does not reach this caller.
  if (queued) return zel::ZELERROR_NO_ERROR;
  ZEL_TRACE_MSG("CComServerIF::ZELComNotifyReceive", "COM$ datagram of %08x dropped: the sender's earlier ones wait",
                from.nAddress);
  return zel::ZELERROR_STATE;
}

// Carries one request from check to handler. The order matters: first whether the peer is served,
// then the payload's tag and size, then the commands that carry no requester address, then the
// requester's address, and last the switch. A command whose handler is not set generally returns
// success without a reply. Handlers may be called from several threads, since each datagram lane
// and each calling transport thread comes through here.
int CComServerIF::Dispatch(Received& r) {
  const ComServerHandlerTable& h = handlers_;
  void* ctx = h.pContext;
  const std::int32_t command = r.command;
  // Numbers with handling of their own get their table entry. The rest, among them 5 and those
  // from ZELCOM_CMD_NOTIFY_BOOT_SYSTEM up except the two reachability commands, stay null and go
  // to UserRequest.
  const ZELComCommandInfo* info = (command >= 1 && command <= kZELComCommandCount && command != 5 &&
                                   command < ZELCOM_CMD_NOTIFY_BOOT_SYSTEM) ||
                                          command == ZELCOM_CMD_NOTIFY_IS_REACHABLE ||
                                          command == ZELCOM_CMD_GET_REACHABLE_IP
                                      ? ZELComFindCommand(command)
                                      : nullptr;
  // What a peer that is not served may ask: questions that change nothing.
  const bool changes_nothing = command == ZELCOM_CMD_GET_PRINTER_STATUS || command == ZELCOM_CMD_CTRL_PC_TIME ||
                               (command >= ZELCOM_CMD_GET_CONTROL_PC_INFO && command <= ZELCOM_CMD_GET_FIRMWARE_VERSION_INFO) ||
                               command == ZELCOM_CMD_NOTIFY_IS_REACHABLE || command == ZELCOM_CMD_GET_REACHABLE_IP;
  // Refused before the payload is looked at. The time command gets through because it can also
  // just read the clock; its setting mode is checked again further down.
  if (!changes_nothing && !FromServedPeer(r)) return zel::ZELERROR_STATE;
  if (!info) {
    // User requests and every number without a handler of its own.
    std::uint32_t version = 0;
    // No tag is known for these commands, so only the size is checked and the handler has to judge
    // the content.
    int nResult = ZELComCheckMessage(r.message, r.length, ZELComCheck::kSize, 0, &r.variant, &version);
    if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
    if (!h.UserRequest) return zel::ZELERROR_NO_ERROR;
    CZELVariant answer;
    nResult = h.UserRequest(r.from.nAddress, version, command, &r.variant, &answer, ctx);
    // A handler that leaves the answer untouched sends no reply.
    if (nResult == zel::ZELERROR_NO_ERROR && answer.GetTag() != 0)
      nResult = ReturnReply(r.transport, answer, r.reply, r.reply_size);
    return nResult;
  }
  // Needs no handler: the result of the version check is itself the answer.
  if (command == ZELCOM_CMD_NOTIFY_IS_REACHABLE)
    return ZELComCheckMessage(r.message, r.length, ZELComCheck::kVersion, 0, &r.variant);

  int nResult = ZELComCheckMessage(r.message, r.length, ZELComCheck::kTag, info->tag, &r.variant);
  if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
  if (info->record && VariantDataBytes(r.variant) < info->record) return Parameter("Request Size");
  // Also covers commands whose table entry gives no record size: RequesterAddress reads the first
  // four bytes without a check of its own.
  if (VariantDataBytes(r.variant) < sizeof(std::uint32_t)) return Parameter("Request Size");

  // Wraps a record in a variant and hands it back as the reply; if the variant cannot be built,
  // that error is returned and no reply is made.
  auto reply_record = [&](std::uint32_t tag, const void* bytes, std::size_t n) {
    CZELVariant answer;
    int rc = answer.Set(tag, static_cast<int>(n), 1, bytes);
    if (rc != zel::ZELERROR_NO_ERROR) return rc;
    return ReturnReply(r.transport, answer, r.reply, r.reply_size);
  };

  if (command == ZELCOM_CMD_GET_REACHABLE_IP) {
    // The address is the one the transport reports for the peer, so a computer with several
    // interfaces learns which of them is seen from here.
    const ZELComAddressRecord rec{r.from.nAddress, {0, 0}};
    return reply_record(ZELCOM_TAG_ADDRESS, &rec, sizeof rec);
  }
  if (command == ZELCOM_CMD_DISCOVERY_SERVER) {
    if (!h.DiscoveryServer) return zel::ZELERROR_NO_ERROR;
    std::uint32_t sender = r.from.nAddress;
    return h.DiscoveryServer(&sender, ctx);
  }
  if (command == ZELCOM_CMD_CTRL_PC_TIME) {
    ZELComTimeRecord rec{};
    if (!TakeRecord(r.variant, &rec)) return Parameter("Request Size");
    if (!h.CtrlPCTime) return zel::ZELERROR_NO_ERROR;
    // Setting the clock changes this computer: registered terminals only.
    if (rec.nMode == 0 && (!FromServedPeer(r) || !FromRegisteredTerminal(r)))
      return RefuseUnregistered(r, "Setting the time");
    // One variable serves both ways: in mode 0 it carries the peer's time to the handler, in mode
    // 1 it starts at 0 and the handler's value goes back as the reply. Other modes reach the
    // handler with 0 and get no reply.
    std::uint64_t time = rec.nMode == 0 ? rec.nTime : 0;
    nResult = h.CtrlPCTime(rec.nMode, &time, ctx);
    if (nResult == zel::ZELERROR_NO_ERROR && rec.nMode == 1)
      nResult = reply_record(ZELCOM_TAG_TIME_REPLY, &time, sizeof time);
    return nResult;
  }

  // Every other command carries the requester's address first.
  std::uint32_t requester = 0;
  nResult = RequesterAddress(r, &requester);
  if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
  // Points into the payload held by r, so a handler must copy whatever it wants to keep after it
  // returns.
  const auto* client = static_cast<const ZELComClientRecord*>(r.variant.GetData());

  switch (command) {
    case ZELCOM_CMD_REGIST_TERMINAL:
      if (!h.RegistTerminal) return zel::ZELERROR_NO_ERROR;
      // The handler's own result is not used; what the peer gets is the outcome of the table
      // update. Without a handler the table stays as it is, and later checks for a registered
      // terminal do not see this one.
      h.RegistTerminal(client, ctx);
      return terminals_.RegistIPaddr(requester);
    case ZELCOM_CMD_UNREGIST_TERMINAL:
      if (!h.UnRegistTerminal) return zel::ZELERROR_NO_ERROR;
      h.UnRegistTerminal(client, ctx);
      return terminals_.UnregistIPaddr(requester);
    case ZELCOM_CMD_LOCK:
    case ZELCOM_CMD_UNLOCK:
    case ZELCOM_CMD_EXECUTE_CHECKUP: {
      ZELComPrinterValueRecord rec{};
      if (!TakeRecord(r.variant, &rec)) return Parameter("Request Size");
      auto* f = command == ZELCOM_CMD_LOCK ? h.Lock : command == ZELCOM_CMD_UNLOCK ? h.Unlock : h.ExecuteCheckup;
      return f ? f(client, rec.nPrinterID, rec.nValue, ctx) : zel::ZELERROR_NO_ERROR;
    }
    case ZELCOM_CMD_EXECUTE_MAINTENANCE: {
      if (!h.ExecuteMaintenance) return zel::ZELERROR_NO_ERROR;
      CZELVariant order;
      // The order's size is at byte 4 and its block follows the fixed header.
      if (!InnerVariant(r.variant, 4, kZELComMaintenanceHeader, &order)) return Parameter("Request Size");
      if (MaintenanceId(order) == kShutDownOrder && !FromRegisteredTerminal(r))
        return RefuseUnregistered(r, "A shut-down order");
      // Marked before the handler runs, so that the sweeper does not remove the order's files
      // while the handler works with them. The whole message is searched for their names.
      files_.NameIn(r.from.nAddress, r.message, r.length);
      return h.ExecuteMaintenance(client, &order, ctx);
    }
    case ZELCOM_CMD_GET_PRINTER_STATUS: {
      ZELComPrinterValueRecord rec{};
      if (!TakeRecord(r.variant, &rec)) return Parameter("Request Size");
      if (!h.GetPrinterStatus) return zel::ZELERROR_NO_ERROR;
      // Zeroed at the full reply size, so whatever the handler leaves unwritten goes out as zeros
      // and not as old memory.
      std::vector<std::uint8_t> status(kZELComPrinterStatusSize, 0);
      nResult = h.GetPrinterStatus(client, rec.nPrinterID, status.data(), rec.nValue, ctx);
      if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
      return reply_record(ZELCOM_TAG_PRINTER_STATUS, status.data(), status.size());
    }
    case ZELCOM_CMD_SEND_PRODUCT_DATA: {
      ZELComProductSendRecord rec{};
      if (!TakeRecord(r.variant, &rec)) return Parameter("Request Size");
      // Stored before the handler is called, which can thus count on the file. A product that
      // could not be stored is not announced either, and its page images are then refused.
      nResult = StoreProductFile(rec.byProduct);
      if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
      {
        SZELProductInfo product{};
        std::memcpy(&product, rec.byProduct, sizeof product);
        const std::u16string id = zel::U16Field(product.strProductID, std::size(product.strProductID));
        std::lock_guard lk(announced_lock_);
        // From here on ZELComNotifyFileOffered accepts files in this product's folder from this
        // peer. The handler's result does not undo it.
        announced_[id] = r.from.nAddress;
      }
      return h.SendProductData ? h.SendProductData(client, rec.nPrinterID, rec.byProduct, ctx)
                               : zel::ZELERROR_NO_ERROR;
    }
    case ZELCOM_CMD_SEND_PRINT_DATA: {
      ZELComPageRecord rec{};
      if (!TakeRecord(r.variant, &rec)) return Parameter("Request Size");
      // The ID is read up to its terminator from here on, so a field filled to the last character
      // has to be cut.
      rec.szProductID[kZELComIdChars - 1] = 0;
      nResult = StorePageInfoFile(rec.szProductID, rec.byPage);
      if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
      // The image came ahead of this request and is still unnamed; without this call the sweeper
      // would delete it once the time limit has passed.
      NamePageImage(r.from.nAddress, rec.szProductID, rec.byPage);
      return h.SendPrintData ? h.SendPrintData(client, rec.nPrinterID, rec.szProductID, rec.byPage, ctx)
                             : zel::ZELERROR_NO_ERROR;
    }
    case ZELCOM_CMD_CTRL_PRINTING_STATUS: {
      ZELComPrintControlRecord rec{};
      if (!TakeRecord(r.variant, &rec)) return Parameter("Request Size");
      if (!h.CtrlPrintingStatus) return zel::ZELERROR_NO_ERROR;
      // Cancelling needs a registered terminal; the other kinds are open to any served peer.
      if (rec.nKind == kCancelProduct && !FromRegisteredTerminal(r))
        return RefuseUnregistered(r, "Cancelling a product");
      rec.szProductID[kZELComProductIdChars - 1] = 0;
      rec.szText[kZELComPathChars - 1] = 0;
      return h.CtrlPrintingStatus(client, rec.nPrinterID, rec.szProductID, rec.nKind, rec.nSecondValue, rec.szText,
                                  ctx);
    }
    case ZELCOM_CMD_PRINTER_REQUEST: {
      if (VariantDataBytes(r.variant) < kZELComPrinterRequestHeader) return Parameter("Request Size");
      if (!h.PrinterRequest) return zel::ZELERROR_NO_ERROR;
      CZELVariant argument;
      // The word at byte 12 is the size of the argument that follows the header. Zero means there
      // is none, and the handler gets null; a nonzero size that does not fit refuses the request.
      const bool has = U32At(r.variant, 12) != 0;
      if (has && !InnerVariant(r.variant, 12, kZELComPrinterRequestHeader, &argument))
        return Parameter("Request Size");
      return h.PrinterRequest(client, U32At(r.variant, 4), U32At(r.variant, 8), has ? &argument : nullptr, ctx);
    }
    case ZELCOM_CMD_REPLY_EVENT: {
      ZELComEventReplyRecord rec{};
      if (!TakeRecord(r.variant, &rec)) return Parameter("Request Size");
      return h.ReplyEvent ? h.ReplyEvent(client, rec.nPrinterID, rec.byReply, ctx) : zel::ZELERROR_NO_ERROR;
    }
    case ZELCOM_CMD_GET_CONTROL_PC_INFO: {
      if (!h.GetControlPcInfo) return zel::ZELERROR_NO_ERROR;
      std::vector<std::uint8_t> out(kZELComControlPcInfoSize, 0);
      nResult = h.GetControlPcInfo(out.data(), ctx);
      // A nonzero handler result goes back as it is, without a reply record.
      return nResult ? nResult : reply_record(ZELCOM_TAG_CONTROL_PC_INFO, out.data(), out.size());
    }
    case ZELCOM_CMD_GET_MAGAZINE_LIST:
    case ZELCOM_CMD_GET_FIRMWARE_VERSION_INFO: {
      ZELComPrinterQueryRecord rec{};
      if (!TakeRecord(r.variant, &rec)) return Parameter("Request Size");
      // The two queries differ only in handler, reply size and reply tag, and this flag picks all
      // three; they must change together.
      const bool list = command == ZELCOM_CMD_GET_MAGAZINE_LIST;
      auto* f = list ? h.GetMagazineList : h.GetFirmwareVersionInfo;
      if (!f) return zel::ZELERROR_NO_ERROR;
      std::vector<std::uint8_t> out(list ? kZELComMagazineListSize : kZELComFirmwareVersionsSize, 0);
      nResult = f(client, rec.nPrinterID, out.data(), ctx);
      return nResult ? nResult
                     : reply_record(list ? ZELCOM_TAG_MAGAZINE_LIST : ZELCOM_TAG_FIRMWARE_VERSIONS, out.data(),
                                    out.size());
    }
    case ZELCOM_CMD_GET_SOFTWARE_VERSION_INFO: {
      if (!h.GetSoftwareVersionInfo) return zel::ZELERROR_NO_ERROR;
      std::vector<std::uint8_t> out(kZELComSoftwareVersionsSize, 0);
      nResult = h.GetSoftwareVersionInfo(client, out.data(), ctx);
      return nResult ? nResult : reply_record(ZELCOM_TAG_SOFTWARE_VERSIONS, out.data(), out.size());
    }
    case ZELCOM_CMD_GET_PRINT_HISTORY: {
      if (!h.GetPrintHistory) return zel::ZELERROR_NO_ERROR;
      // One character more than kZELComTextChars, so that the terminator set below at that index
      // is still inside the array.
      char16_t path[kZELComTextChars + 1] = {};
      nResult = h.GetPrintHistory(client, path, ctx);
      if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
      path[kZELComTextChars] = 0;
      // The file goes to the peer that asked, never to every terminal.
      const std::uint32_t target = requester != 0 ? requester : r.from.nAddress;
      // SendFileAsFile takes address 0 as all registered terminals, so a requester of 0 is
      // replaced by the peer's address. The file goes first; a failed transfer returns its error
      // and the peer gets no reply naming a file it lacks.
      nResult = SendFileAsFile(target, ProtocolFor(target), path, u"PrintHistory", nullptr);
      if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
      // The reply has a fixed size and is zeroed, so the space after the name carries nothing
      // else. The name matches the destination used for the transfer.
      char16_t name[kZELComPrintHistoryReplySize / sizeof(char16_t)] = {};
      zel::U16Copy(name, kZELComTextChars, u"PrintHistory");
      return reply_record(ZELCOM_TAG_PRINT_HISTORY, name, sizeof name);
    }
    default:
      return zel::ZELERROR_NO_ERROR;
  }
}

// Expects at least sizeof(SZELProductInfo) bytes at product. A file that is already there is kept
// and counts as success, so a product sent again does no harm and changes nothing on disk.
int CComServerIF::StoreProductFile(const std::uint8_t* product) {
  if (ReceiveFolder().empty()) return zel::ZELERROR_PARAMETER;
  SZELProductInfo info{};
  std::memcpy(&info, product, sizeof info);
  const std::u16string id = zel::U16Field(info.strProductID, std::size(info.strProductID));
  // The ID names a folder and a file: checked before any path is built.
  if (!zel::IsValidProductID(id)) return Parameter("ProductID");
  // The ID is appended as text, so the receive folder has to end in a separator for the product's
  // folder to lie inside it.
  const fs::path folder = zel::PathFromU16(ReceiveFolder() + id);
  const fs::path file = folder / (zel::ToUtf8(id) + ".pdct");
  std::error_code ec;
  if (fs::exists(file, ec)) return zel::ZELERROR_NO_ERROR;
  // Creates one level only: the receive folder itself must exist, otherwise the result is
  // ZELERROR_NO_OBJECT.
  if (!fs::is_directory(folder, ec) && !fs::create_directory(folder, ec)) return zel::ZELERROR_NO_OBJECT;
  CZELProduct record(false);
  int nResult = record.SetProductInfo(info, false);
  if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
  return record.SaveProductInfo(zel::ToUtf16(file.string()));
}

// Works out from the page record what the page's image file is called and marks that file as
// named. Failures are silent, as the page itself is already stored; the image then stays subject
// to the time limit.
void CComServerIF::NamePageImage(std::uint32_t peer, const char16_t* product_id, const std::uint8_t* page) {
  SZELPageInfo rec{};
  std::memcpy(&rec, page, sizeof rec);
  CZELPageInfo info;
  char16_t name[kZELComTextChars] = {};
  if (info.SetPageRecord(rec) != zel::ZELERROR_NO_ERROR ||
      info.GeneratePageFileName(product_id, ZEL_PAGE_FILE_IMAGE, name) != zel::ZELERROR_NO_ERROR)
    return;
  fs::path target;
  // Built through the same function as in ZELComNotifyFileOffered, because Name compares whole
  // paths and a differently formed one would not match the entry.
  if (ZELComReceiveTarget(ReceiveFolder(), u"/" + std::u16string(product_id) + u"/" + name, &target) ==
      zel::ZELERROR_NO_ERROR)
    files_.Name(peer, target);
}

// Writes the page's record under a name generated from the record itself. A page already stored is
// left alone and reported as success. After the temporary folder is asked for, nResult steers the
// rest: each step runs only if the one before succeeded, and the staged file is cleaned up on
// either way out.
int CComServerIF::StorePageInfoFile(const char16_t* product_id, const std::uint8_t* page) {
  if (ReceiveFolder().empty()) return zel::ZELERROR_PARAMETER;
  const std::u16string id = product_id ? std::u16string(product_id) : std::u16string();
  if (!zel::IsValidProductID(id)) return Parameter("ProductID");
  SZELPageInfo rec{};
  std::memcpy(&rec, page, sizeof rec);
  CZELPageInfo info;
  int nResult = info.SetPageRecord(rec);
  if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
  char16_t name[kZELComTextChars] = {};
  nResult = info.GeneratePageFileName(id.c_str(), ZEL_PAGE_FILE_INFO, name);
  if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
  const fs::path folder = zel::PathFromU16(ReceiveFolder() + id);
  const fs::path file = folder / zel::PathFromU16(name);
  std::error_code ec;
  if (fs::exists(file, ec)) return zel::ZELERROR_NO_ERROR;
  if (!fs::is_directory(folder, ec) && !fs::create_directory(folder, ec)) return zel::ZELERROR_NO_OBJECT;
  // Written aside, then moved in: a reader never finds half a file.
  char16_t temp[kZELPathChars] = {};
  // If this fails, staged stays empty and both the save and the clean-up are skipped.
  nResult = ZELUtilGetTemporaryFolder(temp, true);
  // Two listeners may store the same page at once: each writes its own file.
  fs::path staged = nResult == zel::ZELERROR_NO_ERROR
                        ? zel::PathFromU16(temp) / (zel::ToUtf8(name) + "." + zel::NewUuidString())
                        : fs::path();
  if (nResult == zel::ZELERROR_NO_ERROR) nResult = info.SavePageInfo(zel::ToUtf16(staged.string()));
  if (nResult == zel::ZELERROR_NO_ERROR) {
    // A rename within one file system puts the finished file in place in a single step. Across
    // file systems it fails and sets ec, which leads to the copy below.
    fs::rename(staged, file, ec);
    if (ec) {
      // Another file system: copied beside the target, then renamed.
      const fs::path beside = file.string() + "." + zel::NewUuidString() + ".part";
      // The second rename runs only after a good copy. It returns nothing, so the comma expression
      // makes ec the value tested.
      if (!fs::copy_file(staged, beside, fs::copy_options::overwrite_existing, ec) ||
          (fs::rename(beside, file, ec), ec)) {
        // This call overwrites ec, so the failure is kept in nResult.
        fs::remove(beside, ec);
        nResult = zel::ZELERROR_SYSTEM;
      }
      // Needed only on the copy path, whether it worked or not; a successful rename leaves nothing
      // behind to remove.
      fs::remove(staged, ec);
    }
  } else if (!staged.empty()) {
    // A save that failed midway may have left part of a file.
    fs::remove(staged, ec);
  }
  if (nResult != zel::ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("nResult == ZELERROR_NO_ERROR", nResult);
  return nResult;
}
