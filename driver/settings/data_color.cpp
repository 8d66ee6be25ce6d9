// The settings object's colour management: the profile lists of the colour
// directory, the short form of profile names in the record, default and
// current profiles, repair and choice of the record's pairs, the four
// colour-management modes and the profile path queries.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/profile_tags.h"
#include "driver/support/safe_text.h"
#include "platform/code_page.h"
#include "platform/color/color_profile.h"
#include "platform/private_profile.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using zel::color::Sig;

constexpr std::uint32_t kDefaultMark = 0x001;
constexpr std::uint32_t kStandardInput = 0x002;
constexpr std::uint32_t kSrgb = 0x004;
constexpr std::uint32_t kChosen = 0x008;
constexpr std::uint32_t kMedia = 0x010;
constexpr std::uint32_t kCallerMark = 0x020;
constexpr std::uint32_t kLut = 0x040;
constexpr std::uint32_t kDriverTag = 0x080;
constexpr std::uint32_t kInputClass = 0x100;
constexpr std::uint32_t kOutputClass = 0x200;
constexpr std::uint32_t kThisDriver = 0x400;

// The record's colour-management flag word.
constexpr std::uint32_t kAnyProfile = 0x04;
constexpr std::uint32_t PairInForce(int k) { return 0x08u << (k - 1); }
constexpr std::uint32_t AutoChosen(int k) { return 0x40u << (k - 1); }

constexpr char16_t kSrgbName[] = u"sRGB Color Space Profile.icm";
constexpr char16_t kAdobeName[] = u"AdobeRGB1998.icc";
constexpr char16_t kColorMatchName[] = u"ColorMatchRGB.icc";

bool SameName(const char16_t* a, const char16_t* b) {
  return zel::EqualsNoCase(std::u16string_view(a, zel::U16Len(a, 260)), std::u16string_view(b, zel::U16Len(b, 260)));
}

bool HasExtension(const std::u16string& name, const char16_t* ext) {
  const std::size_t dot = name.rfind(u'.');
  return dot != std::u16string::npos && zel::EqualsNoCase(std::u16string_view(name).substr(dot), ext);
}

// Profile files of the colour directory in file-name order.
std::vector<std::u16string> ProfileFiles() {
  std::vector<std::u16string> names;
  std::error_code ec;
  fs::directory_iterator it(zel::color::ColorDirectory(), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_directory(type_ec)) continue;
    std::u16string name = zel::ToUtf16(it->path().filename().string());
    if (name.size() >= 260 || !zel::color::IsPlainProfileName(name)) continue;
    if (HasExtension(name, u".camp") || HasExtension(name, u".gmmp")) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::uint64_t DateKey(const CData::ProfileEntry& e) {
  // Year and month, then the day (the high half of the second word).
  return (std::uint64_t{e.date[0]} << 16) | (e.date[1] >> 16);
}

bool HasMedia(const CData::ProfileEntry& e, std::int32_t kind) {
  return std::find(std::begin(e.media), std::end(e.media), kind) != std::end(e.media);
}

}  // namespace

// ---- Lists ----

int CData::EnsureProfileLists(int with_descriptions) {
  if (!input_profiles_.empty() || !output_profiles_.empty()) return 3;
  try {
    std::vector<ProfileEntry> all;
    for (const std::u16string& name : ProfileFiles()) {
      auto profile = zel::color::ColorProfile::Open(zel::color::ColorDirectory() / zel::PathFromU16(name));
      if (!profile || !profile->Valid()) continue;
      ProfileEntry entry;
      zel::U16Copy(entry.name, 260, name);
      if (name.size() <= 12) {
        zel::U16Copy(entry.short_name, 16, name);
      } else if (EnsureLoaded()) {
        // No 8.3 names here: a long name is stored under its key.
        GetProfileNameKey(entry.name, entry.short_name, 16);
      }
      ReadProfile(*profile, &entry, with_descriptions);
      all.push_back(entry);
    }
    if (all.empty()) return 0;
    for (const ProfileEntry& e : all) {
      if (e.flags & kInputClass) input_profiles_.push_back(e);
      if (e.flags & kOutputClass) output_profiles_.push_back(e);
    }
  } catch (const std::bad_alloc&) {
    input_profiles_.clear();
    output_profiles_.clear();
    return 0;
  }
  ChooseDefaultOutputProfile();
  CUcf::Save(1);
  return with_descriptions == 1 ? 1 : 2;
}

