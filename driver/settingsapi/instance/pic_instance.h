#pragma once
// PicInstance: the state behind one settings API instance record. It binds
// to one printer of the driver, keeps the item wrapper of its settings,
// mirrors the items into the printer, settings and range records and
// applies a caller's settings record item by item (the item engine lives
// in driver/settingsapi/engine/). Results are the API's int32 codes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/settingsapi/presets/preset_context.h"
#include "driver/settingsapi/records/pic_records.h"
#include "platform/spooler.h"

class CData;
class CDataWrapperForPic;
struct PicTableState;

class PicInstance {
 public:
  using ItemSlotW = zel::pic::ItemSlotW;
  using RangeHeaderW = zel::pic::RangeHeaderW;
  using RangeEntryW = zel::pic::RangeEntryW;
  using SettingsRecordW = zel::pic::SettingsRecordW;

  static constexpr std::size_t kPrinterRecordSize = 272;
  static constexpr std::size_t kFunctionTableSize = 1040;
  // Printer record fields (wide form).
  static constexpr std::size_t kVersionAt = 0;
  static constexpr std::size_t kPrinterKindAt = 4;
  static constexpr std::size_t kVariantAt = 8;
  static constexpr std::size_t kTableFlagAAt = 12;
  static constexpr std::size_t kModelNumberAt = 16;
  static constexpr std::size_t kFunctionTableAt = 32;
  static constexpr std::size_t kModelFlagAt = 40;
  static constexpr std::size_t kProfileMediaAt = 44;
  static constexpr std::size_t kCapabilityFlagsAt = 52;
  static constexpr std::size_t kInterfaceFlagsAt = 232;

  // A map copy's list.
  struct MapRange {
    RangeHeaderW header{};
    std::vector<RangeEntryW> entries;
  };
  // Where one copy of an item lives; header null for an item without a list.
  struct ItemCopy {
    ItemSlotW* slot = nullptr;
    RangeHeaderW* header = nullptr;
    RangeEntryW* entries = nullptr;
    std::size_t capacity = 0;
    bool map = false;
  };
  // Everything an apply puts back when it fails.
  struct Snapshot {
    SettingsRecordW settings{};
    std::vector<std::uint8_t> range;
    std::map<std::int32_t, ItemSlotW> values;
    std::map<std::int32_t, MapRange> ranges;
    std::vector<std::uint8_t> devmode;
  };

  // Waits between tries of opening the printer (replaceable for tests).
  using Sleeper = std::function<void(std::uint32_t ms)>;
  static void SetSleeper(Sleeper sleeper);
  // The driver's document-properties call the settings dialog uses
  // (installed by the module that carries the dialog).
  using DocumentPropertiesFn = std::int32_t (*)(void* window, zel::spooler::PrinterHandle printer,
                                                const char16_t* device, void* output, const void* input,
                                                std::uint32_t mode);
  static void SetDocumentProperties(DocumentPropertiesFn fn);
  static DocumentPropertiesFn DocumentPropertiesHook();

  // The interface bits are the version divided by 100.
  explicit PicInstance(std::uint32_t interface_version);
  ~PicInstance();
  PicInstance(const PicInstance&) = delete;
  PicInstance& operator=(const PicInstance&) = delete;

  // The bound printer's settings object (not owned); null unbinds it.
  void SetSettingsObject(CData* settings) { settings_ = settings; }
  CData* SettingsObject() const { return settings_; }
  // The printer was bound with its install defaults.
  void SetInstallDefaults(int on) { install_defaults_ = on ? 1 : 0; }

  // 0 with the record filled; 10 without a settings object, when the model
  // data cannot be read or its printer kind is neither 1 nor 2 (the record
  // then stays as it was).
  std::int32_t FillPrinterRecord();

  // ---- Binding ----
  std::int32_t PrinterSpecifies(void* record272, const std::u16string& name);
  std::int32_t Unbind();
  std::int32_t IsSamePrinter(const std::u16string& name);
  std::int32_t GetDefaultPrinterName(std::u16string* name, std::uint32_t* size);
  std::int32_t OpenPrinterRetry(const std::u16string& name, zel::spooler::PrinterHandle* handle);
  std::int32_t CreateSettingsWrapper(zel::spooler::PrinterHandle handle);
  void ReleaseSettingsWrapper();

