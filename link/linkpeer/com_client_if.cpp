/*
 * Sends an operator PC's orders, queries and files to the control PC, and opens the listeners for
 * what the control PC sends on its own. Most calls check their pointers, pack a fixed record and
 * pass it through SendRecord to ZELCom_CISendRequest, which builds the message and hands it to the
 * transport layer of the base class. Orders that name local files transfer those files first, so
 * that the request names something the receiver already has. Initialization loads the transports
 * and stores the handler table, which decides what is listened for and is read again when messages
 * or errors come in.
 */
#include "link/linkpeer/com_client_if.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "common/errors.h"
#include "common/module_path.h"
#include "common/page_info.h"
#include "common/product.h"
#include "common/trace.h"
#include "common/variant.h"
#include "link/common/com_request.h"
#include "platform/net_interfaces.h"
#include "platform/text.h"
#include "platform/uuid.h"

namespace {

// Six 0xFF bytes and sixteen copies of a six-byte hardware address: 6 + 16 * 6 = 102. The
// assertion in ZELCom_CISendRequest ties the packet built there to this size.
constexpr std::size_t kMagicPacketSize = 102;

// Traces the name of the rejected argument and gives back the error code, so a check and its exit
// fit in one return statement.
int Parameter(const char* name) {
  ZEL_TRACE_MSG("CComClientIF", "ZELERROR_PARAMETER (%s)", name);
  return zel::ZELERROR_PARAMETER;
}

// Does the same through the check trace, with the failed condition as text; the two file transfer
// calls use it.
int Check(const char* text) {
  ZEL_TRACE_CHECK(text, zel::ZELERROR_PARAMETER);
  return zel::ZELERROR_PARAMETER;
}

// Address 0 names no single PC, so it is refused together with a null pointer.
bool BadTarget(const ZELComTargetInfo* target) { return !target || target->nIP == 0; }

// Copies the four bytes because a field inside a payload need not be aligned. The value is read in
// the machine's own byte order, and the caller must have checked that four bytes are there.
std::uint32_t U32At(const std::uint8_t* p) {
  std::uint32_t x = 0;
  std::memcpy(&x, p, sizeof x);
  return x;
}

// The base class gets the table as a bare address and size plus entry numbers, so the numbers used
// in Initialize must stay in step with the layout of ComClientHandlerTable.
bool AnySet(const ComClientHandlerTable& t, std::initializer_list<int> entries) {
  return CZELComIF::AnyHandlerSetIn(&t, sizeof t, entries);
}

}  // namespace

CComClientIF::CComClientIF() : CZELComIF(ZELSide_Operator, kZELComServerPort) {}

// Unloading happens here and not in the base destructor, because handlers_ and the overrides of
// this class are gone by the time the base destructor runs.
CComClientIF::~CComClientIF() { UnloadAll(); }

// Initialize returns at the first failure, possibly with some transports loaded and listening, so
// its result goes through FinishInitialize before the caller sees it.
int CComClientIF::ZELCom_CIInitialize(const ComClientHandlerTable* handlers, const char16_t* receive_folder) {
  ZEL_TRACE_IN("CComClientIF::ZELCom_CIInitialize");
  return FinishInitialize("CComClientIF::ZELCom_CIInitialize", Initialize(handlers, receive_folder));
}

// Loads the three client transports, initializes each and opens the ports that the set handlers
// call for. With a null table the transports are initialized for sending and nothing listens.
int CComClientIF::Initialize(const ComClientHandlerTable* handlers, const char16_t* receive_folder) {
  std::vector<LoadedTransport> order;
  int nRet = LoadSide(handlers != nullptr, receive_folder,
                      {ZELModuleID_ClientComRpc, ZELModuleID_ClientComUDP, ZELModuleID_ClientComTCP}, &order);
  if (nRet != zel::ZELERROR_NO_ERROR) return nRet;
  // The table is copied, so the caller's own may go away afterwards, but what pContext points to
  // must live on. The copy comes before the loop because the loop reads handlers_ and a listener
  // may deliver a message as soon as it is open.
  if (handlers) handlers_ = *handlers;
  for (const auto& [protocol, t] : order) {
    nRet = t->ZELComIFInitialize(0);
    if (nRet != zel::ZELERROR_NO_ERROR) return nRet;
    if (!handlers) continue;
    if (protocol == ZELCOM_PROTOCOL_TCP || protocol == ZELCOM_PROTOCOL_LOCAL) {
      // The local transport listens with the TCP defaults as well.
      const ZELComSocketOption options = ZELComDefaultSocketOption(ZELCOM_PROTOCOL_TCP);
      // The sink is registered before the port opens, so that a message arriving at once has a
      // receiver.
      if (AnySet(handlers_, {0, 1, 2, 3, 4, 6})) {
        if ((nRet = RegisterSink(t, protocol)) != zel::ZELERROR_NO_ERROR) return nRet;
        if ((nRet = Listen(t, protocol, kZELComClientPort, options)) != zel::ZELERROR_NO_ERROR) return nRet;
      }
      // Entries 4 and 6 also need the file port. Both are in the list above too, so the sink is
      // already registered here. The folder is set before listening, so the first file has a place
      // to go.
      if (AnySet(handlers_, {4, 6})) {
        nRet = t->ZELComIFSetReceiveFolder(ReceiveFolder().c_str());
        if (nRet != zel::ZELERROR_NO_ERROR) return nRet;
        if ((nRet = Listen(t, protocol, kZELComClientFilePort, options)) != zel::ZELERROR_NO_ERROR) return nRet;
      }
    } else if (protocol == ZELCOM_PROTOCOL_UDP) {
      // Over UDP only entry 6 has a use; without it the transport stays loaded for sending but
      // opens no port.
      if (!AnySet(handlers_, {6})) continue;
      if ((nRet = RegisterSink(t, protocol)) != zel::ZELERROR_NO_ERROR) return nRet;
      nRet = Listen(t, protocol, kZELComClientPort, DiscoveryListenOptions());
      if (nRet != zel::ZELERROR_NO_ERROR) return nRet;
    } else {
      return ZELERROR_COM_PROTOCOL;
    }
  }
  return zel::ZELERROR_NO_ERROR;
}

