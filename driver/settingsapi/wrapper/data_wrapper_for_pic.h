#pragma once
// CDataWrapperForPic: the settings API's item layer over one settings
// object. It owns the object, the user-interface text module and a private
// copy of the record it was built from; it reads, lists and writes setting
// items by their ids, names values in the driver's words and reports the
// page geometry, user papers, the option text block and the driver's files.
//
// Results: 0 done, 4 out of memory, 5 invalid argument, 6 conversion
// failure, 8 no settings object, 9 text module not loadable, 10 the
// settings object refused or a query failed, 11 already built or not
// available, 13 no profile media, 15 table full, 18 name in use, 100 other.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/spooler.h"

class CData;

namespace zel::ui {
struct ResourceBundle;
}

// The user-interface text module, loaded as data.
class CDriverUIResource {
 public:
  CDriverUIResource() = default;
  virtual ~CDriverUIResource();
  CDriverUIResource(const CDriverUIResource&) = delete;
  CDriverUIResource& operator=(const CDriverUIResource&) = delete;

  // False when the module cannot be read.
  bool Load(const char16_t* path);
  void* Module() const { return module_; }

 private:
  void* module_ = nullptr;
};

class CDataWrapperForPic {
 public:
  using IntList = std::vector<std::int32_t>;

  // Record sizes: the wide record's public part, the ANSI one's.
  static constexpr std::size_t kWidePublic = 220;
  static constexpr std::size_t kAnsiPublic = 156;
  // Start-tag kinds 1 to 4.
  static constexpr std::uint32_t kTagBasic = 0x4E564253;     // NVBS
  static constexpr std::uint32_t kTagAdvanced = 0x4E564144;  // NVAD
  static constexpr std::uint32_t kTagUtility = 0x4E565554;   // NVUT
  static constexpr std::uint32_t kTagLayout = 0x4E564157;    // NVAW

  struct SummaryEntry {
    std::u16string label;
    std::u16string value;
    std::int32_t type = 0;
  };
  struct SummaryEntryA {
    std::string label;
    std::string value;
    std::int32_t type = 0;
  };
  struct ProfileEntry {
    std::u16string path;
    std::int32_t missing = 0;
    std::int32_t source = 0;
    std::int32_t reserved[2] = {};
  };
  struct ProfileEntryA {
    std::string path;
    std::int32_t missing = 0;
    std::int32_t source = 0;
    std::int32_t reserved[2] = {};
  };

  CDataWrapperForPic() = default;
  virtual ~CDataWrapperForPic();
  CDataWrapperForPic(const CDataWrapperForPic&) = delete;
  CDataWrapperForPic& operator=(const CDataWrapperForPic&) = delete;

  // ---- The object ----
  std::int32_t Init(const void* wide_devmode, const void* ansi_devmode, zel::spooler::PrinterHandle printer,
                    int reset);
  std::int32_t Release();
  std::int32_t ExportDevModeW(void* buffer, std::uint32_t* size, int apply_language);
  std::int32_t ExportDevModeA(void* buffer, std::uint32_t* size, int apply_language);
  std::int32_t ImportDevModeW(const void* devmode, int check_name);
  std::int32_t ImportDevModeA(const void* devmode, int check_name);
  std::int32_t CheckDevMode(const void* wide_devmode, const void* ansi_devmode, int check_name);
  std::int32_t CheckLayoutModeMatch(const void* wide_devmode, const void* ansi_devmode);
  std::int32_t MergeCurrentDevMode();
  std::int32_t ResolveUiLanguage(std::int32_t* language);
  std::int32_t ApplyUiLanguage(std::int32_t language);
  std::int32_t MatchUiLanguage(std::int32_t* result, std::int32_t wanted);
  std::int32_t ChangeUiLanguage(std::int32_t* changed, std::int32_t wanted);
  std::int32_t LoadUiResource();
  std::int32_t RestoreAutoFlag(int flag);
  std::int32_t SetStartTag(std::int32_t kind);
  std::int32_t ClearStartTag();