void CData::ReadProfile(const zel::color::ColorProfile& profile, ProfileEntry* entry, int with_descriptions) {
  const zel::color::ProfileHeader& h = profile.Header();
  if (h.signature == zel::color::kSigAcsp) {
    entry->flags |= kInputClass;
    entry->date[0] = (std::uint32_t{h.date.year} << 16) | h.date.month;
    entry->date[1] = (std::uint32_t{h.date.day} << 16) | h.date.hour;
    entry->date[2] = (std::uint32_t{h.date.minute} << 16) | h.date.second;
    if (h.device_class == zel::color::kClassPrinter) entry->flags |= kOutputClass;
  }
  ReadProfileLutTag(&profile, entry, nullptr);

  std::vector<std::uint8_t> tag;
  if (profile.ReadTag(Sig("drvn"), &tag)) {
    entry->flags |= kDriverTag;
    if (zel::drv::icc::DriverTagNames(tag, std::u16string_view(GetDmModelName(), zel::U16Len(GetDmModelName(), 32))))
      entry->flags |= kThisDriver;
    if (profile.ReadTag(Sig("mdea"), &tag)) {
      entry->flags |= kMedia;
      zel::drv::icc::MediaTagKinds(tag, entry->media);
      if (entry->flags & kThisDriver) entry->flags |= kChosen | kDefaultMark;
    }
  }
  if (with_descriptions == 1) ReadProfileDescription(&profile, entry->description, 260);
  if (SameName(entry->name, kSrgbName)) {
    entry->flags |= kStandardInput | kSrgb;
  } else if (SameName(entry->name, kAdobeName) || SameName(entry->name, kColorMatchName)) {
    entry->flags |= kStandardInput;
  }
}

std::uint32_t CData::ReadProfileDescription(const zel::color::ColorProfile* profile, char16_t* buffer,
                                            std::uint32_t capacity) {
  std::vector<std::uint8_t> tag;
  if (profile == nullptr || !profile->ReadTag(Sig("desc"), &tag)) return 0;
  std::u16string text;
  const std::uint32_t length = zel::drv::icc::DescriptionText(tag, buffer != nullptr ? &text : nullptr);
  if (length != 0 && buffer != nullptr) zel::drv::SafeCopyW(buffer, capacity, text.c_str());
  return length;
}

int CData::ReadProfileLutTag(const zel::color::ColorProfile* profile, ProfileEntry* entry, std::uint16_t* value) {
  std::vector<std::uint8_t> tag;
  if (profile == nullptr || !profile->ReadTag(Sig("LUTI"), &tag) || !zel::drv::icc::LutTagValue(tag, value)) return 0;
  if (entry != nullptr) entry->flags |= kLut;
  return 1;
}

void CData::ChooseDefaultOutputProfile() {
  const auto rule = [&](std::uint32_t need, std::uint32_t without) {
    int best = -1;
    for (std::size_t i = 0; i < output_profiles_.size(); ++i) {
      const ProfileEntry& e = output_profiles_[i];
      if ((e.flags & need) != need || (e.flags & without)) continue;
      // Later in the list wins on equal dates.
      if (best < 0 || DateKey(e) >= DateKey(output_profiles_[best])) best = static_cast<int>(i);
    }
    return best;
  };
  int winner = rule(kThisDriver | kLut, kMedia);
  if (winner < 0) winner = rule(kThisDriver, kMedia);
  if (winner < 0) winner = rule(kLut, kDriverTag);
  if (winner >= 0) output_profiles_[winner].flags |= kChosen | kDefaultMark;
}

std::uint32_t CData::GetInputProfileCount(int ensure) {
  if (ensure == 1) EnsureProfileLists(0);
  return static_cast<std::uint32_t>(input_profiles_.size());
}