int CComClientIF::ZELCom_CIRelease() {
  ZEL_TRACE_IN("CComClientIF::ZELCom_CIRelease");
  ReleaseTransports();
  return zel::ZELERROR_NO_ERROR;
}

// Wraps the record in a variant under tag and sends it. A reply_tag of 0 asks for no answer.
// Otherwise out receives the reply's data if the tag matches, cut to the smaller of the two sizes:
// a 100-byte reply for a 172-byte buffer fills the first 100 bytes and leaves the rest as it was.
// A reply under another tag leaves out untouched, so callers that must tell the difference should
// preset their buffer.
int CComClientIF::SendRecord(const ZELComTargetInfo* target, std::int32_t command, std::uint32_t tag,
                             const void* record, std::size_t size, std::uint32_t reply_tag, void* out,
                             std::size_t out_size, const ZELComSocketOption* options) {
  CZELVariant payload;
  int nResult = payload.Set(tag, static_cast<int>(size), 1, record);
  if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
  CZELVariant reply;
  nResult = ZELCom_CISendRequest(target, kZELComStructureVersion, command, &payload, reply_tag ? &reply : nullptr,
                                 options);
  if (reply_tag && out && reply.GetTag() == reply_tag)
    std::memcpy(out, reply.GetData(), std::min(out_size, VariantDataBytes(reply)));
  return nResult;
}

int CComClientIF::ZELCom_CIRegistClient(const ZELComTargetInfo* target, const ZELComClientRecord* client) {
  if (BadTarget(target)) return Parameter("in_pstTargetInfo");
  if (!client) return Parameter("in_pstClientInfo");
  return SendRecord(target, ZELCOM_CMD_REGIST_TERMINAL, ZELCOM_TAG_CLIENT, client, sizeof *client);
}

int CComClientIF::ZELCom_CIUnRegistClient(const ZELComTargetInfo* target, const ZELComClientRecord* client) {
  if (BadTarget(target)) return Parameter("in_pstTargetInfo");
  if (!client) return Parameter("in_pstClientInfo");
  return SendRecord(target, ZELCOM_CMD_UNREGIST_TERMINAL, ZELCOM_TAG_CLIENT, client, sizeof *client);
}

// Lock and unlock share one record and one tag; the command number alone tells the receiver which
// is meant.
int CComClientIF::ZELCom_CILock(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                std::uint32_t printer, std::uint32_t lock_type) {
  if (BadTarget(target)) return Parameter("in_pstTargetInfo");
  if (!client) return Parameter("in_pstClientInfo");
  const ZELComPrinterValueRecord rec{client->nIP, printer, lock_type};
  return SendRecord(target, ZELCOM_CMD_LOCK, ZELCOM_TAG_LOCK, &rec, sizeof rec);
}

int CComClientIF::ZELCom_CIUnlock(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                  std::uint32_t printer, std::uint32_t lock_type) {
  if (BadTarget(target)) return Parameter("in_pstTargetInfo");
  if (!client) return Parameter("in_pstClientInfo");
  const ZELComPrinterValueRecord rec{client->nIP, printer, lock_type};
  return SendRecord(target, ZELCOM_CMD_UNLOCK, ZELCOM_TAG_LOCK, &rec, sizeof rec);
}

int CComClientIF::ZELCom_CIStartCtrlPC(const ZELComTargetInfo* target) {
  if (BadTarget(target)) return Parameter("in_pstTargetInfo");
  // This computer is evidently running, so there is nothing to wake and the call succeeds without
  // sending.
  if (target->nIP == own_address_ || target->nIP == kZELComLoopback) {
    ZEL_TRACE_MSG("CComClientIF::ZELCom_CIStartCtrlPC", "in_pstTargetInfo is LocalAddress");
    return zel::ZELERROR_NO_ERROR;
  }
  // A PC that is switched off cannot answer for its own address, so the wake packet goes out as a
  // broadcast. The whole target record is the payload, because ZELCom_CISendRequest takes the
  // hardware address out of it.
  ZELComSocketOption options = ZELComDefaultSocketOption(ZELCOM_PROTOCOL_UDP);
  options.bBroadcastSwitch = 1;
  options.bBroadcast = 1;
  return SendRecord(target, ZELCOM_CMD_BOOT_CTRL_PC, ZELCOM_TAG_ADDRESS, target, sizeof *target, 0, nullptr, 0,
                    &options);
}

int CComClientIF::ZELCom_CICheckup(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                   std::uint32_t printer, const CZELVariant* request) {
  if (BadTarget(target)) return Parameter("in_pstTargetInfo");
  if (!client) return Parameter("in_pstClientInfo");
  if (!request) return Parameter("in_RequestInfo");
  // Just the first four bytes of the request's data travel, as nValue. Shorter data leaves the
  // value at 0 and is not an error.
  ZELComPrinterValueRecord rec{client->nIP, printer, 0};
  if (VariantDataBytes(*request) >= sizeof(std::uint32_t))
    std::memcpy(&rec.nValue, request->GetData(), sizeof rec.nValue);
  return SendRecord(target, ZELCOM_CMD_EXECUTE_CHECKUP, ZELCOM_TAG_CHECKUP, &rec, sizeof rec);
}