  CData* Settings() const { return settings_; }
  CDriverUIResource* TextModule() const { return text_module_; }
  const std::uint8_t* DevModeCopy() const { return devmode_; }
  zel::spooler::PrinterHandle Printer() const { return printer_; }
  std::int32_t UiLanguage() const { return ui_language_; }
  void SetUiLanguageField(std::int32_t language) { ui_language_ = language; }
  int DirectSelect() const { return direct_select_; }
  void SetDirectSelect(int on) { direct_select_ = on ? 1 : 0; }
#if ZEL_DRIVER_QUEUE
  // Under option 0x40 or 0x80: media values are the model's media codes,
  // quality values (item 130) the modes' quality codes.
  int MediaCodes() const { return media_codes_; }
  void SetMediaCodes(int on) { media_codes_ = on ? 1 : 0; }
#endif

  // ---- Setting items ----
  std::int32_t GetItem(std::int32_t item, std::int32_t* value, std::int32_t* extra, int default_flag,
                       int extra_flag);
  std::int32_t GetValueList(std::int32_t item, IntList* list, std::int32_t* extra, int all);
  std::int32_t SetItem(std::int32_t item, std::int32_t value, std::int32_t extra, int extra_flag);
  std::int32_t GetFixedQualityLevels(IntList* list);
#if ZEL_DRIVER_QUEUE
  // The text id of quality level n (1 up to the model's level count, else
  // 5) among the model's levels or those of the current media and colour
  // mode (5 when that list lacks it).
  std::int32_t GetQualityLevelTextId(int model_wide, std::int32_t level, std::int32_t* id);
#endif

  // Model record lookups: 10 when the query fails, 5 when nothing matches.
  std::int32_t FindSourceIndex(std::int32_t source_id, std::uint32_t* index);
  std::int32_t FindPaperIndex(std::int32_t paper_id, int strict, std::uint32_t* index);
  std::int32_t FindUserPaperIndex(std::int32_t paper_id, int strict, std::uint32_t* index);
  std::int32_t FindMediaIndex(std::int32_t media_id, std::uint32_t* index);
  std::int32_t FindUserSettingIndex(std::int32_t id, std::uint32_t* index);
  std::int32_t GetPaperFlags(std::int32_t paper_id, std::uint32_t* flags);
  // The flags of GetPaperFlags but 0x100, which needs a look-up of its own.
  std::int32_t GetPaperAttributes(std::int32_t paper_id, std::uint32_t* flags);
  std::int32_t GetSourceInfo(std::int32_t source_id, std::int32_t* paired, std::uint32_t* flags);
  std::int32_t GetMediaFlags(std::int32_t media_id, std::uint32_t* flags);
  std::int32_t PickSourceForKind(std::int32_t kind, std::int32_t* source, std::int32_t preferred);
  // The media a side of the two-sided layout starts with (kind 1: the
  // first media record flagged 4 in its flag word, kind 2: flagged 8) and
  // that record's default quality in colour (byte 44); 10 when no media
  // record is flagged, 5 for other kinds.
  std::int32_t PickMediaForKind(std::int32_t kind, std::int32_t* media, std::int32_t* attribute);
  std::int32_t GetModeLevel(std::uint32_t mode_index, std::int32_t kind, std::int32_t* level);

  // ---- Display texts ----
  std::int32_t GetStringW(std::int32_t kind, std::u16string* text, std::int32_t value);
  std::int32_t GetStringA(std::int32_t kind, std::string* text, std::int32_t value);
  std::int32_t GetStringId(std::int32_t kind, std::int32_t value, std::int32_t* id);
  static std::int32_t LoadUiText(void* module, std::u16string* text, std::int32_t id);
  std::int32_t GetVersionTextW(std::int32_t value, std::u16string* text);
  std::int32_t GetVersionTextA(std::int32_t value, std::string* text);
  std::int32_t GetSettingsSummaryW(std::map<std::int32_t, SummaryEntry>* summary, std::int32_t id);
  std::int32_t GetSettingsSummaryA(std::map<std::int32_t, SummaryEntryA>* summary, std::int32_t id);

