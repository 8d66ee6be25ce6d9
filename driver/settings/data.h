#pragma once
// CData: the settings object behind every driver entry point: one printer
// seen through one 1208-byte document settings record (the caller's, or
// its own), with the model's data, the user custom settings, the watermark
// list, the driver file locations and the registry store.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/settings/devmode.h"
#include "driver/settings/model_data.h"
#include "platform/spooler.h"

namespace zel::color {
class ColorProfile;
}
class CStatusReader;

class CData : public CDevMode, public CModelData {
 public:
  // Null unless the object was bound to the printer (IsLoaded).
  static CData* Create(void* record, zel::spooler::PrinterHandle printer, const char16_t* printer_name,
                       const char16_t* model_name);

  CData(void* record, zel::spooler::PrinterHandle printer, const char16_t* printer_name,
        const char16_t* model_name);
  ~CData() override;

  // The duplex setter also keeps the duplex flags at 896; the
  // colour-matching setter stores 1 for 3 while bit 0x4000 at 456 is set.
  void SetDmDuplex(std::int32_t value) override;
  void SetDmICMMethod(std::uint32_t value) override;

  std::uint32_t IsLoaded() const { return loaded_; }
  zel::spooler::PrinterHandle GetPrinterHandle() const { return printer_; }
  const char16_t* GetPrinterName() const { return printer_name_; }
  int SetPrinterName(const char16_t* name);
  std::uint16_t GetUiContext() const { return ui_context_; }
  void SetUiContext(std::uint16_t code) { ui_context_ = code; }
  int QueryPrinterNames(char16_t* printer_name, std::uint32_t printer_capacity, char16_t* driver_name,
                        std::uint32_t driver_capacity);
  std::uint32_t GetAllModes() const { return all_modes_; }
  void SetAllModes(std::uint32_t on) { all_modes_ = on; }
  // Whether the object allocated its record.
  std::uint32_t OwnsRecord() const { return owns_record_; }

  // Fills the object's own record for the printer: the printer's stored
  // record when compatible, else the model defaults.
  int LoadPrinterDevmode();

  // ---- Region settings and stored values ----
  int GetRegionCode();
  int IsAowsfUnset();
  int IsRegionGroupWJP();
  int IsRegionGroupAL();
  int IsStoredValueReadable(std::uint32_t number, void* data, std::uint32_t* size, int view);
  int GetTempFolder(char16_t* buffer, std::uint32_t capacity);
  void GetSystemFolder(char16_t* buffer, std::uint32_t capacity) { Flnx().GetSystemFolder(buffer, capacity); }
  void GetWindowsFolder(char16_t* buffer, std::uint32_t capacity) { Flnx().GetWindowsFolder(buffer, capacity); }
  int GetModelFilesFolder(char16_t* buffer, std::uint32_t capacity);
  int IsHvrdOptionOn();
  int SetHvrdOption(std::uint32_t value);
  int WriteInkInfo(const void* record32);
  int GetPlatenInfo(std::uint32_t* out);
  int SetPlatenInfo(std::uint32_t value);
  int SetIwfInfo(const void* block8);
  int GetIwfInfo(void* block8);
  int SetHtInfo(const void* block8);
  int GetHtInfo(void* block8);
  int SetMessageDialogFlags(std::uint32_t flags);
  int GetMessageDialogFlags(std::uint32_t* out);
  // The printer option ("Silent", stored value 127) when readable, else
  // the model flag 0x2000000 (A) or 1024 (B).
  int GetStoredFlag127A();
  int GetStoredFlag127B();
  int SetDialogPosition(const void* block16);
  int GetDialogPosition(void* block16);
  std::uint32_t GetRtInfo();
  int SetRtInfo(std::uint32_t value);
  int GetStoredValue259(std::uint32_t* out);
  int SetStoredValue259(std::uint32_t value);
  std::uint32_t GetStoredValue276();
  std::uint32_t GetUnnamedOption(std::uint32_t* out);
  std::uint32_t SetUnnamedOption(std::uint32_t value);
  std::uint32_t GetDuplexInfo();
  int SetDuplexInfo(std::uint32_t value);
  int ReadStoredValue159(char16_t* serial260);
  int GetStoredPathA(char16_t* path260);
  int GetStoredPathB(char16_t* path260);
  int WriteBrsExtractFileName(const char16_t* text);
  int SelectModelEntry(std::uint16_t entry);
  int IsModelKeyChanged();

  // Values under the maker's keys "SOFTWARE\NORVO\<model><suffix>", their
  // language subkeys, and explicit keys of the local machine.
  int GetProblemSolverPath(char16_t* out, std::uint32_t capacity);
  // The same from the registry view given (0 default, 1 64-bit, 2 32-bit):
  // 1 a local program or file, 2 the support address, 0 none.
  int GetTroubleshootingTarget(char16_t* out, std::uint32_t capacity, int view);
  int ReadMakerKeyValue(const char16_t* suffix, const char16_t* value, char16_t* out, std::uint32_t capacity,
                        int view);
  int ReadMakerKeyValuePlain(const char16_t* suffix, const char16_t* value, char16_t* out, std::uint32_t capacity,
                             int view);
  int ReadLanguageKeyValue(const char16_t* suffix, const char16_t* value, char16_t* out, std::uint32_t capacity,
                           int view);
  int FindLanguageSubkey(const char16_t* key, const char16_t* value, char16_t* name32, int view);
  int ReadMachineValue(const char16_t* key, const char16_t* value, char16_t* out, std::uint32_t capacity, int view);

  int CreatePrinterKey(const char16_t* key, int view);
  int EnsurePrinterKey(int view);

  // Printer data through the spooler: its error code, 2 for a missing
  // argument.
  std::uint32_t GetPrinterDataValue(zel::spooler::PrinterHandle printer, const char16_t* name, std::uint32_t* type,
                                    void* buffer, std::uint32_t size, std::uint32_t* needed);
  std::uint32_t SetPrinterDataValue(zel::spooler::PrinterHandle printer, const char16_t* name, std::uint32_t type,
                                    const void* data, std::uint32_t size);

  // ---- Item lookups and source masks ----
  // Every index lookup gives 0 when nothing matches; HasPaperKind,
  // FindModelPaper and FindUserPaper tell "none" from index 0.
  std::uint16_t PaperKindIndexOf(std::uint32_t kind);
  std::uint16_t PristinePaperKindIndexOf(std::uint32_t kind);
  int HasPaperKind(std::uint32_t kind);
  std::uint16_t GetCurrentPaperKindIndex() { return PaperKindIndexOf(Get336()); }
  // Among the visible mode records (all while the all-modes flag is set,
  // else those without 0x80 at byte 24).
  std::uint16_t FindModeByQuality(std::uint32_t kind, std::int32_t quality);
  std::uint16_t GetCurrentModeIndex() { return FindModeByQuality(Get336(), Get334()); }
  std::uint16_t GetModePaperKindIndex(std::uint16_t mode);
  std::uint16_t GetModeVariantIndex1(std::uint16_t mode) { return ModeVariant(mode, 50); }
  std::uint16_t GetModeVariantIndex0(std::uint16_t mode) { return ModeVariant(mode, 52); }
  std::uint16_t GetModeVariantIndex2(std::uint16_t mode) { return ModeVariant(mode, 54); }
  std::uint16_t GetPrintSettingPaperKindIndex(std::uint16_t setting);
  std::uint16_t SourceIndexOf(std::int32_t id);
  std::int32_t PaperIdAt(std::uint32_t paper_index);
  std::uint16_t PaperIndexOf(std::int32_t id);
  std::uint16_t GetUserPaperIndex();
  // Besides the model data's query of the same name (index, out).
  using CCfgDat::GetPaperKindWord16;
  std::int32_t GetPaperKindWord16();
  std::int32_t GetPaperKindWord16(std::uint16_t mode);

  std::uint32_t GetPlainSourceMask();
  std::uint32_t GetSourceMaskByIndex(std::uint32_t source_index);
  std::uint32_t GetSourceMaskById(std::int32_t source_id);
  // Type 1: 2 << 2i, 2: 1 << 2i, 3: any bit, other: 3 << 2i.
  int FindItemIndexByValue(int type, std::int32_t paper_id, std::uint16_t* index, std::uint32_t source_index);
  int FindUcfEntry(int type, std::int32_t paper_id, std::uint16_t* index, std::uint32_t source_index);
  int FindModelPaper(int type, std::int32_t paper_id, std::uint16_t* index);
  int FindUserPaper(int type, std::int32_t paper_id, std::uint16_t* index);
  // Kind 1 a model paper, 2 a user paper; -1 and kind 0 when none.
  std::int32_t FindUsablePaper(std::uint32_t* kind);
  std::uint32_t ListPapersForSource(std::int16_t* ids);
  std::uint32_t CountPapersForMask(std::uint32_t mask, int with_user_papers);
  // The default paper of a source mask bit: the first model paper allowed
  // for it with the locale's default mark (1 metric, 2 U.S.), else the
  // first allowed, else 0.
  std::uint16_t DefaultPaperForSource(std::uint32_t source_bit);
  // "AUTO_BIN_DEF_SIZE", else the default paper of the current source.
  std::uint32_t GetStoredValue277();