std::uint32_t CData::GetOutputProfileCount(int ensure) {
  if (ensure == 1) EnsureProfileLists(0);
  return static_cast<std::uint32_t>(output_profiles_.size());
}

int CData::GetInputProfileName(std::uint32_t index, char16_t* buffer, std::uint32_t capacity, int ensure) {
  if (ensure == 1) EnsureProfileLists(0);
  if (buffer == nullptr || index >= input_profiles_.size()) return 0;
  return zel::drv::SafeCopyW(buffer, capacity, input_profiles_[index].name) == zel::drv::kSOk ? 1 : 0;
}

int CData::GetOutputProfileName(std::uint32_t index, char16_t* buffer, std::uint32_t capacity, int ensure) {
  if (ensure == 1) EnsureProfileLists(0);
  if (buffer == nullptr || index >= output_profiles_.size()) return 0;
  return zel::drv::SafeCopyW(buffer, capacity, output_profiles_[index].name) == zel::drv::kSOk ? 1 : 0;
}

int CData::GetInputProfileDescription(std::uint32_t index, char16_t* buffer, std::uint32_t capacity) {
  EnsureProfileLists(1);
  if (buffer == nullptr || index >= input_profiles_.size()) return 0;
  return zel::drv::SafeCopyW(buffer, capacity, input_profiles_[index].description) == zel::drv::kSOk ? 1 : 0;
}

int CData::GetOutputProfileDescription(std::uint32_t index, char16_t* buffer, std::uint32_t capacity) {
  EnsureProfileLists(1);
  if (buffer == nullptr || index >= output_profiles_.size()) return 0;
  return zel::drv::SafeCopyW(buffer, capacity, output_profiles_[index].description) == zel::drv::kSOk ? 1 : 0;
}

int CData::TestInputProfileFlag(std::uint32_t index, std::uint32_t bits) {
  EnsureProfileLists(0);
  return index < input_profiles_.size() && (input_profiles_[index].flags & bits) ? 1 : 0;
}

int CData::TestOutputProfileFlag(std::uint32_t index, std::uint32_t bits) {
  EnsureProfileLists(0);
  return index < output_profiles_.size() && (output_profiles_[index].flags & bits) ? 1 : 0;
}

void CData::SetInputProfileFlag(std::uint32_t index, std::uint32_t bits, int on, int ensure) {
  if (ensure == 1) EnsureProfileLists(0);
  if (index >= input_profiles_.size()) return;
  input_profiles_[index].flags = on ? input_profiles_[index].flags | bits : input_profiles_[index].flags & ~bits;
}

void CData::SetOutputProfileFlag(std::uint32_t index, std::uint32_t bits, int on, int ensure) {
  if (ensure == 1) EnsureProfileLists(0);
  if (index >= output_profiles_.size()) return;
  output_profiles_[index].flags = on ? output_profiles_[index].flags | bits : output_profiles_[index].flags & ~bits;
}

int CData::FindEntry(const std::vector<ProfileEntry>& list, const char16_t* name) const {
  if (name == nullptr || name[0] == 0) return -1;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (SameName(list[i].name, name)) return static_cast<int>(i);
  return -1;
}

std::uint32_t CData::FindInputProfile(const char16_t* name) {
  EnsureProfileLists(0);
  const int i = FindEntry(input_profiles_, name);
  return i < 0 ? 0 : static_cast<std::uint32_t>(i);
}

std::uint32_t CData::FindOutputProfile(const char16_t* name) {
  EnsureProfileLists(0);
  const int i = FindEntry(output_profiles_, name);
  return i < 0 ? 0 : static_cast<std::uint32_t>(i);
}

int CData::GetInputProfileDescriptionByName(const char16_t* name, char16_t* buffer, std::uint32_t capacity) {
  EnsureProfileLists(1);
  const int i = FindEntry(input_profiles_, name);
  if (i < 0 || buffer == nullptr) return 0;
  return zel::drv::SafeCopyW(buffer, capacity, input_profiles_[i].description) == zel::drv::kSOk ? 1 : 0;
}

