/*
 * Answers questions about print media through one property reader that each object creates and
 * deletes itself. The yes/no queries turn an error code from the reader into false, GetMediaID
 * falls back to the media it was given, and GetDutyInfo and GetGroupeMedia hand back a code. Two
 * free functions turn an adjustment kind into the maintenance ID that the width and group queries
 * need. The reader may be null after a failed allocation, so each path tests it before use.
 */
#include "maintenance/carepanel/media_info.h"

#include <new>

#include "common/media_property.h"
#include "platform/trace.h"

namespace carepanel {

// A lookup and not a formula: kind 6 gives 1057 while kind 7 gives 1040. An unlisted kind gives 0,
// which IsAdjustable passes on to the width query unchanged.
std::int32_t GetAdjustPatternMaintenanceID(std::int32_t kind) {
  switch (kind) {
    case 1: return 1004;
    case 2: return 1006;
    case 3: return 1011;
    case 4: return 1025;
    case 5: return 1030;
    case 6: return 1057;
    case 7: return 1040;
    case 8: return 1043;
    case 9: return 1048;
    default: return 0;
  }
}

// Differs from the pattern table: kind 3 is 1012 here and 1011 there, kind 10 exists only here,
// and kind 5 is 1030 in both.
std::int32_t GetAdjustDataMaintenanceID(std::int32_t kind) {
  switch (kind) {
    case 3: return 1012;
    case 4: return 1028;
    case 5: return 1030;
    case 10: return 1101;
    default: return 0;
  }
}

// The nothrow form leaves a null reader when memory runs out, so construction completes and the
// queries report the failure. The bridge is only stored; the destructor does not delete it.
CMediaInfo::CMediaInfo(CDataInterface* bridge)
    : m_pBridge(bridge), m_pProperty(new (std::nothrow) CMediaProperty(kMediaSideOperator, nullptr)) {
  if (!m_pProperty) ZEL_TRACE_MSG("CMediaInfo::CMediaInfo", "Memory Error");
}

CMediaInfo::~CMediaInfo() { delete m_pProperty; }

// One common bit in either half is enough. IsBackPrint passes a high mask of 1 and so tests bit 32
// of the capability; IsHighQualityPrint passes a low mask of 2 and tests bit 1.
bool CMediaInfo::GetMediaProperty(std::int32_t media, std::uint32_t low_mask, std::uint32_t high_mask) {
  if (!m_pProperty) return false;
  MediaPropertyInfo info{};
  if (m_pProperty->GetMediaProperty(media, info) != 0) return false;
  const auto low = static_cast<std::uint32_t>(info.capability & 0xFFFFFFFFu);
  const auto high = static_cast<std::uint32_t>(info.capability >> 32);
  return ((low & low_mask) | (high & high_mask)) != 0;
}

bool CMediaInfo::IsBackPrint(std::int32_t media) {
  ZEL_TRACE_IN("CMediaInfo::IsBackPrint");
  return GetMediaProperty(media, 0, 1);
}

bool CMediaInfo::IsSupportPaperWidth(std::int32_t maintenance_id, std::int32_t width, std::int32_t media) {
  ZEL_TRACE_IN("CMediaInfo::IsSupportPaperWidth");
  if (!m_pProperty) {
    ZEL_TRACE_MSG("CMediaInfo::IsSupportPaperWidth", "Error=%d", -1003);
    return false;
  }
  try {
    std::uint32_t n = 0;
    // The count sizes the buffer for the second call, and a count of 0 ends here as unsupported,
    // without a trace.
    if (m_pProperty->GetAdjustablePaperWidthNum(maintenance_id, media, n) != 0 || n == 0) return false;
    std::vector<std::int32_t> widths(n);
    if (const int rc = m_pProperty->GetAdjustablePaperWidth(maintenance_id, media, n, widths.data()); rc != 0) {
      ZEL_TRACE_MSG("CMediaInfo::IsSupportPaperWidth", "Error=%d", rc);
      return false;
    }
    for (std::int32_t w : widths)
      if (w == width) return true;
  } catch (const std::bad_alloc&) {
    ZEL_TRACE_MSG("CMediaInfo::IsSupportPaperWidth", "Error=%d", -1003);
  } catch (...) {
    ZEL_TRACE_MSG("CMediaInfo::IsSupportPaperWidth", "Error=%d", -1999);
  }
  return false;
}

bool CMediaInfo::IsAdjustable(std::int32_t kind, std::int32_t width, std::int32_t media) {
  ZEL_TRACE_IN("CMediaInfo::IsAdjustable");
  return IsSupportPaperWidth(GetAdjustPatternMaintenanceID(kind), width, media);
}

std::int32_t CMediaInfo::GetMediaID(std::int32_t media, std::int32_t mode) {
  ZEL_TRACE_IN("CMediaInfo::GetMediaID");
  if (!m_pProperty || (mode != 0 && mode != 1)) return media;
  try {
    MaintenanceMediaProperty record{};
    if (m_pProperty->GetMaintenanceMediaProperty(media, record) != 0) return media;
    // The indexes run against the modes: 0 takes element 3, 1 takes element 2. Other modes have
    // already returned.
    return mode == 0 ? record[3] : record[2];
  } catch (...) {
    return media;
  }
}

// The caller's array must hold 20 values: type 1000 goes to out[0] and type 1019 to out[19].
int CMediaInfo::GetDutyInfo(std::uint32_t* out, std::int32_t media, std::int32_t quality) {
  if (!m_pProperty) return -1003;
  if (!out) return -1004;
  try {
    for (std::int32_t type = 1000; type < 1020; ++type) {
      std::int32_t value = 0;
      const int rc = m_pProperty->GetGenericMediaProperty(type, &media, &quality, nullptr, value);
      if (rc != 0) {
        ZEL_TRACE_MSG("CMediaInfo::GetDutyInfo", "GetGenericMediaProperty Fail Error=%d", rc);
        return rc;
      }
      out[type - 1000] = static_cast<std::uint32_t>(value);
    }
  } catch (...) {
    return -1999;
  }
  return 0;
}

bool CMediaInfo::IsHighQualityPrint(std::int32_t media) {
  ZEL_TRACE_IN("CMediaInfo::IsHighQualityPrint");
  return GetMediaProperty(media, 2, 0);
}

int CMediaInfo::GetGroupeMedia(std::int32_t kind, std::vector<std::int32_t>& out, std::int32_t media) {
  ZEL_TRACE_IN("CMediaInfo::GetGroupeMedia");
  out.clear();
  if (kind == 0) return -1004;
  // Stands if there is no reader, so that case also reaches the trace below.
  int rc = -1003;
  try {
    if (m_pProperty) {
      const std::int32_t id = GetAdjustDataMaintenanceID(kind);
      std::uint32_t n = 0;
      rc = m_pProperty->GetInfluenceMediaNum(id, media, n);
      if (rc == 0 && n > 0) {
        std::vector<std::int32_t> slots(n);
        rc = m_pProperty->GetInfluenceMedia(id, media, n, slots.data());
        // The list is filled only after both calls succeed; on an error the caller sees it empty,
        // not half written.
        if (rc == 0) out.assign(slots.begin(), slots.end());
      }
    }
  } catch (const std::bad_alloc&) {
    rc = -1003;
  } catch (...) {
    rc = -1999;
  }
  if (rc != 0) ZEL_TRACE_MSG("CMediaInfo::GetGroupeMedia", "Error=%d", rc);
  return rc;
}

}  // namespace carepanel
