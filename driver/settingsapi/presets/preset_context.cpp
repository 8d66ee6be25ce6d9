// The preset list reader, the selection and the reads of presets.
#include "driver/settingsapi/presets/preset_context.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include "driver/settings/data.h"
#include "driver/settings/driver_ini.h"
#include "driver/settingsapi/instance/pic_exception.h"
#include "driver/settingsapi/instance/pic_instance.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "platform/user_locale.h"

namespace {

// Loads the driver's and the user's preset lists, tries each preset on the live instance and
// answers reads by index or id from the outcome. Select does the main work: it checks the caller's
// wishes, loads the lists, takes a snapshot, lets LoadList apply the presets one after another,
// and puts the settings back. The tested and usable marks left by that run decide what the later
// lookups find. On instances with a two-sided layout the list also goes stale when the layout mode
// or active set changes.
constexpr std::int32_t kContent = 90;
constexpr std::int32_t kLayoutMode = 70;
constexpr std::int32_t kActiveSet = 71;

// Translates the codes thrown while the file is being opened or read; results of the parse go
// through MapUtilCode instead.
std::int32_t FileCode(std::int32_t code) {
  switch (code) {
    case 5: return 1;
    case 6: return 3;
    case 2: return 5;
    default: return 100;
  }
}

// Paths longer than 260 characters are cut, so the result always ends with a zero.
void CopyPath(char16_t (&out)[CPicPresetTxt::kPathChars], const std::u16string& path) {
  const std::size_t n = path.size() < CPicPresetTxt::kPathChars - 1 ? path.size() : CPicPresetTxt::kPathChars - 1;
  std::memcpy(out, path.data(), n * sizeof(char16_t));
  out[n] = 0;
}

bool IsAbsolute(const std::u16string& path) { return !path.empty() && path[0] == u'/'; }

}  // namespace

// ---- The list reader ----

CPicPresetTxt::CPicPresetTxt(PicInstance* instance, const std::u16string& user_path) : instance_(instance) {
  CopyPath(user_path_, user_path);
}

CPicPresetTxt::~CPicPresetTxt() = default;

std::int32_t CPicPresetTxt::ReadInto(NvUtilProfileFile* profile, const char16_t* path) {
  char16_t buffer[kPathChars] = {};
  // Copies the full kPathChars characters whatever the length of the text, so path must point to
  // an array of at least that size, as both callers' arrays are.
  std::memcpy(buffer, path, sizeof buffer);
  void* data = nullptr;
  std::uint32_t count = 0;
  try {
    NvUtilFileBuffer file(buffer, &data, &count);
    // The parse has to happen while file is in scope, because data comes from that object.
    const std::int32_t r = profile->Parse(static_cast<const char*>(data), static_cast<std::int32_t>(count));
    return zel::pic::MapUtilCode(r);
  } catch (const NvUtilException& e) {
    return FileCode(e.Code());
  } catch (const std::bad_alloc&) {
    return 4;
  }
}

// The driver's list is read straight into this object, the user's into a separate one that is
// merged in afterwards. Having no driver file is not an error, while a user path that names no
// existing file is.
std::int32_t CPicPresetTxt::Load() {
  Sections().clear();
  CDataWrapperForPic* wrapper = instance_ ? instance_->Wrapper() : nullptr;
  std::u16string driver_file;
  if (wrapper && wrapper->GetPresetFilePath(&driver_file) == 0 && !driver_file.empty()) {
    // A name without a folder lies beside the driver data file.
    char16_t path[kPathChars] = {};
    CopyPath(path, driver_file);
    char16_t data_file[260] = {};
    if (!IsAbsolute(driver_file) && wrapper->Settings() && wrapper->Settings()->GetDataFilePath(data_file, 260))
      MakePathInDirOf(path, kPathChars, data_file, 1);
    const std::filesystem::path file = zel::PathFromU16(path);
    const auto location = zel::ProfileGet(file, u"Header", u"Location");
    const std::int32_t number =
        location ? static_cast<std::int32_t>(std::strtol(zel::ToUtf8(*location).c_str(), nullptr, 10)) : 0;
    // A missing Location counts as 0. If the number does not suit the user's language, the
    // driver's whole list is left out, but the user's presets are still read.
    if (PicPresetLocationFits(number, zel::UserLanguageId())) {
      const std::int32_t r = ReadInto(this, path);
      if (r != 0) return r;
    }
  }
  if (user_path_[0] == 0) return 0;
  if (!std::filesystem::exists(zel::PathFromU16(user_path_))) return 1;
  NvUtilProfileFile user;
  const std::int32_t r = ReadInto(&user, user_path_);
  if (r != 0) return r;
  // The user's Header is moved aside before the merge, so it neither meets the driver's section of
  // the same name nor replaces it.
  auto header = user.Sections().find("Header");
  if (header != user.Sections().end()) {
    user_header_.Sections()["Header"] = std::move(header->second);
    user.Sections().erase(header);
  }
  return PicPresetMerge(*this, user);
}