int CData::GetOutputProfileDescriptionByName(const char16_t* name, char16_t* buffer, std::uint32_t capacity) {
  EnsureProfileLists(1);
  const int i = FindEntry(output_profiles_, name);
  if (i < 0 || buffer == nullptr) return 0;
  return zel::drv::SafeCopyW(buffer, capacity, output_profiles_[i].description) == zel::drv::kSOk ? 1 : 0;
}

int CData::GetSrgbProfileIndex(std::uint32_t* index) {
  EnsureProfileLists(0);
  const int i = FindEntry(input_profiles_, kSrgbName);
  if (i < 0 || index == nullptr) return 0;
  *index = static_cast<std::uint32_t>(i);
  return 1;
}

int CData::GetAdobeRgbProfileIndex(std::uint32_t* index) {
  EnsureProfileLists(0);
  const int i = FindEntry(input_profiles_, kAdobeName);
  if (i < 0 || index == nullptr) return 0;
  *index = static_cast<std::uint32_t>(i);
  return 1;
}

int CData::GetColorMatchProfileIndex(std::uint32_t* index) {
  EnsureProfileLists(0);
  const int i = FindEntry(input_profiles_, kColorMatchName);
  if (i < 0 || index == nullptr) return 0;
  *index = static_cast<std::uint32_t>(i);
  return 1;
}

int CData::IsOutputProfileForCurrentPaper(std::uint32_t index) {
  EnsureProfileLists(0);
  if (index >= output_profiles_.size()) return 0;
  return HasMedia(output_profiles_[index], static_cast<std::int32_t>(Get336())) ? 1 : 0;
}

// ---- Names in the record ----

int CData::ShortenProfileName(char16_t* name) {
  if (name == nullptr || name[0] == 0) return 0;
  const std::u16string full(name, zel::U16Len(name, 260));
  if (!zel::color::IsPlainProfileName(full)) return 0;
  if (full.size() <= 12) return 1;
  char16_t key[16] = {};
  if (EnsureLoaded() && GetProfileNameKey(full.c_str(), key, 16)) {
    zel::drv::SafeCopyW(name, 260, key);
    return 1;
  }
  EnsureProfileLists(0);
  int i = FindEntry(output_profiles_, full.c_str());
  const std::vector<ProfileEntry>* list = &output_profiles_;
  if (i < 0) {
    i = FindEntry(input_profiles_, full.c_str());
    list = &input_profiles_;
  }
  if (i < 0 || (*list)[i].short_name[0] == 0) return 0;
  zel::drv::SafeCopyW(name, 260, (*list)[i].short_name);
  return 1;
}

int CData::ResolveProfileName(char16_t* name) {
  if (name == nullptr || name[0] == 0) return 0;
  const std::u16string short_form(name, zel::U16Len(name, 260));
  bool found = false;
  if (short_form.size() >= 4 && zel::EqualsNoCase(std::u16string_view(short_form).substr(0, 4), u"ECFN")) {
    char16_t full[260] = {};
    if (EnsureLoaded() && GetProfileName(short_form.c_str(), full) && full[0] != 0) {
      zel::drv::SafeCopyW(name, 260, full);
      found = true;
    } else {
      EnsureProfileLists(0);
      for (const auto* list : {&output_profiles_, &input_profiles_}) {
        for (const ProfileEntry& e : *list) {
          if (!found && SameName(e.short_name, short_form.c_str())) {
            zel::drv::SafeCopyW(name, 260, e.name);
            found = true;
          }
        }
      }
    }
  }
  // Anything naming a folder is no profile.
  if (!zel::color::IsPlainProfileName(std::u16string_view(name, zel::U16Len(name, 260)))) {
    name[0] = 0;
    return 0;
  }
  return 1;
}

