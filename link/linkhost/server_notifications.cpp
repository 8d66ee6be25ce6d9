#include "link/linkhost/server_notifications.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/text.h"
#include "platform/uuid.h"

int CComServerNotifier::Parameter(const char* name) {
  ZEL_TRACE_MSG("CComServerIF", "ZELERROR_PARAMETER (%s)", name);
  return zel::ZELERROR_PARAMETER;
}

int CComServerNotifier::Check(const char* text) {
  ZEL_TRACE_CHECK(text, zel::ZELERROR_PARAMETER);
  return zel::ZELERROR_PARAMETER;
}

std::u16string CComServerNotifier::NewTransferName() { return zel::ToUtf16(zel::NewUuidString()); }

int CComServerNotifier::SendRecord(const ZELComClientInfo* client, const void* checked, const char* name,
                                   std::int32_t command, std::uint32_t tag, const void* record, std::size_t size) {
  if (!client) return Parameter("in_pstClientInfo");
  if (!checked) return Parameter(name);
  CZELVariant payload;
  int nResult = payload.Set(tag, static_cast<int>(size), 1, record);
  if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
  return ZELCom_SISendRequest(client, kZELComStructureVersion, command, &payload, nullptr, nullptr);
}

int CComServerNotifier::ZELCom_SINotifyCompleteBootSystem(const ZELComClientInfo* client, const void* info) {
  return SendRecord(client, info, "in_pstControlPCInfo", ZELCOM_CMD_NOTIFY_BOOT_SYSTEM, ZELCOM_TAG_CONTROL_PC_INFO,
                    info, kZELComControlPcInfoSize);
}

int CComServerNotifier::ZELCom_SINotifyEventOccurred(const ZELComClientInfo* client, std::uint32_t value,
                                                     const void* event_info) {
  ZELComEventRecord rec{};
  rec.nValue = value;
  if (event_info) std::memcpy(rec.byEvents, event_info, sizeof rec.byEvents);
  return SendRecord(client, event_info, "in_pstEventInfo", ZELCOM_CMD_NOTIFY_EVENT_OCCURRED, ZELCOM_TAG_EVENT, &rec,
                    sizeof rec);
}

int CComServerNotifier::ZELCom_SINotifyCtrlPrint(const ZELComClientInfo* client, std::uint32_t kind,
                                                 std::uint32_t printer, const char16_t* product_id,
                                                 std::uint32_t second_value, const char16_t* path) {
  ZELComPrintControlRecord rec{};
  rec.nPrinterID = printer;
  if (product_id) zel::U16Copy(rec.szProductID, kZELComProductIdChars, product_id);
  rec.nKind = kind;
  rec.nSecondValue = second_value;
  if (path) zel::U16Copy(rec.szText, kZELComPathChars, path);
  return SendRecord(client, product_id, "in_wstrProductID", ZELCOM_CMD_NOTIFY_CTRL_PRINT, ZELCOM_TAG_PRINT_CONTROL,
                    &rec, sizeof rec);
}

int CComServerNotifier::ZELCom_SINotifyPrintingProgress(const ZELComClientInfo* client, std::uint32_t kind,
                                                        std::uint32_t printer, const char16_t* product_id,
                                                        const void* progress_info) {
  if (client && !progress_info) return Parameter("in_pstProgressInfo");
  ZELComProgressRecord rec{};
  rec.nKind = kind;
  rec.nPrinterID = printer;
  if (product_id) zel::U16Copy(rec.szProductID, kZELComProductIdChars, product_id);
  if (progress_info) std::memcpy(rec.byProgress, progress_info, sizeof rec.byProgress);
  return SendRecord(client, product_id, "in_wstrProductID", ZELCOM_CMD_NOTIFY_PRINTING, ZELCOM_TAG_PROGRESS, &rec,
                    sizeof rec);
}

