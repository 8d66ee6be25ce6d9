// The settings object's record from the printer: the stored record when it
// is this driver's, else the defaults chain (the install-default blob from
// the printer data or the default settings file, then the built-in rules),
// the stored values a blob seeds, and the watermark block's defaults.
#include <cstring>
#include <new>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/driver_ini.h"
#include "driver/settings/nv_file.h"
#include "driver/settings/record_bytes.h"
#include "driver/support/safe_text.h"
#include "platform/private_profile.h"
#include "platform/ui/resources/resources.h"

using zel::drv::ReadField;

namespace {

constexpr std::uint32_t kPlatenInfo = 121;      // "PLATENINF"
constexpr std::uint32_t kSilent = 127;          // "Silent"
constexpr std::uint32_t kStmSetting = 151;      // "STMSetting"
constexpr std::uint32_t kPreviewOff = 266;      // "PRINTPREVIEWOFF"
constexpr std::uint32_t kAutoBinMedia = 276;    // "AUTO_BIN_DEF_MEDIA"
constexpr std::uint32_t kAutoBinSize = 277;     // "AUTO_BIN_DEF_SIZE"
// The value type for binary data that goes with the blob when it is written back to the printer
// data.
constexpr std::uint32_t kRegBinary = 3;
// The blob's first 1024 bytes are a header: a number at offset 0 that must be 1, and the values
// that WriteStmSetting reads at 8 to 24. The settings record follows it.
constexpr std::size_t kBlobRecord = 1024;
constexpr int kDefaultSettingsEntry = 67;  // "DevFileI"

const char16_t kInstallDefault[] = u"InstallDefaultDevmode";

// A 32-character name field against a text, case counting.
bool SameName(const char16_t* field, const char16_t* text) {
  if (field == nullptr || text == nullptr) return false;
  // Equal names return at their shared terminator, so a 31-character name ends the loop at index
  // 31. If all 32 characters match without one, the field is full and the text must end exactly
  // there. Reading text[32] is then in bounds, since the 32 characters before it were not
  // terminators.
  for (std::size_t i = 0; i < 32; ++i) {
    if (field[i] != text[i]) return false;
    if (field[i] == 0) return true;
  }
  return text[32] == 0;
}

}  // namespace

// Decides whether another record can be merged into this one. Each test compares with this
// object's own record or the driver's constants, and the first difference refuses the record.
int CData::IsCompatibleRecord(const CDevMode& other) {
  if (other.GetDmSpecVersion() != kDevModeSpecVersion) return 0;
  if (other.GetDmDriverVersion() != kDevModeDriverVersion) return 0;
  if (other.GetDmSize() != GetDmSize()) return 0;
#if ZEL_DRIVER_QUEUE
  // Any private part of this driver's version: the merge copies what of it
  // fits the queue's record.
  if (other.GetDmDriverExtra() == 0) return 0;
#else
  if (other.GetDmDriverExtra() != GetDmDriverExtra()) return 0;
#endif
  // The name field may fill all 32 characters with no terminator, while SameName may read index 32
  // of its text. The 33rd element stays zero and provides that end.
  char16_t name[33] = {};
  std::memcpy(name, GetDmModelName(), 32 * sizeof(char16_t));
  if (!SameName(other.GetDmModelName(), name)) return 0;
  if (other.GetDmPrivateHead() != GetDmPrivateHead()) return 0;
#if ZEL_DRIVER_QUEUE
  // The tail is compared only when the private part has this driver's full size. A part of another
  // size is judged by its head alone.
  if (other.GetDmDriverExtra() == kDevModePrivateSize && other.GetDmPrivateTail() != GetDmPrivateTail()) return 0;
#else
  if (other.GetDmPrivateTail() != GetDmPrivateTail()) return 0;
#endif
  return 1;
}

// Asks the spooler for the level 2 information. A failed call or exhausted memory becomes a null
// pointer, which sends the overload below straight to the defaults.
int CData::LoadPrinterDevmode() {
  zel::spooler::PrinterInfo info;
  bool read = false;
  try {
    read = zel::spooler::GetPrinter(printer_, 2, &info);
  } catch (const std::bad_alloc&) {
    read = false;
  }
  return LoadPrinterDevmode(read ? &info : nullptr);
}