int CData::GetProfileOf(CDevMode& record, int k, char16_t* name) {
  if (name == nullptr) return 0;
  const char16_t* field = nullptr;
  switch (k) {
    case 1: field = record.GetDmProfileName1(); break;
    case 2: field = record.GetDmProfileName2(); break;
    case 3: field = record.GetDmProfileName3(); break;
    case 4: field = record.GetDmProfileName4(); break;
    case 5: field = record.GetDmProfileName5(); break;
    case 6: field = record.GetDmProfileName6(); break;
    default: break;
  }
  std::memset(name, 0, 260 * sizeof(char16_t));
  if (field == nullptr) return 0;
  zel::U16Copy(name, 260, std::u16string_view(field, zel::U16Len(field, 16)));
  return ResolveProfileName(name);
}

int CData::SetProfileOf(CDevMode& record, int k, const char16_t* name) {
  char16_t short_form[260] = {};
  if (name != nullptr) zel::drv::SafeCopyW(short_form, 260, name);
  // A refused name is stored as no profile.
  if (!ShortenProfileName(short_form) && short_form[0] != 0 &&
      !zel::color::IsPlainProfileName(std::u16string_view(short_form, zel::U16Len(short_form, 260))))
    short_form[0] = 0;
  switch (k) {
    case 1: return record.SetDmProfileName1(short_form);
    case 2: return record.SetDmProfileName2(short_form);
    case 3: return record.SetDmProfileName3(short_form);
    case 4: return record.SetDmProfileName4(short_form);
    case 5: return record.SetDmProfileName5(short_form);
    case 6: return record.SetDmProfileName6(short_form);
    default: return 0;
  }
}

int CData::GetUserProfile(std::uint32_t index, int k, char16_t* name) {
  if (name == nullptr) return 0;
  name[0] = 0;
  std::uint8_t bytes[kDevModeSize] = {};
  if (!GetSettingDevmode(index, bytes, kDevModeSize)) return 0;
  CDevMode record(bytes);
  return GetProfileOf(record, k, name);
}

int CData::SetUserProfile(std::uint32_t index, int k, const char16_t* name, bool select) {
  std::uint8_t bytes[kDevModeSize] = {};
  if (!GetSettingDevmode(index, bytes, kDevModeSize)) return 0;
  CDevMode record(bytes);
  if (select && IsLutProfile(name) == 1) {
    if (k == 4) record.Set736(2);
    if (k == 5) record.Set740(2);
    if (k == 6) record.Set744(2);
  }
  const int result = SetProfileOf(record, k, name);
  return SetSettingDevmode(index, bytes, kDevModeSize) ? result : 0;
}

int CData::UserProfilesNeedRepair(std::uint32_t index) {
  std::uint8_t bytes[kDevModeSize] = {};
  if (!GetSettingDevmode(index, bytes, kDevModeSize)) return 0;
  CDevMode record(bytes);
  return NeedsRepair(record);
}

int CData::SetInputProfile1(const char16_t* name) {
  const int result = SetRecordProfile(1, name);
  if (GetDmColorManagementMode() == 2) {
    char16_t short_form[17] = {};
    CopyDmProfileName1(short_form, 17);
    SetDmProfileName2(short_form);
    SetDmProfileName3(short_form);
  }
  return result;
}

void CData::SetIcmIntentAll(std::uint32_t value) {
  Set736(value);
  SetDmICMIntent(value);
  if (GetDmColorManagementMode() == 2) {
    Set740(value);
    Set744(value);
  }
}

int CData::SelectOutputProfile(int k, const char16_t* name) {
  if (IsLutProfile(name) == 1) {
    if (k == 4) SetIcmIntentAll(2);
    if (k == 5) Set740(2);
    if (k == 6) Set744(2);
  }
  if (k != 4) return SetRecordProfile(k, name);
  const int result = SetRecordProfile(4, name);
  if (GetDmColorManagementMode() == 2) {
    const int automatic = TestBits748(AutoChosen(1));
    SetBits748(AutoChosen(2) | AutoChosen(3), automatic);
    SetRecordProfile(5, name);
    SetRecordProfile(6, name);
  }
  return result;
}

int CData::SelectOutputProfile4(const char16_t* name) { return SelectOutputProfile(4, name); }
int CData::SelectOutputProfile5(const char16_t* name) { return SelectOutputProfile(5, name); }
int CData::SelectOutputProfile6(const char16_t* name) { return SelectOutputProfile(6, name); }

