#include "link/common/com_request.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "link/common/zel_com_errors.h"
#include "platform/byte_view.h"
#include "platform/text.h"

namespace {

constexpr int kTcp = ZELCOM_PROTOCOL_TCP;
constexpr int kUdp = ZELCOM_PROTOCOL_UDP;

constexpr ZELComCommandInfo kCommands[kZELComCommandCount] = {
    {1, "RegistTerminal", kTcp, ZELCOM_TAG_CLIENT, 4, 0},
    {2, "UnRegistTerminal", kTcp, ZELCOM_TAG_CLIENT, 4, 0},
    {3, "Lock", kTcp, ZELCOM_TAG_LOCK, 12, 0},
    {4, "Unlock", kTcp, ZELCOM_TAG_LOCK, 12, 0},
    {5, "BootCtrlPc", kUdp, 0, 0, 0},
    {6, "ExecuteCheckup", kTcp, ZELCOM_TAG_CHECKUP, 12, 0},
    {7, "ExecuteMaintenance", kTcp, ZELCOM_TAG_MAINTENANCE, 0, 0},
    {8, "GetPrinterStatus", kTcp, ZELCOM_TAG_STATUS_QUERY, 12, ZELCOM_TAG_PRINTER_STATUS},
    {9, "SendProductData", kTcp, ZELCOM_TAG_PRODUCT, 756, 0},
    {10, "SendPrintData", kTcp, ZELCOM_TAG_PAGE, 756, 0},
    {11, "CtrlPrintingStatus", kTcp, ZELCOM_TAG_PRINT_CONTROL, 1168, 0},
    {12, "CtrlPCTime", kTcp, ZELCOM_TAG_TIME, 16, ZELCOM_TAG_TIME_REPLY},
    {13, "PrinterRequest", kTcp, ZELCOM_TAG_PRINTER_REQUEST, 0, 0},
    {14, "ReplyEvent", kTcp, ZELCOM_TAG_EVENT_REPLY, 24, 0},
    {15, "GetControlPcInfo", kTcp, ZELCOM_TAG_CLIENT, 4, ZELCOM_TAG_CONTROL_PC_INFO},
    {16, "GetMagazineList", kTcp, ZELCOM_TAG_PRINTER_QUERY, 8, ZELCOM_TAG_MAGAZINE_LIST},
    {17, "GetSoftwareVersionInfo", kTcp, ZELCOM_TAG_CLIENT, 4, ZELCOM_TAG_SOFTWARE_VERSIONS},
    {18, "GetPrintHistory", kTcp, ZELCOM_TAG_CLIENT, 4, ZELCOM_TAG_PRINT_HISTORY},
    {19, "DiscoveryServer", kUdp, ZELCOM_TAG_CLIENT, 4, 0},
    {20, "GetFirmwareVersionInfo", kTcp, ZELCOM_TAG_PRINTER_QUERY, 8, ZELCOM_TAG_FIRMWARE_VERSIONS},
    {21, "NotifyBootSystem", kTcp, ZELCOM_TAG_CONTROL_PC_INFO, 172, 0},
    {22, "NotifyEventOccurred", kTcp, ZELCOM_TAG_EVENT, 1544, 0},
    {23, "NotifyCtrlPrint", kTcp, ZELCOM_TAG_PRINT_CONTROL, 1168, 0},
    {24, "NotifyPrinting", kTcp, ZELCOM_TAG_PROGRESS, 468, 0},
    {25, "NotifyMentenance", kTcp, ZELCOM_TAG_MAINTENANCE, 0, 0},
    {26, "NotifyDiscoveryServer", kTcp, ZELCOM_TAG_CONTROL_PC_INFO, 172, 0},
    {27, "NotifyIsReachable", kTcp, ZELCOM_TAG_ADDRESS, 12, 0},
    {28, "GetReachableIP", kTcp, ZELCOM_TAG_ADDRESS, 12, ZELCOM_TAG_ADDRESS},
};

constexpr const char* kPathFormat = "/wwwroot/NORVO/%s/%s.aspx";
constexpr const char* kProjectWord = "Heron";
constexpr std::size_t kPathPartChars = 256;


std::string Sprintf(const char* format, const char* a, const char* b) {
  int n = std::snprintf(nullptr, 0, format, a, b);
  std::string s(static_cast<std::size_t>(n), '\0');
  std::snprintf(s.data(), s.size() + 1, format, a, b);
  return s;
}

// The file-name part of a path: after the last separator, before the last
// dot that follows it. False when a part does not fit its 256 characters.
bool FileNamePart(std::string_view path, std::string_view* name) {
  std::size_t sep = path.find_last_of("\\/");
  std::string_view folder = sep == std::string_view::npos ? std::string_view() : path.substr(0, sep + 1);
  std::string_view rest = sep == std::string_view::npos ? path : path.substr(sep + 1);
  std::size_t dot = rest.find_last_of('.');
  std::string_view base = dot == std::string_view::npos ? rest : rest.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : rest.substr(dot);
  if (folder.size() >= kPathPartChars || base.size() >= kPathPartChars || ext.size() >= kPathPartChars)
    return false;
  *name = base;
  return true;
}

std::int32_t CommandFromPath(std::string_view path) {
  std::string_view name;
  if (!FileNamePart(path, &name)) return 0;
  return ZELComCommandFromName(name);
}

}  // namespace

