#pragma once
// Answers every question about papers from the media property file: modes,
// heater modes, data files, maintenance relations, paper remain and duty
// values, media ID translation. The file is read once, in the constructor;
// the model never changes afterwards, so queries may run on any thread.
#include <array>
#include <cstddef>
#include <cstdint>

#include "common/media_property_model.h"

class CMediaPropertyReader;

struct MediaPropertyInfo {
  std::int32_t version;
  std::int32_t media_id;
  std::int32_t localize;
  std::uint64_t capability;  // 1 per mode 1, 2 per mode 2, 2^32 when bpu is set
};
static_assert(sizeof(MediaPropertyInfo) == 24);
static_assert(offsetof(MediaPropertyInfo, capability) == 16);

inline constexpr int kMediaFileUseMax = 12;
inline constexpr int kMediaFilePathChars = 1024;

struct MediaFileUseEntry {
  std::int32_t media_id;
  std::int32_t quality_id;
};

struct MediaFileProperty {
  std::uint32_t file_index;
  std::uint32_t auto_calculation;
  std::uint32_t kind;
  std::uint64_t option;  // bit 0 auto calculation, bit 1 save to printer
  std::uint32_t use_count;
  MediaFileUseEntry uses[kMediaFileUseMax];
  char16_t path[kMediaFilePathChars];
};
static_assert(offsetof(MediaFileProperty, option) == 16);
static_assert(offsetof(MediaFileProperty, use_count) == 24);
static_assert(offsetof(MediaFileProperty, uses) == 28);
static_assert(offsetof(MediaFileProperty, path) == 124);
static_assert(sizeof(MediaFileProperty) == 2176);

// [0] version, [1] media ID with a usage or cut-count adjustment, [2] base
// media ID, [3] adjusted media ID, [4] cut-count ratio, [5]..[12] unused.
using MaintenanceMediaProperty = std::array<std::int32_t, kMaintenanceBlockSize>;

// Sides of the installation.
inline constexpr std::int32_t kMediaSideOperator = 0;
inline constexpr std::int32_t kMediaSideController = 1;

// Types of GetGenericMediaProperty.
enum : std::int32_t {
  kMediaGenericMaxPaperRemain = 0,
  kMediaGenericDG0 = 1000,
  kMediaGenericDG255 = 1001,
  kMediaGenericDutyLowerLimitC = 1002,  // .. 1007 for C, M, Y, K, Lc, Lm
  kMediaGenericDutyLimitC = 1008,       // .. 1013
  kMediaGenericDutyThresholdC = 1014,   // .. 1019
};

class CMediaProperty {
 public:
  // side: 0 operator, 1 controller. path: the file, or null for the default
  // file of the side. Never fails; a file that cannot be read leaves the
  // model (partly) empty and its queries answer -1004.
  CMediaProperty(std::int32_t side, const char16_t* path);
  virtual ~CMediaProperty();
  CMediaProperty(const CMediaProperty&) = delete;
  CMediaProperty& operator=(const CMediaProperty&) = delete;

  virtual int GetMediaProperty(std::int32_t in_eMediaID, MediaPropertyInfo& out_info);
  virtual int GetHeaterMode(std::int32_t in_ePaperKind, std::int32_t in_nPrintWidth, std::int32_t in_eQuality,
                            std::uint32_t& out_nHeaterMode);
  virtual int GetFilePropertyByIndex(std::uint32_t in_nIndex, const char16_t* in_strPrinterSerial,
                                     MediaFileProperty& out_property);
  virtual int GetFileProperty(std::int32_t in_eMediaID, std::int32_t in_eQuality, std::int32_t in_eFileType,
                              const char16_t* in_strPrinterSerial, MediaFileProperty& out_property);
  virtual int ConvertMediaID(std::uint64_t in_value, std::uint64_t& out_value, bool in_bToMediaID);
  virtual int GetInfluenceMediaNum(std::int32_t in_eMaintenanceID, std::int32_t in_eMediaID,
                                   std::uint32_t& out_unCount);
  virtual int GetInfluenceMedia(std::int32_t in_eMaintenanceID, std::int32_t in_eMediaID,
                                std::uint32_t in_unIDListSize, std::int32_t* out_pIDList);
  virtual int GetAdjustablePaperWidthNum(std::int32_t in_eMaintenanceID, std::int32_t in_eMediaID,
                                         std::uint32_t& out_unCount);
  virtual int GetAdjustablePaperWidth(std::int32_t in_eMaintenanceID, std::int32_t in_eMediaID,
                                      std::uint32_t in_unPaperWidthListSize, std::int32_t* out_pWidthList);
  virtual int GetMaintenanceMediaProperty(std::int32_t in_eMediaID, MaintenanceMediaProperty& out_property);
  virtual int GetSupportQualityNum(std::int32_t in_eMediaID, std::uint32_t& out_unCount);
  virtual int GetSupportQuality(std::int32_t in_eMediaID, std::uint32_t in_unSupportQualityNum,
                                std::int32_t* out_pQualityList);
  virtual int GetGenericMediaProperty(std::int32_t in_eType, const std::int32_t* in_pMediaID,
                                      const std::int32_t* in_pQuality, const std::int32_t* in_pPrintWidth,
                                      std::int32_t& out_nValue);

  std::int32_t Side() const { return m_nSide; }
  std::int32_t Version() const { return m_nVersion; }

 protected:
  // First paper with the media ID; -1004 when none.
  int FindMediaElement(std::int32_t in_eMediaID, const MediaRecord*& out_pElement) const;
  // First mode of the paper with the quality ID; -1004 when none.
  int FindQualityEntry(const MediaRecord* in_pElement, std::int32_t in_eQuality,
                       const MediaQualityRecord*& out_pQuality) const;

 private:
  int GetDutyValue(std::int32_t in_eType, const std::int32_t* in_pMediaID, const std::int32_t* in_pQuality,
                   std::int32_t& out_nValue) const;
  // The paper of a query; one the model lacks traces text and gives -1004.
  int PaperOf(std::int32_t in_eMediaID, const char* text, const MediaRecord*& out_pElement) const;

  std::int32_t m_nSide;
  CMediaPropertyReader* m_pimpl = nullptr;
  std::int32_t m_nVersion = 0;
  MediaList m_media;
  MediaFileList m_files;
};
