// The printer's stored record through the spooler, the reset of the
// working record to the model defaults, and the colour-matching switch.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"

namespace {

constexpr std::uint32_t kAutoBinMedia = 276;  // "AUTO_BIN_DEF_MEDIA"
constexpr std::uint32_t kAutoBinSize = 277;   // "AUTO_BIN_DEF_SIZE"
constexpr int kBothViews = 4;
// Message-dialog bits that a reset clears.
constexpr std::uint32_t kDialogResetBits = 0x200 | 0x400 | 0x100000 | 0x200000;
constexpr std::uint32_t kKept460 = 16 | 64 | 32 | 2048 | 0x10000 | 0x20000;

}  // namespace

// ---- Colour matching ----

void CData::ApplyIcmFlag(int on) {
  const std::uint32_t method = GetDmICMMethod();
  SetBits456(0x4000, on);
  // The plain store: the settings object's setter follows bit 0x4000.
  if (method == 3 && on) CDevMode::SetDmICMMethod(1);
  if (method == 1 && !on) CDevMode::SetDmICMMethod(3);
}

// ---- The printer's stored record ----

int CData::ReadPrinterRecord(void* record, std::uint32_t bytes) {
  if (record == nullptr || printer_ == 0) return 0;
  zel::spooler::PrinterInfo info;
  if (!zel::spooler::GetPrinter(printer_, 2, &info) || info.devmode.empty()) return 0;
  // Bytes the stored record lacks read as 0.
  std::memset(record, 0, bytes);
  std::memcpy(record, info.devmode.data(), std::min<std::size_t>(bytes, info.devmode.size()));
  if (bytes >= kDevModeSize) AdjustIcmMethod(record);
  return 1;
}

int CData::WritePrinterRecord(const void* record, std::uint32_t bytes) {
  if (record == nullptr || printer_name_[0] == 0) return 0;
  zel::spooler::PrinterHandle handle = 0;
  if (!zel::spooler::OpenPrinter(printer_name_, &handle)) return 0;
  zel::spooler::PrinterInfo info;
  int ok = zel::spooler::GetPrinter(handle, 2, &info) ? 1 : 0;
  if (ok) {
    if (info.devmode.size() < bytes) info.devmode.resize(bytes, 0);
    std::memcpy(info.devmode.data(), record, bytes);
    ok = zel::spooler::SetPrinter(handle, 2, info) ? 1 : 0;
  }
  zel::spooler::ClosePrinter(handle);
  return ok;
}

// ---- Defaults reset ----

void CData::ResetToDefaults() {
  const std::uint32_t kept460 = Get460() & kKept460;
  const std::uint32_t kept456 = Get456() & (0x4000u | 16u);
  const std::uint32_t kept944 = GetDmMessageFlags();
  std::uint32_t dialog = 0;
  if (!GetMessageDialogFlags(&dialog)) dialog = 0;
#if !ZEL_DRIVER_QUEUE
  const std::uint32_t unit = Get1204();
#endif
  if (IsRecordBorrowed() || GetPrivateRecord() == nullptr) return;

  std::array<std::uint8_t, kDevModeSize> cleared{};
  if (!BorrowRecord(cleared.data())) return;
  if (!LoadDefaultSettings()) {
    RestoreRecord(nullptr);
    return;
  }
  std::array<std::uint8_t, kDevModeSize> defaults{};
  RestoreRecord(defaults.data());
  ReplaceRecord(defaults.data());
#if !ZEL_DRIVER_QUEUE
  Set1204(unit);
#endif

  SetMessageDialogFlags(dialog & ~kDialogResetBits);
  SetDmMessageFlags(kept944 & ~kDialogResetBits);
  Set460((Get460() & ~kKept460) | kept460);
  SetBits456(16, (kept456 & 16) ? 1 : 0);
  ApplyIcmFlag((kept456 & 0x4000) ? 1 : 0);

  std::uint32_t media = 0, kinds = 0;
  if (CCfgDat::GetPaperKindCount(&kinds))
    while (media < kinds && media <= 0xFFFF && !TestPaperKindDword12(static_cast<std::uint16_t>(media), 16)) ++media;
  if (media >= kinds) media = 0;
  WriteStoredValue(kAutoBinMedia, &media, sizeof media, kBothViews);
  const std::int32_t source = GetDmSourceIndex();
  const std::uint32_t size =
      DefaultPaperForSource(GetSourceMaskByIndex(source < 0 ? 16u : static_cast<std::uint32_t>(source)));
  WriteStoredValue(kAutoBinSize, &size, sizeof size, kBothViews);

  Fields()->f960 = 0;
  // Adjustment record 0: its words at 2 (applies), 4 and 6.
  std::uint32_t second = 0, third = 0;
  GetRecord16Word4(0, &second);
  GetRecord16Word6(0, &third);
  Set408(-static_cast<std::int32_t>(static_cast<std::int16_t>(second)));
  Set418(third);
}