// Sends the file whose path stands in the text field at byte at, then overwrites that field in
// data with the new name under which the file was sent. The receiver can then find the file, which
// it could not do by a path of this computer. The empty argument decides what a blank path means:
// skip it, report an error, or try the transfer regardless. After a failed transfer the field
// keeps the old path.
int CComClientIF::TransferNamedFile(const ZELComTargetInfo* target, std::uint8_t* data, std::size_t size,
                                    std::size_t at, EmptyPath empty) {
  // Rejects a field that starts at or past the end, and so keeps size - at from wrapping around.
  if (size <= at) return zel::ZELERROR_PARAMETER;
  // A field near the end is shortened to what is there: with size 1000 and at 24, no more than
  // (1000 - 24) / 2 = 488 characters are read or written.
  const std::size_t chars = std::min<std::size_t>(kZELComTextChars, (size - at) / sizeof(char16_t));
  // The text is handled in a separate buffer because its place in the byte data need not be
  // aligned for char16_t.
  std::vector<char16_t> field(chars);
  std::memcpy(field.data(), data + at, chars * sizeof(char16_t));
  const std::u16string source = zel::U16Field(field.data(), chars);
  if (source.empty() && empty == EmptyPath::kSkip) return zel::ZELERROR_NO_ERROR;
  if (source.empty() && empty == EmptyPath::kError) return Parameter("in_pstMaintenanceInfo");
  // A fresh UUID as the name keeps files of different orders, or several files of one order, from
  // overwriting each other at the receiver.
  const std::u16string unique = zel::ToUtf16(zel::NewUuidString());
  const int nResult = SendFileAsFile(target->nIP, ProtocolFor(target->nIP), source.c_str(), unique.c_str(), nullptr);
  if (nResult != zel::ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CComClientIF::ZELCom_CISendMaintenanceOrder", "SendFileAsFile Failed (%d)", nResult);
    return nResult;
  }
  // Clearing first keeps the rest of a longer old path from staying behind the new name in the
  // message.
  std::fill(field.begin(), field.end(), u'\0');
  zel::U16Copy(field.data(), chars, unique);
  std::memcpy(data + at, field.data(), chars * sizeof(char16_t));
  return zel::ZELERROR_NO_ERROR;
}

// Transfers the files an order names, then sends the order with the new names. Which field holds a
// path depends on the order's id and tag; an order that matches no branch goes out unchanged. If a
// transfer fails, the order itself is not sent.
int CComClientIF::ZELCom_CISendMaintenanceOrder(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                                const CZELVariant* order) {
  if (BadTarget(target)) return Parameter("in_pstTargetInfo");
  if (!client) return Parameter("in_pstClientInfo");
  if (!order) return Parameter("in_pstMaintenanceInfo");
  // The names are replaced in a copy, since the caller's order is const and should keep its local
  // paths.
  CZELVariant copy(*order);
  auto* data = static_cast<std::uint8_t*>(copy.GetData());
  const std::size_t size = VariantDataBytes(copy);
  // The id is read at byte 8 and the inner tag at byte 16. Data too short for them gives 0, which
  // matches none of the numbers tested below.
  const std::uint32_t id = size >= 12 ? U32At(data + 8) : 0;
  const std::uint32_t inner = size >= 20 ? U32At(data + 16) : 0;
  // A tag counts whether it is on the variant itself or on the one nested in its data.
  auto is = [&](std::uint32_t tag) { return copy.GetTag() == tag || inner == tag; };
  int nResult = zel::ZELERROR_NO_ERROR;
  // The first matching branch wins, so at most one of them transfers anything. An empty path is
  // still handed to the transfer here, whose result then decides.
  if (is(7138) || is(7142)) {
    nResult = TransferNamedFile(target, data, size, 24, EmptyPath::kSendAnyway);
  } else if (is(7162)) {
    nResult = TransferNamedFile(target, data, size, 24, EmptyPath::kSkip);
  } else if (id == 1056 && is(7301)) {
    // From here on the path is required: an empty one ends the call with a parameter error.
    nResult = TransferNamedFile(target, data, size, 32, EmptyPath::kError);
  } else if (id == 1012 && is(7541)) {
    nResult = TransferNamedFile(target, data, size, 76, EmptyPath::kError);
  } else if (id == 1049 && is(7542)) {
    nResult = TransferNamedFile(target, data, size, 76, EmptyPath::kError);
  } else if (id != 1012 && id != 1049 && id != 1056 && inner == 7148) {
    // This branch looks at the inner tag alone and excludes the three ids handled above, whatever
    // their tag is.
    nResult = TransferNamedFile(target, data, size, 80, EmptyPath::kSkip);
  } else if (id == 1028 && is(7149)) {
    // Up to ten paths lie 1032 bytes apart, at bytes 36, 1068 and so on to 9324. Places beyond the
    // data and empty paths are passed over, and the first failed transfer stops the loop.
    for (std::size_t i = 0; i < 10 && nResult == zel::ZELERROR_NO_ERROR; ++i)
      if (36 + 1032 * i < size) nResult = TransferNamedFile(target, data, size, 36 + 1032 * i, EmptyPath::kSkip);
  }
  if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
  const int block = copy.GetBlockSize();
  // The layout is the client address, the block length, the block and four zero bytes. A block of
  // 100 bytes gives 8 + 100 + 4 = 112. The vector starts out zeroed, so the last four bytes need
  // no write.
  std::vector<std::uint8_t> rec(8 + static_cast<std::size_t>(block) + 4, 0);
  const auto length = static_cast<std::uint32_t>(block);
  std::memcpy(rec.data(), &client->nIP, 4);
  std::memcpy(rec.data() + 4, &length, 4);
  if (block > 0) std::memcpy(rec.data() + 8, copy.GetBlock(), static_cast<std::size_t>(block));
  return SendRecord(target, ZELCOM_CMD_EXECUTE_MAINTENANCE, ZELCOM_TAG_MAINTENANCE, rec.data(), rec.size());
}

