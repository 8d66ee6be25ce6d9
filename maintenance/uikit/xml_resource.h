#pragma once
// The reader of a program's XML resource file: attribute values of resource
// keys in the loaded locale's variants, the windows' initial texts that make
// the keys, and the log of value format errors.
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "maintenance/uikit/locale.h"
#include "platform/ui/window/window_types.h"

namespace pugi {
class xml_document;
}

namespace zel::uikit {

// What every lookup answers when it finds nothing.
inline constexpr std::u16string_view kResourceNotFound = u"RESOURCE_NOT_FOUND";
// FontColor value that keeps a control's text colour.
inline constexpr std::u16string_view kIgnoreFont = u"IGNORE_FONT";

// Attribute kinds.
enum AttributeKind : int {
  kAttrType = 0,
  kAttrSize = 1,
  kAttrPosition = 2,
  kAttrImage = 3,
  kAttrDrawMethod = 4,
  kAttrColor = 5,
  kAttrCaptionProp = 6,
  kAttrCaption = 7,
  kAttrTooltip = 8,
  kAttrTooltipStyle = 9,
  kAttrItem = 10,
  kAttrFontFace = 11,
  kAttrFontSize = 12,
  kAttrFontStyle = 13,
  kAttrFontColor = 14,
  kAttrEnable = 15,
  kAttrVisible = 16,
  kAttrTransmissivity = 17,
  kAttrLineJoin = 18,
};

inline constexpr int kImagePathCount = 11;

// The document, the variant list and the raw lookup.
class XmlLocalizeManager {
 public:
  static constexpr int kLoadFailed = -999;
  static constexpr int kNoDocument = -1000;
  static constexpr int kLogFailed = -995;

  XmlLocalizeManager();
  virtual ~XmlLocalizeManager();
  XmlLocalizeManager(const XmlLocalizeManager&) = delete;
  XmlLocalizeManager& operator=(const XmlLocalizeManager&) = delete;

  int Load(std::u16string_view name, const CLocale& locale);
  // Releases the document; lookups then answer their fallbacks.
  void Unload();
  bool Loaded() const { return loaded_; }
  std::u16string GetText(std::u16string_view path, std::u16string_view fallback, int log_missing);
  void SetLogFolder(std::u16string_view folder);
  virtual int WriteLog(std::u16string_view text);

  void SetXmlFolder(std::u16string_view folder) { xml_folder_ = folder; }
  const std::u16string& XmlFolder() const { return xml_folder_; }
  const std::u16string& XmlName() const { return xml_name_; }
  const std::u16string& Variant(int i) const { return variants_[i]; }
  const CLocale& Locale() const { return locale_; }
  // How the steps of a path stand against the loaded document: kStepsAbsent
  // when the path is plain element steps (with conditions) and one of them
  // names no element of it (nothing at or below it is found), kStepsPresent
  // when every step names one, kStepsOther when the path is no such steps.
  // With below_absent a step below the path is known to name none: a plain
  // path is then absent as it stands.
  enum StepsFound { kStepsOther, kStepsPresent, kStepsAbsent };
  StepsFound FindSteps(std::u16string_view path, bool below_absent = false) const;
  bool NamesAbsentElement(std::u16string_view path) const { return FindSteps(path) == kStepsAbsent; }
  // Whether an element of the document has the (ASCII) name.
  bool HasElement(std::u16string_view name) const { return !element_names_.empty() && element_names_.contains(name); }

 private:
  // True when the expression is a node set that finds nothing in the document.
  bool FindsNothing(const std::string& expr) const;
  StepsFound ScanSteps(std::u16string_view path, bool below_absent) const;
  // A new value for every document and name index this manager holds.
  void Changed();
  void BuildVariants();
  void MakeLogPath();