  // ---- Paper geometry and printing information ----
  static std::int32_t ScaleSize(std::int32_t out[2], const std::int32_t size[2], const std::int32_t target[2],
                                const std::int32_t source[2]);
  std::int32_t GetPaperExtent(std::int32_t size[2], std::int32_t resolution[2], std::int32_t paper_id,
                              std::uint32_t attributes);
  std::int32_t GetPaperSize(std::int32_t size[2], std::int32_t paper_id);
  std::int32_t GetCustomPaperLimits(std::int32_t minimum[2], std::int32_t maximum[2]);
  // Writes the user-defined size with the given size (0.1 mm, width first).
  std::int32_t ApplyUserDefinedSize(const std::int32_t size[2]);
  std::int32_t GetCustomLengthRange(std::int32_t range[2], int default_flag);
  std::int32_t GetPageGeometry(std::int32_t paper[2], std::int32_t printable[2], std::int32_t resolution[2],
                               std::int32_t second[2]);
  std::int32_t ScaleForPosterLayout(std::int32_t size[2]);
  std::int32_t QueryDeviceCaps(std::int32_t physical[2], std::int32_t printable[2], std::int32_t dpi[2]);
  std::int32_t GetExtensionMargins(std::int32_t pair[2]);
  std::int32_t GetRollPaperSize(std::int32_t size[2]);
  std::int32_t GetPrintingInfo(std::int32_t paper[2], std::int32_t printable[2], std::int32_t resolution[2],
                               std::int32_t physical[2], std::int32_t second[2], std::int32_t margins[2],
                               std::int32_t extension[2], std::int32_t* shift1, std::int32_t* shift2,
                               int device_caps);
  std::int32_t GetModelNameA(std::string* text);
  std::int32_t GetModelNameW(std::u16string* text);
  std::int32_t GetModelIdentity(std::uint32_t* identity);

  // ---- User papers, option text block, driver files, colour profiles ----
  std::int32_t FindPaperByName(const std::u16string& name, std::int32_t* result, int user_papers);
  std::int32_t AddUserPaperW(CData* settings, const char16_t* name, const std::int32_t size[2], int overwrite,
                             std::int32_t* id);
  std::int32_t AddUserPaperA(CData* settings, const char* name, const std::int32_t size[2], int overwrite,
                             std::int32_t* id);
  std::int32_t SetTextBlockA(const void* record264);
  std::int32_t SetTextBlockW(const void* record520);
  std::int32_t GetTextBlockA(void* record264);
  std::int32_t GetTextBlockW(void* record520);
  static std::int32_t CheckTextA(const char* text128, char16_t out42[42]);
  static std::int32_t CheckTextW(const char16_t* text128, char16_t out42[42]);
  std::int32_t GetCorrectionModule64W(std::u16string* text) { return DriverFileW(56, text); }
  std::int32_t GetCorrectionModule64A(std::string* text) { return DriverFileA(56, text); }
  std::int32_t GetCorrectionModuleW(std::u16string* text) { return DriverFileW(43, text); }
  std::int32_t GetCorrectionModuleA(std::string* text) { return DriverFileA(43, text); }
  std::int32_t GetCorrectionResourceW(std::u16string* text) { return DriverFileW(29, text); }
  std::int32_t GetCorrectionResourceA(std::string* text) { return DriverFileA(29, text); }
  std::int32_t GetBidiModuleW(std::u16string* text) { return DriverFileW(23, text); }
  std::int32_t GetBidiModuleA(std::string* text) { return DriverFileA(23, text); }
  std::int32_t GetPresetFilePath(std::u16string* text) { return DriverFileW(44, text); }
  std::int32_t GetUnsupportedFileW(std::u16string* text);
  std::int32_t GetUnsupportedFileA(std::string* text);
  std::int32_t HasProfileMedia(int* has);
  std::int32_t GetIccProfileW(CData* settings, std::int32_t media_id, std::vector<ProfileEntry>* list);
  std::int32_t GetIccProfileA(CData* settings, std::int32_t media_id, std::vector<ProfileEntryA>* list);

  // The shared conversions: 6 on failure.
  static std::int32_t WideToAnsiText(const std::u16string& wide, std::string* ansi);
  static std::int32_t AnsiToWideText(const std::string& ansi, std::u16string* wide);
  // Public parts between the two record forms; the private bytes follow.
  static void WidePublicToAnsi(const std::uint8_t* wide, std::uint8_t* ansi);
  static void AnsiPublicToWide(const std::uint8_t* ansi, std::uint8_t* wide);

