#include "common/media_property.h"

#include <cinttypes>
#include <cstdio>
#include <new>
#include <string>

#include "common/errors.h"
#include "common/media_property_reader.h"
#include "common/module_path.h"
#include "common/printer_serial.h"
#include "common/trace.h"
#include "platform/text.h"

using namespace zel;

namespace {

constexpr std::size_t kPathMax = 1023;
constexpr int kMediaPropertyModuleID = 136;  // ZELCommonMediaPropertyFile
constexpr int kDataIDExtension = 14;         // ZELMediaPropertyFileExt

// Folder and name data IDs of each file kind.
constexpr int kKindFolderID[kMediaFileKindCount] = {2, 2, 2, 15, 15, 2};
constexpr int kKindNameID[kMediaFileKindCount] = {8, 9, 10, 11, 13, 12};

// Failed step of a query: trace the condition with the code and return it.
#define MEDIA_FAIL_IF(bad, text, code)    \
  do {                                    \
    if (bad) {                            \
      const int zel_c_ = (code);          \
      ZEL_TRACE_CHECK(text, zel_c_);      \
      return zel_c_;                      \
    }                                     \
  } while (0)

// The query's paper into m, or the query fails as PaperOf traced it.
#define MEDIA_PAPER(m, id, text)                                      \
  const MediaRecord* m = nullptr;                                     \
  do {                                                                \
    const int zel_p_ = PaperOf(id, text, m);                          \
    if (zel_p_ != ZELERROR_NO_ERROR) return zel_p_;                   \
  } while (0)

// The pointed value as text, "NULL" for none; made on the stack.
class PointedText {
 public:
  explicit PointedText(const std::int32_t* p) {
    if (p)
      std::snprintf(text_, sizeof text_, "%" PRId32, *p);
    else
      std::snprintf(text_, sizeof text_, "NULL");
  }
  const char* c_str() const { return text_; }

 private:
  char text_[16];
};

std::string SerialText(const char16_t* s) {
  return s ? ToUtf8(std::u16string_view(s, U16Len(s, kPathMax + 1))) : std::string();
}

}  // namespace

CMediaProperty::CMediaProperty(std::int32_t side, const char16_t* path) : m_nSide(side) {
  bool failed = false;
  try {
    char16_t file[1024] = {};
    if (path) {
      const std::size_t len = U16Len(path, kPathMax + 1);
      if (len > kPathMax) {
        ZEL_TRACE_CHECK("wcslen(in_pszFilePath) < 1024", ZELERROR_PARAMETER);
        throw ZelError{ZELERROR_PARAMETER};
      }
      U16Copy(file, 1024, std::u16string_view(path, len));
    } else {
      ZELUtilGetModulePath(side, kMediaPropertyModuleID, 1, file);
    }
    m_pimpl = new (std::nothrow) CMediaPropertyReader(file);
    if (!m_pimpl) {
      ZEL_TRACE_CHECK("m_pimpl != NULL", ZELERROR_MEMORY);
      failed = true;
    } else {
      const int nRet = m_pimpl->ReadAll(m_nVersion, m_media, m_files);
      if (nRet != ZELERROR_NO_ERROR) {
        ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nRet", ZELERROR_UNKNOWN);
        failed = true;
      }
    }
  } catch (...) {
    failed = true;
  }
  delete m_pimpl;
  m_pimpl = nullptr;
  if (failed) ZEL_TRACE_MSG("CMediaProperty::CMediaProperty", "%s", "Fail To Create CMediaPropertyReader");
}

CMediaProperty::~CMediaProperty() = default;

int CMediaProperty::FindMediaElement(std::int32_t in_eMediaID, const MediaRecord*& out_pElement) const {
  for (const auto& m : m_media) {
    if (m->media_id == in_eMediaID) {
      out_pElement = m.get();
      return ZELERROR_NO_ERROR;
    }
  }
  return ZELERROR_PARAMETER;
}

int CMediaProperty::FindQualityEntry(const MediaRecord* in_pElement, std::int32_t in_eQuality,
                                     const MediaQualityRecord*& out_pQuality) const {
  if (in_pElement == nullptr) {
    ZEL_TRACE_CHECK("NULL != in_pElement", ZELERROR_PARAMETER);
    return ZELERROR_PARAMETER;
  }
  for (const auto& q : in_pElement->qualities) {
    if (q.quality_id == in_eQuality) {
      out_pQuality = &q;
      return ZELERROR_NO_ERROR;
    }
  }
  return ZELERROR_PARAMETER;
}