// ---- The context ----

PicPresetContext::PicPresetContext(PicInstance* owner) : instance(owner) {}

PicPresetContext::~PicPresetContext() = default;

// A value that cannot be read counts as 1, and the active set is asked for only while the second
// set is active. Select and Stale both go through here, so the values they compare are formed
// alike.
void PicPresetContext::ReadStatus(std::int32_t* a, std::int32_t* b) {
  *a = 1;
  *b = 1;
  if (instance->GetModeItem(kLayoutMode, a) != 0) *a = 1;
  if (instance->IsSecondSetActive() && instance->GetModeItem(kActiveSet, b) != 0) *b = 1;
}

// Meaningful only for two-sided layouts: on other instances Select does not record the two status
// values, so callers there just test reader.
bool PicPresetContext::Stale() {
  if (!reader) return true;
  std::int32_t a = 1, b = 1;
  ReadStatus(&a, &b);
  return a != status_a || b != status_b;
}

std::int32_t PicPresetContext::Select(const PicPresetSelection& chosen, const std::u16string& user_path,
                                      std::int32_t how, std::int32_t* count) {
  *count = 0;
  mode = how;
  // Mode 1 lists what fits the caller's selection, so its fields are checked; -1 leaves a field
  // open. Mode 2 skips these checks and does not store the selection.
  if (how == 1) {
    const bool kind_ok = chosen.source_kind == -1 || chosen.source_kind == 1 || chosen.source_kind == 2;
    const bool option_ok = chosen.source_option == -1 || chosen.source_option == 1 || chosen.source_option == 2;
    const bool colour_ok = chosen.colour == -1 || (chosen.colour >= 1 && chosen.colour <= 3);
    if (!kind_ok || !option_ok || !colour_ok) return 5;
    if (chosen.paper_id != -1) {
      std::uint32_t flags = 0;
      if (instance->Wrapper()->GetPaperFlags(chosen.paper_id, &flags) != 0 || (flags & 0x1800)) return 5;
    }
    for (std::uint8_t byte : chosen.reserved)
      if (byte != 0) return 5;
    if (!user_path.empty()) {
      std::error_code ec;
      if (!std::filesystem::exists(zel::PathFromU16(user_path), ec)) return 5;
    } else if (chosen.user_only != 0) {
      return 5;
    }
    selection = chosen;
    captured_colour = 0;
    usable_count = 0;
    // Must be read before the tests start, since they write item 8 themselves. ApplyPreset uses it
    // for presets with colour 3.
    const std::int32_t colour = instance->CurrentValue(8);
    if (colour != 0) captured_colour = colour;
  }
  reader.reset();
  entries.clear();
  presets.clear();
  preset_count = 0;
  usable_count = 0;
  user_only = how == 2 ? 0 : (chosen.user_only != 0 ? 1 : 0);

  auto txt = std::unique_ptr<CPicPresetTxt>(new (std::nothrow) CPicPresetTxt(instance, user_path));
  // The new list is held locally until it has loaded, so after a failure reader is null and the
  // lookups treat the context as having no list.
  if (!txt) return 4;
  if (txt->Load() != 0) return kContent;
  reader = std::move(txt);

  PicInstance::Snapshot snap;
  // One snapshot covers the whole run of tests, not each preset. Without it the caller's settings
  // would be lost, so nothing is tested when it fails.
  if (zel::pic::Guard([&] { return instance->TakeSnapshot(&snap, true); }) != 0) {
    reader.reset();
    return 4;
  }
  const std::int32_t r = zel::pic::Guard([&] { return LoadList(); });
  // Runs before r is looked at, so the live settings come back after a failed load as well as a
  // good one.
  instance->PutBack(snap);
  if (r != 0) {
    reader.reset();
    entries.clear();
    presets.clear();
    preset_count = usable_count = 0;
    return r;
  }
  *count = usable_count;
  // Taken after PutBack, so it records the caller's own state and not what the last tested preset
  // left.
  if (instance->HasTwoSidedLayout()) ReadStatus(&status_a, &status_b);
  return 0;
}

