#include "common/maintenance_parser.h"

#include <cstring>
#include <vector>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"

using namespace zel;

namespace {

struct TagRow {
  std::uint32_t info_tag;
  std::uint32_t request_tag;
  std::uint32_t payload;
};

constexpr TagRow kTags[] = {
    {7100, 7128, 128},   {7101, 7129, 8},     {7102, 7130, 60},    {7103, 7137, 4},     {7104, 7137, 4},
    {7105, 7137, 4},     {7106, 7137, 4},     {7107, 7137, 4},     {7108, 7137, 4},     {7113, 7137, 4},
    {7115, 7137, 4},     {7120, 7137, 4},     {7121, 7137, 4},     {7122, 7137, 4},     {7124, 7137, 4},
    {7140, 7137, 4},     {7147, 7137, 4},     {7153, 7137, 4},     {7156, 7137, 4},     {7159, 7137, 4},
    {7160, 7137, 4},     {7201, 7137, 4},     {7109, 7131, 8},     {7110, 7132, 8},     {7111, 7133, 1},
    {7112, 7134, 48},    {7114, 7136, 6},     {7116, 7138, 1024},  {7142, 7138, 1024},  {7146, 7138, 1024},
    {7158, 7138, 1024},  {7118, 7139, 1},     {7119, 7139, 1},     {7141, 7139, 1},     {7163, 7139, 1},
    {7123, 7420, 16},    {7143, 7165, 72},    {7444, 7165, 72},    {7144, 7166, 148},   {7145, 7166, 148},
    {7148, 7167, 2112},  {7149, 7168, 10324}, {7150, 7168, 10324}, {7151, 7169, 624},   {7152, 7170, 512},
    {7154, 7171, 16},    {7155, 7172, 112},   {7157, 7173, 8},     {7161, 7174, 16},    {7162, 7175, 1028},
    {7200, 7250, 4},     {7300, 7350, 1216},  {7301, 7351, 1032},  {7302, 7352, 68},    {7303, 7353, 160},
    {7304, 7354, 16},    {7320, 7370, 48},    {7321, 7371, 44},    {7322, 7372, 44},    {7323, 7373, 44},
    {7541, 7561, 1076},  {7542, 7562, 1080},
};

// Request tags that only arrive from outside, with a 4-byte payload.
constexpr std::uint32_t kIncomingOnly[] = {7127, 7135};

constexpr std::uint32_t kHeaderSize = sizeof(ZELMaintenanceHeader);

}  // namespace

bool CZELMaintenanceParser::RequestOfInfoTag(std::uint32_t info_tag, std::uint32_t& request_tag,
                                             std::uint32_t& payload) {
  for (const TagRow& r : kTags) {
    if (r.info_tag == info_tag) {
      request_tag = r.request_tag;
      payload = r.payload;
      return true;
    }
  }
  return false;
}

bool CZELMaintenanceParser::PayloadOfRequestTag(std::uint32_t request_tag, std::uint32_t& payload) {
  for (const TagRow& r : kTags) {
    if (r.request_tag == request_tag) {
      payload = r.payload;
      return true;
    }
  }
  for (std::uint32_t t : kIncomingOnly) {
    if (t == request_tag) {
      payload = 4;
      return true;
    }
  }
  return false;
}

int CZELMaintenanceParser::BuildRequestInfo(std::int32_t printer_number, std::int32_t maintenance_id,
                                            std::int32_t result, const CZELVariant* in_maintenanceInfo,
                                            CZELVariant* out_requestInfo) {
  return ZelGuard([&]() -> int {
    ZEL_CHECK((out_requestInfo != NULL) && (in_maintenanceInfo != out_requestInfo), ZELERROR_PARAMETER);
    ZELMaintenanceHeader header{kHeaderSize, 0, maintenance_id, printer_number, 0, result};

    std::uint32_t request_tag = kMaintenanceRequestHeaderOnly;
    std::uint32_t payload = 0;
    if (result == 0 && in_maintenanceInfo != nullptr) {
      header.info_tag = in_maintenanceInfo->GetTag();
      if (RequestOfInfoTag(header.info_tag, request_tag, payload)) {
        const void* pDataAddr = in_maintenanceInfo->GetData();
        ZEL_CHECK(pDataAddr != NULL, ZELERROR_BAD_FRAME);
        // Never copy more than the information holds.
        if (VariantDataBytes(*in_maintenanceInfo) < payload) {
          ZEL_TRACE_MSG("CZELMaintenanceParser::BuildRequestInfo", "tag %u: %zu bytes, the record takes %u",
                        header.info_tag, VariantDataBytes(*in_maintenanceInfo), payload);
          return static_cast<int>(ZELERROR_PARAMETER);
        }
      } else if (VariantDataBytes(*in_maintenanceInfo) > 0) {
        // The record has no room for it: refused rather than sent without
        // its data.
        ZEL_TRACE_MSG("CZELMaintenanceParser::BuildRequestInfo", "tag %u: %zu bytes, no record carries the tag",
                      header.info_tag, VariantDataBytes(*in_maintenanceInfo));
        return static_cast<int>(ZELERROR_PARAMETER);
      } else {
        request_tag = kMaintenanceRequestHeaderOnly;
        payload = 0;
      }
    }
    header.total_size = (kHeaderSize + payload + 3u) & ~3u;
    std::vector<unsigned char> record(header.total_size, 0);
    std::memcpy(record.data(), &header, kHeaderSize);
    if (payload > 0) std::memcpy(record.data() + kHeaderSize, in_maintenanceInfo->GetData(), payload);
    return out_requestInfo->Set(request_tag, static_cast<int>(header.total_size), 1, record.data());
  });
}

int CZELMaintenanceParser::ParseMaintenanceInfo(const CZELVariant* in_requestInfo, ZELMaintenanceHeader* out_header,
                                                CZELVariant* out_maintenanceInfo) {
  return ZelGuard([&]() -> int {
    ZEL_CHECK((in_requestInfo != NULL) && (out_maintenanceInfo != NULL) && (in_requestInfo != out_maintenanceInfo),
              ZELERROR_PARAMETER);
    ZEL_CHECK(out_header != NULL, ZELERROR_PARAMETER);
    const void* pInfoAddr = in_requestInfo->GetData();
    ZEL_CHECK(pInfoAddr != NULL, ZELERROR_BAD_FRAME);
    // The element must hold the header and, below, the whole payload.
    const std::size_t have = VariantDataBytes(*in_requestInfo);
    ZEL_CHECK(have >= kHeaderSize, ZELERROR_PARAMETER);

    ZELMaintenanceHeader header;
    std::memcpy(&header, pInfoAddr, kHeaderSize);
    *out_header = header;

    const std::uint32_t tag = in_requestInfo->GetTag();
    if (tag == kMaintenanceRequestHeaderOnly || tag == kMaintenanceRequestHeaderOnlyIn) {
      out_maintenanceInfo->Clear();
      return ZELERROR_NO_ERROR;
    }
    std::uint32_t payload = 0;
    if (!PayloadOfRequestTag(tag, payload)) return ZELERROR_NO_UNIT;
    ZEL_CHECK(have >= kHeaderSize + payload, ZELERROR_PARAMETER);
    const int errCode = out_maintenanceInfo->Set(header.info_tag, static_cast<int>(payload), 1,
                                                 static_cast<const unsigned char*>(pInfoAddr) + kHeaderSize);
    if (errCode != ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", errCode);
    return errCode;
  });
}