  std::unique_ptr<pugi::xml_document> document_;
  bool loaded_ = false;
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view name) const { return std::hash<std::u16string_view>{}(name); }
  };
  // Names compared as their bytes, not character by character.
  struct NameEqual {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const {
      return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
    }
  };
  // The ASCII element names of the loaded document (a path step is no other).
  std::unordered_set<std::u16string, NameHash, NameEqual> element_names_;
  bool has_root_ = false;
  // Tells the documents of all managers apart, for the lookups' memo of
  // classified paths.
  std::uint64_t generation_ = 0;
  std::u16string xml_folder_;
  std::u16string xml_name_;
  std::u16string log_folder_;
  std::u16string log_name_;
  // The log file's path as the C library takes it, made when the folder or
  // the name changes.
  std::string log_path_;
  CLocale locale_;
  std::u16string variants_[6];
  bool variants_built_ = false;
  // The variants as UTF-8, as the lookup's expressions take them.
  std::string variants_utf8_[6];
};

class XmlResAccessor {
 public:
  // (resource path, text) -> text; applied to display texts when set.
  using TextHook = std::u16string (*)(const std::u16string& path, const std::u16string& text);

  // One of the process's ten accessors (0 to 9); null for any other index.
  static XmlResAccessor* GetInstance(int index);
  // Releases the loaded documents of all ten accessors.
  static void UnloadAll();

  XmlResAccessor() = default;
  virtual ~XmlResAccessor() = default;
  XmlResAccessor(const XmlResAccessor&) = delete;
  XmlResAccessor& operator=(const XmlResAccessor&) = delete;

  virtual bool Load(std::u16string_view folder, std::u16string_view name, const CLocale& locale);
  virtual bool Load(std::u16string_view folder, std::u16string_view name);
  virtual bool SetLogFolder(std::u16string_view folder);
  virtual void SetImageFolder(std::u16string_view folder) { image_folder_ = folder; }
  // Folder joined with name + ".xml".
  virtual std::u16string GetXmlPath();
  virtual std::u16string GetNamedValue(std::u16string_view key, std::u16string_view name, int text_mode,
                                       int log_missing);
  virtual std::u16string GetText(std::u16string_view path, int text_mode, int log_missing);
  virtual std::u16string GetAttributeText(std::u16string_view key, int kind, std::u16string_view os, int index);
  // "Win", then "Com"; the font kinds then from the parent keys.
  virtual std::u16string GetAttribute(std::u16string_view key, int kind, int index);
  // Ends with "/".
  virtual std::u16string GetImageFolder();
  virtual std::u16string GetLogFolder() { return log_folder_; }
  virtual void SetSkipName(std::u16string_view text) { skip_name_ = text; }
  virtual std::u16string& GetSkipName() { return skip_name_; }
  virtual int WriteLog(std::u16string_view text) { return manager_.WriteLog(text); }
  // key " : " element name " : " message.
  virtual int ReportFormatError(std::u16string_view key, int kind, std::u16string_view message);
  // The window's text when first asked.
  virtual std::u16string GetInitialText(ui::HWND window);
  virtual bool ForgetWindow(ui::HWND window);

  bool EnsureDocument() { return true; }
  static std::u16string GetAttributeName(int kind);
  static int GetTextMode(int kind);

  void SetTextHook(TextHook hook) { text_hook_ = hook; }
  bool Loaded() const { return manager_.Loaded(); }
  const CLocale& Locale() const { return manager_.Locale(); }

 private:
  std::u16string image_folder_;
  std::u16string skip_name_;
  std::u16string log_folder_;
  // Windows of several UI threads (a busy box beside a page) meet here.
  std::mutex initial_texts_lock_;
  std::map<ui::HWND, std::u16string> initial_texts_;
  XmlLocalizeManager manager_;
  TextHook text_hook_ = nullptr;
};

// The accessor the toolkit reads from (instance 0).
XmlResAccessor& Resources();

// The key of the window: initial texts of it and its ancestors up to its
// dialog, outermost first, joined with ".".
std::u16string GetResourceKey(ui::HWND window);
std::u16string GetTooltipText(ui::HWND window);
// Tooltips of the window on unless its TooltipStyle is "Manual".
void ApplyTooltipStyle(ui::HWND window, bool have_tips);
// Eleven image paths from the window's Image, repeated cyclically.
bool GetImagePaths(ui::HWND window, std::u16string (&paths)[kImagePathCount]);
bool GetImagePathsFrom(std::u16string_view value, std::u16string* paths, int count);

}  // namespace zel::uikit