  // ---- Paper source queries ----
  std::uint16_t FindSourceIndex();
  // 1 and the index, or -1 when no source has the id; 0 without model data.
  int FindSourceIndexById(std::int32_t* index, std::int32_t source_id);
  int AreSourcesCompatible(std::uint32_t a, std::uint32_t b);
  int ClassifySourcesForPaper(std::int32_t* plain, std::int32_t* class_a, std::int32_t* class_b,
                              std::uint32_t source_index);
  std::uint32_t FindCompatibleSource(std::uint32_t source_index);
  std::uint32_t FindCompatibleSourceForCurrent() { return FindCompatibleSource(FindSourceIndex()); }
  int HasCompatibleClassABSource(std::uint32_t source_index);
  int HasSourceId4();
  int IsClassABSourceId(std::int32_t id);
  int IsClassCSourceId(std::int32_t id);
  int IsClassCBSourceId(std::int32_t id);
  int IsClassCOnlySourceId(std::int32_t id);
  int IsClassCSourceEither(std::int32_t id) { return IsClassCBSourceId(id) || IsClassCOnlySourceId(id) ? 1 : 0; }
  int IsClassABSourceIndex(std::uint32_t source_index);
  int IsClassASourceId(std::int32_t id);
  int SourceHasSecondFlag1(std::int32_t id);
  int SourceHasFlag16(std::int32_t id) { return SourceFlagOf(id, false, 16); }
  int SourceHasFlag4(std::int32_t id) { return SourceFlagOf(id, false, 4); }
  int SourceHasFlag2(std::int32_t id) { return SourceFlagOf(id, false, 2); }
  int SourceHasFlag1(std::int32_t id) { return SourceFlagOf(id, false, 1); }
  int SourceHasFlag64(std::int32_t id) { return SourceFlagOf(id, false, 64); }
  int SourceHasClassC(std::int32_t id) { return SourceFlagOf(id, true, 0x4000); }
  int SourceHasClassB(std::int32_t id) { return SourceFlagOf(id, true, 0x40000); }
  int SourceHasClassA(std::int32_t id) { return SourceFlagOf(id, true, 0x400000); }
  int SourceHasFlag8(std::int32_t id) { return SourceFlagOf(id, false, 8); }
  int IsPrintSettingAllowedForSource(std::uint16_t setting, std::int32_t source_id);
  int IsUserSettingAllowedForSource(std::uint32_t setting, std::int32_t source_id);
  int IsPaperKindAllowedForSource(std::uint16_t kind_index, std::int32_t source_id);
  int IsModeAllowedForSource(std::uint16_t mode, std::int32_t source_id);
  int IsPaperKindAllowedForSourceIndex(std::uint16_t kind_index, std::uint32_t source_index);
  int IsModeAllowedForSourceIndex(std::uint16_t mode, std::uint32_t source_index);
  int IsPrintSettingAllowedForSourceId(std::int32_t source_id, std::uint16_t setting) {
    return IsPrintSettingAllowedForSource(setting, source_id);
  }
  // 0 allowed, 50 the paper kind is not, 51 the current mode is not.
  int CheckMediaForSource(std::uint16_t kind_index, std::int32_t source_id);
  int CheckPresetForSource(std::int32_t source_id);
  int IsUserSourceAllowed(std::int32_t source_id);
  int StoreUserSizeInPaper();
  int GetCurrentPaperIndex(std::uint16_t* index);
  int SyncDetailByte416(int mode, int store);
  int IsCurrentModeFeatureOn();
  int IsModeFlag80000ForSource(std::uint16_t mode);
  int IsPaperKindFlag128(std::uint16_t kind_index) { return TestPaperKindDword8(kind_index, 0x80); }
  void SetSecondDetailByte();
  int IsSquarePaper(std::int32_t paper_id);
  int IsCurrentPaperSquare() { return IsSquarePaper(static_cast<std::int32_t>(GetDmOutputPaper())); }
  int IsFeature256Enabled();
  int IsRollModeCase();
  int IsClassABSourceAndUserFlag(std::uint32_t setting);
  int HasColourSubFlag200();
  int IsFlag32OfWord436() { return TestBits436(0x20); }
  void SetFlag32OfWord436(int on) { SetBits436(0x20, on); }
  void SetFlag8OfWord944(int on) { SetBitsDmMessageFlags(8, on ? 1 : 0); }
  int LoadUserCustomData() { return CUcf::EnsureLoaded(); }
  std::uint16_t FindDefaultPrintSettingB();
  std::int32_t GetTwinPaperId(std::int32_t id);
  static std::int32_t NormalizePaperId(std::int32_t id) { return id == 7 ? 259 : (id == 256 ? 257 : id); }

  // ---- Print-setting selection ----
  // The model's keep flags (dat header word at byte 72) name the bytes of
  // the block at 328 that a new print-setting record leaves as they are.
  void KeepBytesOverBlock(const std::uint8_t* block128);
  int SelectPrintSetting(std::uint16_t setting);

  // ---- User colour adjustment ----
  // Scene of the automatic photo correction (3 sepia, 6 standard, 7
  // monochrome, 10 people, 11 landscape, 12 night scene).
  std::int32_t GetAutoCorrectScene() const { return static_cast<std::int32_t>(Fields()->f352); }
  // 0 while sharpness is on; level 2 standard, 3 strong.
  std::int32_t GetSharpnessOff() const { return static_cast<std::int32_t>(Fields()->f356); }
  std::int32_t GetSharpnessLevel() const { return static_cast<std::int32_t>(Fields()->f360); }
  void SetSharpnessLevel(std::int32_t level) { Fields()->f360 = static_cast<std::uint32_t>(level); }
  // 0 off, 1 standard, 2 skin.
  std::int32_t GetImagePurifier() const { return static_cast<std::int32_t>(Fields()->f364); }
  // Bit 1 of 370: web smoothing.
  int TestFlags370(std::uint32_t bits) const { return (Fields()->f370 & bits) != 0 ? 1 : 0; }
  void SetFlags370(std::uint32_t bits, int on) {
    Fields()->f370 = static_cast<std::uint16_t>(on ? (Fields()->f370 | bits) : (Fields()->f370 & ~bits));
  }
  // Bits 512, 1024 and 2048 of 428: gloss optimizer on, automatic, whole page.
  int TestFlags428(std::uint32_t bits) const { return (Fields()->f428 & bits) != 0 ? 1 : 0; }
  // Kinds 0 brightness, 1 contrast, 2 saturation, 3 to 5 the red, green and
  // blue shifts (words at 372 to 382), 6 to 11 the further words at 390,
  // 392, 394, 386, 388 and 396; other kinds read 0 and store nothing.
  std::int16_t GetColorAdjustValue(std::uint16_t kind) const {
    const std::int16_t* word = ColorAdjustWord(kind);
    return word ? *word : 0;
  }
  void SetColorAdjustValue(std::uint16_t kind, std::int16_t value) {
    if (std::int16_t* word = ColorAdjustWord(kind)) *word = value;
  }
  // 0 colour circle, 1 slider bars.
  std::int32_t GetColorBalanceStyle() const { return Fields()->f398; }
  void SetColorBalanceStyle(std::int32_t style) { Fields()->f398 = static_cast<std::uint16_t>(style); }
  // The colour correction method word at 346.
  std::int32_t GetColorMethod() const { return Fields()->f346; }
  void MarkChange5() { Set452(5); }
  // Stored value 184: the user colour window's screen rectangle (left,
  // top, right, bottom). Read answers 0 when it was read (out zeroed first).
  int StoreWindowRect184(const std::int32_t rect[4]);
  int ReadWindowRect184(std::int32_t rect[4]);

  // ---- Automatic duplex density ----
  // Print density of a two-sided job in percent (-50 to 0) and the extra
  // drying time in seconds (0 to 60).
  std::int32_t GetDuplexDensity() const { return Get408(); }
  void SetDuplexDensity(std::int32_t value) { Set408(value); }
  std::uint32_t GetDuplexDryTime() const { return Get418(); }
  void SetDuplexDryTime(std::uint32_t value) { Set418(value); }
  // The chosen entry of the model's duplex-density table.
  std::int32_t GetDuplexDocumentType() const { return Fields()->f960; }
  void SetDuplexDocumentType(std::int32_t index) { Fields()->f960 = static_cast<std::int16_t>(index); }

  // ---- Duplex kinds ----
  int ModelSupportsDuplexKind(int kind);
  int IsDuplexOn() { return GetDmDuplex() == 2 || GetDmDuplex() == 3 ? 1 : 0; }
  // 0 off, else 3 (bit 0x20 of 896), 2 (bit 4) or 1.
  int GetDuplexKindCode();
  // 0 unless kind 3; then 2 with bit 0x40 of 896, else 1.
  int GetDuplexKind3Variant();
  int GetDuplexTurn() { return GetDuplexKind3Variant(); }
  int SetDuplexTurn(int value);
  int IsDuplexKindBitSet() { return IsDuplexOn() && TestBitsDmDuplexFlags(4 | 0x20) ? 1 : 0; }
  int IsBindingActive() { return IsDuplexOn() && TestBitsDmDuplexFlags(1) ? 1 : 0; }
  int IsBindingInactive() { return IsDuplexOn() && !TestBitsDmDuplexFlags(1) ? 1 : 0; }
  int IsBindingEdge0() { return IsDuplexOn() && GetDmBindingEdge() == 0 ? 1 : 0; }
  int IsBindingEdge1() { return IsDuplexOn() && GetDmBindingEdge() == 1 ? 1 : 0; }
  int IsBindingEdge2() { return IsDuplexOn() && GetDmBindingEdge() == 2 ? 1 : 0; }
  int IsMillimetreUnit() { return TestBitsDmDuplexFlags(0x10); }
  int IsInchUnit() { return TestBitsDmDuplexFlags(0x10) ? 0 : 1; }
  int AnySourceWithoutAutoDuplex();
  int SourceBlocksAutoDuplex();
  int IsRotate180() { return TestBits456(0x100); }
  int HasRollFeature() { return TestModelFlags('D', 1); }
  int HasPlatenFeature1() { return TestModelFlags('B', 0x08 | 0x10); }
  int HasPlatenFeature2() { return TestModelFlags('B', 0x20 | 0x40); }
  int IsBorderlessSource();
  int HasSourceFlag800Only();

  // The duplex kind availability: exclusion flags of the paper, the paper
  // kind and the source by kind T.
  std::uint32_t FindDuplexPaperKind(int kind);
  int GetPaperKindLevelBit(std::uint32_t paper_kind);
  int IsDuplexKindOkForPaper(std::uint16_t paper, int kind);
  int IsDuplexKindOkForUserPaper(std::uint32_t paper, int kind);
  int IsDuplexKindOkForPaperKind(std::uint16_t kind_index, int kind);
  int IsDuplexKindOkForSource(std::uint32_t source_index, int kind);
  int IsDuplexKind3Current();
  int IsDuplexKindAvailable(int kind);
  int IsAutoBinDefault();
  int IsPaperDuplexFlagged();
  int DuplexInfoAllowsKind2() { return GetDuplexInfo() == 1 ? IsDuplexKindAvailable(2) : 0; }

  // ---- Paper margins (1/360 inch) and the binding margin ----
  // A model paper's margin-record index by margin kind (0 to 4).
  std::int32_t GetPaperValueByKind(int kind, std::uint16_t paper);
  // The margin-record index of a model (user 0) or user paper (user 1).
  int GetPaperMarginIndex(std::int32_t* out, std::uint32_t paper_index, int user);
  // The output paper's margin record: left, top, right, bottom.
  int GetOutputPaperMargins(std::int32_t margins[4]);
  // 0 to 14: the low four bits of the paper's word at 24, minus 1.
  int DeriveMarginKind();
  void SetMarginKindFromPaper() { Set476(static_cast<std::uint32_t>(DeriveMarginKind())); }
  // The margins of a paper for the document (which 0) or output page (1)
  // after the borderless, source-width, equal-margin and rotation rules;
  // scalar receives right - left when the margins are made equal.
  int GetPaperMargins(std::int32_t paper, int which, std::int32_t margins[4], std::int32_t* scalar);
  // (minimum, maximum) in the binding margin's unit: 0.1 mm with bit 0x10
  // of 896, else 0.01 inch.
  int GetBindingMarginRange(std::int32_t range[2]);
  void SetBindingMargin(std::int32_t margin);
  // Switch the unit and store the margin converted from the other unit.
  void SetMillimetreUnit(std::int32_t margin);
  void SetInchUnit(std::int32_t margin);