// The status buffer must have room for kZELComPrinterStatusSize bytes, though a shorter reply
// fills only its beginning.
int CComClientIF::ZELCom_CIGetPrinterStatus(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                            std::uint32_t printer, std::uint8_t* status, std::uint32_t value) {
  if (BadTarget(target)) return Parameter("in_pstTargetInfo");
  if (!client) return Parameter("in_pstClientInfo");
  if (!status) return Parameter("out_pstStatusInfo");
  const ZELComPrinterValueRecord rec{client->nIP, printer, value};
  return SendRecord(target, ZELCOM_CMD_GET_PRINTER_STATUS, ZELCOM_TAG_STATUS_QUERY, &rec, sizeof rec,
                    ZELCOM_TAG_PRINTER_STATUS, status, kZELComPrinterStatusSize);
}

// The type behind product depends on source_kind: 0 means an SZELProductInfo record, 1 means
// UTF-16 text for LoadProductInfo. The pointer is untyped, so a wrong kind is not noticed by the
// compiler.
int CComClientIF::ZELCom_CISendProductData(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                           std::uint32_t printer, std::uint32_t source_kind, const void* product) {
  if (BadTarget(target)) return Parameter("in_pstTargetInfo");
  if (!client) return Parameter("in_pstClientInfo");
  if (!product) return Parameter("in_pProductData");
  CZELProduct record(false);
  int nResult = zel::ZELERROR_NO_ERROR;
  if (source_kind == 0) {
    SZELProductInfo info{};
    std::memcpy(&info, product, sizeof info);
    nResult = record.SetProductInfo(info, false);
  } else if (source_kind == 1) {
    nResult = record.LoadProductInfo(static_cast<const char16_t*>(product));
  } else {
    ZEL_TRACE_MSG("CComClientIF::ZELCom_CISendProductData", "CZELProduct Read Error");
    return zel::ZELERROR_PARAMETER;
  }
  if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
  ZELComProductSendRecord rec{};
  rec.nIP = client->nIP;
  rec.nPrinterID = printer;
  SZELProductInfo info{};
  // The record is read back from the CZELProduct object, so both kinds of source end in the same
  // byte layout.
  nResult = record.GetProductInfo(info);
  if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
  std::memcpy(rec.byProduct, &info, sizeof info);
  return SendRecord(target, ZELCOM_CMD_SEND_PRODUCT_DATA, ZELCOM_TAG_PRODUCT, &rec, sizeof rec);
}

// Builds the page record from memory (source_kind 0) or through LoadPageInfo (1) and sends it with
// a note of where the image is. The image itself is transferred later on this same path:
// ZELCom_CISendRequest sees the command and calls BuildPageRequest.
int CComClientIF::ZELCom_CISendPrintData(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                         std::uint32_t printer, const char16_t* product_id, std::uint32_t source_kind,
                                         const void* page, std::uint32_t data_kind, const char16_t* image_source,
                                         std::uint32_t data_offset) {
  if (BadTarget(target)) return Parameter("in_pstTargetInfo");
  if (!client) return Parameter("in_pstClientInfo");
  if (!page) return Parameter("in_pPageInfo");
  if (!product_id) return Parameter("in_wstrProductID");
  CZELPageInfo info;
  int nResult = zel::ZELERROR_NO_ERROR;
  if (source_kind == 0) {
    SZELPageInfo rec{};
    std::memcpy(&rec, page, sizeof rec);
    nResult = info.SetPageRecord(rec);
  } else if (source_kind == 1) {
    nResult = info.LoadPageInfo(static_cast<const char16_t*>(page));
  } else {
    ZEL_TRACE_MSG("CComClientIF::ZELCom_CISendPrintData", "CZELPageInfo Read Error");
    return zel::ZELERROR_PARAMETER;
  }
  if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
  SZELPageInfo record{};
  nResult = info.GetPageRecord(record);
  if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
  // The record is kept off the stack because it embeds a whole page record and two text fields. It
  // is zeroed so that unused parts carry no leftover memory.
  auto rec = std::make_unique<ZELComPageSendRecord>();
  *rec = {};
  rec->nIP = client->nIP;
  rec->nPrinterID = printer;
  zel::U16Copy(rec->szProductID, kZELComIdChars, product_id);
  std::memcpy(rec->byPage, &record, sizeof record);
  rec->nPrintDataKind = data_kind;
  // Without an image source the field stays empty, which BuildPageRequest takes to mean that there
  // is no image to transfer.
  if (image_source) zel::U16Copy(rec->szImageSource, kZELComTextChars, image_source);
  rec->nDataOffset = data_offset;
  return SendRecord(target, ZELCOM_CMD_SEND_PRINT_DATA, ZELCOM_TAG_PAGE_SEND, rec.get(), sizeof *rec);
}