int CComServerNotifier::ZELCom_SINotifyCompleteMaintenance(const ZELComClientInfo* client,
                                                           const CZELVariant* result) {
  if (!client) return Parameter("in_pstClientInfo");
  if (!result) return Parameter("in_MaintenanceInfo");
  CZELVariant copy(*result);
  auto* data = static_cast<std::uint8_t*>(copy.GetData());
  const std::size_t size = VariantDataBytes(copy);
  std::uint32_t inner_tag = 0;
  if (size >= 20) std::memcpy(&inner_tag, data + 16, sizeof inner_tag);
  if ((copy.GetTag() == ZELCOM_TAG_RESULT_FILE || inner_tag == ZELCOM_TAG_RESULT_FILE) && size > 24) {
    const std::size_t chars = std::min<std::size_t>(kZELComPathChars, (size - 24) / sizeof(char16_t));
    std::vector<char16_t> field(chars);
    std::memcpy(field.data(), data + 24, chars * sizeof(char16_t));
    const std::u16string source = zel::U16Field(field.data(), chars);
    const std::u16string unique = NewTransferName();
    int nResult = SendFileTo(client->nIP, source.c_str(), unique.c_str(), nullptr);
    if (nResult != zel::ZELERROR_NO_ERROR) {
      ZEL_TRACE_MSG("CComServerIF::ZELCom_SINotifyCompleteMaintenance", "SendFileAsFile Failed (%d)", nResult);
      return nResult;
    }
    std::fill(field.begin(), field.end(), u'\0');
    zel::U16Copy(field.data(), chars, unique);
    std::memcpy(data + 24, field.data(), chars * sizeof(char16_t));
  }
  const int block = copy.GetBlockSize();
  std::vector<std::uint8_t> rec(kZELComMaintenanceHeader + static_cast<std::size_t>(block) + 4, 0);
  const std::uint32_t address = client->nIP;
  const auto length = static_cast<std::uint32_t>(block);
  std::memcpy(rec.data(), &address, 4);
  std::memcpy(rec.data() + 4, &length, 4);
  if (block > 0) std::memcpy(rec.data() + kZELComMaintenanceHeader, copy.GetBlock(), static_cast<std::size_t>(block));
  return SendRecord(client, rec.data(), "in_MaintenanceInfo", ZELCOM_CMD_NOTIFY_MAINTENANCE, ZELCOM_TAG_MAINTENANCE,
                    rec.data(), rec.size());
}

int CComServerNotifier::ZELCom_SINotifyDiscoveryServer(const ZELComClientInfo* client, const void* info) {
  return SendRecord(client, info, "in_pstControlPCInfo", ZELCOM_CMD_NOTIFY_DISCOVERY_SERVER,
                    ZELCOM_TAG_CONTROL_PC_INFO, info, kZELComControlPcInfoSize);
}

int CComServerNotifier::ZELCom_SINotifyIsReachable(const ZELComClientInfo* client) {
  if (!client || client->nIP == 0) return Parameter("in_pstClientInfo");
  ZELComAddressRecord rec{client->nIP, {0, 0}};
  return SendRecord(client, &rec, "in_pstClientInfo", ZELCOM_CMD_NOTIFY_IS_REACHABLE, ZELCOM_TAG_ADDRESS, &rec,
                    sizeof rec);
}

int CComServerNotifier::ZELCom_SIGetReachableIP(std::uint32_t destination, std::uint32_t* source) {
  if (destination == 0) return Parameter("in_nDstIP");
  if (!source) return Parameter("out_pnSrcIP");
  ZELComClientInfo client{destination, {0, 0}};
  ZELComAddressRecord rec{destination, {0, 0}};
  CZELVariant payload;
  int nResult = payload.Set(ZELCOM_TAG_ADDRESS, sizeof rec, 1, &rec);
  if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
  CZELVariant reply;
  nResult = ZELCom_SISendRequest(&client, kZELComStructureVersion, ZELCOM_CMD_GET_REACHABLE_IP, &payload, &reply,
                                 nullptr);
  if (reply.GetTag() == ZELCOM_TAG_ADDRESS && VariantDataBytes(reply) >= sizeof(std::uint32_t))
    std::memcpy(source, reply.GetData(), sizeof(std::uint32_t));
  return nResult;
}

int CComServerNotifier::ZELCom_SITransferBufferToFile(const ZELComClientInfo* target, const void* data,
                                                      std::uint32_t size, const char16_t* destination,
                                                      const ZELComSocketOption* options) {
  if (!target) return Check("NULL != in_pstTargetInfo");
  if (target->nIP == 0) return Check("0 != in_pstTargetInfo->nIP");
  if (!data) return Check("NULL != in_pData");
  if (size == 0) return Check("0 != in_nSize");
  if (!destination) return Check("NULL != in_strDstFileName");
  const int nResult = SendBufferTo(target->nIP, static_cast<const std::uint8_t*>(data), size, destination, options);
  if (nResult != zel::ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nResult", nResult);
  return nResult;
}

int CComServerNotifier::ZELCom_SITransferFileToFile(const ZELComClientInfo* target, const char16_t* source,
                                                    const char16_t* destination, const ZELComSocketOption* options) {
  if (!target) return Check("NULL != in_pstTargetInfo");
  if (target->nIP == 0) return Check("0 != in_pstTargetInfo->nIP");
  if (!source) return Check("NULL != in_strSrcFileName");
  if (!destination) return Check("NULL != in_strDstFileName");
  const int nResult = SendFileTo(target->nIP, source, destination, options);
  if (nResult != zel::ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nResult", nResult);
  return nResult;
}