// Takes the printer's stored record if it passes the checks, else runs the defaults chain. It
// returns 0 only when both fail.
int CData::LoadPrinterDevmode(const zel::spooler::PrinterInfo* info) {
  bool taken = false;
  try {
    if (info != nullptr) {
      const std::vector<std::uint8_t>& r = info->devmode;
      // The size is checked before any field is read, because the getters work at fixed offsets
      // and a shorter buffer would be read past its end.
      if (r.size() >= kDevModeSize) {
        CDevMode stored(const_cast<std::uint8_t*>(r.data()));
        if (stored.GetDmSpecVersion() == kDevModeSpecVersion &&
            stored.GetDmDriverVersion() == kDevModeDriverVersion && stored.GetDmSize() == kDevModePublicSize &&
            stored.GetDmDriverExtra() == kDevModePrivateSize &&
            SameName(stored.GetDmModelName(), info->driver_name.c_str())) {
          ReplaceRecord(r.data());
          AdjustIcmMethod(CDevMode::GetRecord());
          taken = true;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory anywhere above counts as no stored record, so the defaults still get
    // their turn.
    taken = false;
  }
  if (!taken && !LoadDefaultSettings()) return 0;
#if ZEL_DRIVER_QUEUE
  // A queue build stops here. The media type adjustment below belongs to the other build.
  return 1;
#endif
  const std::uint16_t kind_index = GetCurrentPaperKindIndex();
  std::uint32_t kind = 0;
  // The media type field must hold the code of the paper kind that the index selects. If they
  // differ, the table's code wins and item 5 is set again with the same index. An index without a
  // readable code leaves both alone.
  if (GetPaperKindDword0(kind_index, &kind) && kind != GetDmMediaType()) {
    SetDmMediaType(kind);
    SetItem(5, kind_index);
  }
  return 1;
}

// Rewrites ICM method 2 on the record it is given, unless the value at 344 is 1. Method 2 becomes
// 3, or 1 when bit 0x4000 at 456 is set. Other methods pass unchanged.
void CData::AdjustIcmMethod(void* record) {
  if (record == nullptr) return;
  CDevMode r(record);
  if (r.Get344() != 1 && r.GetDmICMMethod() == 2) {
    r.SetDmICMMethod(3);
    if (r.TestBits456(0x4000)) r.SetDmICMMethod(1);
  }
}

int CData::LoadDefaultSettings() {
  // The model name is copied out first because the loading below overwrites the record that holds
  // it.
  char16_t model[33] = {};
  CopyDmModelName(model, 33);
  const int result = LoadModelDefaults(model);
  char16_t name[32] = {};
  // The device name comes from the open printer, not from the defaults, which may carry another
  // one. It is cut at 31 characters to leave room for the terminator, and it is set even when
  // loading failed.
  zel::drv::SafeCopyNW(name, 32, printer_name_, 31);
  SetDmDeviceName(name);
  return result;
}

int CData::LoadModelDefaults(const char16_t* model_name) {
  std::vector<std::uint8_t> blob;
  try {
    blob.assign(kInstallBlobSize, 0);
  } catch (const std::bad_alloc&) {
    // Without memory for the blob the built-in rules still apply, as they need no buffer of this
    // size.
    return ApplyBuiltInDefaults(model_name);
  }
  // The file is read only when the printer data gives no blob. A printer blob that reads well but
  // does not start with 1 leads to the built-in rules, not to the file.
  const bool read = ReadInstallDefaultDevmode(blob.data(), printer_) || ReadDefaultDevmodeFile(blob.data());
  if (read && ReadField<std::uint32_t>(blob.data(), 0) == 1 && ApplyInstallDefaultRecord(blob.data())) return 1;
  return ApplyBuiltInDefaults(model_name);
}

int CData::ReadInstallDefaultDevmode(void* blob, zel::spooler::PrinterHandle printer) {
  if (blob == nullptr) return 0;
  std::uint32_t type = 0, needed = 0;
  const std::uint32_t rc =
      GetPrinterDataValue(printer, kInstallDefault, &type, blob, kInstallBlobSize, &needed);
  // A value of any other size is refused, even if the call succeeded, since the offsets used later
  // assume the full blob.
  return rc == 0 && needed == kInstallBlobSize ? 1 : 0;
}

int CData::ReadDefaultDevmodeFile(void* blob) {
  if (blob == nullptr) return 0;
  char16_t path[260];
  if (!GetDriverFilePathByKey(DriverIniKeyName(kDefaultSettingsEntry), path, 260)) return 0;
  CNVFile file(path);
  if (file.OpenForRead() != 1) return 0;
  const std::int64_t read = file.Read(blob, kInstallBlobSize);
  file.Close();
  // A file too short to fill the blob counts as unread, so a partly filled buffer is not applied.
  return read == static_cast<std::int64_t>(kInstallBlobSize) ? 1 : 0;
}

int CData::ApplyInstallDefaultRecord(const void* blob) {
  if (blob == nullptr) return 0;
  ReplaceRecord(static_cast<const std::uint8_t*>(blob) + kBlobRecord);
  // Paper ids from 768 up are replaced by the default paper of the current source: 767 stays, 768
  // is replaced. The output paper gets the same treatment when a 0x0A scaling flag is set.
  if (GetDmPaperSize() >= 768) SetPaperSize(static_cast<std::int16_t>(DefaultPaperIdForSource()));
  if (TestBitsDmScalingFlags(0x0A) && GetDmOutputPaper() >= 768)
    SetOutputPaper(static_cast<std::uint16_t>(DefaultPaperIdForSource()));
  // Runs after both replacements, so that the geometry is worked out from the final paper ids.
  RecomputeGeometry();
  if (Get452() == 2 && Fields()->f956 != 0) Set452(5);
  // A watermark that is on in the install default is switched off and its index returns to 0.
  if (TestBits908(1)) {
    SetWatermarkEnabled(0);
    Set904(0);
  }
  // Stores the blob as it was received, without the adjustments made above. A blob that came from
  // the file is then found in the printer data by the next load. A failed write does not change
  // the result.
  SetPrinterDataValue(printer_, kInstallDefault, kRegBinary, blob, kInstallBlobSize);
  if (TestBits460(0x80) || IsDuplexOn()) {
    const std::uint32_t zero = 0;
    WriteStoredValue(kPreviewOff, &zero, sizeof zero, 0);
  }
  return 1;
}

int CData::ApplyBuiltInDefaults(const char16_t* model_name) {
  char16_t device[32] = {};
  // The device name must outlive the clearing of the record, so it is saved here and copied back
  // before the rules run.
  std::memcpy(device, GetDmDeviceName(), sizeof device);
  std::memset(GetPrivateRecord(), 0, kDevModeSize);
  SetDmResolution(360, 360);
  std::memcpy(GetDmDeviceName(), device, sizeof device);
  const int result = BuildBuiltInDefaults(model_name);
  // Cleared after the rules have run, so the flag ends up off whatever they set.
  SetBits460(0x80, 0);
  // The interface language of the driver's resources, which a conversion
  // of the record derives again: the default converts to itself.
  SetUiLanguageFromResources();
  return result;
}

int CData::WriteStmSetting(const void* blob) {
  if (blob == nullptr) return 0;
  // Copies one 32-bit value from the blob's header to the stored value with the given number.
  const auto write = [this, blob](std::uint32_t number, std::size_t at) {
    const std::uint32_t v = ReadField<std::uint32_t>(blob, at);
    WriteStoredValue(number, &v, sizeof v, 0);
  };
  write(kStmSetting, 8);
  // The first setting is written for every model. The others are written only where the model's
  // flags or features call for them, so other models' stored values stay untouched.
  if (HasPlatenFeature2() || HasPlatenFeature1()) write(kPlatenInfo, 12);
  if (TestModelFlags('A', 0x3000000) || TestModelFlags('D', 0xC00)) write(kSilent, 16);
  if (TestModelFlags('D', 0x40)) {
    write(kAutoBinMedia, 20);
    write(kAutoBinSize, 24);
  }
  if (TestBits460(0x80) || IsDuplexOn()) {
    const std::uint32_t zero = 0;
    WriteStoredValue(kPreviewOff, &zero, sizeof zero, 0);
  }
  return 1;
}

void CData::ResetWatermarkDefaults() {
  Set904(0);
  Set906(0);
  // A value other than 1 just replaces the flags, so no watermark kind is looked up here.
  SetWatermarkEnabled(0);
  Set932(50);
  const std::uint8_t zero[16] = {};
  SetWatermarkRect(zero);
  Set934(20);
  Set936(0);
  Set928(0);
  std::uint32_t colour = 0;
  char16_t path[260];
  // The colour is chosen by the first letter of a string in the interface resources. A missing
  // module, an empty string or an exception leaves it at 0.
  if (Flnx().GetUiResourceModule(path, 260)) {
    try {
      zel::ui::HINSTANCE module = zel::ui::LoadResourceModule(zel::PathFromU16(path));
      char16_t text[8] = {};
      if (module != nullptr && zel::ui::LoadStringW(module, wat::kColours, text, 8) > 0)
        colour = wat::ColourOfLetter(text[0]);
    } catch (...) {
      colour = 0;
    }
  }
  Set928(colour);
}

// ---- Shared pieces of the defaults and the merges ----

std::int32_t CData::DefaultPaperIdForSource() {
  std::int32_t id = 0;
  GetPaper56Word0(DefaultPaperForSource(CurrentSourceBit()), &id);
  return id;
}

int CData::ReadAdjustment(std::uint32_t index, std::int32_t words[3]) {
  words[0] = words[1] = words[2] = 0;
  // A larger index would wrap when cut to 16 bits: 65536 would read record 0.
  if (index > 0xFFFF) return 0;
  const auto i = static_cast<std::uint16_t>(index);
  std::uint32_t a = 0, b = 0, c = 0;
  if (!GetRecord16Word2(i, &a) || !GetRecord16Word4(i, &b) || !GetRecord16Word6(i, &c)) return 0;
  words[0] = static_cast<std::int32_t>(a);
  // Only the middle word is sign-extended: 0xFFFE becomes -2, while the other two are taken as
  // read.
  words[1] = static_cast<std::int32_t>(static_cast<std::int16_t>(b));
  words[2] = static_cast<std::int32_t>(c);
  return 1;
}
