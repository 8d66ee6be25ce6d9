#include "driver/support/job_status.h"

#include <cstring>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/support/job_prepare.h"
#include "driver/support/status_capture.h"
#include "driver/support/status_storage.h"

namespace sp = zel::spooler;

namespace {

constexpr std::uint32_t kPaperFlag = 110, kPrinterStatus = 112, kHeadId = 116;
constexpr int kBothViews = 4;
constexpr std::uint32_t kDiscTray = 0x2;  // second source flag word

}  // namespace

int FillDiscGeometry(CData& settings, DiscGeometry* out) {
  if (!out) return 0;
  std::memset(out, 0, sizeof *out);
  const std::int32_t index = settings.GetDmSourceIndex();
  std::uint32_t flags = 0;
  if (index < 0 || !settings.GetTable72Dword12(static_cast<std::uint16_t>(index), &flags)) return 0;
  if (!(flags & kDiscTray)) return 1;
  std::uint8_t record[72] = {};
  if (!settings.CopyRecord(cfgdat::Kind::Source, static_cast<std::uint16_t>(index), record, sizeof record)) return 0;
  out->outer_radius = zel::drv::ReadField<std::uint32_t>(record, 68);
  out->inner_radius = zel::drv::ReadField<std::uint32_t>(record, 64);
  out->centre_x = zel::drv::ReadField<std::uint32_t>(record, 56);
  out->centre_y = zel::drv::ReadField<std::uint32_t>(record, 60);
  out->valid = 1;
  return 1;
}

std::uint32_t PrePrintStatusWith(CData& settings, sp::PrinterHandle printer, CStatusReader* status) {
  if (PrinterNumber(printer, u"STMSetting", 0) == 1) {
    ApplyStatusFallback(&settings);
    return 0;
  }
  std::uint32_t head[28] = {};
  if (ModelWordHas(&settings, 36, 256)) {
    head[0] = 1;
    head[1] = settings.TestInkWord(0xFF);
  }
  std::uint32_t size = sizeof head;
  std::uint32_t stored[28] = {};
  if (GetStoredValue(&settings, nullptr, nullptr, kHeadId, nullptr, stored, &size, 0) == 1 && size == sizeof stored)
    std::memcpy(head, stored, sizeof head);
  std::uint8_t summary[20] = {};
  std::uint32_t word = 0;
  int context = 0;
  if (!CaptureStatusWith(&context, &settings, head, summary, status, &word)) {
    ApplyStatusFallback(&settings);
    return 0;
  }
  head[0] = 1;
  SetStoredValue(&settings, nullptr, nullptr, kHeadId, sp::kRegBinary, head, sizeof head, kBothViews);
  if (ModelWordHas(&settings, 36, 4096)) {
    SetStoredValue(&settings, nullptr, nullptr, kPrinterStatus, sp::kRegBinary, summary, 20, kBothViews);
    std::uint32_t one = 1;
    SetStoredValue(&settings, nullptr, nullptr, kPaperFlag, sp::kRegDword, &one, 4, kBothViews);
  }
  return word;
}
