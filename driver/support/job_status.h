#pragma once
// The job status for the driver's outside modules: the pre-print status
// check run with a caller's status reader, and the record it fills.
#include <cstddef>
#include <cstdint>

#include "platform/spooler.h"

class CData;
class CStatusReader;

// Job-status request: the settings record, the printer, a status reader
// or null.
struct JobStatusRequest {
  void* devmode;
  zel::spooler::PrinterHandle printer;
  CStatusReader* status;
};
static_assert(sizeof(JobStatusRequest) == 24);
static_assert(offsetof(JobStatusRequest, printer) == 8);
static_assert(offsetof(JobStatusRequest, status) == 16);

#pragma pack(push, 2)
struct JobStatusInfo {
  std::int32_t result;          // the status word after the checks, 0 when no status was read
  std::uint32_t reserved4;
  CStatusReader* status;        // the reader used; the caller's to free when made here
  std::uint32_t edge_mode;
  std::uint32_t special_feed;
  std::uint16_t paper_id;
  char16_t source_name[260];
  char16_t media_name[260];
  char16_t paper_name[260];
  std::uint8_t cleared[64];
};
#pragma pack(pop)
static_assert(sizeof(JobStatusInfo) == 1650);
static_assert(offsetof(JobStatusInfo, status) == 8);
static_assert(offsetof(JobStatusInfo, edge_mode) == 16);
static_assert(offsetof(JobStatusInfo, special_feed) == 20);
static_assert(offsetof(JobStatusInfo, paper_id) == 24);
static_assert(offsetof(JobStatusInfo, source_name) == 26);
static_assert(offsetof(JobStatusInfo, media_name) == 546);
static_assert(offsetof(JobStatusInfo, paper_name) == 1066);
static_assert(offsetof(JobStatusInfo, cleared) == 1586);

// Disc geometry of the current paper source, 1/360 inch.
struct DiscGeometry {
  std::uint32_t outer_radius;
  std::uint32_t inner_radius;
  std::uint32_t centre_x;
  std::uint32_t centre_y;
  std::uint32_t valid;
};
static_assert(sizeof(DiscGeometry) == 20);

// 1 with the geometry (all 0 for a source that is not a disc tray), 0 when
// the source record cannot be read.
int FillDiscGeometry(CData& settings, DiscGeometry* out);

// The pre-print status check with the given reader: the stored status
// records as the document events keep them, then the status word. 0 when
// no status could be read (the fallback values are stored then); the
// word gets 0x8 when the ink information is available.
std::uint32_t PrePrintStatusWith(CData& settings, zel::spooler::PrinterHandle printer, CStatusReader* status);