  // ---- Settings ----
  std::int32_t WriteToDriver();
  // Null buffer: only the size.
  std::int32_t GetDevMode(void* buffer, std::uint32_t* size, bool ansi);
  std::int32_t SetDevMode(const void* devmode, bool ansi, int refresh, int check_name, int keep);
  std::int32_t SnapshotDevMode(std::vector<std::uint8_t>* out);
  std::int32_t GetData(SettingsRecordW* out);
  std::int32_t SetData(const SettingsRecordW& in);
  std::int32_t GetRange(std::uint8_t* out18000);
  std::int32_t GetMessageText(char16_t* wide1024, char* ansi1024);
  std::int32_t GetString(std::int32_t kind, std::int32_t value, std::u16string* wide, std::string* ansi);
  std::int32_t PrintDialog(std::int32_t* result);
  std::int32_t PrintDialogApply(std::int32_t* result);
  // The property page request: the caller's window, the start kind (1 to
  // 4) and the answer (1 OK, 2 cancelled or not shown).
  struct PageRequest {
    void* window;
    std::int32_t start_kind;
    std::int32_t state;
  };
  std::int32_t ShowPropertyPage(PageRequest* request);
  std::int32_t SetToDriver();

  // ---- Two sides ----
  bool HasTwoSidedLayout() const;
  bool IsSecondSetActive();
  std::int32_t SaveSecondSet();
  void DiscardSecondSet();
  std::int32_t SwapSettingsSets();
  // Exchanges the two sets without re-matching the source.
  std::int32_t SwapSettingsSetsPlain();
  std::int32_t SetSourceForKind(std::int32_t source, std::int32_t kind, int second);
  std::int32_t SetLayoutMode(std::int32_t mode);
  std::int32_t ResetForSecondSet(std::int32_t side);
  std::int32_t ResetItemsToStart(std::int32_t side);
  std::int32_t LeaveSecondSet();
  std::int32_t ChangeActiveSet(std::int32_t side);
  std::int32_t GetModeItem(std::int32_t item, std::int32_t* value);
  bool HasSecondSet() const { return second_devmode_ != nullptr; }

