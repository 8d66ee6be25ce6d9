// The printer record of a bind, read from the bound printer's model data.
#include "driver/settingsapi/instance/pic_instance.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/settingsapi/instance/pic_exception.h"
#include "driver/settingsapi/tables/function_tables.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"
#if ZEL_DRIVER_QUEUE
#include <string>
#include <vector>

#include "driver/queue/settingsapi/queue_notice.h"
#endif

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
// The values below serve twice: as bits the application asks for through its interface version,
// and as flags reported back in the printer record.
constexpr std::int32_t kFlagItem12 = 2;
constexpr std::int32_t kFlagItem50 = 4;
constexpr std::int32_t kFlagFunctionTable = 8;
constexpr std::int32_t kFlagUserSizes = 0x10;
// Asked for like the others, but reported only if the settings really were opened that way;
// CreateSettingsWrapper decides it.
constexpr std::int32_t kFlagInstallDefaults = 0x20;
constexpr std::int32_t kFlagKeepQuality = 0x80;
#if ZEL_DRIVER_QUEUE
// The queue's option of the driver's own codes.
constexpr std::int32_t kFlagMediaCodes = 0x40;
#endif

void PutAddress(std::uint8_t* table, const void* address) {
  const auto value = reinterpret_cast<std::uintptr_t>(address);
  std::memcpy(table, &value, sizeof value);
}

}  // namespace

PicInstance::PicInstance(std::uint32_t interface_version)
    : interface_version_(interface_version),
      interface_bits_(static_cast<std::int32_t>(interface_version / 100)),
      range_(zel::pic::kRangeRecordW, 0) {
  // Both tables begin with this object's address, so the instance must stay where it was
  // constructed; copying or moving it would leave the tables pointing at the old place.
  PutAddress(wide_table_, this);
  PutAddress(ansi_table_, this);
  zel::pic::FillFunctionTables(wide_table_, ansi_table_);
}

// The state is made on first use and dropped by Unbind, so a reference from here must not be kept
// across an unbind.
PicTableState& PicInstance::TableState() {
  if (!tables_) tables_ = std::make_unique<PicTableState>();
  return *tables_;
}

PicInstance::~PicInstance() {
  try {
    // The preset context was given a pointer to this instance, so it goes first, while the binding
    // is still whole. Exceptions are swallowed because one leaving a destructor would end the
    // process.
    preset_.reset();
    Unbind();
  } catch (...) {
  }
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
  // The queries take a 16-bit index, so the loop stops at 0xFFFF; with a larger count the cast
  // would wrap and test the first entries again. One matching entry is enough to set the flag.
  for (std::uint32_t i = 0; i < sources && i <= 0xFFFF; ++i)
    if (data->TestTable72Dword12(static_cast<std::uint16_t>(i), kSourceTableFlagA)) table_flag_a = 1;
  std::int32_t profile_media = 0;
  for (std::uint32_t i = 0; i < media && i <= 0xFFFF; ++i)
    if (data->TestPaperKindDword8(static_cast<std::uint16_t>(i), kMediaProfile)) profile_media = 1;

  // The record is put together in a local buffer and copied to the member at the end, so a failing
  // query above leaves the stored one unchanged.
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
  // Interface version 1800 gives bits 18, or 0x12, and so the flags for item 12 and user sizes.
  // Version 1900 gives 19, whose lowest bit is the plain one, and no flags are reported at all.
  const std::int32_t bits = interface_bits_;
  if (!(bits & kBitsPlain)) {
    if (bits & kFlagItem12) flags |= kFlagItem12;
    // Item 50 reads from any settings object.
    if (bits & kFlagItem50) flags |= kFlagItem50;
    if (bits & kFlagFunctionTable) {
      flags |= kFlagFunctionTable;
      // The table is a member of this instance, so the address the application receives is valid
      // only as long as the instance exists.
      WriteField<std::uint64_t>(record, kFunctionTableAt, reinterpret_cast<std::uintptr_t>(wide_table_));
    }
    if (bits & kFlagUserSizes) flags |= kFlagUserSizes;
    if (bits & kFlagKeepQuality) flags |= kFlagKeepQuality;
#if ZEL_DRIVER_QUEUE
    if (bits & kFlagMediaCodes) flags |= kFlagMediaCodes;
#endif
    if (install_defaults_) flags |= kFlagInstallDefaults;
  }
  WriteField<std::int32_t>(record, kInterfaceFlagsAt, flags);
  std::memcpy(printer_record_, record, sizeof record);
  return 0;
}