int CMediaProperty::PaperOf(std::int32_t in_eMediaID, const char* text, const MediaRecord*& out_pElement) const {
  const int nErrCode = FindMediaElement(in_eMediaID, out_pElement);
  MEDIA_FAIL_IF(nErrCode != ZELERROR_NO_ERROR, text, nErrCode);
  return ZELERROR_NO_ERROR;
}

int CMediaProperty::GetMediaProperty(std::int32_t in_eMediaID, MediaPropertyInfo& out_info) {
  return ZelGuard([&]() -> int {
    ZEL_TRACE_MSG("CMediaProperty::GetMediaProperty", "in_eMediaID(%d)", in_eMediaID);
    MEDIA_PAPER(m, in_eMediaID, "ZELERROR_NO_ERROR == nRet");
    std::uint64_t caps = 0;
    for (const auto& q : m->qualities) {
      if (q.quality_id == 1) caps += 1;
      if (q.quality_id == 2) caps += 2;
    }
    if (m->bpu != 0) caps += 1ull << 32;
    out_info.version = m_nVersion;
    out_info.media_id = in_eMediaID;
    out_info.localize = m->localize;
    out_info.capability = caps;
    return ZELERROR_NO_ERROR;
  });
}

int CMediaProperty::GetHeaterMode(std::int32_t in_ePaperKind, std::int32_t in_nPrintWidth, std::int32_t in_eQuality,
                                  std::uint32_t& out_nHeaterMode) {
  return ZelGuard([&]() -> int {
    ZEL_TRACE_MSG("CMediaProperty::GetHeaterMode", "in_ePaperKind(%d), in_nPrintWidth(%d), in_eQuality(%d)",
                  in_ePaperKind, in_nPrintWidth, in_eQuality);
    MEDIA_PAPER(m, in_ePaperKind, "ZELERROR_NO_ERROR == nErrCode");
    const MediaQualityRecord* q = nullptr;
    const int nErrCode = FindQualityEntry(m, in_eQuality, q);
    MEDIA_FAIL_IF(nErrCode != ZELERROR_NO_ERROR, "ZELERROR_NO_ERROR == nErrCode", nErrCode);
    auto it = q->heater_mode.find(in_nPrintWidth);
    out_nHeaterMode = it != q->heater_mode.end() ? static_cast<std::uint32_t>(it->second) : q->default_heater_mode;
    return ZELERROR_NO_ERROR;
  });
}

int CMediaProperty::GetFilePropertyByIndex(std::uint32_t in_nIndex, const char16_t* in_strPrinterSerial,
                                           MediaFileProperty& out_property) {
  return ZelGuard([&]() -> int {
    MEDIA_FAIL_IF(in_nIndex >= m_files.size(), "in_nIndex < m_FileList.size()", ZELERROR_UNKNOWN);
    // The serial becomes part of a file name on the controller.
    const std::u16string_view serial =
        in_strPrinterSerial ? std::u16string_view(in_strPrinterSerial, U16Len(in_strPrinterSerial, kPathMax + 1))
                            : std::u16string_view();
    MEDIA_FAIL_IF(m_nSide == kMediaSideController && !IsValidPrinterSerial(serial),
                  "IsValidPrinterSerial(in_strPrinterSerial)", ZELERROR_PARAMETER);
    const MediaFileRecord& f = *m_files[in_nIndex];
    out_property.file_index = in_nIndex;
    out_property.auto_calculation = f.auto_calculation;
    out_property.kind = static_cast<std::uint32_t>(f.kind);
    out_property.option = (f.auto_calculation != 0 ? 1u : 0u) | (f.save_printer != 0 ? 2u : 0u);
    out_property.use_count = static_cast<std::uint32_t>(f.uses.size());
    for (std::size_t i = 0; i < f.uses.size() && i < kMediaFileUseMax; ++i)
      out_property.uses[i] = MediaFileUseEntry{f.uses[i].media_id, f.uses[i].quality_id};

    if (m_nSide != kMediaSideController) {
      out_property.path[0] = u'\0';
      return ZELERROR_NO_ERROR;
    }
    char16_t folder[1024] = {}, name[1024] = {}, ext[1024] = {};
    int nRet = ZELUtilGetAppDataPath(kKindFolderID[f.kind], folder);
    if (nRet == ZELERROR_NO_ERROR) nRet = ZELUtilGetAppDataPath(kKindNameID[f.kind], name);
    if (nRet == ZELERROR_NO_ERROR) nRet = ZELUtilGetAppDataPath(kDataIDExtension, ext);
    MEDIA_FAIL_IF(nRet != ZELERROR_NO_ERROR, "ZELERROR_NO_ERROR == nRet", ZELERROR_READ_FILE);

    char number[16];
    std::snprintf(number, sizeof number, "%04" PRIu32, f.file_no);
    std::u16string path = U16Field(folder, 1024);
    path += u'/';
    path += U16Field(name, 1024);
    path += u'_';
    path += ToUtf16(number);
    path += u'_';
    path += serial;
    path += U16Field(ext, 1024);
    // A cut path would name another file.
    MEDIA_FAIL_IF(path.size() > kPathMax, "wstrPath.length() < 1024", ZELERROR_READ_FILE);
    U16Copy(out_property.path, kMediaFilePathChars, path);
    return ZELERROR_NO_ERROR;
  });
}

