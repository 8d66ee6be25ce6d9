// What LinkPeer does with a notification or request received from the
// control PC: checks, the handler call and the reply.
#include <cstring>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "link/common/com_request.h"
#include "link/linkhost/zel_com_server.h"
#include "link/linkpeer/com_client_if.h"

namespace {

int SizeError() {
  ZEL_TRACE_MSG("CComClientIF::ZELComNotifyReceive", "ZELERROR_PARAMETER (Request Size)");
  return zel::ZELERROR_PARAMETER;
}

// Copies the payload into a local record, so the fields can be read without regard to the
// alignment of the received bytes. A longer payload is accepted and its tail ignored; a shorter
// one returns false and leaves out untouched.
template <typename R>
bool TakeRecord(const CZELVariant& v, R* out) {
  if (VariantDataBytes(v) < sizeof(R)) return false;
  std::memcpy(out, v.GetData(), sizeof(R));
  return true;
}

}  // namespace

// Checks the message, then calls the handler for its command. A handler left null counts as
// success, so the sender sees no error for a notification nobody wants.
int CComClientIF::ZELComNotifyReceive(IZELCommunicationModuleIF* transport, ZELComEndpoint from, ZELComEndpoint,
                                      const char* request, const std::uint8_t* data, std::uint32_t size,
                                      std::uint8_t** reply, std::uint32_t* reply_size) {
  try {
    const ComClientHandlerTable& h = handlers_;
    void* ctx = h.pContext;
    CParseRequest parsed(request, data, size);
    const std::int32_t command = parsed.Command();
    CZELVariant payload;
    // This is a range test, so the notification commands must stay numbered without a foreign
    // command between them.
    const bool notification = command >= ZELCOM_CMD_NOTIFY_BOOT_SYSTEM && command <= ZELCOM_CMD_NOTIFY_DISCOVERY_SERVER;
    if (notification || command == ZELCOM_CMD_GET_REACHABLE_IP) {
      // The command table needs an entry for each command let in here, since info is read
      // directly. A record size of 0 means no minimum length at this point.
      const ZELComCommandInfo* info = ZELComFindCommand(command);
      int nResult = ZELComCheckMessage(parsed.Message(), parsed.MessageLength(), ZELComCheck::kTag, info->tag, &payload);
      if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
      if (info->record && VariantDataBytes(payload) < info->record) return SizeError();
    }
    switch (command) {
      case ZELCOM_CMD_NOTIFY_BOOT_SYSTEM:
      case ZELCOM_CMD_NOTIFY_DISCOVERY_SERVER: {
        auto* f = command == ZELCOM_CMD_NOTIFY_BOOT_SYSTEM ? h.NotifyBootSystem : h.NotifyDiscoveryServer;
        if (VariantDataBytes(payload) < kZELComControlPcInfoSize) return SizeError();
        return f ? f(static_cast<const std::uint8_t*>(payload.GetData()), ctx) : zel::ZELERROR_NO_ERROR;
      }
      case ZELCOM_CMD_NOTIFY_EVENT_OCCURRED: {
        ZELComEventRecord rec{};
        if (!TakeRecord(payload, &rec)) return SizeError();
        return h.NotifyEventOccurred ? h.NotifyEventOccurred(rec.nValue, rec.byEvents, ctx) : zel::ZELERROR_NO_ERROR;
      }
      case ZELCOM_CMD_NOTIFY_CTRL_PRINT: {
        ZELComPrintControlRecord rec{};
        if (!TakeRecord(payload, &rec)) return SizeError();
        // The text comes from the wire and may fill its field, so the last character is forced to
        // zero before a handler reads it as a string.
        rec.szProductID[kZELComProductIdChars - 1] = 0;
        rec.szText[kZELComPathChars - 1] = 0;
        return h.NotifyCtrlPrint
                   ? h.NotifyCtrlPrint(rec.nKind, rec.nPrinterID, rec.szProductID, rec.nSecondValue, rec.szText, ctx)
                   : zel::ZELERROR_NO_ERROR;
      }
      case ZELCOM_CMD_NOTIFY_PRINTING: {
        ZELComProgressRecord rec{};
        if (!TakeRecord(payload, &rec)) return SizeError();
        rec.szProductID[kZELComProductIdChars - 1] = 0;
        return h.NotifyPrinting ? h.NotifyPrinting(rec.nKind, rec.nPrinterID, rec.szProductID, rec.byProgress, ctx)
                                : zel::ZELERROR_NO_ERROR;
      }
      case ZELCOM_CMD_NOTIFY_MAINTENANCE: {
        // Tested before the size checks, so without a handler even a short result returns success.
        if (!h.NotifyMaintenance) return zel::ZELERROR_NO_ERROR;
        const std::size_t bytes = VariantDataBytes(payload);
        if (bytes < kZELComMaintenanceHeader) return SizeError();
        const auto* p = static_cast<const std::uint8_t*>(payload.GetData());
        std::uint32_t b = 0;
        std::memcpy(&b, p + 4, sizeof b);
        CZELVariant result;
        // The block length stands at byte 4 and the block starts at byte 8. With a 40-byte
        // payload, b may be 12 to 32. The subtraction cannot wrap because bytes is at least 8 by
        // now.
        if (b <= 11 || b > bytes - kZELComMaintenanceHeader ||
            result.SetFromBlock(static_cast<int>(b), p + kZELComMaintenanceHeader) != zel::ZELERROR_NO_ERROR)
          return SizeError();
        return h.NotifyMaintenance(&result, ctx);
      }
      case ZELCOM_CMD_NOTIFY_IS_REACHABLE:
        // The return code is the whole answer; no handler is called.
        return ZELComCheckMessage(parsed.Message(), parsed.MessageLength(), ZELComCheck::kVersion, 0, &payload);
      case ZELCOM_CMD_GET_REACHABLE_IP: {
        if (!reply || !reply_size) return zel::ZELERROR_NO_ERROR;
        // The answer is the sender's address as this side received it, which tells the sender
        // which of its own addresses reaches here.
        const ZELComAddressRecord rec{from.nAddress, {0, 0}};
        CZELVariant answer;
        int nResult = answer.Set(ZELCOM_TAG_ADDRESS, sizeof rec, 1, &rec);
        return nResult ? nResult : ReturnReply(transport, answer, reply, reply_size);
      }
      default: {
        // Commands outside the cases above go to the user handler with their structure version. An
        // answer is returned only if the handler succeeded, gave it a nonzero tag and the
        // transport passed both reply pointers.
        std::uint32_t version = 0;
        int nResult =
            ZELComCheckMessage(parsed.Message(), parsed.MessageLength(), ZELComCheck::kSize, 0, &payload, &version);
        if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
        if (!h.UserRequest) return zel::ZELERROR_NO_ERROR;
        CZELVariant answer;
        nResult = h.UserRequest(from.nAddress, version, command, &payload, &answer, ctx);
        if (nResult == zel::ZELERROR_NO_ERROR && answer.GetTag() != 0 && reply && reply_size)
          nResult = ReturnReply(transport, answer, reply, reply_size);
        return nResult;
      }
    }
  } catch (...) {
    // Exceptions, including those thrown by a handler, end here as an error code and do not pass
    // into the transport that made the call.
    return zel::ZELERROR_UNKNOWN;
  }
}