  // ---- Paper size and page situation ----
  // Bits of the page: scaling (0..3), layout (4, 8), duplex without
  // binding (0x10, 0x2000), binding (0x20), borderless and roll options.
  std::uint16_t GetPageSituationCode();
  // A paper's size in 1/360 inch with the borderless extension that the
  // situation code (and, for some codes, the borderless flag) calls for.
  int MeasurePaper(std::int32_t paper, std::int32_t size[2], int borderless);
  // The output paper's longer side below twice the shorter one.
  int IsPaperAspectBelow2();
  // The output paper's shape matches the orientation.
  int IsPaperLandscapeShaped();

  // ---- Layout restriction ----
  // 1 when the source or the category (2, 3) of the document or output
  // paper allows no layout; the applying form also sets layout 1.
  int IsLayoutRestricted();
  int ApplyLayoutRestriction();
  // Recomputes the restriction bit 2 of the word at 884.
  void RefreshRestriction2();

  // ---- Shorthands: named bits, value tests, model questions ----
  void SetSourceOption1(int on) { SetBits472(0x01, on); }
  void SetSourceOption2(int on) { SetBits472(0x02, on); }
  void SetSourceOption8(int on) { SetBits472(0x08, on); }
  void SetRollOption2(int on) { SetBits468(0x02, on); }
  void SetRollOption4(int on) { SetBits468(0x04, on); }
  void SetRollOption40(int on) { SetBits468(0x40, on); }
  void SetRollOption20(int on) { SetBits468(0x20, on); }
  // Bit 0x100 of 468 becomes the inverse of on; a change also clears 0x60.
  void SetRollOptionInverted(int on);
  void SetPageFlag40(int on) { SetBits456(0x40, on); }
  int TestPageFlag40() { return TestBits456(0x40); }
  int TestPageFlag10() { return TestBits456(0x10); }
  int TestPageFlag20() { return TestBits456(0x20); }
  int TestPageFlag80() { return TestBits456(0x80); }
  int TestOption460Bit100() { return TestBits460(0x100); }
  void SetDuplexKindBit4(int on) { SetBitsDmDuplexFlags(0x04, on); }
  int TestColourMatchingSwap() { return TestBits456(0x800) != TestBits456(0x100) ? 1 : 0; }
  int IsWatermarkOn() { return TestBits908(0x01); }

  void MarkPresetModified() { Set452(5); }
  void SetPresetStateNone() { Set452(0); }
  void SetPresetStateModel() { Set452(1); }
  void SetPresetStateUcf() { Set452(2); }
  void SetPresetStateKind4() { Set452(4); }
  void SetPresetStateKind3() { Set452(3); }
  int IsPresetStateNone() { return Get452() == 0 ? 1 : 0; }
  int IsPresetStateModelOr4() { return Get452() == 1 || Get452() == 4 ? 1 : 0; }
  int IsPresetModified() { return Get452() == 5 ? 1 : 0; }
  int IsPresetStateUcf() { return Get452() == 2 ? 1 : 0; }
  int IsPosterLayout() { return GetDmLayout() < 0 ? 1 : 0; }
  int GetLayoutCode();
  int GetLayoutCode2();
  int HasValue364() { return Get364() != 0 ? 1 : 0; }
  int IsCollateOn() { return GetDmCollate() == 1 ? 1 : 0; }
  std::uint32_t GetPrintSettingIdLow() { return GetDmPrintSettingId() & 0x7FFFu; }
  std::uint32_t GetColourOptionBits();
  int GetColourModeClass();
  int IsFeedMode689() { return Get346() == 6 || Get346() == 8 || Get346() == 9 ? 1 : 0; }
  static int IsTwo(std::int32_t value) { return value == 2 ? 1 : 0; }
  static int OneOrTwoToTwo(std::int32_t value) { return value == 1 || value == 2 ? 2 : 1; }
  void SetColourValue740(std::uint32_t value) { Set740(value); }
  void SetColourValue744(std::uint32_t value) { Set744(value); }
  std::int32_t GetLevelRecordIndex();
  // 0 in a U.S. locale (measurement system "1"), else 1.
  int GetMeasureSystem();
  int GetCutterSetting(std::uint32_t* out);
  int IsPmSettingOn();
  std::int32_t ValidateGroupCQuality(std::int32_t quality);
  std::int32_t ValidateGroupAQuality(std::int32_t quality);
  std::int32_t ValidateModeQuality(std::int32_t quality);
  int IsPaperOption(std::uint16_t paper, std::uint32_t mask);
  int IsUserPaperInUse();
  int PaperIndexHasId(std::int32_t id, std::uint16_t paper);
  int PaperAllowedForMask(std::uint16_t paper, std::uint32_t mask) { return TestPaper56Dword16(paper, mask); }
  int HasModelFlagB4000() { return TestModelFlags('B', 0x4000); }
  int HasModelFlagC20() { return TestModelFlags('C', 0x20); }
  // "Silent", else the model default: flag A 0x2000000 (variant 1) or flag
  // D 0x400 (variant 2).
  std::uint32_t GetSilentSetting(int variant);
  int SetSilentSetting(std::uint32_t value);
  int ResetSilentSetting(int variant);
  int IsAvoidClipLcid(const char16_t* text);
  int GetDriverVersion(char16_t* buffer, std::uint32_t size);
  int GetOutputPaperFlag(std::uint32_t mask);
  std::uint32_t GetOutputPaperShading();
  std::int32_t GetAdjustmentChannel(int channel);
  void SetAdjustmentChannel(int channel, std::int32_t value);
  std::uint32_t GetBindingEdge() { return GetDmBindingEdge(); }
  std::uint32_t QueryDuplexInfo() { return GetDuplexInfo(); }
  std::uint16_t GetCurrentModeIndexAlias() { return GetCurrentModeIndex(); }
  // dmUiLanguage = the first language of the user-interface resource
  // module's version translation, 1033 without one.
  void SetUiLanguageFromResources();