int CMediaProperty::GetFileProperty(std::int32_t in_eMediaID, std::int32_t in_eQuality, std::int32_t in_eFileType,
                                    const char16_t* in_strPrinterSerial, MediaFileProperty& out_property) {
  return ZelGuard([&]() -> int {
    ZEL_TRACE_MSG("CMediaProperty::GetFileProperty",
                  "in_eMediaID(%d), in_eQuality(%d), in_eFileType(%d), in_strPrinterSerial(%s)", in_eMediaID,
                  in_eQuality, in_eFileType, SerialText(in_strPrinterSerial).c_str());
    MEDIA_PAPER(m, in_eMediaID, "ZELERROR_NO_ERROR == nErrCode");
    const MediaQualityRecord* q = nullptr;
    const int nErrCode = FindQualityEntry(m, in_eQuality, q);
    MEDIA_FAIL_IF(nErrCode != ZELERROR_NO_ERROR, "ZELERROR_NO_ERROR == nErrCode", nErrCode);
    MEDIA_FAIL_IF(in_eFileType < 0 || in_eFileType >= kMediaFileKindCount,
                  "(0 <= in_eFileType) && (in_eFileType < ZELMediaFileType_Num)", ZELERROR_PARAMETER);
    const std::int32_t index = q->file_index[static_cast<std::size_t>(in_eFileType)];
    if (index == kNoMediaFile) return ZELERROR_NO_ERROR;
    return GetFilePropertyByIndex(static_cast<std::uint32_t>(index), in_strPrinterSerial, out_property);
  });
}

int CMediaProperty::ConvertMediaID(std::uint64_t in_value, std::uint64_t& out_value, bool in_bToMediaID) {
  const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(in_value));
  out_value = static_cast<std::uint64_t>(std::int64_t{-2});
  for (const auto& m : m_media) {
    if (!in_bToMediaID && m->media_id == low) {
      out_value = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(m->printer_index)) << 32) |
                  static_cast<std::uint32_t>(m->printer_id);
      break;
    }
    if (in_bToMediaID && m->printer_id == low) {
      out_value = static_cast<std::uint32_t>(m->media_id);
      break;
    }
  }
  return ZELERROR_NO_ERROR;
}

namespace {

int CopyOf(const std::multimap<std::int32_t, std::int32_t>& map, std::int32_t key, std::uint32_t size,
           std::int32_t* out, const char* size_text) {
  const auto range = map.equal_range(key);
  const auto nRightSize = static_cast<std::uint32_t>(std::distance(range.first, range.second));
  MEDIA_FAIL_IF(size != nRightSize, size_text, ZELERROR_PARAMETER);
  MEDIA_FAIL_IF(nRightSize > 0 && out == nullptr, "out_pList != NULL", ZELERROR_PARAMETER);
  std::size_t i = 0;
  for (auto it = range.first; it != range.second; ++it) out[i++] = it->second;
  return ZELERROR_NO_ERROR;
}

}  // namespace

int CMediaProperty::GetInfluenceMediaNum(std::int32_t in_eMaintenanceID, std::int32_t in_eMediaID,
                                         std::uint32_t& out_unCount) {
  return ZelGuard([&]() -> int {
    out_unCount = 0;
    ZEL_TRACE_MSG("CMediaProperty::GetInfluenceMediaNum", "in_eMaintenanceID(%d), in_eMediaID(%d)",
                  in_eMaintenanceID, in_eMediaID);
    MEDIA_PAPER(m, in_eMediaID, "ZELERROR_NO_ERROR == nErrCode");
    out_unCount = static_cast<std::uint32_t>(m->influence.count(in_eMaintenanceID));
    return ZELERROR_NO_ERROR;
  });
}