// ---- Binding ----

namespace {

// One slot is shared by all instances in the process. It is created on first use, which makes it
// independent of the order in which other statics are set up.
PicInstance::Sleeper& SleeperSlot() {
  static PicInstance::Sleeper sleeper = [](std::uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  };
  return sleeper;
}

// Also shared by the whole process, and null until SetDocumentProperties is called, so users of
// the hook must expect null.
PicInstance::DocumentPropertiesFn& DocumentPropertiesSlot() {
  static PicInstance::DocumentPropertiesFn fn = nullptr;
  return fn;
}

constexpr std::uint32_t kOpenTries = 3;
constexpr std::uint32_t kOpenWaitMs = 200;
// The default printer's name is read into at most this many characters.
constexpr std::uint32_t kDefaultNameChars = 260;

}  // namespace

void PicInstance::SetSleeper(Sleeper sleeper) { SleeperSlot() = std::move(sleeper); }
void PicInstance::SetDocumentProperties(DocumentPropertiesFn fn) { DocumentPropertiesSlot() = fn; }
PicInstance::DocumentPropertiesFn PicInstance::DocumentPropertiesHook() { return DocumentPropertiesSlot(); }

std::int32_t PicInstance::MapUtilError(std::int32_t code) { return zel::pic::MapUtilCode(code); }

std::int32_t PicInstance::CapabilityFlags() const {
  return zel::drv::ReadField<std::int32_t>(printer_record_, kCapabilityFlagsAt);
}

bool PicInstance::HasTwoSidedLayout() const { return (CapabilityFlags() & kTwoSidedLayout) != 0; }

void PicInstance::NewPresetContext() {
  preset_ = std::make_unique<PicPresetContext>(this);
}

std::int32_t PicInstance::Unbind() {
  // The order matters: the tables are released while the wrapper still exists, and the printer
  // handle, which the wrapper was opened on, is closed last. Neither bound_ nor the preset context
  // is changed here.
  zel::pic::ReleaseTables(*this, wide_table_, ansi_table_);
  tables_.reset();
  value_map_.clear();
  range_map_.clear();
  DiscardSecondSet();
  ReleaseSettingsWrapper();
  if (printer_ != 0) zel::spooler::ClosePrinter(printer_);
  // Zeroing the handle keeps a repeated Unbind from closing it twice; the failure paths of a bind
  // can run it more than once.
  printer_ = 0;
  return 0;
}

void PicInstance::ReleaseSettingsWrapper() {
  wrapper_.reset();
  // This pointer is borrowed from the wrapper, so it has to be cleared together with it.
  settings_ = nullptr;
}

std::int32_t PicInstance::PrinterSpecifies(void* record272, const std::u16string& name) {
  return zel::pic::Guard([&]() -> std::int32_t {
    try {
      // For the printer already bound, the stored record is handed out again without a new bind,
      // so the current settings survive. IsSamePrinter answers 0 for the same printer.
      if (bound_ != nullptr && wrapper_ && IsSamePrinter(name) == 0) {
        std::memcpy(record272, printer_record_, kPrinterRecordSize);
        return 0;
      }
      Unbind();
      bound_ = this;
      zel::pic::ThrowIf(Bind(name));
      std::memcpy(record272, printer_record_, kPrinterRecordSize);
      return 0;
    } catch (...) {
      // A failed bind leaves no half-built state: everything is released, the instance counts as
      // unbound, and the rethrown exception becomes a code in the surrounding Guard. The caller's
      // record is not written.
      Unbind();
      bound_ = nullptr;
      throw;
    }
  });
}