  // ---- Forwarders to the file locations, the store and the watermarks ----
  int GetWatermarkFilePath(char16_t* buffer, std::uint32_t count, int kind) {
    return Flnx().GetWatermarkFilePath(buffer, count, kind);
  }
  int GetUiResourceModulePath(char16_t* buffer, std::uint32_t count) {
    return Flnx().GetUiResourceModule(buffer, count);
  }
  int FindUiResourceModulePath(char16_t* buffer, std::uint32_t count) {
    return Flnx().FindUiResourceModule(buffer, count);
  }
  int GetDataFilePath(char16_t* buffer, std::uint32_t count) { return Flnx().GetDataFilePath(buffer, count); }
  int GetLanguageHelpFile(char16_t* buffer, std::uint32_t count) { return Flnx().GetLanguageHelpFile(buffer, count); }
  int GetHelpFile(char16_t* buffer, std::uint32_t count) { return Flnx().GetHelpFile(buffer, count); }
  int GetWatermarkModulePath(char16_t* buffer, std::uint32_t count) { return Flnx().GetWatermarkModule(buffer, count); }
  int GetStatusMonitorModulePath(char16_t* buffer, std::uint32_t count) {
    return Flnx().GetStatusMonitorModule(buffer, count);
  }
  int GetIniModelName(char16_t* buffer, std::uint32_t count) { return Flnx().GetIniModelName(buffer, count); }
  int GetUiModulePath(char16_t* buffer, std::uint32_t count, int full_path) {
    return Flnx().GetUiModule(buffer, count, full_path);
  }
  int GetOutputModulePath(char16_t* buffer, std::uint32_t count) { return Flnx().GetOutputModule(buffer, count); }
  int GetUtilityModulePath(char16_t* buffer, std::uint32_t count) { return Flnx().GetUtilityModule(buffer, count); }
  int GetPreviewModulePath(char16_t* buffer, std::uint32_t count) { return Flnx().GetPreviewModule(buffer, count); }
  // The raw values of entries 53, 16, 17, 18 and 50 of the driver data file.
  int GetDriverIniValue53(char16_t* buffer, std::uint32_t count) { return RawDriverIniValue(53, buffer, count); }
  int GetDriverIniValue16(char16_t* buffer, std::uint32_t count) { return RawDriverIniValue(16, buffer, count); }
  int GetDriverIniValue17(char16_t* buffer, std::uint32_t count) { return RawDriverIniValue(17, buffer, count); }
  int GetDriverIniValue18(char16_t* buffer, std::uint32_t count) { return RawDriverIniValue(18, buffer, count); }
  int GetDriverIniValue50(char16_t* buffer, std::uint32_t count) { return RawDriverIniValue(50, buffer, count); }
  // The file named by a key of the driver data file, beside that file.
  int GetDriverFilePath12(char16_t* buffer, std::uint32_t count) {
    return GetDriverFilePathByKey(u"OutputModuleI_NSCP3", buffer, count);
  }
  int GetDriverFilePath13(char16_t* buffer, std::uint32_t count) {
    return GetDriverFilePathByKey(u"MWModule", buffer, count);
  }
  int GetDriverFilePath14(char16_t* buffer, std::uint32_t count) {
    return GetDriverFilePathByKey(u"HalftoneEngineModule", buffer, count);
  }
  int GetDriverFilePathByKey(const char16_t* key, char16_t* buffer, std::uint32_t count);
  static int MakeDriverFilePath(const char16_t* data_file, const char16_t* key, char16_t* buffer,
                                std::uint32_t count);
  int GetOutputResourcePath(char16_t* buffer, std::uint32_t count);
  std::int32_t GetOutputResourceNumber();
  // From the given file, or the driver data file without one; the default
  // is "ERROR_DEFAULT" without one. The characters copied.
  std::uint32_t ReadIniString(const char16_t* section, const char16_t* key, char16_t* buffer, std::uint32_t size,
                              const char16_t* fallback, const char16_t* file);
  std::int32_t ReadIniInt(const char16_t* section, const char16_t* key, std::int32_t fallback, const char16_t* file);
  std::uint32_t ReadStoreValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number, void* data,
                               std::uint32_t* size, int view) {
    return Reg().ReadValue(key_part, value_name, number, data, size, view);
  }
  std::uint32_t WriteStoreValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                                std::uint32_t type, const void* data, std::uint32_t size, int view) {
    return Reg().WriteValue(key_part, value_name, number, type, data, size, view);
  }
  std::uint32_t DeleteStoreValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                                 int view) {
    return Reg().DeleteValue(key_part, value_name, number, view);
  }
  std::uint32_t CreateStoreKey(const char16_t* key_part, int kind, std::uint32_t options, std::uint32_t access,
                               const void* security, std::uint32_t* disposition, bool* plain) {
    return Reg().CreateKey(key_part, kind, options, access, security, disposition, plain);
  }
  std::uint32_t ReadNamedValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                               void* data, std::uint32_t* size, int view) {
    return Reg().ReadNamedValue(key_part, value_name, number, data, size, view);
  }
  std::uint32_t WriteNamedValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                                std::uint32_t type, const void* data, std::uint32_t size, int view) {
    return Reg().WriteNamedValue(key_part, value_name, number, type, data, size, view);
  }
  std::uint32_t ReadSystemValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                                void* data, std::uint32_t* size, int view) {
    return Reg().ReadSystemValue(key_part, value_name, number, data, size, view);
  }
  std::uint32_t WriteSystemValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                                 std::uint32_t type, const void* data, std::uint32_t size, int view) {
    return Reg().WriteSystemValue(key_part, value_name, number, type, data, size, view);
  }
  // The status agent's empty keys (kinds 5 to 11, 15, 16, 18, 19; 100 with
  // a key name) and key trees (kinds 8 to 10; 100 with a key name); 2 for
  // any other kind or an unbound store.
  std::uint32_t DeleteAgentValues(std::uint32_t kind, const char16_t* key_part, int view);
  std::uint32_t AgentLptOperation(std::uint32_t kind, const char16_t* key_part, int view);
  std::uint32_t ReadColorBaseFile(const char16_t* a, const char16_t* b, char16_t* buffer, std::uint32_t* capacity) {
    return Reg().ReadColorBaseFile(a, b, buffer, capacity);
  }
  std::uint32_t ReadStoredValue(std::uint32_t number, void* data, std::uint32_t* size, int view) {
    return Reg().ReadStoredValue(number, data, size, view);
  }
  std::uint32_t WriteStoredValue(std::uint32_t number, const void* data, std::uint32_t size, int view) {
    return Reg().WriteStoredValue(number, data, size, view);
  }
  int BuildCcmKeyPath(char16_t* buffer, std::size_t count, const char16_t* name) {
    return Reg().BuildCcmKeyPath(buffer, count, name);
  }
  std::uint32_t ReadCcmFlag(const char16_t* name, std::int32_t* flag) { return Reg().ReadCcmFlag(name, flag); }
  // The 32-bit "Flag" under the key BuildCcmKeyPath makes of the name.
  std::uint32_t ReadCcmFlagValue(const char16_t* name, std::uint32_t* flag);
  std::uint32_t GetCcmFilePath(const char16_t* name, char16_t* buffer, std::uint32_t* capacity) {
    return Reg().GetCcmFilePath(name, buffer, capacity);
  }
  std::uint32_t ReadDefaultPrinterFlag(std::int32_t* flag) { return Reg().ReadDefaultPrinterFlag(flag); }
  std::uint32_t WriteDefaultPrinterFlag(std::int32_t flag) { return Reg().WriteDefaultPrinterFlag(flag); }
  std::uint32_t ReadColorBaseFlag(const char16_t* a, const char16_t* b, std::int32_t* flag) {
    return Reg().ReadColorBaseFlag(a, b, flag);
  }
  std::uint32_t ReadRemotePanelValue(std::uint32_t number, char16_t* buffer, std::uint32_t* capacity) {
    return Reg().ReadRemotePanelValue(number, buffer, capacity);
  }
  std::uint32_t GetWatermarkBitmapAspect(const void* record, std::uint32_t index, int check_loaded) {
    return GetBitmapAspect(record, index, check_loaded);
  }
  void ForgetInstalledPapers() { CCfgDat::ForgetInstalledPapers(); }

  // ---- Change operations ----
  // Each stores its value and runs the rules that follow from it; a change
  // ends with the page rebuild.
  void SetLayoutOptionBits(std::uint32_t bits);
  void SetLayout(std::int16_t layout);
  void SetSelectionMethod(std::uint16_t method);
  void SetItem(int kind, std::uint16_t value);
  void SetRestrictionBits(int what);
  // Borderless state 0 to 3 (restriction bits: 2 and 3 clear and set the
  // borderless margins' bit), then the page rebuild.
  void SelectBorderlessState(int state) { SetRestrictionBits(state); }
  void SetScalingMode(std::int32_t mode);
  void SetPaperSize(std::int16_t paper_id);
  void SetColour(std::int32_t colour);
  void ApplyDuplexRules();
  void SetDuplex(std::int32_t duplex);
  void SetOrientation(std::int32_t orientation);
  void SetPaperIndex(std::int16_t index);
  void ApplyModeBlock(const std::uint8_t* block128);
  void SetSource(std::int16_t bin);
  void SetSourceIndex(std::int16_t index);
  void SetOutputPaper(std::uint16_t paper_id);
  void RematchMode(int kind, std::int32_t value);
  void SetRotate180(int on);
  void ToggleLayoutOptionBits(std::uint32_t bits);
  void SetLayoutOptionBitsMasked(std::uint32_t bits, int on);
  void SetPageOrder(std::uint16_t order);

  // ---- Setting rules ----
  // Run when the print-setting record index of the selection is not below
  // the mode record count: selection method 1 with print-setting record 0.
  void ApplyModeFallback();
  // Switches duplex to a kind that the model, the source and the papers
  // allow; keep 0 drops kind 1 as well.
  void CheckDuplexKind(int keep);
  void ApplyBindingEdgeRule();
  void ApplyDuplexDirectionRule();
  // The duplex store with its flag bits: 2 and 3 set 128, 1 clears 512, 128.
  void StoreDuplex(std::int32_t duplex);
  void ClampBindingMargin();
  int IsOutputPagePortrait();
  int IsPageUprightForBinding();
  // The output paper's size in 0.1 mm; 0 when there is no such paper.
  int GetOutputPaperSize(std::int32_t* width, std::int32_t* height);
  // Whether the user's measurement system is metric ("iMeasure" not 1).
  static int IsMillimetreLocale();

  // ---- Binding and layout restriction ----
  void SetDuplexKindCode(int code);
  void SetBindingEdge0() { SetBindingEdgeTo(0); }
  void SetBindingEdge1() { SetBindingEdgeTo(1); }
  void SetBindingEdge2() { SetBindingEdgeTo(2); }
  void BindingDefault();
  void BindingReset();
  void ResetDuplexAndCollate();

  // ---- Paper and source rules ----
  // kind 11: from dmDefaultSource (old bin), 15: from the source index (old
  // index); keep 1 applies the source's soft defaults too.
  void ApplySourceRules(int kind, std::int32_t old_value, int keep);
  // kind 12 from dmPaperSize, 13 from the paper index, 14 the output paper.
  void ApplyDocumentPaperRules(int kind);
  void ApplySourceConsequences(int keep);
  // The current source's collate and reverse-order defaults (flag nibbles
  // 0xF and 0xF0 of its first flag word): the soft ones (1, 2; 16, 32) only
  // with keep 1, the firm ones (3, 4; 48, 64) always.
  void ApplyItemDefaults(int keep);
  void ChoosePaperForSource(std::uint32_t selection_bit);
  void ApplyOutputPaperCategoryRule();
  void ApplyLocaleDefaultOutputPaper();
  void ApplyLocaleDefaultUserSize();
  int CheckSourceForBin(std::int32_t bin);
  void CheckPaperForId(std::int32_t paper_id);
  int CheckCurrentPaper(std::int32_t value);
  void AdoptPaperFrom(const CDevMode& other);
  // Minimum width, maximum width, minimum length, maximum length of a user
  // size for the current bin, in the unit of the word at 776.
  int GetSourceLimits(std::int32_t* min_width, std::int32_t* max_width, std::int32_t* min_length,
                      std::int32_t* max_length);
  // Paper by id with kind t (1 bit 2k+1, 2 bit 2k, 3 any, other both).
  int FindPaperById(int type, std::int32_t paper_id, std::uint16_t* index);

  // ---- Sizes ----
  void SetUserSizeUnit(std::uint16_t unit);
  void ConvertUserSizeUnit(std::uint16_t unit);

  // ---- Follow-up rules of the mode, geometry and option settings ----
  void RecomputeGeometry();
  void PlaceWatermark();
  void ApplyColourChange(int kind, std::int32_t colour);
  void ApplyQualityLookup(std::int32_t key);
  void ApplySelectionMethodRules(std::int32_t value);
  void ApplyPaperKindChange(std::int32_t kind_index);
  void ApplyColourCorrectionMethod(std::int32_t value);
  void RematchModeOption(int kind, std::int32_t value);
  void SelectDataFileProfiles();
  // The correction sub-mode that the current correction method starts with.
  std::uint16_t GetDefaultSubMode();
  void ApplyPaperDependentOption();

  // ---- Print mode resolution ----
  // -1 keeps the current value. With an out index only the mode index is
  // found and written.
  int ApplyPaperSelection(std::int32_t paper_kind, std::int32_t level, std::int32_t kind, std::int32_t colour,
                          std::int32_t method, std::int32_t group, std::uint16_t* out_index);
  // Scored search: 1 exact (score 4), else 0 with the best index and score.
  int FindModeRecord(std::int32_t paper_kind, std::int32_t colour, std::int32_t kind, std::int32_t level,
                     std::int32_t group, int* score, std::uint16_t* index);
  // Difference flags: 1 paper kind, 2 colour mode, 4 level or kind, 8
  // selection method, 0x10 group word; 0 also rewrites dmMediaType and
  // dmColor.
  std::uint32_t CompareModeRequest(std::int32_t* paper_kind, std::int32_t* level, std::int32_t* kind,
                                   std::int32_t* colour, std::int32_t* method, std::int32_t* group);
  int IsColourModeUnavailable(std::int32_t paper_kind, std::int32_t colour, std::int32_t method);
  std::uint16_t FindDefaultPaperKindIndex();
  int FindPrintSettingRecord(std::int32_t paper_kind, std::int32_t level, std::int32_t kind, std::int32_t colour,
                             std::uint32_t flags, std::uint16_t* index);
  std::uint32_t CollectModeFlags(std::int32_t paper_kind, std::int32_t colour);
  std::uint32_t ListDistinctModeValues(std::int32_t paper_kind, std::int32_t colour, std::int32_t* out);
  std::int32_t FindModeLevel(std::int32_t kind);
  int ValidateCurrentSelection();
  int FindPrintSettingAlternative(std::int32_t setting_id, std::uint16_t* index, std::int32_t source_id);
  std::int32_t FindFallbackPrintSettingId();
  // When the paper source changes: moves the print-setting choice to a
  // record the source allows, from the current record, or (the second
  // form, for preset states 0, 1 and 4) from the record of the requested id.
  int ResolvePrintSettingForSource(std::int32_t source_id, int from_requested = 0);

  // ---- Item checks, gamma values, watermark selection ----
  // Kinds 0 (group A), 1 (group B), 4 (group C); 0 and index 0 when no
  // record equals the block at 328.
  int FindCfgItemForKind(std::int32_t kind, std::uint16_t* index);
  std::uint16_t FindPrintSettingIndex() { return FindPrintSettingIndex(Get328()); }
  std::uint16_t FindPrintSettingIndex(std::int32_t setting_id);
  void SelectModeRecord(std::uint16_t mode);
  // The fields a caller gives itself are named by the bits of given.
  struct ItemQuery {
    std::uint32_t given = 0;  // 1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80, 0x100
    std::int32_t print_setting = 0;
    std::int32_t user_setting = 0;
    std::int32_t model_paper = 0;
    std::int32_t user_paper = 0;
    std::int32_t document_paper = 0;
    std::int32_t output_paper = 0;
    std::int32_t paper_kind = 0;
    std::int32_t mode = 0;
    std::int32_t source = 0;
  };
  // The items that the source does not allow, as bits (0: all allowed).
  std::uint32_t CheckItemSetA(const ItemQuery& query);
  std::uint32_t CheckItemSetB(const ItemQuery& query);
  // Their print-setting and user-setting bits (1 and 2).
  std::uint32_t CheckSettingItems(const ItemQuery& query, std::uint32_t mask);
  int FillSourceMasks(std::uint32_t* mask_field, std::uint32_t* flag_field);
  int FillSourceMasksPlain(std::uint32_t* mask_field);
  int SupportsDuplexForCurrentSetting();

  // Gamma values (hundredths): from 0 the working record, 1 a user custom
  // setting record by index.
  struct SelectionContext {
    std::int32_t paper_kind = 0;
    std::int32_t mode = 0;
    std::int32_t selector = 0;
    std::uint32_t colour_word = 0;  // byte 344
    std::uint32_t mode_word = 0;    // byte 346
    int fixed = 0;
  };
  int GetSelectionContext(int from, std::uint32_t index, SelectionContext* context);
  std::uint32_t GetDefaultGamma(int from, std::uint32_t index, int* fixed);
  int GetAllowedValueList(int from, std::uint32_t index, std::uint32_t* count, std::uint16_t* list5, int* is_long);
  std::uint32_t SelectValidValue(int accept_any, int from, std::uint32_t index);
  struct AllowedValue {
    std::uint16_t value;
    std::uint32_t enabled;
  };
  int GetAllowedValuesWithState(std::uint32_t* count, AllowedValue* values5);
  int GetItemAvailability(int from, std::uint32_t index);

  void SelectWatermark(std::int16_t index);
  void SetWatermarkEnabled(std::uint32_t value);
  void RecheckWatermark();
  // An off watermark, or one past the list, becomes watermark 0 with that
  // watermark's attributes; an off watermark stays off.
  void CheckWatermarkSelection();

  // ---- Colour management: profile lists, names, defaults and modes ----
  struct ProfileEntry {
    char16_t name[260] = {};
    char16_t description[260] = {};
    char16_t short_name[16] = {};
    std::uint32_t flags = 0;
    std::int32_t media[10] = {};
    // Year << 16 | month, day << 16 | hour, minute << 16 | second.
    std::uint32_t date[3] = {};
  };

  int EnsureProfileLists(int with_descriptions);
  std::uint32_t GetInputProfileCount(int ensure);
  std::uint32_t GetOutputProfileCount(int ensure);
  int GetInputProfileName(std::uint32_t index, char16_t* buffer, std::uint32_t capacity, int ensure);
  int GetOutputProfileName(std::uint32_t index, char16_t* buffer, std::uint32_t capacity, int ensure);
  int GetInputProfileDescription(std::uint32_t index, char16_t* buffer, std::uint32_t capacity);
  int GetOutputProfileDescription(std::uint32_t index, char16_t* buffer, std::uint32_t capacity);
  int TestInputProfileFlag(std::uint32_t index, std::uint32_t bits);
  int TestOutputProfileFlag(std::uint32_t index, std::uint32_t bits);
  void SetInputProfileFlag(std::uint32_t index, std::uint32_t bits, int on, int ensure);
  void SetOutputProfileFlag(std::uint32_t index, std::uint32_t bits, int on, int ensure);
  // The index of the first entry of that name (any case), 0 when none.
  std::uint32_t FindInputProfile(const char16_t* name);
  std::uint32_t FindOutputProfile(const char16_t* name);
  int GetInputProfileDescriptionByName(const char16_t* name, char16_t* buffer, std::uint32_t capacity);
  int GetOutputProfileDescriptionByName(const char16_t* name, char16_t* buffer, std::uint32_t capacity);
  int GetSrgbProfileIndex(std::uint32_t* index);
  int GetAdobeRgbProfileIndex(std::uint32_t* index);
  int GetColorMatchProfileIndex(std::uint32_t* index);
  int IsOutputProfileForCurrentPaper(std::uint32_t index);
  std::uint32_t ReadProfileDescription(const zel::color::ColorProfile* profile, char16_t* buffer,
                                       std::uint32_t capacity);
  int ReadProfileLutTag(const zel::color::ColorProfile* profile, ProfileEntry* entry, std::uint16_t* value);

  // Profile names of the record: stored in short form, given as file names
  // (name260 holds 260 characters).
  int GetInputProfile1(char16_t* name260) { return GetRecordProfile(1, name260); }
  int GetInputProfile2(char16_t* name260) { return GetRecordProfile(2, name260); }
  int GetInputProfile3(char16_t* name260) { return GetRecordProfile(3, name260); }
  int GetOutputProfile4(char16_t* name260) { return GetRecordProfile(4, name260); }
  int GetOutputProfile5(char16_t* name260) { return GetRecordProfile(5, name260); }
  int GetOutputProfile6(char16_t* name260) { return GetRecordProfile(6, name260); }
  int SetInputProfile1(const char16_t* name);
  int SetInputProfile2(const char16_t* name) { return SetRecordProfile(2, name); }
  int SetInputProfile3(const char16_t* name) { return SetRecordProfile(3, name); }
  int SetOutputProfile4(const char16_t* name) { return SetRecordProfile(4, name); }
  int SetOutputProfile5(const char16_t* name) { return SetRecordProfile(5, name); }
  int SetOutputProfile6(const char16_t* name) { return SetRecordProfile(6, name); }
  // The same names in user custom setting record index.
  int GetUserProfile1(std::uint32_t index, char16_t* name260) { return GetUserProfile(index, 1, name260); }
  int GetUserProfile2(std::uint32_t index, char16_t* name260) { return GetUserProfile(index, 2, name260); }
  int GetUserProfile3(std::uint32_t index, char16_t* name260) { return GetUserProfile(index, 3, name260); }
  int GetUserProfile4(std::uint32_t index, char16_t* name260) { return GetUserProfile(index, 4, name260); }
  int GetUserProfile5(std::uint32_t index, char16_t* name260) { return GetUserProfile(index, 5, name260); }
  int GetUserProfile6(std::uint32_t index, char16_t* name260) { return GetUserProfile(index, 6, name260); }
  int SetUserProfile1(std::uint32_t index, const char16_t* name) { return SetUserProfile(index, 1, name, false); }
  int SetUserProfile2(std::uint32_t index, const char16_t* name) { return SetUserProfile(index, 2, name, false); }
  int SetUserProfile3(std::uint32_t index, const char16_t* name) { return SetUserProfile(index, 3, name, false); }
  int SetUserProfile4(std::uint32_t index, const char16_t* name) { return SetUserProfile(index, 4, name, false); }
  int SetUserProfile5(std::uint32_t index, const char16_t* name) { return SetUserProfile(index, 5, name, false); }
  int SetUserProfile6(std::uint32_t index, const char16_t* name) { return SetUserProfile(index, 6, name, false); }
  int SelectUserOutputProfile4(std::uint32_t index, const char16_t* name) { return SetUserProfile(index, 4, name, true); }
  int SelectUserOutputProfile5(std::uint32_t index, const char16_t* name) { return SetUserProfile(index, 5, name, true); }
  int SelectUserOutputProfile6(std::uint32_t index, const char16_t* name) { return SetUserProfile(index, 6, name, true); }
  int UserProfilesNeedRepair(std::uint32_t index);

  int SelectOutputProfile4(const char16_t* name);
  int SelectOutputProfile5(const char16_t* name);
  int SelectOutputProfile6(const char16_t* name);
  // The value at 736 and dmICMIntent; in mode 2 also the values at 740, 744.
  void SetIcmIntentAll(std::uint32_t value);

  int ResolveProfileName(char16_t* name260);
  int ShortenProfileName(char16_t* name260);
  int GetDefaultInputProfile(char16_t* buffer, std::uint32_t capacity);
  int GetDefaultOutputProfile(char16_t* buffer, std::uint32_t capacity, int restrict_choice);
  int GetCurrentInputProfile(char16_t* buffer, std::uint32_t capacity);
  int GetCurrentOutputProfile(char16_t* buffer, std::uint32_t capacity);
  std::uint32_t GetPair1Value();
  int IsSelectableOutputProfile(const char16_t* name, int restrict_choice);
  int IsMediaOutputProfile(const char16_t* name);
  int IsLutProfile(const char16_t* name);
  int HasPlainOutputProfile();
  int ProfilesNeedRepair();
  int RepairInputProfiles();
  int ChooseOutputProfiles(int with_descriptions);
  int SetColorManagementMode0(int with_descriptions);
  int SetColorManagementMode1(int with_descriptions) { return SwitchColorManagementMode(1, with_descriptions); }
  int SetColorManagementMode2(int with_descriptions) { return SwitchColorManagementMode(2, with_descriptions); }
  int SetColorManagementMode3(int with_descriptions) { return SwitchColorManagementMode(3, with_descriptions); }
  // size: in, the buffer's characters; out, with a null buffer, the size
  // needed.
  int GetProfilePathForPaper(std::int32_t paper_kind, char16_t* buffer, std::uint32_t* size);
  int GetIccProfilePathForMedia(std::int32_t paper_kind, char16_t* buffer, std::uint32_t* size);
  int GetDefaultIccProfilePath(char16_t* buffer, std::uint32_t* size);


  // ---- Page geometry, capability lists, layout scale, printer record ----
  // Page metrics in 1/360 inch of the document page (which 0), the output
  // page (1) or none (255): size, margins, binding additions, scalar.
  int GetPageMetrics(int which, std::int32_t size[2], std::int32_t margins[4], std::int32_t additions[4],
                     std::int32_t* scalar);
  // The output (which 2) or document paper's size in 0.1 mm.
  int GetPaperSizeTenths(std::int32_t size[2], int which);
  std::int32_t GetBindingMargin360();
  std::int32_t GetLargestPoster() { return -3; }
  std::int32_t GetPosterLimit() { return GetDmLayout() < 0 ? GetLargestPoster() : -3; }
  // Steps 1 to 4 of the recompute (resolution, geometry, record fields).
  void ComputeGeometryFields();
  // A watermark bitmap's width x 100 / |height|; 0 when it cannot be read.
  std::uint32_t ReadWatermarkAspect(std::uint32_t index);
  // The same of a BMP file's first bytes (0 when they are no bitmap).
  static std::uint32_t BitmapAspect(const std::uint8_t* bytes, std::size_t size);

  // Capability lists: a null buffer gives the count only; a null module
  // loads the user-interface resource module.
  std::uint32_t ListSourceIds(std::uint16_t* ids, void* module);
  std::uint32_t ListSourceNames(char16_t (*names)[24], void* module);
  std::uint32_t ListPaperIds(std::uint16_t* ids, void* module);
  std::uint32_t ListPaperNames(char16_t (*names)[64], void* module);
  std::uint32_t ListPaperSizes(std::int32_t (*sizes)[2], void* module);
  std::uint32_t ListPaperKindIds(std::uint32_t* kinds, void* module);
  std::uint32_t ListPaperKindNames(char16_t (*names)[64], void* module);
  std::uint32_t GetCurrentPaperName(char16_t* name64, void* module);
  // A name cut to what its entry of width characters takes in the ANSI
  // code page, terminator included.
  static void FitNameToEntry(const char16_t* name, char16_t* entry, std::size_t width, std::uint32_t code_page);
  int ShowAllSources();
  std::uint32_t ClassifySource(std::uint32_t source_index);
  int GetPaperSize360(std::int32_t paper_id, std::int32_t size[2]);
  int GetPageSizeAndMargins(std::int32_t size[2], std::int32_t margins[4], int which);
  void GetResolutionOrOutputSize(std::uint32_t pair[2], int which);
  int IsPageShapeOrientation() { return IsPageUprightForBinding(); }
  int GetUserSizeLimits(int which, std::int32_t pair[2]);
  // Smallest (which 0) or largest (1) width and length, 0.1 mm, of the
  // model papers the current print mode can be printed on; 0 when none.
  int GetModePaperExtent(int which, std::int32_t pair[2]);
  void ComputeFitScale();
  std::int32_t GetSourceLengthLimit(std::uint32_t source_index);
  void UpdateLengthLimitFlag(std::int32_t limit);
  int FindNearestUserDefineWidth(std::int32_t* width, std::int32_t target);
  // Of a comma-separated list of widths (1/360 inch), the one in 0.1 mm in
  // [low, high] nearest to target, the first on a tie; false when none.
  static bool NearestListedWidth(std::u16string_view list, std::int32_t low, std::int32_t high, std::int64_t target,
                                 std::int32_t* width);
  std::uint32_t GetColourAdjustmentChoice(std::uint32_t requested, std::uint32_t* choice, std::uint8_t* flags);

  // Layout scale by the page situation code; geometry is the caller's
  // 27-dword page geometry record.
  void ComputeLayoutScale(const std::int32_t image[2], const std::int32_t area[2], const std::int32_t* geometry,
                          std::int32_t scale[2], std::int32_t placed[2]);
  void ComputeLayoutScaleForCode(std::uint16_t code, const std::int32_t image[2], const std::int32_t area[2],
                                 const std::int32_t* geometry, std::int32_t scale[2], std::int32_t placed[2]);
  void ResetToDefaults();
  void ApplyIcmFlag(int on);
  int ReadPrinterRecord(void* record, std::uint32_t bytes);
  int WritePrinterRecord(const void* record, std::uint32_t bytes);
  // The rotation bit 0x100 of 456 and the page rebuild; 1.
  int SetRotate180Refresh(int on);

  // ---- Printer status, status programs and the language module ----
  // Model feature words 1 to 7 (see model_features.cpp): 1 when the model
  // data is loaded and the word has any bit of the mask.
  int TestModelFeature(int word, std::uint32_t mask);
  int SourceHasFlag8000(std::int32_t id) { return SourceFlagOf(id, false, 0x8000); }
  int TestCurrentModeFlags(std::uint32_t mask) { return TestMode320Dword20(GetCurrentModeIndex(), mask); }
  // A status reader for the printer over the model's ink summary; null
  // when memory runs out.
  CStatusReader* CreateStatusReader();
  // The command line of a status program of a type (-1, 1, 2, 3 or 4);
  // arguments receives the same start as an argument vector.
  int BuildStatusCommandLine(char16_t* buffer, std::uint32_t capacity, std::uint16_t type,
                             const std::uint32_t* job_id, std::vector<std::u16string>* arguments = nullptr);
  int BuildStatusCommandLineFor(const char16_t* printer_name, const char16_t* driver_name, char16_t* buffer,
                                std::uint32_t capacity, std::uint16_t type, const std::uint32_t* job_id,
                                std::vector<std::u16string>* arguments);
  int GetStatusProgramPath(char16_t* path260);
  // The status-monitor module's information query of a kind: its answer,
  // the record copied into the buffer as far as it goes; -1 when the data
  // file names no module or the module has no information function.
  std::int32_t QueryPrinterInfo(void* buffer, std::uint32_t size, std::uint16_t kind, int reserved);
  // "STMSetting" kept in step with stored value 151; bit 0 of flags set when
  // it could not be written back. The mode.
  std::uint32_t GetStatusMonitorMode(zel::spooler::PrinterHandle printer, std::uint32_t* flags,
                                     std::uint32_t* mode);
  // Language module questions (kind 1 of the module's information).
  std::int32_t LmwQueryKind1(void* out, std::uint32_t* size);
  std::int32_t LmwQueryKind2(std::uint16_t* out);
  std::int32_t LmwQueryKind3(std::uint16_t* out);
  std::int32_t GetLmwLanguage(std::uint16_t* out);
  std::int32_t IsLmwKind7Set(std::uint32_t* out);
  std::int32_t LmwQueryKind8(void* out, std::uint32_t* size);
  // way 1 re-initialises the module for the language, 2 changes it.
  std::int32_t SetUiLanguage(std::uint16_t language, int way);
  // Cuts the text where its ANSI form reaches limit bytes with the NUL.
  static void FitAnsiLength(char16_t* text, std::uint32_t capacity, std::uint32_t limit);

  // ---- Job preparation ----
  // Recomputes the status flag word (464) from the model's feature words
  // and the stored printer status values.
  void ApplyModelFeatureFlags(zel::spooler::PrinterHandle printer);

 private:
  // LoadPrinterDevmode from the printer's record as read (null: not read).
  int LoadPrinterDevmode(const zel::spooler::PrinterInfo* info);
  int GetRecordProfile(int k, char16_t* name260) { return GetProfileOf(*this, k, name260); }
  int SetRecordProfile(int k, const char16_t* name) { return SetProfileOf(*this, k, name); }
  int GetProfileOf(CDevMode& record, int k, char16_t* name260);
  int SetProfileOf(CDevMode& record, int k, const char16_t* name);
  int GetUserProfile(std::uint32_t index, int k, char16_t* name260);
  // With select, a LUT profile also sets the pair's colour-management value.
  int SetUserProfile(std::uint32_t index, int k, const char16_t* name, bool select);
  int NeedsRepair(CDevMode& record);
  int SelectOutputProfile(int k, const char16_t* name);
  int SwitchColorManagementMode(std::uint32_t mode, int with_descriptions);
  void ReadProfile(const zel::color::ColorProfile& profile, ProfileEntry* entry, int with_descriptions);
  void ChooseDefaultOutputProfile();
  // -1 when no entry has that name.
  int FindEntry(const std::vector<ProfileEntry>& list, const char16_t* name) const;
  bool PairAcceptable(CDevMode& record, int k);
  bool InputAcceptable(const CDevMode& record, const char16_t* name);
  int CopyProfilePath(const ProfileEntry& entry, char16_t* buffer, std::uint32_t* size);

  void SetBindingEdgeTo(std::uint16_t edge);
  void ApplyLayoutRules(std::int16_t old_layout);
  void ApplyPagesPerSheetRule(std::int16_t layout, std::int16_t old_layout);
  void ApplyLayoutRestrictionRule();
  void ApplyOrientationRules();
  void ApplyBindingEdgeDefaults();
  void ApplyDuplexRequest(std::int32_t duplex);
  void ApplyRollOptionRule(int same_flags);
  void ApplyRollSourceRule(int keep);
  void ApplyPaperAndSourceCheck();
  void SetOutputPaperDefault(std::uint32_t old_scaling);
  void ApplyScalingOff();
  // The paper's size in 1/360 inch into dmPaperSize, the lengths, dmFields.
  void StorePaperDimensions(std::uint16_t paper_index);
  void TakeModelPaper(std::uint16_t paper_index);
  std::uint32_t CurrentSourceFlags(bool first);
  std::uint32_t CurrentSourceBit();
  std::uint32_t CurrentModeRecordIndex();
  int IsPaperIndexAllowed(std::uint32_t mask);

  std::uint16_t ModeVariant(std::uint16_t mode, int quality_offset);
  // A source's first (byte 8) or second (byte 12) flag word; 0 when the
  // record cannot be read.
  std::uint32_t SourceWord(std::uint32_t source_index, bool first);
  // The index of the first source record with the id: false when none.
  bool FirstSourceWithId(std::int32_t id, std::uint32_t* index);
  int SourceFlagOf(std::int32_t id, bool first, std::uint32_t mask);
  int FirstSourceFlag(std::int32_t id, std::uint32_t all, std::uint32_t none);
  // Whether the first source record with the id has any bit of the first
  // flag word (class A or B: a class-AB source).
  int FirstSourceFlagAny(std::int32_t id, std::uint32_t any);
  std::uint32_t ModelPaperCount();
  // A paper's size in 1/360 inch without the borderless extension; the
  // model paper whose margin records give the extension.
  std::uint16_t PaperSize360(std::int32_t paper, std::int32_t size[2]);
  // The category word (+6) of a model or user paper; 0 when none.
  std::uint32_t PaperCategory(std::int32_t paper);
  // A mode record's kind (116 / 204) and alternative quality (50 / 52) for
  // a colour mode, its colour usability, level and visibility.
  std::int32_t ModeKind(std::uint16_t mode, std::int32_t colour);
  std::int32_t ModeAltQuality(std::uint16_t mode, std::int32_t colour);
  bool ModeColourUsable(std::uint16_t mode, std::int32_t colour);
  std::int32_t ModeLevel(std::uint16_t mode);
  bool ModeVisible(std::uint16_t mode);
  std::int32_t DefaultKindFor(std::int32_t paper_kind, std::int32_t colour);
  int PrintSettingPath(std::int32_t p, std::int32_t l, std::int32_t k, std::int32_t c, std::uint16_t* out_index);
  int ModePath(std::int32_t p, std::int32_t l, std::int32_t k, std::int32_t c, std::int32_t m, std::int32_t g,
               std::uint16_t* out_index);
  int RawDriverIniValue(int entry, char16_t* buffer, std::uint32_t count);
  // A paper by id: 1 a model paper, 2 a user paper (the index in its own
  // table), 0 none.
  int LocatePaper(std::int32_t id, std::uint16_t* index);
  // The output paper (byte 778): 1 a model paper, 2 a user paper, 0 none.
  int OutputPaper(std::uint16_t* index);
  // The current paper: 1 a model paper, 2 a user paper, 0 none.
  int CurrentPaper(std::uint16_t* index);
  // The flag word at offset 20 of the current paper (model or user), 0 when none.
  std::uint32_t CurrentPaperFlags();
  std::uint32_t UserPaperCount();

  std::uint32_t RegionText(const char16_t* key, char16_t* out33);
  int MakerKey(const char16_t* suffix, char16_t* key260);
  int ReadSerialPath(std::uint32_t number, char16_t* path260);
  int ReadMakerKey(const char16_t* suffix, const char16_t* value, char16_t* out, std::uint32_t capacity, int view,
                   bool ask_language_module);

  std::uint16_t ui_context_ = 0;
  char16_t printer_name_[260] = {};
  std::uint32_t owns_record_ = 0;
  zel::spooler::PrinterHandle printer_ = 0;
  std::uint32_t loaded_ = 0;
  std::uint32_t all_modes_ = 0;
  // Colour-management lists, built once: all valid profiles (input) and
  // the printer-class ones (output).
  std::vector<ProfileEntry> input_profiles_;
  std::vector<ProfileEntry> output_profiles_;

  // ---- Mode matching, mode options and the data file's profiles ----
 public:
  // Selects the best mode record for the mask and want bits, the paper-kind
  // index (0xFFFF any), level record index and group word (-1 any), from
  // the start index; the best score, 0 to 7.
  int MatchBestMode(std::uint32_t mask, std::uint32_t want, std::uint32_t kind_index, std::int32_t level,
                    std::int32_t group, std::uint16_t start);
  // Group A by colour mode (kinds 1, 21), level (2), selection method (4)
  // or paper-kind index (5); false when a colour change was undone.
  bool LookupPrintSetting(std::int32_t value, int kind);
  void LookupPrintSettingByColour(std::int32_t colour, std::uint16_t kind_index);
  void LookupGroupB(std::int32_t value, int kind);
  void LookupGroupC(std::int32_t value, int kind);
  void ApplyIcmFields();
  void ApplyResolutionRule();

  // The 88-byte colour-mode block of the current mode's variant for the
  // current colour mode; words by their offset in the block.
  struct ColourBlock {
    std::uint8_t bytes[88] = {};
    std::uint16_t Word(int offset) const;
  };
  // 0 and block untouched unless the current mode allows the colour mode.
  int ReadColourBlock(ColourBlock* block);
  void ApplyVariantOptionBits();
  void ReapplyOptions(int how);
  void ApplyOptionBit4Rule(int argument);
  void ApplyModeOptionDefaults();
  void ApplyOptionBit8Rule();
  void CheckCorrectionMethod();
  void RederiveSubMode();
  void ApplyColourAdjustmentFromPrintSettings();
  int IsPhotoSubMode() { return Get346() == 4 || Get346() == 5 || Get346() == 7 ? 1 : 0; }
  int ReselectMatchingItem();
  void RefreshDependentSettings();
  void SyncListIndex13();
  // Print mode resolution by kind and by quality kind; SelectPaperKind
  // takes the data file's profiles when the method ends at 0.
  int SelectPaperKind(std::int32_t paper_kind, std::int32_t colour);
  // The colour-adjustment choice the working bits 0x200/0x400/0x800 ask
  // for, stored as item 20.
  void ApplyColourAdjustmentChoice();
  int ResolveModeForKind(std::int32_t kind);
  int ResolveModeForQualityKind(std::int32_t kind);

 private:
  // The mode record at index into rec320; false when there is none.
  bool ReadModeRecord(std::uint32_t index, std::uint8_t* rec320);
  // The variant of a mode for a colour mode: false when none.
  bool FindModeVariant(std::uint16_t mode, std::int32_t colour, std::uint16_t* variant);
  void RestoreColour();
  // False when the change was refused and the colour restored.
  bool ApplyModeChange(int kind, std::int32_t colour);
  bool SelectAnyModeForColour(std::int32_t colour);
  void ApplyModeColourFallback(std::uint32_t kind_index);
  void ApplyChangeFollowUps();
  void ResetToMethod0();
  std::uint32_t CurrentPaperKindCode();

  std::int32_t previous_colour_ = 0;

  // ---- Record checks, defaults and merges; user custom settings in the record ----
 public:
  // The other record against the working one: versions, sizes, model name
  // (case counts) and the two check words.
  int IsCompatibleRecord(const CDevMode& other);
  // The default record of the object's model, named after the printer.
  int LoadDefaultSettings();
  // From the install-default blob (printer data, else the default settings
  // file), else the built-in rules.
  int LoadModelDefaults(const char16_t* model_name);
  // The install-default blob: validity word, seeds of the stored values at
  // 8 to 24, a whole record at 1024 (2232 bytes; 2040 in the queue's build).
  static constexpr std::uint32_t kInstallBlobSize = 1024 + kDevModeSize;
  int ReadInstallDefaultDevmode(void* blob, zel::spooler::PrinterHandle printer);
  int ReadDefaultDevmodeFile(void* blob);
  int ApplyInstallDefaultRecord(const void* blob);
  int ApplyBuiltInDefaults(const char16_t* model_name);
  int WriteStmSetting(const void* blob);
  void ResetWatermarkDefaults();
  // The working record with the fields that the incoming dmSize covers; 1
  // when every public field was present.
  int ConvertIncomingRecord(const void* incoming, void* output);
  // The standard merge (entry points, property pages) with the flag
  // re-derivation after it; 0 only for a null record or no memory.
  int MergeDevModeAndResolve(const void* incoming);
  // The merge by the incoming dmFields (application settings API); clears
  // a stale scaling bit in the incoming record itself.
  int MergePublicFields(void* incoming, zel::spooler::PrinterHandle printer);
  int MergeRecordCore(const void* incoming);
  // The printer's stored record merged again under another model key
  // (32-byte key block, key at 8).
  void RebasePrinterRecordOnKey(const void* key_block32);
  // dmICMMethod 2 without colour detail 1 becomes 3 (1 with bit 0x4000 of
  // 456), in the given record.
  static void AdjustIcmMethod(void* record);
  void ApplyIncomingIcmMethod(const CDevMode& incoming, std::uint32_t fields);
  // The record from the model data alone.
  int BuildBuiltInDefaults(const char16_t* model_name);
  // Resets every private field that does not fit its range or the model;
  // preview_off, when given, tells whether the stored preview value it read
  // was 1.
  int CheckPrivatePart(bool* preview_off = nullptr);
  // The width word at 972: dmPaperWidth, or a "UserDefineWidth" width
  // within one tenth of a millimetre of it for a user size.
  void UpdatePaperWidthWord();

  void ApplyUcfRecord(std::uint32_t index);
  void ApplyUcfSettings(const void* record2256);
  void SelectPresetByIndex(std::uint32_t index);
  int GetLinkedUcfName(char16_t* name256);
  void CheckUcfLinkUnchanged();
  void UpdateRecordsForUserPaper(std::int32_t paper_id);
  void ReplaceUserPaperInRecords(std::uint32_t paper_index);
  int DeleteUserPaper(std::int32_t paper_id);
  // Every caller of the user custom data's delete gets DeleteUserPaper.
  int RemovePaperById(std::int32_t id) override { return DeleteUserPaper(id); }

  // The colour flags (0x1, 0x2, 0x8) of every mode record together; 0x1
  // not for a model with bit 0x800 in feature word 2.
  std::uint32_t GetMediaSupportFlags();
  // ---- Capability queries (data_capability_queries.cpp) ----
  // Lists in the two-call form: the count, and the ids when ids is given.
  std::uint32_t EnumSources(std::uint16_t* ids);
  std::uint32_t EnumMedia(std::uint32_t* ids);
  // Papers the first manner of some source offers, each id once.
  std::uint32_t EnumPapers(std::uint32_t* ids);
  // 16 for a model paper (20 for 256), 8 more for a user paper; 1 and 2
  // for a first and a second manner of any source.
  std::uint32_t GetPaperAttributeFlags(std::int32_t paper_id);
  // 0 to 3: the option mask of the source at that index.
  std::uint32_t GetSourceOptionMask(std::uint32_t source_index);
  // Bit 2 for sources that cut or feed borderless, 1 for the others.
  std::uint32_t GetSourceKindMaskAll();
  // The tiles of the current page-layout word.
  std::uint32_t GetPosterTileMask();
  // The first-manner bit of the record's paper-source index (0 outside 0
  // to 15).
  std::uint32_t GetSourceBit();
  // 1 when the current source can cut the paper.
  int HasRollCut();
  // GetMediaSupportFlags over the mode records the current source takes.
  std::uint32_t GetColourModeMask();
  // Feed-check values 1, 2 and 4 of the model and of the selection; the
  // current value 0 to 3.
  std::uint32_t GetFeedCheckMaskAll();
  std::uint32_t GetFeedCheckMask();
  std::uint32_t GetFeedCheckState();
  // Words of the colour-mode sub-records (the current mode's variant for
  // the current colour mode): adjustment methods, correction sub-modes.
  std::uint32_t GetAdjustmentMaskAll();
  std::uint32_t GetAdjustmentMask();
  std::uint32_t GetCorrectionMask();
  // The correction words of every mode record's colour-mode blocks.
  std::uint32_t GetCorrectionMaskAll();