  // ---- Item engine ----
  static std::vector<std::int32_t> BindOrderAll(bool two_sided);
  std::vector<std::int32_t> ListBindOrder(int all) const;
  std::vector<std::int32_t> ListApplyOrder() const;
  std::int32_t LocateItem(std::int32_t item, SettingsRecordW* record, std::uint8_t* range, ItemCopy* copy);
  std::int32_t LocateMapItem(std::int32_t item, ItemCopy* copy);
  bool IsMapOnly(std::int32_t item) const;
  bool InMaps(std::int32_t item) const;
  bool UsesMapCopy(std::int32_t item) const;
  bool HasSecondCopy(std::int32_t item) const;
  std::int32_t ChosenCopy(std::int32_t item, ItemCopy* copy);
  std::int32_t BuildItemTables();
  std::int32_t RebuildRanges();
  std::int32_t RebuildItemRange(std::int32_t item);
  std::int32_t RebuildCopyRange(std::int32_t item, const ItemCopy& copy);
  std::int32_t ReadValues();
  std::int32_t ReadItemValue(std::int32_t item, const ItemCopy& copy);
  std::int32_t Refresh();
  std::int32_t ApplyItem(std::int32_t item, const ItemSlotW& caller);
  std::int32_t WriteItem(std::int32_t item, std::int32_t value, std::int32_t extra, int position_flag);
  std::int32_t ReevaluateItems();
  std::int32_t ReevaluateItem(std::int32_t item, const ItemCopy& copy, int no_write, const ItemSlotW* caller);
  std::int32_t ReapplyKeptItems(int write);
  std::int32_t ItemDiffers(std::int32_t item, const ItemSlotW& slot);
  std::int32_t IsItemValueAllowed(std::int32_t item, std::int32_t value, int raw);
  std::int32_t ConvertIndex(std::int32_t item, std::int32_t value, std::int32_t* out, int to_position);
  void ClearChangeMarks();
  void ClearApplyFlags(SettingsRecordW* record);
  std::int32_t RebuildPaperSizeRange(int keep_user_size);
  std::int32_t SetItem(std::int32_t item, const ItemSlotW& slot);
  // The single-item services of the function tables. The skipped form of
  // items 11 and 12 (by interface flag 2) and items without a map copy
  // give 5.
  bool IsSkippedForm(std::int32_t item) const;
  std::int32_t GetItemSlot(std::int32_t item, ItemSlotW* out);
  // The map copy's header and, when asked, its entries (items 10 and 14
  // as positions); the map header is then marked unchanged.
  std::int32_t GetItemRange(std::int32_t item, RangeHeaderW* header, std::vector<RangeEntryW>* entries);
  // One item written in the copy the switch chooses, without
  // re-evaluating the others; a failure puts everything back.
  std::int32_t WriteItemDirect(std::int32_t item, const ItemSlotW& slot, int copy_switch);
  // The user-defined size's entry's enabled value when the pair lies in
  // its limits, else 0.
  std::int32_t IsUserSizeAllowed(const std::int32_t size[2]);
  // Paper sizes under interface flag 0x10.
  bool IsUserDefinedSize(std::int32_t paper);
  void TakePaperSize(const ItemSlotW& caller, ItemSlotW* slot);
#if ZEL_DRIVER_QUEUE
  // The caller's user size lies within the current source's limits.
  bool UserSizeWithinLimits(const ItemSlotW& caller);
#endif
  std::int32_t FollowUserSizeLength(std::int32_t item, const ItemSlotW& slot);
  std::int32_t WritePaperWithSizes(std::int32_t paper, bool* done);
  bool IsRollSource();
  std::int32_t CurrentValue(std::int32_t item);
#if ZEL_DRIVER_QUEUE
  // The queue's item 210, made on first read: 0 while item 12 is 2, else
  // 1; the slot's status is 1 when the value changed since the last read.
  std::int32_t ReadItem210(ItemSlotW* slot);
#endif

  // Snapshot and put back for a failing apply.
  std::int32_t TakeSnapshot(Snapshot* snap, bool with_devmode);
  void PutBack(const Snapshot& snap);

  static std::int32_t MapUtilError(std::int32_t code);

  // ---- Fields the export frame works on ----
  std::uint32_t InterfaceVersion() const { return interface_version_; }
  std::int32_t InterfaceBits() const { return interface_bits_; }
  bool VersionValid() const { return interface_version_ != 0 && interface_version_ % 100 == 0; }
  bool IsBound() const { return bound_ != nullptr && wrapper_ != nullptr; }
  void ClearBound() { bound_ = nullptr; }
  void SetWideCall(int on) { wide_call_ = on ? 1 : 0; }
  CDataWrapperForPic* Wrapper() const { return wrapper_.get(); }
  const std::uint8_t* PrinterRecord() const { return printer_record_; }
  const std::uint8_t* WideFunctionTable() const { return wide_table_; }
  const std::uint8_t* AnsiFunctionTable() const { return ansi_table_; }
  const SettingsRecordW& Settings() const { return settings_record_; }
  const std::uint8_t* RangeRecord() const { return range_.data(); }
  const std::map<std::int32_t, ItemSlotW>& ValueMap() const { return value_map_; }
  std::int32_t CapabilityFlags() const;
  PicPresetContext* PresetContext() const { return preset_.get(); }
  void ReleasePresetContext() { preset_.reset(); }
  void NewPresetContext();
  // What the function tables keep for the application.
  PicTableState& TableState();
  const std::u16string& BoundName() const { return bound_name_; }

  // Transient flags, set by the frame around a call.
  std::int32_t second_write_ = 0;
  std::int32_t dialog_refresh_ = 0;
  std::int32_t devmode_load_ = 0;
  std::int32_t property_page_ = 0;
  std::int32_t driver_write_ = 0;
  std::int32_t preset_apply_ = 0;
  std::int32_t command_apply_ = 0;
  std::int32_t map_copy_switch_ = 0;

