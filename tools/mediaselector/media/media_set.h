#pragma once
// MediaSelector's paper sets: "ZELPTTable.xml" beside the program, read
// once into memory. Sets of papers for the panel's four LED positions and,
// per paper source (roll), the papers that source takes. Never written.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "maintenance/uikit/locale.h"

class CZELCommonStrings;
class CMediaProperty;

inline constexpr const char* kMediaSetFile = "ZELPTTable.xml";
// Raised by the lookups for an unknown set, group or roll.
inline constexpr int kMediaSetUnknown = -1004;
inline constexpr std::int32_t kLanguageEnglish = 0x10000;
inline constexpr std::int32_t kLanguageJapanese = 0x20000;

class CMediaSet {
 public:
  struct Group {
    std::int32_t id = 0;
    std::vector<std::int32_t> media;
  };
  struct Set {
    std::u16string name;
    std::int32_t id = 0;
    std::vector<Group> groups;
  };

  // The file of the program's folder in the user's language.
  CMediaSet();
  // The file of that folder; the language from that locale.
  CMediaSet(const std::filesystem::path& folder, const zel::uikit::CLocale& locale);
  virtual ~CMediaSet();
  CMediaSet(const CMediaSet&) = delete;
  CMediaSet& operator=(const CMediaSet&) = delete;

  // Run by the constructor; IsLoaded tells the result.
  void Load();
  bool IsLoaded() const { return loaded_; }
  std::int32_t Language() const { return language_; }

  // These raise the int kMediaSetUnknown for an unknown set or group.
  std::u16string GetSetName(std::int32_t set_id);
  // -1 when the group has no entry at that index.
  std::int32_t GetMediaID(std::int32_t set_id, std::int32_t group_id, std::size_t index);
  // Empty when the group has no entry at that index.
  std::u16string GetMediaName(std::int32_t set_id, std::int32_t group_id, std::size_t index);
  // Raises kMediaSetUnknown for an unknown roll.
  bool IsMediaInRoll(std::int32_t roll_id, std::int32_t media_id);
  // A set without groups, its ID one above the largest present (0 first).
  std::int32_t AddSet(const std::u16string& name);
  // An empty group whose ID is the number of groups the set had.
  std::int32_t AddGroup(std::int32_t set_id);
  Set& FindSet(std::int32_t set_id);
  Group& FindGroup(std::int32_t set_id, std::int32_t group_id);

  // The name of a media ID in the UI language; empty when unknown.
  std::u16string MediaName(std::int32_t media_id);

  // The sets in file order; the dialog erases one by its position.
  std::vector<Set>& Sets() { return sets_; }
  const std::map<std::int32_t, std::vector<std::int32_t>>& Rolls() const { return rolls_; }

 private:
  int Read();

  bool loaded_ = false;
  std::filesystem::path folder_;
  std::int32_t language_ = kLanguageEnglish;
  std::vector<Set> sets_;
  std::unique_ptr<CZELCommonStrings> strings_;
  std::unique_ptr<CMediaProperty> media_;
  std::map<std::int32_t, std::vector<std::int32_t>> rolls_;
};