std::int32_t PicPresetContext::LoadList() {
  std::int32_t r = PicPresetReadList(*reader, &entries, &presets);
  if (r != 0) {
    entries.clear();
    presets.clear();
    return r;
  }
  preset_count = static_cast<std::int32_t>(presets.size());
  for (PicPresetItem& p : presets) {
    std::u16string wide;
    if (CDataWrapperForPic::AnsiToWideText(p.name, &wide) == 0) {
      const std::size_t n = wide.size() < 255 ? wide.size() : 255;
      std::memcpy(p.wide_name, wide.data(), n * sizeof(char16_t));
      p.wide_name[n] = 0;
    }
  }
  for (PicPresetItem& p : presets) {
    // Tests with orientation 1 and -1 for the source, so ApplyPreset picks a source itself. A
    // preset that fails is only marked untested and does not fail the list.
    const std::int32_t t = zel::pic::Guard([&] { return ApplyPreset(&p, 1, -1); });
    if (t != 0) {
      p.usable = 0;
      p.tested = 0;
    } else {
      p.tested = 1;
      if (mode != 1) p.usable = 0;
    }
  }
  if (mode == 1 && selection.preset_type == 10000) KeepBest();
  usable_count = 0;
  for (PicPresetItem& p : presets) {
    if (!p.usable) {
      p.position = -1;
      continue;
    }
    ++usable_count;
    std::int32_t position = 0;
    // The position is the number of usable presets with a smaller id, so it does not depend on
    // file order. Usable ids 30, 10 and 20 get 2, 0 and 1; were 10 not usable, they would get 1,
    // -1 and 0.
    for (const PicPresetItem& q : presets)
      if (q.usable && q.preset_id < p.preset_id) ++position;
    p.position = position;
  }
  return 0;
}

// For preset type 10000, leaves at most one usable preset. A later one takes over only if its
// item10 is not higher, its colour rank not lower and, at equal rank, its id not higher. With
// equal item10, colour 2 with id 30 replaces colour 3 with id 20.
void PicPresetContext::KeepBest() {
  // Colour 2 ranks above 3, 3 above 1.
  auto rank = [](std::int32_t colour) { return colour == 2 ? 3 : colour == 3 ? 2 : colour == 1 ? 1 : 0; };
  PicPresetItem* best = nullptr;
  for (PicPresetItem& p : presets) {
    if (!p.usable || !p.media1) continue;
    if (!best) {
      best = &p;
      continue;
    }
    if (p.item10 > best->item10) continue;
    const int mine = rank(p.colour.value), theirs = rank(best->colour.value);
    if (mine < theirs) continue;
    if (mine == theirs && p.preset_id > best->preset_id) continue;
    best = &p;
  }
  // If no usable preset ended on media 1, best is null and every preset loses its mark, which
  // leaves an empty list.
  for (PicPresetItem& p : presets)
    if (&p != best) p.usable = 0;
}