// ---- Defaults, current profiles and tests ----

int CData::GetDefaultInputProfile(char16_t* buffer, std::uint32_t capacity) {
  if (buffer == nullptr || capacity == 0) return 0;
  buffer[0] = 0;
  EnsureProfileLists(0);
  if (input_profiles_.empty()) return 0;
  const ProfileEntry* pick = &input_profiles_.front();
  for (std::uint32_t bit : {kSrgb, kStandardInput}) {
    auto it = std::find_if(input_profiles_.begin(), input_profiles_.end(),
                           [&](const ProfileEntry& e) { return (e.flags & bit) != 0; });
    if (it != input_profiles_.end()) {
      pick = &*it;
      break;
    }
  }
  zel::drv::SafeCopyW(buffer, capacity, pick->name);
  return 1;
}

int CData::GetDefaultOutputProfile(char16_t* buffer, std::uint32_t capacity, int restrict_choice) {
  if (buffer == nullptr || capacity == 0) return 0;
  buffer[0] = 0;
  EnsureProfileLists(restrict_choice == 1 ? 1 : 0);
  const std::uint32_t mark = restrict_choice ? kDefaultMark : 0;
  const auto kind = static_cast<std::int32_t>(Get336());
  for (const ProfileEntry& e : output_profiles_) {
    if ((e.flags & (kChosen | kMedia | mark)) == (kChosen | kMedia | mark) && HasMedia(e, kind)) {
      zel::drv::SafeCopyW(buffer, capacity, e.name);
      return 1;
    }
  }
  for (const ProfileEntry& e : output_profiles_) {
    if ((e.flags & (kChosen | mark)) == (kChosen | mark) && !(e.flags & kMedia)) {
      zel::drv::SafeCopyW(buffer, capacity, e.name);
      return 1;
    }
  }
  for (const ProfileEntry& e : output_profiles_) {
    if (e.flags & kChosen) continue;
    if (TestBits748(kAnyProfile) || !restrict_choice || (e.flags & kDefaultMark)) {
      zel::drv::SafeCopyW(buffer, capacity, e.name);
      return 0;
    }
  }
  return 0;
}

int CData::GetCurrentInputProfile(char16_t* buffer, std::uint32_t capacity) {
  if (buffer == nullptr) return 0;
  char16_t name[260] = {};
  EnsureProfileLists(0);
  if (TestBits748(PairInForce(1)) && GetInputProfile1(name) && FindEntry(input_profiles_, name) >= 0) {
    return zel::drv::SafeCopyW(buffer, capacity, name) == zel::drv::kSOk ? 1 : 0;
  }
  return GetDefaultInputProfile(buffer, capacity);
}

int CData::GetCurrentOutputProfile(char16_t* buffer, std::uint32_t capacity) {
  if (buffer == nullptr) return 0;
  char16_t name[260] = {};
  EnsureProfileLists(0);
  if (TestBits748(PairInForce(1)) && GetOutputProfile4(name) && FindEntry(output_profiles_, name) >= 0) {
    zel::drv::SafeCopyW(buffer, capacity, name);
    return TestBits748(AutoChosen(1));
  }
  return GetDefaultOutputProfile(buffer, capacity, 1);
}

std::uint32_t CData::GetPair1Value() { return TestBits748(PairInForce(1)) ? Get736() : 2; }

int CData::IsSelectableOutputProfile(const char16_t* name, int restrict_choice) {
  EnsureProfileLists(0);
  const int i = FindEntry(output_profiles_, name);
  if (i < 0) return 0;
  const std::uint32_t f = output_profiles_[i].flags;
  return (f & kChosen) && (!restrict_choice || (f & kDefaultMark)) ? 1 : 0;
}

int CData::IsMediaOutputProfile(const char16_t* name) {
  EnsureProfileLists(0);
  const int i = FindEntry(output_profiles_, name);
  if (i < 0) return 0;
  const std::uint32_t f = output_profiles_[i].flags;
  return (f & kMedia) ? ((f & kCallerMark) ? 1 : 0) : 1;
}

