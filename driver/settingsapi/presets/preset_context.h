#pragma once
// The preset side of a bound preset instance: the preset list reader over
// the driver's list file and a user file, the selection of the presets that
// fit the caller and the printer, their reads and their apply.
// Results are the API's codes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/settingsapi/presets/preset_list.h"
#include "driver/settingsapi/util/nv_util.h"

class PicInstance;

// The driver's preset list with a user file's presets merged in.
class CPicPresetTxt : public NvUtilProfileFile {
 public:
  static constexpr std::size_t kPathChars = 261;
  CPicPresetTxt(PicInstance* instance, const std::u16string& user_path);
  ~CPicPresetTxt() override;

  // 0, or the first failure: 1 user file missing, 2 a key in both files,
  // 4 out of memory, or a read or parse code.
  std::int32_t Load();
  NvUtilProfileFile& UserHeader() { return user_header_; }

 private:
  std::int32_t ReadInto(NvUtilProfileFile* profile, const char16_t* path);

  char16_t user_path_[kPathChars] = {};
  std::int32_t loaded_ = 1;
  NvUtilProfileFile user_header_;
  PicInstance* instance_;
};

class PicPresetContext {
 public:
  explicit PicPresetContext(PicInstance* instance);
  ~PicPresetContext();
  PicPresetContext(const PicPresetContext&) = delete;
  PicPresetContext& operator=(const PicPresetContext&) = delete;

  std::int32_t Select(const PicPresetSelection& selection, const std::u16string& user_path, std::int32_t mode,
                      std::int32_t* count);
  std::int32_t GetByIndex(PicPresetRecordA* out, std::int32_t position);
  std::int32_t GetByIndexW(PicPresetRecordW* out, std::int32_t position);
  std::int32_t GetById(PicPresetRecordA* out, std::int32_t id);
  std::int32_t GetByIdW(PicPresetRecordW* out, std::int32_t id);
  // The array position of the usable preset with that index: 8 without a
  // mode-1 list or when it is stale, 12 when there is none.
  std::int32_t FindByIndex(std::int32_t position, std::size_t* at);
  std::int32_t ApplyByPosition(std::size_t at, std::int32_t orientation);
  std::int32_t SetById(std::int32_t id, std::int32_t orientation);
  // Tests or applies one preset on the instance's live settings.
  std::int32_t ApplyPreset(PicPresetItem* preset, std::int32_t orientation, std::int32_t keep_source);

  PicInstance* instance;
  std::unique_ptr<CPicPresetTxt> reader;
  PicPresetSelection selection{};
  std::int32_t captured_colour = -1;
  std::int32_t user_only = 0;
  std::int32_t mode = 2;
  std::vector<PicPresetListEntry> entries;
  std::int32_t usable_count = 0;
  std::int32_t preset_count = 0;
  std::vector<PicPresetItem> presets;
  std::int32_t status_a = -1;
  std::int32_t status_b = -1;

 private:
  std::int32_t LoadList();
  void KeepBest();
  void ReadStatus(std::int32_t* a, std::int32_t* b);
  bool Stale();
  std::int32_t FindById(std::int32_t id, std::size_t* at);
};
