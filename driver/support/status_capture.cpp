/*
 * Reads the printer's state through a status reader and spreads it over three places: numbered
 * stored values in the settings, the caller's ink record and the caller's summary. Both entry
 * points reset the ink state value, let Read do the work, and then pass the reader to
 * StoreStatusInSettings. They differ in who owns the reader and in when the printer is asked
 * again. The model's flag words decide which values are stored at all.
 */
#include "driver/support/status_capture.h"

#include <cstring>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/settings/status_reader.h"
#include "driver/support/job_prepare.h"
#include "driver/support/status_storage.h"

namespace {

constexpr std::uint32_t kRegBinary = 3, kRegDword = 4;
constexpr int kBothViews = 4;

void Number(CData* settings, std::uint32_t id, std::uint32_t value) {
  SetStoredValue(settings, nullptr, nullptr, id, kRegDword, &value, 4, kBothViews);
}

// The model data's option word (the flag word at 72).
int OptionHas(CData* settings, std::uint32_t mask) { return settings->TestModelFlags('F', mask); }

// Returns 0 before touching either record when a wanted refresh fails.
int Read(CData* settings, CStatusReader* status, void* ink_record112, void* summary20, bool refresh) {
  const bool ink_flag = ModelWordHas(settings, 20, 0x10000000) != 0;
  if (refresh && status->RefreshPrinterStatus() < 1) return 0;
  if (ink_flag) Number(settings, 134, status->GetInkStateFlags());
  const std::uint32_t available = IsInkInfoAvailable(status, settings) ? 1 : 0;
  // The availability goes into the last four of the summary's 20 bytes; the rest is left alone.
  std::memcpy(static_cast<std::uint8_t*>(summary20) + 16, &available, 4);
  InkLevelRecord levels{};
  status->GetInkLevels(&levels);
  static_assert(sizeof levels == 112);
  std::memcpy(ink_record112, &levels, sizeof levels);
  if (ModelWordHas(settings, 28, 4)) {
    // 255 stands for a state the printer did not report, which keeps it apart from a reported 0.
    std::uint32_t v = 255;
    if (status->HasItem(StatusItem::BinInfo)) {
      const auto& cd = status->GetCdBlock();
      v = cd.kind == 3 && cd.c == 1 ? 1 : (cd.kind == 3 && cd.c == 2 ? 2 : 0);
    }
    Number(settings, 131, v);
  }
  std::uint8_t d = 0, e = 0;
  const bool have_d = status->GetByteField(StatusItemField(StatusItem::PagePosition), &d) != 0;
  const bool have_e = status->GetByteField(StatusItemField(StatusItem::Temperature), &e) != 0;
  // The same byte answers two questions: 2 stores 1 under 128 and 0 under 129, while 5 does the
  // reverse. Without the byte both become 255.
  if (ModelWordHas(settings, 24, 2)) Number(settings, 128, have_d ? (d == 2 ? 1 : 0) : 255);
  if (ModelWordHas(settings, 24, 0x1002100)) Number(settings, 129, have_d ? (d == 5 ? 1 : 0) : 255);
  if (ModelWordHas(settings, 20, 4096)) Number(settings, 130, have_e ? (e == 1 ? 1 : 0) : 255);
  std::uint8_t block[8] = {};
  if (OptionHas(settings, 1) && status->CopyField21(block) && block[0] != 0)
    SetStoredValue(settings, nullptr, nullptr, 146, kRegBinary, block, 8, kBothViews);
  // Cleared so that bytes of the first field cannot pass for the second.
  std::memset(block, 0, sizeof block);
  if (OptionHas(settings, 2) && status->CopyField27(block) && block[0] != 0)
    SetStoredValue(settings, nullptr, nullptr, 147, kRegBinary, block, 8, kBothViews);
  std::uint32_t f = 0;
  if (ModelWordHas(settings, 24, 0x4000) && status->GetValue40(&f)) Number(settings, 150, f);
  return 1;
}

}  // namespace

int CaptureStatus(CData* settings, void* ink_record112, void* summary20) {
  if (!settings || !ink_record112 || !summary20) return 0;
  // Set before the reader is made, so a failed read does not leave an older ink state behind.
  if (ModelWordHas(settings, 20, 0x10000000)) Number(settings, 134, 0xFFFFFFFF);
  CStatusReader* status = settings->CreateStatusReader();
  if (!status) return 0;
  const int read = Read(settings, status, ink_record112, summary20, true);
  StoreStatusInSettings(status, settings);
  // The reader was made for this call and ends with it; in CaptureStatusWith it stays the
  // caller's.
  delete status;
  return read;
}

int CaptureStatusWith(void* context, CData* settings, void* ink_record112, void* summary20, CStatusReader* status,
                      std::uint32_t* result) {
  if (!context || !settings || !ink_record112 || !summary20 || !status || !result) return 0;
  if (ModelWordHas(settings, 20, 0x10000000)) Number(settings, 134, 0xFFFFFFFF);
  // A reader that already holds a status byte is used as it is, without asking the printer again.
  const bool holds = status->HasItem(StatusItem::StatusByte) != 0;
  const int read = Read(settings, status, ink_record112, summary20, !holds);
  StoreStatusInSettings(status, settings);
  // The feature flags are worked out in the settings' own word, so that word is saved, read as the
  // result and put back.
  const std::uint32_t kept = settings->Get464();
  settings->ApplyModelFeatureFlags(settings->GetPrinterHandle());
  *result = settings->Get464();
  settings->Set464(kept);
  if (zel::drv::ReadField<std::uint32_t>(summary20, 16)) *result |= 0x8;
  return read;
}
