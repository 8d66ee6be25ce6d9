#pragma once
// Media information of the printer's paper for the maintenance pages:
// every answer is a query on the common media property file.
#include <cstdint>
#include <memory>
#include <vector>

class CDataInterface;
class CMediaProperty;

namespace carepanel {

// The maintenance IDs under which the file lists what an adjustment kind
// may print on and what a group kind's data influences.
std::int32_t GetAdjustPatternMaintenanceID(std::int32_t kind);
std::int32_t GetAdjustDataMaintenanceID(std::int32_t kind);

class CMediaInfo {
 public:
  explicit CMediaInfo(CDataInterface* bridge);
  virtual ~CMediaInfo();
  CMediaInfo(const CMediaInfo&) = delete;
  CMediaInfo& operator=(const CMediaInfo&) = delete;

  // Whether (support mask low word & low) | (high word & high) is set.
  bool GetMediaProperty(std::int32_t media, std::uint32_t low_mask, std::uint32_t high_mask);
  // The media takes back print ("bpu" not 0).
  bool IsBackPrint(std::int32_t media);
  // Quality mode 2 is listed for the media.
  bool IsHighQualityPrint(std::int32_t media);
  // The file lists the width (0.1 mm, compared exactly) among the media's
  // adjustable widths of the maintenance ID.
  bool IsSupportPaperWidth(std::int32_t maintenance_id, std::int32_t width, std::int32_t media);
  // IsSupportPaperWidth with the pattern-print ID of the adjustment kind.
  bool IsAdjustable(std::int32_t kind, std::int32_t width, std::int32_t media);
  // Mode 0 the adjust-data media, mode 1 the base-data media of the media's
  // calibration entry; the media itself for another mode or a failed query.
  std::int32_t GetMediaID(std::int32_t media, std::int32_t mode);
  // The 20 duty values (DG0, DG255, then C, M, Y, K, Lc, Lm of the lower
  // limit, the limit and the threshold); 0, or the first failing code
  // (the values read before it are kept).
  int GetDutyInfo(std::uint32_t* out, std::int32_t media, std::int32_t quality);
  // The media the file groups with the media for the kind's data; 0 on
  // success (an empty list too), -1004 for kind 0, -1003 without a reader
  // or memory, else the reader's code.
  int GetGroupeMedia(std::int32_t kind, std::vector<std::int32_t>& out, std::int32_t media);

  CDataInterface* m_pBridge;
  CMediaProperty* m_pProperty;
};

}  // namespace carepanel