#if ZEL_DRIVER_QUEUE
  // The correction bits of the current mode in each of the three colour
  // modes' sub-records, together.
  std::uint32_t GetCorrectionMaskOfColourModes();
#endif
  int CanChangeBidirectional();
  int HasNonRollSource();
  // GetSourceKindMaskAll's value of the current source with that of its
  // compatible source.
  std::uint32_t GetSourceKindMask();
  // Borderless amounts the current source and media take (option word).
  std::uint32_t GetBorderlessMask();
  std::uint32_t GetPosterLayoutMask();
  // Source kinds 1 and 2, less 2 when no roll source suits the selection.
  std::uint32_t GetItem150Flags();
  std::uint32_t EnumAllowedSources(std::uint16_t* ids);
  std::uint32_t EnumAllowedPapers(std::uint32_t* ids);
  std::uint32_t EnumPapersWithUser(std::uint32_t* ids);
  std::uint32_t EnumAllowedPapersWithUser(std::uint32_t* ids);
  std::uint32_t ListMediaForColorMode(std::uint32_t* ids, std::int32_t colour);
  std::uint32_t EnumAllowedMedia(std::uint32_t* ids);
  // Words 16 and 18 of the print-setting record that fits the selection;
  // 0 when none does.
  int FindQualityRecordValues(std::uint16_t* first, std::uint16_t* second);

  // ---- Services to the print ticket and the settings API (data_services.cpp) ----
  // Both values (width, length in the unit at 776) only when both are
  // above 0; 0 when nothing was stored.
  int SetCustomSize(const std::int32_t size[2]);
  // Colour-management mode 0 and the driver's own colour matching.
  void ResetIcmMethod();
  // -3, -2 or -1: the largest poster layout whose tiles keep the record's
  // paper in the 32-bit range; 1 none.
  std::int32_t GetLargestPosterLayout();
  // Bits of the colour-management flags at 748 (512: the application gave
  // the profile).
  void SetColorOption(std::uint32_t mask, int on);
  // The application's destination profile (a file name) as the first
  // pair's output profile; 0 for no name or when it cannot be stored.
  int SetDestinationProfile(const char16_t* file_name);
  // Whether the page may be turned by 180 degrees (bit 0x100 at 456) now
  // (all 0) or on some source of the model (all 1): never on a roll
  // source, not in two-sided printing the source does not turn itself, and
  // on a source with flag 0x800000 only in landscape two-sided kind 3.
  int AllowsItem90(int all);

  // ---- The settings model as the print-ticket handlers name it (data_services.cpp) ----
  // Colour mode word at 340: 0 monochrome, 1 colour, 2 advanced black and
  // white.
  std::int32_t GetColorMode() { return Get340(); }
  // 0, 1 or 2 with the colour change rules; other values change nothing.
  void SetColorMode(std::int32_t mode);
  // The colour flags of a mode record (1 monochrome, 2 colour, 4 the
  // monochrome variant, 8 advanced black and white); 0 when there is no
  // such record.
  int GetModeColorCaps(std::uint32_t mode_index, std::uint32_t* caps);
  int TestModeColorCaps(std::uint32_t mode_index, std::uint32_t mask);
  // A mode record with flag 128 (byte 24) is left out of every offer.
  int IsModeExcluded(std::uint32_t mode_index) {
    return mode_index <= 0xFFFF && TestMode320Dword24(static_cast<std::uint16_t>(mode_index), 0x80) ? 1 : 0;
  }
  // The media (paper-kind) record of a media id: 1 and its index, 0 none.
  int FindMediaIndex(std::uint32_t media_id, std::uint32_t* index);
  // The colour-adjustment mode at 344 (4: no colour management).
  std::uint32_t GetColorAdjustMode() { return Get344(); }
  // Bits of the page options at 456 (0x4000: colour matching "None" does
  // not apply).
  int HasPageOption(std::uint32_t mask) { return TestBits456(mask); }
  // A setting item by its number with its dependent settings (item 7: the
  // colour adjustment).
  void SetItemValue(int item, std::int32_t value) { SetItem(item, static_cast<std::uint16_t>(value)); }
  // The current print-mode record, its selection method and quality level
  // (word at 330: 1 standard, 2 fine, 0 detailed).
  std::int32_t GetModeIndex() { return GetCurrentModeIndex(); }
  std::int32_t GetModeKind() { return GetDmSelectionMethod(); }
  std::int32_t GetQualityLevel() { return Get330(); }
  // The quality class a mode record gives in a colour mode, as
  // CollectModeFlags counts it (1 standard, 2 fine, 0 only in the detailed
  // selection); -1 when the record is hidden, names no media or cannot
  // print the colour mode.
  std::int32_t GetModeQualityClass(std::uint32_t mode_index, std::int32_t colour);
  // Two-sided printing: dmDuplex 2 or 3.
  int IsTwoSided() { return IsDuplexOn(); }
  // Stored value 265, the two-sided information.
  std::uint32_t GetStoredValue265() { return GetDuplexInfo(); }
  int HasTwoSidedFlag(std::uint32_t bits) { return TestBitsDmDuplexFlags(bits); }
  void SetTwoSidedFlag(std::uint32_t bits, int on) { SetBitsDmDuplexFlags(bits, on ? 1 : 0); }
  // 0 one-sided; 1 two-sided without kind flags; 2 and 3 two-sided with
  // flag 4 or 32 (the kind flags, mask 613 of the flags at 896, cleared
  // first).
  void SetTwoSidedKind(int kind);
  // dmDuplex with the duplex request rules.
  void SetTwoSidedMode(std::int32_t value) { SetDuplex(value); }
  int IsDuplexKindAllowedForSource(std::uint32_t source_index, int kind) {
    return IsDuplexKindOkForSource(source_index, kind);
  }
  // The model has the two-sided unit of kind 1, 2 or 3.
  int HasModelCapability(int kind) { return ModelSupportsDuplexKind(kind); }
  // The present two-sided printing already uses an automatic kind.
  int IsFeedOverride() { return IsDuplexKindBitSet(); }
  void UpdateRestriction2() { RefreshRestriction2(); }
  void RefreshSettings() { RefreshDependentSettings(); }
  std::int32_t GetLayoutWord902() { return GetDmBindingMargin(); }
  void SetLayoutWord902(std::int32_t value) { SetBindingMargin(value); }

  // ---- Borderless expansion and print origin (data_print_origin.cpp) ----
  // The table-1 record index of a model (user 0) or user paper (1) for a
  // margin kind 0 to 4.
  int GetExpansionRecordIndex(std::int32_t level, std::uint32_t paper_index, int user, std::int32_t* out);
  // The table-1 record named by a model paper's word at 42 (record 0 for
  // an index past the model papers).
  int GetPaperAltExpansion(std::uint32_t paper_index, std::int32_t amounts[4]);
  // Left, top, right, bottom of the current paper in 1/360 inch (level -1:
  // the paper's first margin word), or in dots of the horizontal resolution.
  int GetExpansionAmounts(std::int32_t level, std::int32_t amounts[4]);
  int GetExpansionAmountsDots(std::int32_t level, std::int32_t amounts[4]);
  // The current paper's margin record (left, top, right, bottom in 1/360
  // inch) at the expansion level a cutting source has on a model with
  // expansion levels, else level 0; 1 copied, 0 (out kept) when the paper
  // or its record is missing.
  int GetMarginRecord(std::int32_t out[4]);
  // The same, cleared to 0 when there is no record.
  int GetBorderlessExpansion(std::int32_t amounts[4]);
  // Dots of the expansion (x, y) and the image shift in the second
  // resolution's units, by the page situation code.
  void GetExpansionExtent(std::int32_t out[2]);
  void GetLayoutShift(std::int32_t out[2]);
  // The page's origin on the sheet in dots (x, y).
  void GetPrintOrigin(std::int32_t out[2]);


 private:
  std::int16_t* ColorAdjustWord(std::uint16_t kind) const {
    DevModeRecord* f = Fields();
    std::int16_t* const words[12] = {&f->f372, &f->f374, &f->f376, &f->f378, &f->f380, &f->f382,
                                     &f->f390, &f->f392, &f->f394, &f->f386, &f->f388, &f->f396};
    return kind < 12 ? words[kind] : nullptr;
  }
  // The source's layout rule (flag 0x1000 of its first flag word).
  void ApplySourceLayoutRule(std::uint32_t source_flags);
  // The paper the capability queries read: a model paper of the output
  // paper's id the current source offers, else such a user paper, else
  // the user-size record, else the last paper record.
  enum { kQueryPaperNone, kQueryPaperModel, kQueryPaperUser, kQueryPaperUserSize, kQueryPaperLast };
  int FindQueryPaper(std::uint16_t* index);
  std::uint32_t CurrentMediaWord(bool first);
  std::uint16_t CurrentVariantWord(int offset);
  // Paper ids (then user papers) whose source mask has a bit of mask;
  // allowed applies the two-sided and square-paper tests, else each id once.
  std::uint32_t CollectPapers(std::uint32_t* ids, std::uint32_t mask, bool allowed, bool with_user);
  // The merge of both forms; core 1 the standard merge's core.
  int MergeIncoming(CDevMode& in, bool core);
  // A merge rebuilds the page geometry many times, mostly of a record no
  // step changed since the last rebuild: that rebuild's record before and
  // after, reused only while a merge runs (the model, the user papers and
  // the stored values hold still then).
  struct GeometryMemo {
    bool on = false;
    bool valid = false;
    std::array<std::uint8_t, kDevModeSize> before{}, after{};
  };
  GeometryMemo geometry_memo_;
  void RebuildGeometry();
  void MergeSourceStep(CDevMode& in, std::uint32_t fields, bool core);
  void MergeDuplexStep(CDevMode& in, bool core);
  void MergeColourStep(CDevMode& in);
  void TakeUserSizeFrom(const CDevMode& paper);
  void RederiveFlags();
  void RederiveColourFlag200();
  // Id and size of a user paper by index: inch when its unit is not 1.
  bool UserPaperAt(std::uint32_t index, std::int32_t* id, std::int32_t size[2], bool* inch);
  std::int32_t UserSizeFallbackIndex();
  std::int32_t DefaultPaperIdForSource();
  // Runs step on every stored named setting borrowed as the working
  // record; a setting that cannot be borrowed is skipped. The step answers
  // whether the setting is to be stored back.
  template <typename Step>
  void ForEachStoredSetting(Step&& step);
  int ReadAdjustment(std::uint32_t index, std::int32_t words[3]);
};
