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
  // Quality mode 2 is listed for the media.
  bool IsHighQualityPrint(std::int32_t media);
  // The media the file groups with the media for the kind's data; 0 on
  // success (an empty list too), -1004 for kind 0, -1003 without a reader
  // or memory, else the reader's code.
  int GetGroupeMedia(std::int32_t kind, std::vector<std::int32_t>& out, std::int32_t media);

  CDataInterface* m_pBridge;
  CMediaProperty* m_pProperty;
};

}  // namespace carepanel