int CData::IsLutProfile(const char16_t* name) {
  EnsureProfileLists(0);
  const int i = FindEntry(output_profiles_, name);
  if (i < 0) return 0;
  const std::uint32_t f = output_profiles_[i].flags;
  return (f & (kLut | kDriverTag)) && !(f & kMedia) ? 1 : 0;
}

int CData::HasPlainOutputProfile() {
  if (GetDmColorManagementMode() == 0 || !EnsureProfileLists(0)) return 0;
  for (int k = 1; k <= 3; ++k) {
    if (!TestBits748(PairInForce(k))) continue;
    char16_t name[260] = {};
    GetRecordProfile(k + 3, name);
    const int i = FindEntry(output_profiles_, name);
    if (i < 0) continue;
    const std::uint32_t f = output_profiles_[i].flags;
    if ((f & kMedia) || !(f & (kLut | kDriverTag))) return 1;
  }
  return 0;
}

bool CData::InputAcceptable(const CDevMode& record, const char16_t* name) {
  const int i = FindEntry(input_profiles_, name);
  return i >= 0 && (record.TestBits748(kAnyProfile) || (input_profiles_[i].flags & kStandardInput));
}

bool CData::PairAcceptable(CDevMode& record, int k) {
  char16_t output[260] = {}, input[260] = {};
  GetProfileOf(record, k + 3, output);
  const int o = FindEntry(output_profiles_, output);
  if (o < 0) return false;
  const bool marked = (output_profiles_[o].flags & kDefaultMark) != 0;
  if (record.TestBits748(kAnyProfile) ? (record.TestBits748(AutoChosen(k)) && !marked) : !marked) return false;
  GetProfileOf(record, k, input);
  return InputAcceptable(record, input);
}

int CData::NeedsRepair(CDevMode& record) {
  if (record.GetDmColorManagementMode() == 0) return 0;
  if (!EnsureProfileLists(0)) return 1;
  for (int k = 1; k <= 3; ++k)
    if (record.TestBits748(PairInForce(k)) && !PairAcceptable(record, k)) return 1;
  return 0;
}

int CData::ProfilesNeedRepair() { return NeedsRepair(*this); }

int CData::RepairInputProfiles() {
  EnsureProfileLists(1);
  int result = 0;
  for (int k = 1; k <= 3; ++k) {
    char16_t name[260] = {};
    if (TestBits748(PairInForce(k))) {
      GetRecordProfile(k, name);
      if (name[0] != 0 && InputAcceptable(*this, name)) continue;
      GetDefaultInputProfile(name, 260);
    }
    result = k == 1 ? SetInputProfile1(name) : SetRecordProfile(k, name);
  }
  return result;
}

int CData::ChooseOutputProfiles(int with_descriptions) {
  EnsureProfileLists(with_descriptions);
  char16_t chosen[260] = {};
  const int v = GetDefaultOutputProfile(chosen, 260, with_descriptions);
  int result = 0;
  for (int k = 1; k <= 3; ++k) {
    if (!TestBits748(PairInForce(k))) {
      SetBits748(AutoChosen(k), 0);
      result = SetRecordProfile(k + 3, u"");
      continue;
    }
    char16_t name[260] = {};
    GetRecordProfile(k + 3, name);
    const int i = FindEntry(output_profiles_, name);
    bool replace = name[0] == 0 || i < 0 || TestBits748(AutoChosen(k));
    if (!replace && !TestBits748(kAnyProfile)) {
      const std::uint32_t f = output_profiles_[i].flags;
      replace = !((f & kDefaultMark) && !(f & kChosen));
    }
    if (!replace) continue;
    SetBits748(AutoChosen(k), v);
    result = SelectOutputProfile(k + 3, chosen);
  }
  return result;
}

// ---- Modes ----

int CData::SetColorManagementMode0(int) {
  SetDmColorManagementMode(0);
  SetDmICMMethod(3);
  return 1;
}

