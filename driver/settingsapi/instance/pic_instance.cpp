// The printer record of a bind, read from the bound printer's model data.
#include "driver/settingsapi/instance/pic_instance.h"

#include <cstring>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"

namespace {

constexpr std::int32_t kRecordVersion = 3;
// A model whose data gives no number reports the first model of the family.
constexpr std::int32_t kDefaultModelNumber = 2005;
// A paper-source record's second flag word: table flag A.
constexpr std::uint32_t kSourceTableFlagA = 0x400;
// A paper-kind record's flag word at 8: the medium has its own colour profile.
constexpr std::uint32_t kMediaProfile = 2048;
// Capability flags: the printer keeps separate settings for both sides.
constexpr std::int32_t kTwoSidedLayout = 2;

// Interface bits and the printer record's interface flags.
constexpr std::int32_t kBitsPlain = 1;
constexpr std::int32_t kFlagItem12 = 2;
constexpr std::int32_t kFlagItem50 = 4;
constexpr std::int32_t kFlagFunctionTable = 8;
constexpr std::int32_t kFlagUserSizes = 0x10;
constexpr std::int32_t kFlagInstallDefaults = 0x20;
constexpr std::int32_t kFlagKeepQuality = 0x80;

void PutAddress(std::uint8_t* table, const void* address) {
  const auto value = reinterpret_cast<std::uintptr_t>(address);
  std::memcpy(table, &value, sizeof value);
}

}  // namespace

PicInstance::PicInstance(std::uint32_t interface_version)
    : interface_version_(interface_version), interface_bits_(static_cast<std::int32_t>(interface_version / 100)) {
  PutAddress(wide_table_, this);
  PutAddress(ansi_table_, this);
}

std::int32_t PicInstance::FillPrinterRecord() {
  using zel::drv::WriteField;
  CData* data = settings_;
  if (data == nullptr || !data->CCfgDat::EnsureLoaded() || !data->HasKnownPrinterKind()) return 10;
  std::uint32_t kind = 0, number = 0, flag = 0, sources = 0, media = 0;
  if (!data->GetPrinterKind(&kind) || !data->GetModelNumber(&number) || !data->GetModelFlag(&flag) ||
      !data->GetSourceCount(&sources) || !data->GetPaperKindCount(&media))
    return 10;
  std::int32_t table_flag_a = 0;
  for (std::uint32_t i = 0; i < sources && i <= 0xFFFF; ++i)
    if (data->TestTable72Dword12(static_cast<std::uint16_t>(i), kSourceTableFlagA)) table_flag_a = 1;
  std::int32_t profile_media = 0;
  for (std::uint32_t i = 0; i < media && i <= 0xFFFF; ++i)
    if (data->TestPaperKindDword8(static_cast<std::uint16_t>(i), kMediaProfile)) profile_media = 1;

  std::uint8_t record[kPrinterRecordSize] = {};
  WriteField<std::int32_t>(record, kVersionAt, kRecordVersion);
  WriteField<std::int32_t>(record, kPrinterKindAt, static_cast<std::int32_t>(kind));
  WriteField<std::int32_t>(record, kVariantAt, data->GetModelFlagBit() ? 2 : 1);
  WriteField<std::int32_t>(record, kTableFlagAAt, table_flag_a);
  WriteField<std::int32_t>(record, kModelNumberAt, number != 0 ? static_cast<std::int32_t>(number) : kDefaultModelNumber);
  WriteField<std::int32_t>(record, kModelFlagAt, flag == 1 ? 1 : 0);
  WriteField<std::int32_t>(record, kProfileMediaAt, profile_media);
  // Of the capability kinds only the two-sided layout (kind 3) is reported.
  WriteField<std::int32_t>(record, kCapabilityFlagsAt, data->ModelSupportsDuplexKind(3) ? kTwoSidedLayout : 0);

  std::int32_t flags = 0;
  const std::int32_t bits = interface_bits_;
  if (!(bits & kBitsPlain)) {
    if (bits & kFlagItem12) flags |= kFlagItem12;
    // Item 50 reads from any settings object.
    if (bits & kFlagItem50) flags |= kFlagItem50;
    if (bits & kFlagFunctionTable) {
      flags |= kFlagFunctionTable;
      WriteField<std::uint64_t>(record, kFunctionTableAt, reinterpret_cast<std::uintptr_t>(wide_table_));
    }
    if (bits & kFlagUserSizes) flags |= kFlagUserSizes;
    if (bits & kFlagKeepQuality) flags |= kFlagKeepQuality;
    if (install_defaults_) flags |= kFlagInstallDefaults;
  }
  WriteField<std::int32_t>(record, kInterfaceFlagsAt, flags);
  std::memcpy(printer_record_, record, sizeof record);
  return 0;
}