 private:
  // The record the settings object works on.
  std::uint8_t* Record() const;
  std::int32_t InitSteps(const void* wide_devmode, const void* ansi_devmode, zel::spooler::PrinterHandle printer,
                         int reset);
  std::int32_t ImportDevMode(const void* wide_devmode, const void* ansi_devmode, int check_name);
  // After a merge of the given wide record: the layout unit's mode kept.
  void KeepLayoutUnitMode(void* incoming);
  std::int32_t ExportDevMode(void* buffer, std::uint32_t* size, int apply_language, bool ansi);

  std::int32_t ReadItem(std::int32_t item, std::int32_t* value, std::int32_t* extra, int default_flag);
  std::int32_t FeedCheck(std::int32_t* value);
  std::int32_t QualityLevelItem(std::int32_t* value);
  std::int32_t ColourAdjustItem(std::int32_t item, std::int32_t* value, int default_flag);
  std::int32_t BuildList(std::int32_t item, IntList* list, std::int32_t* extra, int all);
  std::int32_t AdjustmentList(std::int32_t item, IntList* list, int all);
  std::int32_t QualityWalk(int all, int text_lookup, std::int32_t wanted);
  std::int32_t WriteItem(std::int32_t item, std::int32_t value, std::int32_t extra);
  std::int32_t ApplySource(std::int32_t source_id);
  void ApplyFeedModeForSource();
  std::int32_t CheckMediaForSource(std::int32_t source_id);
  std::int32_t ApplyPaperSize(std::int32_t paper_id);
  std::int32_t ApplyUserPaperSize(std::int32_t paper_id);
  std::int32_t ApplyColourMode(std::int32_t value);
  std::int32_t ApplyMediaType(std::int32_t media_id);
  void ApplyLayoutDefaults();
  void ClearTwoSidedForMedia();
  std::int32_t ApplyColourAdjustment(std::int32_t item, std::int32_t value);
  std::int32_t ApplyCorrectionMode(std::int32_t mode);
#if ZEL_DRIVER_QUEUE
  // The queue's items (driver/queue/settingsapi): red-eye correction.
  std::int32_t ReadRedEye(std::int32_t* value);
  std::int32_t ApplyRedEye(std::int32_t value);
  // Quality by code (item 130).
  std::int32_t ReadQualityCode(std::int32_t* value);
  std::int32_t ApplyQualityCode(std::int32_t value);
  // The name of a quality level by the mode record that first offers it.
  std::int32_t QueueLevelTextId(std::uint32_t mode_index, std::int32_t level, std::int32_t* id);
  // The number of quality levels the model's mode records define.
  std::int32_t QueueModelLevelCount(std::size_t* count);
#endif
  void ApplyBorderless(int on, int second, int extension);
  std::int32_t DriverFileW(int key, std::u16string* text);
  std::int32_t DriverFileA(int key, std::string* text);
  std::int32_t StringW(std::int32_t kind, std::u16string* text, std::int32_t value);
  std::int32_t Summary(std::map<std::int32_t, SummaryEntry>* summary, std::int32_t id);
  std::int32_t AddUserPaper(CData* settings, const std::u16string& name, const std::int32_t size[2], int overwrite,
                            std::int32_t* id);
  std::int32_t IccProfile(CData* settings, std::int32_t media_id, ProfileEntry* entry);
  std::int32_t PrintingInfo(std::int32_t paper[2], std::int32_t printable[2], std::int32_t resolution[2],
                            std::int32_t physical[2], std::int32_t second[2], std::int32_t margins[2],
                            std::int32_t extension[2], std::int32_t* shift1, std::int32_t* shift2, int device_caps);

  CData* settings_ = nullptr;
  CDriverUIResource* text_module_ = nullptr;
  zel::spooler::PrinterHandle printer_ = 0;
  std::uint8_t* devmode_ = nullptr;
  std::int32_t ui_language_ = 0;
  // Quality-level walk.
  bool walk_all_ = false;
  std::uint32_t walk_colour_ = 0;
  std::uint32_t walk_media_ = 0;
  std::uint32_t walk_level_kind_ = 0;
  std::uint32_t walk_media_key_ = 0;
  std::uint32_t walk_unit_ = 0;
  bool walk_text_ = false;
  IntList walk_levels_;
  IntList walk_fixed_levels_;
  std::uint32_t walk_wanted_ = 0;
  std::int32_t walk_text_id_ = -1;
  int direct_select_ = 0;
#if ZEL_DRIVER_QUEUE
  int media_codes_ = 0;
#endif
};