const ZELComCommandInfo* ZELComFindCommand(std::int32_t command) {
  if (command < 1 || command > kZELComCommandCount) return nullptr;
  return &kCommands[command - 1];
}

int ZELComBuildRequestText(std::int32_t command, std::string* text) {
  if (!text) return zel::ZELERROR_PARAMETER;
  std::string name;
  if (command & ZELCOM_USER_REQUEST_TCP) {
    name = std::to_string(command);
  } else if (command & ZELCOM_USER_REQUEST_UDP) {
    *text = std::to_string(command);
    return zel::ZELERROR_NO_ERROR;
  } else if (const ZELComCommandInfo* info = ZELComFindCommand(command)) {
    if (command == ZELCOM_CMD_DISCOVERY_SERVER) {
      *text = info->name;
      return zel::ZELERROR_NO_ERROR;
    }
    name = info->name;
  } else {
    ZEL_TRACE_MSG("CParseRequest::CreateRequestString", "ZELERROR_PARAMETER (in_nRequestID)");
    return zel::ZELERROR_PARAMETER;
  }
  std::string path = Sprintf(kPathFormat, kProjectWord, name.c_str());
  *text = Sprintf("GET %s %s", path.c_str(), "HTTP/1.0");
  return zel::ZELERROR_NO_ERROR;
}

int ZELComTransportClass(std::int32_t command) {
  if (command & ZELCOM_USER_REQUEST_TCP) return ZELCOM_PROTOCOL_TCP;
  if (command & ZELCOM_USER_REQUEST_UDP) return ZELCOM_PROTOCOL_UDP;
  if (const ZELComCommandInfo* info = ZELComFindCommand(command)) return info->transport_class;
  ZEL_TRACE_MSG("CParseRequest::GetProtocol", "ZELERROR_PARAMETER (in_nRequestID)");
  return kZELComNoClass;
}

std::int32_t ZELComCommandFromName(std::string_view name) {
  for (const ZELComCommandInfo& info : kCommands)
    if (zel::EqualsNoCase(name, info.name)) return info.id;
  if (name.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : name) {
    if (c < '0' || c > '9') {
      ZEL_TRACE_MSG("CParseRequest::GetCommandID", "%s",
                    "('0' <= in_pstrCommand[nIndex]) && ('9' >= in_pstrCommand[nIndex])");
      return 0;
    }
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return 0;
  }
  const auto id = static_cast<std::int32_t>(value);
  if ((id & (ZELCOM_USER_REQUEST_TCP | ZELCOM_USER_REQUEST_UDP)) == 0) {
    ZEL_TRACE_MSG("CParseRequest::GetCommandID", "%s",
                  "( 0 != (ZELCOM_USER_REQUEST_TCP & nCmdID)) || ( 0 != (ZELCOM_USER_REQUEST_UDP & nCmdID))");
    return 0;
  }
  return id;
}