int CMediaProperty::GetInfluenceMedia(std::int32_t in_eMaintenanceID, std::int32_t in_eMediaID,
                                      std::uint32_t in_unIDListSize, std::int32_t* out_pIDList) {
  return ZelGuard([&]() -> int {
    ZEL_TRACE_MSG("CMediaProperty::GetInfluenceMedia", "in_eMaintenanceID(%d), in_eMediaID(%d), in_unIDListSize(%d)",
                  in_eMaintenanceID, in_eMediaID, static_cast<int>(in_unIDListSize));
    MEDIA_PAPER(m, in_eMediaID, "ZELERROR_NO_ERROR == nErrCode");
    return CopyOf(m->influence, in_eMaintenanceID, in_unIDListSize, out_pIDList, "in_unIDListSize == nRightSize");
  });
}

int CMediaProperty::GetAdjustablePaperWidthNum(std::int32_t in_eMaintenanceID, std::int32_t in_eMediaID,
                                               std::uint32_t& out_unCount) {
  return ZelGuard([&]() -> int {
    out_unCount = 0;
    ZEL_TRACE_MSG("CMediaProperty::GetAdjustablePaperWidthNum", "in_eMaintenanceID(%d), in_eMediaID(%d)",
                  in_eMaintenanceID, in_eMediaID);
    MEDIA_PAPER(m, in_eMediaID, "ZELERROR_NO_ERROR == nErrCode");
    out_unCount = static_cast<std::uint32_t>(m->adjustable_width.count(in_eMaintenanceID));
    return ZELERROR_NO_ERROR;
  });
}

int CMediaProperty::GetAdjustablePaperWidth(std::int32_t in_eMaintenanceID, std::int32_t in_eMediaID,
                                            std::uint32_t in_unPaperWidthListSize, std::int32_t* out_pWidthList) {
  return ZelGuard([&]() -> int {
    ZEL_TRACE_MSG("CMediaProperty::GetAdjustablePaperWidth",
                  "in_eMaintenanceID(%d), in_eMediaID(%d), in_unIDListSize(%d)", in_eMaintenanceID, in_eMediaID,
                  static_cast<int>(in_unPaperWidthListSize));
    MEDIA_PAPER(m, in_eMediaID, "ZELERROR_NO_ERROR == nErrCode");
    return CopyOf(m->adjustable_width, in_eMaintenanceID, in_unPaperWidthListSize, out_pWidthList,
                  "in_unPaperWidthListSize == nRightSize");
  });
}

int CMediaProperty::GetMaintenanceMediaProperty(std::int32_t in_eMediaID, MaintenanceMediaProperty& out_property) {
  return ZelGuard([&]() -> int {
    ZEL_TRACE_MSG("CMediaProperty::GetMaintenanceMediaProperty", "in_eMediaID(%d)", in_eMediaID);
    MEDIA_PAPER(m, in_eMediaID, "ZELERROR_NO_ERROR == nErrCode");
    out_property = m->maintenance_block;
    out_property[0] = m_nVersion;
    return ZELERROR_NO_ERROR;
  });
}

int CMediaProperty::GetSupportQualityNum(std::int32_t in_eMediaID, std::uint32_t& out_unCount) {
  return ZelGuard([&]() -> int {
    out_unCount = 0;
    ZEL_TRACE_MSG("CMediaProperty::GetSupportQualityNum", "in_eMediaID(%d)", in_eMediaID);
    MEDIA_PAPER(m, in_eMediaID, "ZELERROR_NO_ERROR == nErrCode");
    out_unCount = static_cast<std::uint32_t>(m->qualities.size());
    return ZELERROR_NO_ERROR;
  });
}

int CMediaProperty::GetSupportQuality(std::int32_t in_eMediaID, std::uint32_t in_unSupportQualityNum,
                                      std::int32_t* out_pQualityList) {
  return ZelGuard([&]() -> int {
    ZEL_TRACE_MSG("CMediaProperty::GetSupportQuality", "in_eMediaID(%d), in_unSupportQualityNum(%d)", in_eMediaID,
                  static_cast<int>(in_unSupportQualityNum));
    MEDIA_PAPER(m, in_eMediaID, "ZELERROR_NO_ERROR == nErrCode");
    const auto nRightSize = static_cast<std::uint32_t>(m->qualities.size());
    MEDIA_FAIL_IF(in_unSupportQualityNum != nRightSize, "in_unSupportQualityNum == nRightSize", ZELERROR_PARAMETER);
    MEDIA_FAIL_IF(nRightSize > 0 && out_pQualityList == nullptr, "out_pQualityList != NULL", ZELERROR_PARAMETER);
    for (std::size_t i = 0; i < m->qualities.size(); ++i) out_pQualityList[i] = m->qualities[i].quality_id;
    return ZELERROR_NO_ERROR;
  });
}