int CComClientIF::ZELCom_CICtrlPrintingStatus(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                              std::uint32_t printer, const char16_t* product_id, std::uint32_t kind,
                                              std::uint32_t second_value, const char16_t* path) {
  if (BadTarget(target)) return Parameter("in_pstTargetInfo");
  if (!client) return Parameter("in_pstClientInfo");
  if (!product_id) return Parameter("in_wstrProductID");
  struct {
    std::uint32_t ip, printer;
    char16_t id[kZELComIdChars];
    std::uint32_t kind, second;
    char16_t text[kZELComTextChars];
  } rec{};
  // The size equals that of ZELComPrintControlRecord, which carries the same fields the other way:
  // 8 + 128 + 8 + 1024 = 1168. Changing a text length would break the agreed layout, and this
  // stops the build.
  static_assert(sizeof rec == 1168);
  rec.ip = client->nIP;
  rec.printer = printer;
  zel::U16Copy(rec.id, kZELComIdChars, product_id);
  rec.kind = kind;
  rec.second = second_value;
  if (path) zel::U16Copy(rec.text, kZELComTextChars, path);
  return SendRecord(target, ZELCOM_CMD_CTRL_PRINTING_STATUS, ZELCOM_TAG_PRINT_CONTROL, &rec, sizeof rec);
}

// time is read in every mode, so it must hold a value even when the caller wants an answer. Mode 1
// asks for a reply and overwrites it; other modes leave it alone.
int CComClientIF::ZELCom_CICtrlPCTime(const ZELComTargetInfo* target, std::uint32_t mode, std::uint64_t* time) {
  if (BadTarget(target)) return Parameter("in_pstTargetInfo");
  if (!time) return Parameter("io_pstTime");
  const ZELComTimeRecord rec{mode, 0, *time};
  if (mode == 1)
    return SendRecord(target, ZELCOM_CMD_CTRL_PC_TIME, ZELCOM_TAG_TIME, &rec, sizeof rec, ZELCOM_TAG_TIME_REPLY, time,
                      sizeof *time);
  return SendRecord(target, ZELCOM_CMD_CTRL_PC_TIME, ZELCOM_TAG_TIME, &rec, sizeof rec);
}