 private:
  // A value list as the wrapper gave it.
  struct ListAnswer {
    std::int32_t result = 0;
    std::vector<std::int32_t> values;
    std::int32_t mask = 0;
  };
  // The wrapper's answers of one pass over the ranges, asked once each:
  // nothing in the pass changes the settings they come from.
  struct RangeAnswers;
  std::int32_t Bind(const std::u16string& name);
  ListAnswer AskList(std::int32_t item, int all);
  std::int32_t FillStep(std::int32_t item);
  std::int32_t FillStep(std::int32_t item, const ListAnswer& all);
  std::int32_t MapStep(std::int32_t item);
  std::int32_t MapStep(std::int32_t item, const ListAnswer& all);
  std::int32_t RebuildItemRange(std::int32_t item, RangeAnswers* answers);
  std::int32_t RebuildCopyRange(std::int32_t item, const ItemCopy& copy, RangeAnswers* answers);
  std::int32_t RebuildRanges(RangeAnswers* answers);
  std::int32_t RebuildPaperSizeRange(int keep_user_size, RangeAnswers* answers);
  std::int32_t Refresh(RangeAnswers* answers);
  // The ranges after a loaded record: the paper sizes' and, when asked,
  // all of them with the values read again.
  std::int32_t RefreshLoaded(int refresh, int keep);
  std::int32_t FilterList(std::int32_t item, std::vector<std::int32_t>* list);
  void AddAliases(std::int32_t item, std::vector<std::int32_t>* list, bool set_flags);
  std::int32_t ApplyOne(std::int32_t item, const ItemCopy& copy, const ItemSlotW& caller);
  std::int32_t SourceRule(std::int32_t source);
  std::int32_t PaperRule(std::int32_t paper, std::int32_t length);
  std::int32_t SetSourceAttributes(std::int32_t item, ItemSlotW* slot);
  std::int32_t ReadCurrent(std::int32_t item, std::int32_t* value, std::int32_t* extra);
  std::int32_t AlternateReading(std::int32_t item, std::int32_t* value);
  std::vector<std::int32_t> Selectable(std::int32_t item, const ItemCopy& copy);
  zel::pic::RangeQualityBlock* QualityBlock();
  std::int32_t SetDataSteps(const SettingsRecordW& in);
  std::int32_t KeepUserSize(const ItemCopy& list);
  std::int32_t LoadIntoNewWrapper(const void* devmode, std::unique_ptr<CDataWrapperForPic>* kept);

  std::uint32_t interface_version_;
  std::int32_t interface_bits_;
  std::int32_t wide_call_ = 0;
  void* bound_ = nullptr;
  std::unique_ptr<PicPresetContext> preset_;
  std::unique_ptr<PicTableState> tables_;
  std::unique_ptr<CDataWrapperForPic> wrapper_;
  zel::spooler::PrinterHandle printer_ = 0;
  std::uint32_t printer_id_ = 0;
  std::u16string requested_name_;
  std::u16string bound_name_;
  CData* settings_ = nullptr;
  std::int32_t install_defaults_ = 0;
  std::uint8_t printer_record_[kPrinterRecordSize] = {};
  SettingsRecordW settings_record_{};
  std::vector<std::uint8_t> range_;
  std::map<std::int32_t, ItemSlotW> value_map_;
  std::map<std::int32_t, MapRange> range_map_;
  // The other side's settings while two sets are kept.
  std::unique_ptr<std::vector<std::uint8_t>> second_devmode_;
  std::unique_ptr<SettingsRecordW> second_settings_;
  std::map<std::int32_t, ItemSlotW> second_values_;
  std::int32_t alias8_ = 0;
  std::int32_t alias9_ = 0;
  std::int32_t item27_lock_ = 0;
#if ZEL_DRIVER_QUEUE
  bool item210_made_ = false;
  std::int32_t item210_ = -1;
#endif
  // The first 8 bytes of each table hold the instance's address.
  std::uint8_t wide_table_[kFunctionTableSize] = {};
  std::uint8_t ansi_table_[kFunctionTableSize] = {};
};