int CMediaProperty::GetGenericMediaProperty(std::int32_t in_eType, const std::int32_t* in_pMediaID,
                                            const std::int32_t* in_pQuality, const std::int32_t* in_pPrintWidth,
                                            std::int32_t& out_nValue) {
  return ZelGuard([&]() -> int {
    out_nValue = 0;
    ZEL_TRACE_MSG("CMediaProperty::GetGenericMediaProperty",
                  "in_eType(%d), in_pMediaID(%s), in_pQuality(%s), in_pPrintWidth(%s)", in_eType,
                  PointedText(in_pMediaID).c_str(), PointedText(in_pQuality).c_str(),
                  PointedText(in_pPrintWidth).c_str());
    if (in_eType == kMediaGenericMaxPaperRemain) {
      if (!in_pMediaID || !in_pPrintWidth) return ZELERROR_PARAMETER;
      MEDIA_PAPER(m, *in_pMediaID, "ZELERROR_NO_ERROR == nErrCode");
      auto it = m->max_paper_remain.find(*in_pPrintWidth);
      out_nValue = it != m->max_paper_remain.end() ? it->second : m->default_max_paper_remain;
      return ZELERROR_NO_ERROR;
    }
    if (in_eType >= kMediaGenericDG0 && in_eType <= kMediaGenericDutyThresholdC + kDutyColorCount - 1) {
      const int nErrCode = GetDutyValue(in_eType, in_pMediaID, in_pQuality, out_nValue);
      MEDIA_FAIL_IF(nErrCode != ZELERROR_NO_ERROR, "ZELERROR_NO_ERROR == nErrCode", nErrCode);
      return ZELERROR_NO_ERROR;
    }
    return ZELERROR_PARAMETER;
  });
}

int CMediaProperty::GetDutyValue(std::int32_t in_eType, const std::int32_t* in_pMediaID,
                                 const std::int32_t* in_pQuality, std::int32_t& out_nValue) const {
  return ZelGuard([&]() -> int {
    MEDIA_FAIL_IF(in_pMediaID == nullptr || in_pQuality == nullptr,
                  "(in_pMediaID != NULL) && (in_pQuality != NULL)", ZELERROR_PARAMETER);
    MEDIA_PAPER(m, *in_pMediaID, "ZELERROR_NO_ERROR == nErrCode");
    const MediaQualityRecord* q = nullptr;
    const int nErrCode = FindQualityEntry(m, *in_pQuality, q);
    MEDIA_FAIL_IF(nErrCode != ZELERROR_NO_ERROR, "ZELERROR_NO_ERROR == nErrCode", nErrCode);
    const MediaDutyInfo& d = q->stDutyInfo;
    MEDIA_FAIL_IF(!d.bIsDefined, "itrFoundQuality->stDutyInfo.bIsDefined != false", ZELERROR_NO_UNIT);
    std::uint16_t v = 0;
    if (in_eType == kMediaGenericDG0)
      v = d.DG0;
    else if (in_eType == kMediaGenericDG255)
      v = d.DG255;
    else if (in_eType >= kMediaGenericDutyLowerLimitC && in_eType < kMediaGenericDutyLimitC)
      v = d.LowerLimit[static_cast<std::size_t>(in_eType - kMediaGenericDutyLowerLimitC)];
    else if (in_eType >= kMediaGenericDutyLimitC && in_eType < kMediaGenericDutyThresholdC)
      v = d.Limit[static_cast<std::size_t>(in_eType - kMediaGenericDutyLimitC)];
    else if (in_eType >= kMediaGenericDutyThresholdC && in_eType < kMediaGenericDutyThresholdC + kDutyColorCount)
      v = d.Threshold[static_cast<std::size_t>(in_eType - kMediaGenericDutyThresholdC)];
    else
      return ZELERROR_PARAMETER;
    out_nValue = static_cast<std::int32_t>(v);
    return ZELERROR_NO_ERROR;
  });
}
