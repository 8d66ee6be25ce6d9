#include "driver/settingsapi/presets/preset_list.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::int32_t kContent = 90;
constexpr char kListSection[] = "PicPresetList";
constexpr char kHeaderSection[] = "Header";

// Profile results as API codes, as the export frame maps utility codes.
std::int32_t UtilCode(std::int32_t code) {
  switch (code) {
    case 0: return 0;
    case 1: return 4;
    case 2: return 5;
    case 3: return 6;
    case 5: return 1;
    case 6: return 3;
    case 7: return 2;
    default: return 100;
  }
}

// Decimal as the C library's integer conversion reads it: text that is no
// number gives 0.
std::int32_t Decimal(const std::string& text) {
  return static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// Decimal, 0x hexadecimal or leading-0 octal; the whole text a number
// within 32 bits.
bool CodeNumber(const std::string& text, std::uint32_t* out) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || static_cast<unsigned char>(text[0]) <= ' ') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || end != text.c_str() + text.size() || v > 0xFFFFFFFFull) return false;
  *out = static_cast<std::uint32_t>(v);
  return true;
}

struct Lookup {
  NvUtilProfileFile& profile;
  const std::string& section;
  std::int32_t code = 0;

  // found false when the key is missing; code set on a utility failure.
  bool Get(const char* key, NvUtilValues* values) {
    bool found = false;
    const std::int32_t r = profile.GetValues(section, key, values, &found);
    if (r != 0) {
      code = UtilCode(r);
      return false;
    }
    return found;
  }
};

// A required single value: 90 when missing or without a value.
std::int32_t Single(Lookup& look, const char* key, std::string* value) {
  NvUtilValues values;
  if (!look.Get(key, &values)) return look.code != 0 ? look.code : kContent;
  if (values.empty()) return kContent;
  *value = values.front();
  return 0;
}

template <std::size_t N>
std::int32_t List(Lookup& look, const char* key, std::int16_t* count, std::int32_t (&out)[N]) {
  NvUtilValues values;
  if (!look.Get(key, &values)) return look.code != 0 ? look.code : kContent;
  if (values.size() > N) return kContent;
  *count = static_cast<std::int16_t>(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) out[i] = Decimal(values[i]);
  return 0;
}

std::int32_t ReadItem(NvUtilProfileFile& profile, const std::string& section, std::int32_t number,
                      PicPresetItem* item) {
  Lookup look{profile, section};
  std::string text;
  std::int32_t r = Single(look, "PresetID", &text);
  if (r != 0) return r;
  item->preset_id = Decimal(text);
  if (item->preset_id != number || item->preset_id < 0) return kContent;
  if ((r = Single(look, "PresetName", &text)) != 0) return r;
  PicPresetCopyText(item->name, text);
  if ((r = Single(look, "PresetType", &text)) != 0) return r;
  item->preset_type = Decimal(text);

  NvUtilValues values;
  if (look.Get("CodeNo", &values)) {
    if (values.empty() || !CodeNumber(values.front(), &item->code_no)) return kContent;
  } else if (look.code != 0) {
    return look.code;
  }

  struct Field {
    const char* key;
    PicPresetValue* value;
  };
  const Field singles[] = {{"ColorSetting", &item->colour},
                           {"PaperID", &item->paper},
                           {"RollPaperHeight", &item->roll_length},
                           {"ColorManagementMode", &item->colour_management},
                           {"Source", &item->source}};
  for (const Field& f : singles) {
    if ((r = Single(look, f.key, &text)) != 0) return r;
    f.value->value = Decimal(text);
    f.value->given = 1;
  }
  // A roll length of 0 means none.
  item->roll_length.given = item->roll_length.value != 0 ? 1 : 0;

  item->bidirectional.given = 1;
  item->bidirectional.value = 3;
  values.clear();
  if (look.Get("Bidirectional", &values)) {
    if (values.empty()) return kContent;
    item->bidirectional.value = Decimal(values.front());
  } else if (look.code != 0) {
    return look.code;
  }

  if ((r = List(look, "MediaID", &item->media_count, item->media)) != 0) return r;
  if ((r = List(look, "SourceOption", &item->source_option_count, item->source_options)) != 0) return r;
  if ((r = List(look, "AutoCutMode", &item->cut_mode_count, item->cut_modes)) != 0) return r;
  if ((r = List(look, "Priority", &item->priority_count, item->priorities)) != 0) return r;
  return 0;
}

}  // namespace

void PicPresetCopyText(char (&field)[256], const std::string& text) {
  const std::size_t n = text.size() < 255 ? text.size() : 255;
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

std::int32_t PicPresetReadItem(NvUtilProfileFile& profile, const std::string& section, std::int32_t number,
                               PicPresetItem* item) {
  try {
    return ReadItem(profile, section, number, item);
  } catch (const std::bad_alloc&) {
    return 4;
  } catch (...) {
    return 100;
  }
}

std::int32_t PicPresetReadList(NvUtilProfileFile& profile, std::vector<PicPresetListEntry>* entries,
                               std::vector<PicPresetItem>* presets) {
  try {
    entries->clear();
    presets->clear();
    bool has = false;
    std::int32_t r = profile.BeginKeys(kListSection, &has);
    if (r != 0) return UtilCode(r);
    if (!has) return 0;
    std::vector<std::string> sections;
    for (bool end = false; !end;) {
      std::string key;
      NvUtilValues values;
      r = profile.NextKey(&key, &values, &end);
      if (r != 0) return UtilCode(r);
      if (values.empty()) return kContent;
      PicPresetListEntry entry;
      entry.number = Decimal(key);
      PicPresetCopyText(entry.key, key);
      PicPresetCopyText(entry.section, values.front());
      entries->push_back(entry);
      sections.push_back(values.front());
    }
    presets->resize(entries->size());
    for (std::size_t i = 0; i < entries->size(); ++i) {
      r = ReadItem(profile, sections[i], (*entries)[i].number, &(*presets)[i]);
      if (r != 0) return r;
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return 4;
  } catch (...) {
    return 100;
  }
}

bool PicPresetLocationFits(std::int32_t location, std::uint16_t language) {
  const std::uint16_t primary = language & 0x3FF, sub = language >> 10;
  switch (primary) {
    case 0x04: return location == (sub == 1 ? 12 : 11);  // Chinese
    case 0x07: return location == 7;                     // German
    case 0x09: return location == 2 || location == 3;    // English
    case 0x0A: return location == 8 || location == 15;   // Spanish
    case 0x0C: return location == (language >= 0x0C00 && language <= 0x0FFF ? 14 : 5);  // French
    case 0x10: return location == 6;                     // Italian
    case 0x11: return location == 1;                     // Japanese
    case 0x12: return location == 13;                    // Korean
    case 0x13: return location == 4;                     // Dutch
    case 0x16: return location == (sub == 1 ? 16 : 9);   // Portuguese
    case 0x19: return location == 10;                    // Russian
    default: return false;
  }
}

std::int32_t PicPresetMerge(NvUtilProfileFile& driver, NvUtilProfileFile& user) {
  try {
    auto& target = driver.Sections();
    for (const auto& [name, keys] : user.Sections()) {
      if (name == kHeaderSection) continue;
      auto at = target.find(name);
      for (const auto& [key, values] : keys) {
        if (at != target.end() && at->second.count(key)) return 2;
        if (at == target.end()) at = target.emplace(name, NvUtilProfileFile::KeyMap{}).first;
        at->second.emplace(key, values);
      }
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return 4;
  } catch (...) {
    return 100;
  }
}