std::int32_t PicInstance::IsSamePrinter(const std::u16string& name) {
  // An empty name, meaning the default printer, always binds anew, since the default can change
  // between calls. So does a version asking for install defaults.
  if ((interface_bits_ & kFlagInstallDefaults) || name.empty() || requested_name_.empty() || name != requested_name_)
    return 1;
  try {
    // The name alone is not enough: the model identity is read again through the open handle and
    // compared with the one from the bind. Any failure here counts as a different printer and
    // leads to a new bind.
    CDataWrapperForPic probe;
    if (probe.Init(nullptr, nullptr, printer_, 0) != 0 || probe.Settings() == nullptr) return 1;
    std::uint32_t id = 0;
    if (probe.GetModelIdentity(&id) != 0) return 1;
    return id == printer_id_ ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

std::int32_t PicInstance::GetDefaultPrinterName(std::u16string* name, std::uint32_t* size) {
  std::u16string device;
  if (!zel::spooler::GetDefaultPrinter(&device) || device.empty()) return 10;
  // The text can have the form name,driver,port, of which only the name is wanted. Without a
  // comma, find gives npos and the whole text stays.
  device = device.substr(0, device.find(u','));
  const std::uint32_t length = static_cast<std::uint32_t>(device.size());
  const std::uint32_t capacity = *size;
  *size = length + 1;
  // The reported size counts the terminator. A name of 6 characters reports 7; a capacity of 6
  // gives code 7, a capacity of 7 is enough.
  if (length >= capacity) return 7;
  *name = device;
  return 0;
}

std::int32_t PicInstance::OpenPrinterRetry(const std::u16string& name, zel::spooler::PrinterHandle* handle) {
  for (std::uint32_t i = 0; i < kOpenTries; ++i) {
    zel::spooler::PrinterHandle h = 0;
    // Success with a zero handle counts as a failed try, because zero stands for no printer
    // everywhere in this class.
    if (zel::spooler::OpenPrinter(name, &h) && h != 0) {
      *handle = h;
      return 0;
    }
    // The wait follows every failed try, the last one too, so a printer that cannot be opened
    // costs about 600 ms of waiting before 10 is returned.
    SleeperSlot()(kOpenWaitMs);
  }
  return 10;
}

std::int32_t PicInstance::CreateSettingsWrapper(zel::spooler::PrinterHandle handle) {
  if (handle == 0) return 5;
  ReleaseSettingsWrapper();
  wrapper_ = std::make_unique<CDataWrapperForPic>();
  install_defaults_ = 0;
  // Starting from a failure code makes the plain Init below run both when install defaults were
  // not asked for and when opening with them failed.
  std::int32_t r = 10;
  if (interface_bits_ & kFlagInstallDefaults) {
    r = wrapper_->Init(nullptr, nullptr, handle, 1);
    if (r == 0) {
      install_defaults_ = 1;
    } else {
      // A wrapper whose Init failed is not used again; the plain attempt starts with a new one.
      wrapper_ = std::make_unique<CDataWrapperForPic>();
    }
  }
  if (r != 0) r = wrapper_->Init(nullptr, nullptr, handle, 0);
  if (r != 0) {
    ReleaseSettingsWrapper();
    return r == 4 ? 4 : 10;
  }
  settings_ = wrapper_->Settings();
  return 0;
}

std::int32_t PicInstance::Bind(const std::u16string& name) {
  std::memset(printer_record_, 0, sizeof printer_record_);
  std::fill(range_.begin(), range_.end(), 0);
  settings_record_ = SettingsRecordW{};
  for (std::size_t i = 0; i < zel::pic::kSettingSlots; ++i) {
    // A value of -1 marks an item as not set. Item 3, the roll length, starts at 0 instead, which
    // the rest of the class treats as no length.
    const std::int32_t item = zel::pic::kSlotItems[i];
    if (item != 0 && item != 3) settings_record_.slots[i].value = -1;
  }
  second_write_ = dialog_refresh_ = devmode_load_ = property_page_ = driver_write_ = 0;
  alias8_ = alias9_ = item27_lock_ = preset_apply_ = command_apply_ = map_copy_switch_ = 0;
  interface_bits_ = static_cast<std::int32_t>(interface_version_ / 100);

  // The name is kept as requested, even when empty, because IsSamePrinter compares requests. The
  // resolved name of the default printer goes to bound_name_ only.
  requested_name_ = name;
  if (!name.empty()) {
    bound_name_ = name;
  } else {
    std::uint32_t size = kDefaultNameChars;
    zel::pic::ThrowIf(GetDefaultPrinterName(&bound_name_, &size));
  }
  zel::pic::ThrowIf(OpenPrinterRetry(bound_name_, &printer_));
  // The steps from here build on each other: the wrapper supplies settings_ and install_defaults_,
  // which FillPrinterRecord reads, and the tables and the refresh come after the record.
  zel::pic::ThrowIf(CreateSettingsWrapper(printer_));
  if (!wrapper_) return 8;
  if (!wrapper_->Settings()) return 10;
  zel::pic::ThrowIf(zel::pic::WrapperCode(wrapper_->GetModelIdentity(&printer_id_)));
  zel::pic::ThrowIf(FillPrinterRecord());
  zel::pic::ThrowIf(zel::pic::PrepareTablesFirst(*this, wide_table_, ansi_table_));
  zel::pic::ThrowIf(BuildItemTables());
  zel::pic::ThrowIf(Refresh());
  // A printer without a status library binds with no status entries.
  TableState().stm_result = zel::pic::PrepareTablesSecond(*this, wide_table_, ansi_table_);
  return 0;
}

// ---- Settings ----

std::int32_t PicInstance::WriteToDriver() {
  if (!wrapper_) return 8;
  const std::int32_t r = wrapper_->MergeCurrentDevMode();
  if (r != 0) return zel::pic::WrapperCode(r);
  // The flag is raised only around the refresh. Guard turns an exception into a code, so the flag
  // is lowered again on every path.
  driver_write_ = 1;
  const std::int32_t refreshed = zel::pic::Guard([&] { return Refresh(); });
  driver_write_ = 0;
  return refreshed;
}

std::int32_t PicInstance::GetDevMode(void* buffer, std::uint32_t* size, bool ansi) {
  if (!wrapper_) return 8;
  const std::int32_t r = ansi ? wrapper_->ExportDevModeA(buffer, size, 1) : wrapper_->ExportDevModeW(buffer, size, 1);
  return zel::pic::WrapperCode(r);
}

std::int32_t PicInstance::SetDevMode(const void* devmode, bool ansi, int refresh, int check_name, int keep) {
  if (!wrapper_) return 8;
  const std::int32_t r = ansi ? wrapper_->ImportDevModeA(devmode, check_name) : wrapper_->ImportDevModeW(devmode, check_name);
  if (r != 0) return zel::pic::WrapperCode(r);
  // The wrapper owns the settings object, so the borrowed pointer is fetched again after each
  // import. A failed import returns before this and skips the refresh.
  settings_ = wrapper_->Settings();
  return RefreshLoaded(refresh, keep);
}

std::int32_t PicInstance::SnapshotDevMode(std::vector<std::uint8_t>* out) {
  // The output must come in empty, otherwise 5. The size is asked for first, then the buffer is
  // filled, always in wide form.
  if (!out->empty()) return 5;
  std::uint32_t size = 0;
  zel::pic::ThrowIf(GetDevMode(nullptr, &size, false));
  if (size == 0) return 10;
  out->assign(size, 0);
  return GetDevMode(out->data(), &size, false);
}

std::int32_t PicInstance::GetData(SettingsRecordW* out) {
  *out = settings_record_;
  if (!IsRollSource()) {
    // Without a roll source a roll length has no meaning, so it is zeroed in the stored record as
    // well as in the copy already made for the caller.
    const int at = zel::pic::SlotOfItem(3);
    settings_record_.slots[at].value = 0;
    out->slots[at].value = 0;
  }
  ClearApplyFlags(out);
  return 0;
}

std::int32_t PicInstance::GetRange(std::uint8_t* out18000) {
  // The copy is taken before the change marks are cleared in the stored ranges, so the caller sees
  // each change once and the next call starts from unmarked lists.
  std::memcpy(out18000, range_.data(), range_.size());
  for (const auto& list : zel::pic::kRangeLists) {
    // Items 11 and 12 are alternatives chosen by the item 12 bit. The list that does not apply to
    // this application keeps its mark.
    if ((list.item == 11 && (interface_bits_ & kFlagItem12)) || (list.item == 12 && !(interface_bits_ & kFlagItem12)))
      continue;
    reinterpret_cast<RangeHeaderW*>(range_.data() + list.wide_at)->changed = 0;
  }
  // The stored lists of these two items hold the driver's codes, while the application works with
  // positions. Only the caller's copy is converted; GetString converts the other way for item 10.
  for (std::int32_t item : {10, 14}) {
    const auto* list = zel::pic::RangeListOf(item);
    auto* header = reinterpret_cast<RangeHeaderW*>(out18000 + list->wide_at);
    auto* entries = reinterpret_cast<RangeEntryW*>(out18000 + list->wide_at + sizeof(RangeHeaderW));
    // The count is limited to the list's capacity, so the loop cannot run past the entries that
    // belong to this list.
    const std::int32_t count = std::min<std::int32_t>(header->count, static_cast<std::int32_t>(list->capacity));
    for (std::int32_t i = 0; i < count; ++i) {
      std::int32_t position = -1;
      zel::pic::ThrowIf(ConvertIndex(item, entries[i].value, &position, 1));
      entries[i].value = position;
    }
  }
  if (!IsRollSource()) {
    auto* block = reinterpret_cast<zel::pic::RangeQualityBlock*>(out18000 + zel::pic::kRangeBlockW);
    block->roll_length_min = 0;
    block->roll_length_max = 0;
  }
  return 0;
}

std::int32_t PicInstance::GetMessageText(char16_t* wide1024, char* ansi1024) {
  if (!wrapper_) return 8;
  // Both buffers are emptied first, so an early return still leaves valid, empty text. Outside the
  // queue build this is all that happens, and the message is always empty.
  if (wide1024) wide1024[0] = 0;
  if (ansi1024) ansi1024[0] = 0;
#if ZEL_DRIVER_QUEUE
  // The queue reports the setting notice of the settings in force.
  CData* d = wrapper_->Settings();
  if (!d) return 8;
  std::u16string text;
  void* module = wrapper_->TextModule() ? wrapper_->TextModule()->Module() : nullptr;
  if (zel::drvqueue::NoticeText(*d, module, &text) != 0) return 10;
  std::vector<char16_t> fitted(zel::drvqueue::kMessageChars, 0);
  zel::drvqueue::FitMessage(text, fitted.data());
  if (wide1024) std::memcpy(wide1024, fitted.data(), fitted.size() * sizeof(char16_t));
  if (ansi1024) {
    std::string narrow;
    if (CDataWrapperForPic::WideToAnsiText(fitted.data(), &narrow) != 0) return 10;
    // Wide text can need more bytes in ANSI than it has characters, so the result is cut again to
    // leave room for the terminator.
    if (narrow.size() >= zel::drvqueue::kMessageChars) narrow.resize(zel::drvqueue::kMessageChars - 1);
    std::memcpy(ansi1024, narrow.c_str(), narrow.size() + 1);
  }
#endif
  return 0;
}

#if ZEL_DRIVER_QUEUE
std::int32_t PicInstance::ReadItem210(ItemSlotW* slot) {
  if (!wrapper_) return 8;
  std::int32_t twelve = -1;
  const std::int32_t r = wrapper_->GetItem(12, &twelve, nullptr, 0, 0);
  if (r != 0) return zel::pic::WrapperCode(r);
  // The item is derived from item 12: a value of 2 gives 0, anything else gives 1.
  const std::int32_t value = twelve == 2 ? 0 : 1;
  *slot = ItemSlotW{};
  slot->value = value;
  // The status reports a change since the last read. If item 12 reads 1, 2 and 2 in turn, the
  // values are 1, 0 and 0 and the statuses 0, 1 and 0; the first read has nothing to compare with.
  slot->status = item210_made_ && value != item210_ ? 1 : 0;
  item210_made_ = true;
  item210_ = value;
  return 0;
}
#endif

std::int32_t PicInstance::GetString(std::int32_t kind, std::int32_t value, std::u16string* wide, std::string* ansi) {
  if (!wrapper_) return 8;
  std::int32_t item = 0;
  switch (kind) {
    case 1: item = 1; break;
    case 2: item = 2; break;
    case 3: item = 9; break;
    case 4: item = 10; break;
    case 7: item = 8; break;
    default: return 5;
  }
  // A value of -1 asks for the text of the current setting, and this is the only use of the item
  // number chosen above. If the item has no value either, the result is 5.
  if (value == -1) {
    std::int32_t extra = 0;
    if (ReadCurrent(item, &value, &extra) != 0 || value == -1) return 5;
  }
  // For kind 4 the value is a position in the list, which must be turned into the driver's code
  // before the wrapper can name it.
  if (kind == 4) {
    std::int32_t code = -1;
    if (ConvertIndex(10, value, &code, 0) != 0) return 5;
    value = code;
  }
  std::int32_t r = 0;
  if (wide) {
    r = wrapper_->GetStringW(kind, wide, value);
    // An empty name is replaced so the application has something to show. Kind 4 is the exception
    // and may return empty text.
    if (r == 0 && wide->empty() && kind != 4) *wide = u"Unknown";
  } else {
    r = wrapper_->GetStringA(kind, ansi, value);
    if (r == 0 && ansi->empty() && kind != 4) *ansi = "Unknown";
  }
  return r;
}
