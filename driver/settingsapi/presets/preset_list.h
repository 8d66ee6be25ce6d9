#pragma once
// The preset list file: its parsed presets and the records handed to an
// application. The reader here works on parsed profile content only (no
// instance, no files), so it can be fed outside bytes directly.
//
// Results are the API's codes: 0 done, 90 content that cannot be used,
// 4 out of memory, or a utility code mapped as the export frame maps it.
#include <cstdint>
#include <string>
#include <vector>

#include "driver/settingsapi/util/nv_util.h"

#pragma pack(push, 1)

// The caller's selection record.
struct PicPresetSelection {
  std::int32_t source_kind;
  std::int32_t source_option;
  std::int32_t paper_id;
  std::int32_t preset_type;
  std::int32_t colour;
  std::int32_t user_only;
  std::uint8_t reserved[128];
};

// Preset records handed to the caller; bytes not named are 0.
struct PicPresetRecordA {
  std::int32_t preset_id;
  char name[256];
  char message[1024];
  std::uint8_t tail[20];
};
struct PicPresetRecordW {
  std::int32_t preset_id;
  char16_t name[256];
  char16_t message[1024];
  std::uint8_t tail[40];
};

#pragma pack(pop)

static_assert(sizeof(PicPresetSelection) == 152);
static_assert(sizeof(PicPresetRecordA) == 1304 && offsetof(PicPresetRecordA, message) == 260);
static_assert(sizeof(PicPresetRecordW) == 2604 && offsetof(PicPresetRecordW, message) == 516);

struct PicPresetListEntry {
  std::int32_t number = 0;
  char key[256] = {};
  char section[256] = {};
};

// A value with its given flag.
struct PicPresetValue {
  std::int32_t given = 0;
  std::int32_t value = 0;
};

struct PicPresetItem {
  static constexpr std::size_t kMaxMedia = 30, kMaxSourceOptions = 4, kMaxCutModes = 6, kMaxPriorities = 4;

  std::int32_t usable = 0;
  std::int32_t tested = 0;
  char message[1024] = {};
  std::int32_t preset_id = 0;
  std::int32_t position = -1;
  char name[256] = {};
  std::int32_t preset_type = 0;
  std::uint32_t code_no = 0;
  PicPresetValue colour;
  PicPresetValue paper;
  PicPresetValue roll_length;
  PicPresetValue colour_management;
  PicPresetValue source;
  PicPresetValue bidirectional;
  std::int16_t media_count = 0;
  std::int32_t media[kMaxMedia] = {};
  std::int16_t source_option_count = 0;
  std::int32_t source_options[kMaxSourceOptions] = {};
  std::int16_t cut_mode_count = 0;
  std::int32_t cut_modes[kMaxCutModes] = {};
  std::int16_t priority_count = 0;
  std::int32_t priorities[kMaxPriorities] = {};
  std::int32_t media1 = 0;
  std::int32_t item10 = 0;
  std::int32_t roll_media = 0;
  char16_t wide_name[256] = {};
  char16_t wide_message[1024] = {};
};

// The first 255 bytes of a text into a 256-byte field.
void PicPresetCopyText(char (&field)[256], const std::string& text);

// Reads the "PicPresetList" entries and each entry's preset section, in
// the list's key order. No list or an empty one: 0 with nothing read.
std::int32_t PicPresetReadList(NvUtilProfileFile& profile, std::vector<PicPresetListEntry>* entries,
                               std::vector<PicPresetItem>* presets);

// One preset section into a preset (number: its list key's number).
std::int32_t PicPresetReadItem(NvUtilProfileFile& profile, const std::string& section, std::int32_t number,
                               PicPresetItem* item);

// Whether a "Location" number fits a user's default language (LANGID).
bool PicPresetLocationFits(std::int32_t location, std::uint16_t language);

// Adds every key of the user content to the driver content (the user's
// "Header" left out): 0, or 2 when a section of the driver content
// already holds one of the keys; a utility code otherwise.
std::int32_t PicPresetMerge(NvUtilProfileFile& driver, NvUtilProfileFile& user);