int ZELComBuildMessage(int transport_class, std::string_view text, std::uint32_t version, CZELVariant& payload,
                       std::vector<std::uint8_t>* out) {
  if (!out || (transport_class != ZELCOM_PROTOCOL_TCP && transport_class != ZELCOM_PROTOCOL_UDP))
    return zel::ZELERROR_PARAMETER;
  const std::uint64_t block_size = static_cast<std::uint64_t>(payload.GetBlockSize());
  const std::uint64_t prefix = transport_class == ZELCOM_PROTOCOL_UDP ? text.size() + 1 : 0;
  const std::uint64_t total = block_size + kZELComMessageOverhead;
  if (total > std::numeric_limits<std::uint32_t>::max()) return zel::ZELERROR_PARAMETER;
  try {
    out->assign(static_cast<std::size_t>(prefix + total), 0);
  } catch (const std::bad_alloc&) {
    ZEL_TRACE_MSG("CZELComIF::CreateRequest", "ZELERROR_MEMORY (SZELComUDPSendDataInfo)");
    return zel::ZELERROR_MEMORY;
  }
  std::uint8_t* p = out->data();
  if (prefix) std::memcpy(p, text.data(), text.size());  // the NUL is already there
  p += prefix;
  zel::StoreLe32(p, static_cast<std::uint32_t>(total));
  zel::StoreLe32(p + 4, version);
  zel::StoreLe32(p + 8, static_cast<std::uint32_t>(block_size));
  if (const void* block = payload.GetBlock()) std::memcpy(p + 12, block, static_cast<std::size_t>(block_size));
  return zel::ZELERROR_NO_ERROR;
}

CParseRequest::CParseRequest(const char* text, const std::uint8_t* buffer, std::uint32_t length) {
  if (text) {
    message_ = buffer;
    length_ = length;
    std::vector<std::string_view> tokens;
    std::string_view line(text);
    std::size_t at = 0;
    while (at < line.size()) {
      std::size_t end = line.find(' ', at);
      if (end == std::string_view::npos) end = line.size();
      if (end > at) tokens.push_back(line.substr(at, end - at));
      at = end + 1;
    }
    if (tokens.empty()) return;
    if (tokens[0] != "GET" && tokens[0] != "SET" && tokens[0] != "POST") {
      command_ = zel::ZELERROR_PARAMETER;
      return;
    }
    if (tokens.size() < 2) return;
    command_ = CommandFromPath(tokens[1]);
    return;
  }
  // A datagram: the text up to its NUL, then the message. The NUL must
  // leave at least one byte after it.
  message_ = buffer;
  length_ = length;
  if (!buffer || length < 2) return;
  const void* nul = std::memchr(buffer, 0, length - 1);
  if (!nul) return;
  const auto text_len = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(nul) - buffer);
  message_ = buffer + text_len + 1;
  length_ = length - text_len - 1;
  command_ = CommandFromPath(std::string_view(reinterpret_cast<const char*>(buffer), text_len));
}

int ZELComCheckMessage(const std::uint8_t* message, std::uint32_t length, ZELComCheck level, std::uint32_t tag,
                       CZELVariant* variant, std::uint32_t* version) {
  if (!message || length < 12) {
    ZEL_TRACE_MSG("CParseRequest::CheckRequest", "ZELERROR_PARAMETER (pRequestHeader)");
    return zel::ZELERROR_PARAMETER;
  }
  const std::uint32_t total = zel::LoadLe32(message);
  const std::uint32_t structure = zel::LoadLe32(message + 4);
  const std::uint32_t v = zel::LoadLe32(message + 8);
  if (static_cast<std::uint64_t>(total) != static_cast<std::uint64_t>(v) + kZELComMessageOverhead ||
      static_cast<std::uint64_t>(length) < static_cast<std::uint64_t>(v) + 12) {
    ZEL_TRACE_MSG("CParseRequest::CheckRequest", "ZELERROR_PARAMETER (Request Size)");
    return zel::ZELERROR_PARAMETER;
  }
  if (version) *version = structure;
  if (variant) {
    variant->Clear();
    if (v >= 12 && v <= static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
      const std::uint8_t* block = message + 12;
      if (zel::LoadLe32(block + 4) == 0 || zel::LoadLe32(block + 8) == 0 ||
          variant->SetFromBlock(static_cast<int>(v), block) != zel::ZELERROR_NO_ERROR)
        variant->Clear();
    }
  }
  if (level == ZELComCheck::kSize) return zel::ZELERROR_NO_ERROR;
  if (structure != kZELComStructureVersion) {
    ZEL_TRACE_MSG("CParseRequest::CheckRequest", "ZELERROR_COM_STRUCTURE_VERSION_COMPATIBILITY");
    return ZELERROR_COM_STRUCTURE_VERSION_COMPATIBILITY;
  }
  if (level == ZELComCheck::kVersion) return zel::ZELERROR_NO_ERROR;
  if (!variant || variant->GetTag() != tag) {
    ZEL_TRACE_MSG("CParseRequest::CheckRequest", "ZELERROR_PARAMETER");
    return zel::ZELERROR_PARAMETER;
  }
  return zel::ZELERROR_NO_ERROR;
}