int CComClientIF::ZELCom_CIPrinterRequest(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                          std::uint32_t printer, std::uint32_t code, const CZELVariant* argument) {
  if (BadTarget(target)) return Parameter("in_pstTargetInfo");
  if (!client) return Parameter("in_pstClientInfo");
  CZELVariant arg;
  if (argument) {
    arg = *argument;
  } else {
    // A missing argument is replaced by twenty zero bytes under a tag of its own, so the message
    // has the same shape with and without one.
    const std::uint8_t zero[20] = {};
    arg.Set(ZELCOM_TAG_NO_ARGUMENT, sizeof zero, 1, zero);
  }
  const int block = arg.GetBlockSize();
  std::vector<std::uint8_t> rec;
  try {
    // The size depends on the caller's argument, so a failed allocation is turned into an error
    // code here and does not leave as an exception.
    rec.assign(kZELComPrinterRequestHeader + static_cast<std::size_t>(block) + 4, 0);
  } catch (const std::bad_alloc&) {
    ZEL_TRACE_CHECK("NULL != pstRequest", zel::ZELERROR_MEMORY);
    return zel::ZELERROR_MEMORY;
  }
  // These four words take 16 bytes, and the block is written at kZELComPrinterRequestHeader, so
  // that constant must agree with them.
  const std::uint32_t head[4] = {client->nIP, printer, code, static_cast<std::uint32_t>(block)};
  std::memcpy(rec.data(), head, sizeof head);
  if (block > 0) std::memcpy(rec.data() + kZELComPrinterRequestHeader, arg.GetBlock(), static_cast<std::size_t>(block));
  const int nResult = SendRecord(target, ZELCOM_CMD_PRINTER_REQUEST, ZELCOM_TAG_PRINTER_REQUEST, rec.data(), rec.size());
  if (nResult != zel::ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nResult", nResult);
  return nResult;
}

// reply has no length of its own; it must point to at least as many bytes as byReply holds.
int CComClientIF::ZELCom_CIReplyEvent(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                      std::uint32_t printer, const std::uint8_t* reply) {
  if (BadTarget(target)) return Parameter("in_pstTargetInfo");
  if (!client) return Parameter("in_pstClientInfo");
  if (!reply) return Parameter("in_pstRelpyInfo");
  ZELComEventReplyRecord rec{client->nIP, printer, {}};
  std::memcpy(rec.byReply, reply, sizeof rec.byReply);
  return SendRecord(target, ZELCOM_CMD_REPLY_EVENT, ZELCOM_TAG_EVENT_REPLY, &rec, sizeof rec);
}

// Unlike most queries this one takes no client, so a client record with address 0 is sent. info
// needs room for 172 bytes, the same size as kZELComControlPcInfoSize.
int CComClientIF::ZELCom_CIGetCtrlPCInfo(const ZELComTargetInfo* target, std::uint8_t* info) {
  if (BadTarget(target)) return Parameter("in_pstTargetInfo");
  if (!info) return Parameter("out_pstControlPCInfo");
  const ZELComClientRecord rec{0};
  return SendRecord(target, ZELCOM_CMD_GET_CONTROL_PC_INFO, ZELCOM_TAG_CLIENT, &rec, sizeof rec,
                    ZELCOM_TAG_CONTROL_PC_INFO, info, 172);
}

int CComClientIF::ZELCom_CIGetMagazineList(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                           std::uint32_t printer, std::uint8_t* list) {
  if (BadTarget(target)) return Parameter("in_pstTargetInfo");
  if (!client) return Parameter("in_pstClientInfo");
  if (!list) return Parameter("out_pstMagazineInfo");
  const ZELComPrinterQueryRecord rec{client->nIP, printer};
  return SendRecord(target, ZELCOM_CMD_GET_MAGAZINE_LIST, ZELCOM_TAG_PRINTER_QUERY, &rec, sizeof rec,
                    ZELCOM_TAG_MAGAZINE_LIST, list, kZELComMagazineListSize);
}

int CComClientIF::ZELCom_CIGetSoftwareVersionInfo(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                                  std::uint8_t* versions) {
  if (BadTarget(target)) return Parameter("in_pstTargetInfo");
  if (!client) return Parameter("in_pstClientInfo");
  if (!versions) return Parameter("out_pstVersionInfo");
  return SendRecord(target, ZELCOM_CMD_GET_SOFTWARE_VERSION_INFO, ZELCOM_TAG_CLIENT, client, sizeof *client,
                    ZELCOM_TAG_SOFTWARE_VERSIONS, versions, kZELComSoftwareVersionsSize);
}

// The reply goes into a zeroed local buffer first, so path is changed only when a name has come
// back. The caller's buffer must hold kZELComTextChars characters.
int CComClientIF::ZELCom_CIGetPrintHistory(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                           char16_t* path) {
  if (BadTarget(target)) return Parameter("in_pstTargetInfo");
  if (!client) return Parameter("in_pstClientInfo");
  if (!path) return Parameter("out_wstrFilePath");
  char16_t name[kZELComPrintHistoryReplySize / sizeof(char16_t)] = {};
  const int nResult = SendRecord(target, ZELCOM_CMD_GET_PRINT_HISTORY, ZELCOM_TAG_CLIENT, client, sizeof *client,
                                 ZELCOM_TAG_PRINT_HISTORY, name, sizeof name);
  if (name[0]) zel::U16Copy(path, kZELComTextChars, zel::U16Field(name, kZELComTextChars));
  return nResult;
}

// No reply is asked for here; a discovery notification from the control PC is handled separately
// in ZELComNotifyReceive.
int CComClientIF::ZELCom_CIDiscoveryServer(const ZELComTargetInfo* target, const ZELComClientRecord* client) {
  if (BadTarget(target)) return Parameter("in_pstTargetInfo");
  if (!client) return Parameter("in_pstClientInfo");
  return SendRecord(target, ZELCOM_CMD_DISCOVERY_SERVER, ZELCOM_TAG_CLIENT, client, sizeof *client);
}

// The printer comes before the client here, the reverse of the other printer calls.
int CComClientIF::ZELCom_CIGetFirmwareVersionInfo(const ZELComTargetInfo* target, std::uint32_t printer,
                                                  const ZELComClientRecord* client, std::uint8_t* versions) {
  if (BadTarget(target)) return Parameter("in_pstTargetInfo");
  if (!client) return Parameter("in_pstClientInfo");
  if (!versions) return Parameter("out_pstVersionInfo");
  const ZELComPrinterQueryRecord rec{client->nIP, printer};
  return SendRecord(target, ZELCOM_CMD_GET_FIRMWARE_VERSION_INFO, ZELCOM_TAG_PRINTER_QUERY, &rec, sizeof rec,
                    ZELCOM_TAG_FIRMWARE_VERSIONS, versions, kZELComFirmwareVersionsSize);
}

// Only null is checked here; a zero address is refused further on, in ZELCom_CISendRequest.
int CComClientIF::ZELCom_CINotifyIsReachable(const ZELComTargetInfo* target) {
  if (!target) return Parameter("in_pstTargetInfo");
  return SendRecord(target, ZELCOM_CMD_NOTIFY_IS_REACHABLE, ZELCOM_TAG_ADDRESS, target, sizeof *target);
}

int CComClientIF::ZELCom_CIGetReachableIP(std::uint32_t destination, std::uint32_t* source) {
  if (destination == 0) return Parameter("in_nDstIP");
  if (!source) return Parameter("out_pnSrcIP");
  const ZELComTargetInfo target{destination, {}, {}};
  // The out size cuts the reply to its first four bytes, which in ZELComAddressRecord are the
  // address.
  return SendRecord(&target, ZELCOM_CMD_GET_REACHABLE_IP, ZELCOM_TAG_ADDRESS, &target, sizeof target,
                    ZELCOM_TAG_ADDRESS, source, sizeof *source);
}

int CComClientIF::ZELCom_CITransferBufferToFile(const ZELComTargetInfo* target, const void* data, std::uint32_t size,
                                                const char16_t* destination, const ZELComSocketOption* options) {
  if (!target) return Check("NULL != in_pstTargetInfo");
  if (target->nIP == 0) return Check("0 != in_pstTargetInfo->nIP");
  if (!data) return Check("NULL != in_pData");
  if (size == 0) return Check("0 != in_nSize");
  if (!destination) return Check("NULL != in_strDstFileName");
  const int nResult = SendBufferAsFile(target->nIP, ProtocolFor(target->nIP), static_cast<const std::uint8_t*>(data),
                                       size, destination, options);
  if (nResult != zel::ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nResult", nResult);
  return nResult;
}

int CComClientIF::ZELCom_CITransferFileToFile(const ZELComTargetInfo* target, const char16_t* source,
                                              const char16_t* destination, const ZELComSocketOption* options) {
  if (!target) return Check("NULL != in_pstTargetInfo");
  if (target->nIP == 0) return Check("0 != in_pstTargetInfo->nIP");
  if (!source) return Check("NULL != in_strSrcFileName");
  if (!destination) return Check("NULL != in_strDstFileName");
  const int nResult = SendFileAsFile(target->nIP, ProtocolFor(target->nIP), source, destination, options);
  if (nResult != zel::ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nResult", nResult);
  return nResult;
}

// Transfers the image of a page to the receiver, then fills page with the payload that announces
// it. The order matters: if the transfer fails, the function returns before page is set and no
// request goes out.
int CComClientIF::BuildPageRequest(const ZELComTargetInfo* target, const CZELVariant& payload, CZELVariant* page) {
  if (payload.GetTag() != ZELCOM_TAG_PAGE_SEND || VariantDataBytes(payload) < sizeof(ZELComPageSendRecord)) {
    ZEL_TRACE_MSG("CComClientIF::ZELCom_CISendRequest", "ZELERROR_PARAMETER");
    return zel::ZELERROR_PARAMETER;
  }
  auto rec = std::make_unique<ZELComPageSendRecord>();
  std::memcpy(rec.get(), payload.GetData(), sizeof *rec);
  // The payload may come straight from a caller of ZELCom_CISendRequest, so both texts are closed
  // off before they are used as strings.
  rec->szProductID[kZELComIdChars - 1] = 0;
  rec->szImageSource[kZELComTextChars - 1] = 0;
  SZELPageInfo record{};
  std::memcpy(&record, rec->byPage, sizeof record);
  CZELPageInfo info;
  int nResult = info.SetPageRecord(record);
  char16_t name[kZELComTextChars] = {};
  if (nResult == zel::ZELERROR_NO_ERROR) nResult = info.GeneratePageFileName(rec->szProductID, ZEL_PAGE_FILE_IMAGE, name);
  if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
  // The receiver's path is built from the product ID and the generated image name, as /ID/name.
  const std::u16string destination = u"/" + std::u16string(rec->szProductID) + u"/" + std::u16string(name);
  if (rec->szImageSource[0]) {
    const int protocol = ProtocolFor(target->nIP);
    if (rec->nPrintDataKind == 1) {
      nResult = SendFileAsFileUseOffset(target->nIP, protocol, rec->szImageSource, rec->nDataOffset,
                                        destination.c_str(), nullptr);
    } else if (rec->nPrintDataKind == 2) {
      const SZELSize image = info.GetImageSize();
      // A mapping has no file length to go by, so the byte count comes from the page: 24-bit color
      // at 2000 by 3000 gives 3 * 2000 * 3000 = 18,000,000. The product is formed in 64 bits so
      // that the next check can catch a size that does not fit in 32.
      const std::uint64_t size = static_cast<std::uint64_t>(info.GetColorDepth() / 8) *
                                 static_cast<std::uint64_t>(image.nWidth) * static_cast<std::uint64_t>(image.nHeight);
      if (info.GetColorDepth() < 8 || image.nWidth <= 0 || image.nHeight <= 0 || size > 0xFFFFFFFFu)
        return Parameter("in_pPageInfo");
      nResult = SendMemMapAsFile(target->nIP, protocol, rec->szImageSource, rec->nDataOffset,
                                 static_cast<std::uint32_t>(size), destination.c_str(), nullptr);
    } else {
      return Parameter("in_ePrintDataType");
    }
    if (nResult != zel::ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nResult", nResult);
      return nResult;
    }
  } else {
    // A page without an image is only traced, and the request is still sent.
    ZEL_TRACE_MSG("CComClientIF::ZELCom_CISendRequest", "Empty send file name");
  }
  // Just the leading part of the send record goes out, so ZELComPageRecord must remain a prefix of
  // ZELComPageSendRecord.
  return page->Set(ZELCOM_TAG_PAGE, sizeof(ZELComPageRecord), 1, rec.get());
}

// All requests of this class come through here. It prepares the message bytes and protocol, sends
// them, and turns the answer back into a variant. A null reply means that no answer is asked for.
int CComClientIF::ZELCom_CISendRequest(const ZELComTargetInfo* target, std::uint32_t version, std::int32_t command,
                                       const CZELVariant* payload, CZELVariant* reply,
                                       const ZELComSocketOption* options) {
  if (BadTarget(target)) return Parameter("in_pstTargetInfo");
  if (!payload) return Parameter("in_Request");
  std::vector<std::uint8_t> message;
  std::string text;
  int protocol = 0;
  int nResult = zel::ZELERROR_NO_ERROR;
  if (command == ZELCOM_CMD_BOOT_CTRL_PC) {
    if (ZELComBuildRequestText(command, &text) != zel::ZELERROR_NO_ERROR) return Parameter("in_nRequestID");
    // Four bytes of address and six of hardware address are needed, 10 in all; the hardware
    // address starts at byte 4.
    if (VariantDataBytes(*payload) < 10) return Parameter("in_Request");
    const auto* mac = static_cast<const std::uint8_t*>(payload->GetData()) + 4;
    // The wake packet has a fixed public format, so it is written out by hand and skips
    // BuildRequest with its message header.
    message.assign(6, 0xFF);
    for (int i = 0; i < 16; ++i) message.insert(message.end(), mac, mac + 6);
    static_assert(6 + 16 * 6 == kMagicPacketSize);
    protocol = ZELCOM_PROTOCOL_UDP;
  } else {
    CZELVariant copy(*payload);
    // With another structure version the payload is passed on as it stands and no image is
    // transferred.
    if (command == ZELCOM_CMD_SEND_PRINT_DATA && version == kZELComStructureVersion) {
      CZELVariant page;
      nResult = BuildPageRequest(target, *payload, &page);
      if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
      copy = page;
    }
    nResult = BuildRequest(command, target->nIP, version, copy, &message, &protocol, &text);
    if (nResult != zel::ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nResult", nResult);
      return nResult;
    }
  }
  std::vector<std::uint8_t> answer;
  nResult = SendAndReceiveRequest(target->nIP, protocol, text.c_str(), message.data(),
                                  static_cast<std::uint32_t>(message.size()), reply ? &answer : nullptr, options);
  // Eleven bytes or fewer cannot be a variant block, the same limit ZELComNotifyReceive applies to
  // a maintenance result. In that case reply stays as it was, and the caller has to go by nResult.
  if (reply && answer.size() > 11) reply->SetFromBlock(static_cast<int>(answer.size()), answer.data());
  return nResult;
}

// Requests may use any of the three protocols and go to the server port. An unknown protocol is
// refused before the base class is called.
int CComClientIF::SendAndReceiveRequest(std::uint32_t address, int protocol, const char* request,
                                        const std::uint8_t* message, std::uint32_t size,
                                        std::vector<std::uint8_t>* reply, const ZELComSocketOption* options) {
  if (protocol != ZELCOM_PROTOCOL_TCP && protocol != ZELCOM_PROTOCOL_UDP && protocol != ZELCOM_PROTOCOL_LOCAL)
    return zel::ZELERROR_PARAMETER;
  return SendAndReceiveRequestBase(address, protocol, kZELComServerPort, request, message, size, reply, options);
}

// The four file senders accept TCP and the local transport but refuse UDP, unlike requests.
int CComClientIF::SendBufferAsFile(std::uint32_t address, int protocol, const std::uint8_t* data, std::uint32_t size,
                                   const char16_t* destination, const ZELComSocketOption* options) {
  if (protocol != ZELCOM_PROTOCOL_TCP && protocol != ZELCOM_PROTOCOL_LOCAL) return zel::ZELERROR_PARAMETER;
  return SendBufferAsFileBase(address, protocol, data, size, destination, options);
}

int CComClientIF::SendFileAsFile(std::uint32_t address, int protocol, const char16_t* source,
                                 const char16_t* destination, const ZELComSocketOption* options) {
  if (protocol != ZELCOM_PROTOCOL_TCP && protocol != ZELCOM_PROTOCOL_LOCAL) return zel::ZELERROR_PARAMETER;
  return SendFileAsFileBase(address, protocol, source, destination, options);
}

// mapping names shared memory, which has no end marker of its own, so the caller supplies the size
// as well as the offset.
int CComClientIF::SendMemMapAsFile(std::uint32_t address, int protocol, const char16_t* mapping, std::uint32_t offset,
                                   std::uint32_t size, const char16_t* destination, const ZELComSocketOption* options) {
  if (protocol != ZELCOM_PROTOCOL_TCP && protocol != ZELCOM_PROTOCOL_LOCAL) return zel::ZELERROR_PARAMETER;
  return SendMemMapAsFileBase(address, protocol, mapping, offset, size, destination, options);
}

// No size is passed here, in contrast to SendMemMapAsFile.
int CComClientIF::SendFileAsFileUseOffset(std::uint32_t address, int protocol, const char16_t* source,
                                          std::uint32_t offset, const char16_t* destination,
                                          const ZELComSocketOption* options) {
  if (protocol != ZELCOM_PROTOCOL_TCP && protocol != ZELCOM_PROTOCOL_LOCAL) return zel::ZELERROR_PARAMETER;
  return SendFileAsFileUseOffsetBase(address, protocol, source, offset, destination, options);
}

namespace {

// Whether the address is one of this computer's own: a control PC on this
// computer (a single-PC installation) serves it without being asked first.
bool ThisComputersAddress(std::uint32_t address) {
  // The interface table keeps addresses in network byte order while the rest of this class uses
  // host order, hence the conversion.
  for (const zel::Ipv4Address& row : zel::Ipv4AddressTable())
    if (ntohl(row.address) == address) return true;
  return false;
}

}  // namespace

// Decides by the sender's address alone whether an offered file is accepted; its name and size are
// not looked at. The interface table is searched last, after the cheaper comparisons have failed.
int CComClientIF::ZELComNotifyFileOffered(ZELComEndpoint from, const char16_t*, std::uint64_t) {
  if (from.nAddress == kZELComLoopback || from.nAddress == own_address_ || HasAsked(from.nAddress) ||
      ThisComputersAddress(from.nAddress))
    return zel::ZELERROR_NO_ERROR;
  ZEL_TRACE_MSG("CComClientIF::ZELComNotifyFileOffered", "file from %08x, no control PC of this computer, refused",
                from.nAddress);
  return zel::ZELERROR_STATE;
}

int CComClientIF::ZELComNotifyCommunicationError(const std::uint32_t* peer_address) {
  if (!handlers_.CommunicationError || !peer_address) return zel::ZELERROR_NO_ERROR;
  // The handler gets a pointer to a copy, so it cannot alter the transport's const value.
  std::uint32_t peer = *peer_address;
  const int nResult = handlers_.CommunicationError(&peer, handlers_.pContext);
  if (nResult != zel::ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("nResult == ZELERROR_NO_ERROR", nResult);
  return nResult;
}