int CData::SwitchColorManagementMode(std::uint32_t mode, int with_descriptions) {
  if (GetDmColorManagementMode() == mode) return static_cast<int>(mode);
  Set344(1);
  SetDmColorManagementMode(mode);
  if (mode == 1) {
    SetDmICMMethod(2);
    SetBits748(PairInForce(1), 1);
    SetBits748(PairInForce(2) | PairInForce(3) | kAnyProfile, 0);
  } else if (mode == 2) {
    SetDmICMMethod(3);
    SetBits748(PairInForce(1) | PairInForce(2) | PairInForce(3), 1);
    SetDmProfileName2(u"");
    SetDmProfileName3(u"");
    SetBits748(AutoChosen(2) | AutoChosen(3), 0);
    SetDmProfileName5(u"");
    SetDmProfileName6(u"");
  } else {
    SetDmICMMethod(3);
    SetBits748(PairInForce(1), 1);
    SetBits748(PairInForce(2) | PairInForce(3), 0);
  }
  EnsureProfileLists(with_descriptions);
  RepairInputProfiles();
  ChooseOutputProfiles(with_descriptions);
  SetItem(12, GetDefaultSubMode());
  Set340(1);
  // The media type is the code of the current paper kind's record.
  std::uint32_t kinds = 0;
  if (GetPaperKindCount(&kinds)) {
    for (std::uint32_t i = 0; i < kinds; ++i) {
      std::uint32_t kind = 0;
      if (GetPaperKindDword0(static_cast<std::uint16_t>(i), &kind) && kind == Get336()) {
        SetDmMediaType(kind);
        break;
      }
    }
  }
  return 1;
}

// ---- Paths ----

int CData::CopyProfilePath(const ProfileEntry& entry, char16_t* buffer, std::uint32_t* size) {
  const std::u16string path =
      zel::ToUtf16((zel::color::ColorDirectory() / zel::PathFromU16(entry.name)).string());
  const std::uint32_t n = static_cast<std::uint32_t>(zel::AnsiByteCount(path)) + 1;
  if (buffer == nullptr) {
    *size = n + 1;
    return 1;
  }
  if (n >= *size) return 0;
  zel::drv::SafeCopyW(buffer, *size, path.c_str());
  return 1;
}

int CData::GetProfilePathForPaper(std::int32_t paper_kind, char16_t* buffer, std::uint32_t* size) {
  if (size == nullptr) return 0;
  EnsureProfileLists(0);
  for (const ProfileEntry& e : output_profiles_)
    if ((e.flags & kChosen) && (e.flags & kMedia) && HasMedia(e, paper_kind)) return CopyProfilePath(e, buffer, size);
  for (const ProfileEntry& e : output_profiles_)
    if ((e.flags & kChosen) && !(e.flags & kMedia)) return CopyProfilePath(e, buffer, size);
  return 0;
}

int CData::GetIccProfilePathForMedia(std::int32_t paper_kind, char16_t* buffer, std::uint32_t* size) {
  if (size == nullptr) return 2;
  std::uint32_t kinds = 0;
  bool listed = false;
  if (GetPaperKindCount(&kinds)) {
    for (std::uint32_t i = 0; i < kinds && !listed; ++i) {
      std::uint32_t kind = 0;
      listed = GetPaperKindDword0(static_cast<std::uint16_t>(i), &kind) && kind == static_cast<std::uint32_t>(paper_kind) &&
               TestPaperKindDword8(static_cast<std::uint16_t>(i), 0x800);
    }
  }
  if (!listed) return 1;
  EnsureProfileLists(0);
  for (const ProfileEntry& e : output_profiles_)
    if ((e.flags & kChosen) && (e.flags & kMedia) && HasMedia(e, paper_kind))
      return CopyProfilePath(e, buffer, size) ? 0 : 3;
  return 2;
}

int CData::GetDefaultIccProfilePath(char16_t* buffer, std::uint32_t* size) {
  if (size == nullptr) return 2;
  EnsureProfileLists(0);
  for (const ProfileEntry& e : output_profiles_)
    if ((e.flags & kChosen) && !(e.flags & kMedia)) return CopyProfilePath(e, buffer, size) ? 0 : 3;
  return 2;
}