namespace {

void FillA(const PicPresetItem& p, PicPresetRecordA* out) {
  std::memset(out, 0, sizeof *out);
  out->preset_id = p.preset_id;
  // The size comes from the caller's record, so the item's name and message arrays must be at
  // least as large as the record's.
  std::memcpy(out->name, p.name, sizeof out->name);
  std::memcpy(out->message, p.message, sizeof out->message);
}

void FillW(const PicPresetItem& p, PicPresetRecordW* out) {
  std::memset(out, 0, sizeof *out);
  out->preset_id = p.preset_id;
  std::memcpy(out->name, p.wide_name, sizeof out->name);
  std::memcpy(out->message, p.wide_message, sizeof out->message);
}

}  // namespace

// Does not rebuild a stale list as FindById does, because indexes have meaning only for the
// selection that produced them.
std::int32_t PicPresetContext::FindByIndex(std::int32_t position, std::size_t* at) {
  if (mode != 1 || !reader) return 8;
  if (instance->HasTwoSidedLayout() && Stale()) return 8;
  for (std::size_t i = 0; i < presets.size(); ++i) {
    if (presets[i].usable && presets[i].position == position) {
      *at = i;
      return 0;
    }
  }
  return 12;
}

std::int32_t PicPresetContext::FindById(std::int32_t id, std::size_t* at) {
  const bool need = instance->HasTwoSidedLayout() ? Stale() : !reader;
  if (need) {
    PicPresetSelection cleared{};
    std::int32_t count = 0;
    // Rebuilds without a selection or user file, which switches the context to mode 2. Any index
    // from an earlier mode 1 list is refused with 8 from then on.
    const std::int32_t r = Select(cleared, std::u16string(), 2, &count);
    if (r != 0) return r;
  }
  for (std::size_t i = 0; i < presets.size(); ++i) {
    // Looks at tested and not usable, since a mode 2 list has no usable presets; an id is also
    // found when the selection had turned the preset down.
    if (presets[i].tested && presets[i].preset_id == id) {
      *at = i;
      return 0;
    }
  }
  return 12;
}

std::int32_t PicPresetContext::GetByIndex(PicPresetRecordA* out, std::int32_t position) {
  std::size_t at = 0;
  const std::int32_t r = FindByIndex(position, &at);
  if (r == 0) FillA(presets[at], out);
  return r;
}

std::int32_t PicPresetContext::GetByIndexW(PicPresetRecordW* out, std::int32_t position) {
  std::size_t at = 0;
  const std::int32_t r = FindByIndex(position, &at);
  if (r == 0) FillW(presets[at], out);
  return r;
}

std::int32_t PicPresetContext::GetById(PicPresetRecordA* out, std::int32_t id) {
  std::size_t at = 0;
  const std::int32_t r = FindById(id, &at);
  if (r == 0) FillA(presets[at], out);
  return r;
}

std::int32_t PicPresetContext::GetByIdW(PicPresetRecordW* out, std::int32_t id) {
  std::size_t at = 0;
  const std::int32_t r = FindById(id, &at);
  if (r == 0) FillW(presets[at], out);
  return r;
}

std::int32_t PicPresetContext::ApplyByPosition(std::size_t at, std::int32_t orientation) {
  if (at >= presets.size()) return 12;
  // ApplyPreset writes messages and marks into the item it is given, so it works on a copy and the
  // stored list keeps its test results.
  auto copy = std::make_unique<PicPresetItem>(presets[at]);
  // Unlike in the tests, the current source is offered and kept if it suits the preset.
  const std::int32_t keep = instance->CurrentValue(1);
  const std::int32_t r = zel::pic::Guard([&] { return ApplyPreset(copy.get(), orientation, keep); });
  // With a two-sided layout any failure is reported as 10, whatever the step returned.
  if (r != 0 && instance->HasTwoSidedLayout()) return 10;
  return r;
}

std::int32_t PicPresetContext::SetById(std::int32_t id, std::int32_t orientation) {
  std::size_t at = 0;
  // The lookup may reload the list, so the position is valid only for the list as it stands
  // afterwards and is used at once.
  const std::int32_t r = FindById(id, &at);
  if (r != 0) return r;
  return ApplyByPosition(at, orientation);
}
