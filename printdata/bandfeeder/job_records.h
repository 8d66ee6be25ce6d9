#pragma once
// The caller's records brought up to the newest layout. BandFeeder never
// changes the caller's records: it works on these copies.
#include <cstdint>

#include "printdata/bandfeeder/band_records.h"

namespace zel::bandfeeder {

inline constexpr std::uint16_t kNewestRecord = 100;

struct JobRecords {
  PRTSTRUCT3 job{};
  BandAdjustment adjustment{};
  BandJobInfo info{};
};

// 0, or -1 for a job record or sub-record of version 0. The copy's
// lpAdjustment and lpJobInfo point into *out.
std::int32_t UpgradeJobRecord(const PRTSTRUCT3& in, JobRecords* out);
// 0, or -1 for version 0.
std::int32_t UpgradePageRecord(const HTSTRUCT3& in, HTSTRUCT3* out);

// Value of the adjustment record when present, of a sufficient version and
// valid; bit is the validity bit.
bool AdjustmentValue(const PRTSTRUCT3& job, int bit, std::int64_t* value);

}  // namespace zel::bandfeeder
