/*
 * Keeps one printer settings object, built from a device-mode record or from a printer handle, and
 * passes records in and out in wide and ANSI form. Building copies the given record, creates the
 * settings object on that copy and ends by loading the user-interface text module; Release undoes
 * this and must come before another build. Importing checks a record against the held one,
 * rebuilds from the printer, merges the record in and builds again from the merged result. The
 * methods answer codes: 8 without a settings object, 5 for unfit arguments or records, 10 when the
 * settings object refuses a step.
 */
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/settingsapi/records/pic_records.h"
#include "driver/settingsapi/wrapper/wrapper_guard.h"
#include "platform/code_page.h"
#include "platform/private_profile.h"
#include "platform/ui/resources/resources.h"

using zel::drv::ReadField;
using zel::drv::WriteField;
using zel::pic::Check;
using zel::pic::Guarded;

namespace {

// Smallest block NewRecord hands out, whatever size the record itself claims.
constexpr std::size_t kRecordBytes = kDevModeSize;
// Stored value the automatic-settings flag resets.
constexpr std::uint32_t kAutoFlagValue = 266;

// Offset 70 is the 16-bit private size (dmDriverExtra) of a wide DEVMODE. The record's own public
// size at 68 is not looked at, so the private part must start right after kWidePublic bytes.
std::size_t WideSize(const void* wide) {
  return CDataWrapperForPic::kWidePublic + ReadField<std::uint16_t>(wide, 70);
}

// A zero-filled block of at least a whole record, so the settings object
// never reads past a shorter private part.
std::uint8_t* NewRecord(std::size_t size) {
  // Allocated as an array, so the owner has to free it with delete[]: either a unique_ptr to an
  // array or Release through devmode_.
  auto* block = new std::uint8_t[std::max(size, kRecordBytes)];
  std::memset(block, 0, std::max(size, kRecordBytes));
  return block;
}

// The wide form of a given record (the ANSI one converted), padded.
std::unique_ptr<std::uint8_t[]> WideCopy(const void* wide, const void* ansi) {
  // One of the two pointers must be non-null, and the wide one wins. An ANSI record has its
  // private size at offset 38, and the result is sized by the wide public part plus that number.
  const std::size_t size = wide ? WideSize(wide) : CDataWrapperForPic::kWidePublic + ReadField<std::uint16_t>(ansi, 38);
  std::unique_ptr<std::uint8_t[]> copy(NewRecord(size));
  if (wide) {
    std::memcpy(copy.get(), wide, size);
  } else {
    CDataWrapperForPic::AnsiPublicToWide(static_cast<const std::uint8_t*>(ansi), copy.get());
    // The private part is the same bytes in both forms and is copied unchanged; it merely moves
    // from kAnsiPublic to kWidePublic.
    std::memcpy(copy.get() + CDataWrapperForPic::kWidePublic,
                static_cast<const std::uint8_t*>(ansi) + CDataWrapperForPic::kAnsiPublic,
                ReadField<std::uint16_t>(ansi, 38));
  }
  return copy;
}

// At most 32 characters of a wide name, up to its first NUL, in the ANSI
// code page into a 32-byte field (no terminator when it fills the field).
void NameToAnsi(const std::uint8_t* wide32, std::uint8_t* ansi32, std::uint32_t code_page) {
  // The 33rd unit stays 0, so a name that fills all 32 units still ends.
  char16_t name[33] = {};
  std::memcpy(name, wide32, 64);
  std::string text;
  zel::WideToAnsi(std::u16string(name), code_page, &text);
  // The limit counts bytes, not characters: 20 double-byte characters make 40 bytes, of which 32
  // are kept. Bytes behind a shorter name are not written, so the caller has to clear the field
  // first.
  std::memcpy(ansi32, text.data(), std::min<std::size_t>(text.size(), 32));
}

void NameToWide(const std::uint8_t* ansi32, std::uint8_t* wide32, std::uint32_t code_page) {
  char name[33] = {};
  std::memcpy(name, ansi32, 32);
  std::u16string text;
  zel::AnsiToWide(std::string(name), code_page, &text);
  // Counts units and copies two bytes for each. As in NameToAnsi the rest of the field is left
  // alone and must already be zero.
  std::memcpy(wide32, text.data(), std::min<std::size_t>(text.size(), 32) * 2);
}

}  // namespace

// ---- CDriverUIResource ----

CDriverUIResource::~CDriverUIResource() {
  // Bundles stay open for the process; the handle is only forgotten.
  module_ = nullptr;
}

bool CDriverUIResource::Load(const char16_t* path) {
  module_ = zel::ui::LoadResourceModule(zel::PathFromU16(path));
  return module_ != nullptr;
}

// ---- Record forms ----

void CDataWrapperForPic::WidePublicToAnsi(const std::uint8_t* wide, std::uint8_t* ansi) {
  using zel::pic::DevModePublicA;
  using zel::pic::DevModePublicW;
  // Working on local structures keeps the conversion free of any alignment demand on the two byte
  // pointers.
  DevModePublicW w;
  std::memcpy(&w, wide, sizeof w);
  DevModePublicA a;
  std::memset(&a, 0, sizeof a);
  // Both names in the code page as the record's conversion finds it.
  const std::uint32_t code_page = zel::SystemCodePage();
  NameToAnsi(reinterpret_cast<const std::uint8_t*>(w.device_name), reinterpret_cast<std::uint8_t*>(a.device_name),
             code_page);
  std::memcpy(a.spec_to_collate, w.spec_to_collate, sizeof a.spec_to_collate);
  NameToAnsi(reinterpret_cast<const std::uint8_t*>(w.form_name), reinterpret_cast<std::uint8_t*>(a.form_name),
             code_page);
  std::memcpy(a.log_pixels_to_panning, w.log_pixels_to_panning, sizeof a.log_pixels_to_panning);
  std::memcpy(ansi, &a, sizeof a);
  // The block copied between the two names carries the wide record's public size along. It is
  // corrected here, after the structure has been written out, or the ANSI record would claim the
  // wide size.
  WriteField<std::uint16_t>(ansi, 36, kAnsiPublic);
}

void CDataWrapperForPic::AnsiPublicToWide(const std::uint8_t* ansi, std::uint8_t* wide) {
  using zel::pic::DevModePublicA;
  using zel::pic::DevModePublicW;
  DevModePublicA a;
  std::memcpy(&a, ansi, sizeof a);
  DevModePublicW w;
  std::memset(&w, 0, sizeof w);
  const std::uint32_t code_page = zel::SystemCodePage();
  NameToWide(reinterpret_cast<const std::uint8_t*>(a.device_name), reinterpret_cast<std::uint8_t*>(w.device_name),
             code_page);
  std::memcpy(w.spec_to_collate, a.spec_to_collate, sizeof w.spec_to_collate);
  NameToWide(reinterpret_cast<const std::uint8_t*>(a.form_name), reinterpret_cast<std::uint8_t*>(w.form_name),
             code_page);
  std::memcpy(w.log_pixels_to_panning, a.log_pixels_to_panning, sizeof w.log_pixels_to_panning);
  std::memcpy(wide, &w, sizeof w);
  // The same correction in the other direction, at the wide form's offset 68.
  WriteField<std::uint16_t>(wide, 68, kWidePublic);
}

std::int32_t CDataWrapperForPic::WideToAnsiText(const std::u16string& wide, std::string* ansi) {
  std::string out;
  // Converts into a local string first, so the caller's string is unchanged when the answer is 6.
  if (!zel::WideToAnsi(wide, zel::SystemCodePage(), &out)) return 6;
  *ansi = std::move(out);
  return 0;
}

std::int32_t CDataWrapperForPic::AnsiToWideText(const std::string& ansi, std::u16string* wide) {
  std::u16string out;
  if (!zel::AnsiToWide(ansi, zel::SystemCodePage(), &out)) return 6;
  *wide = std::move(out);
  return 0;
}

// ---- Building and releasing ----

CDataWrapperForPic::~CDataWrapperForPic() { Release(); }

// Points into the settings object, so the pointer must not be used after Release.
std::uint8_t* CDataWrapperForPic::Record() const { return settings_ ? settings_->CDevMode::GetRecord() : nullptr; }

std::int32_t CDataWrapperForPic::Init(const void* wide_devmode, const void* ansi_devmode,
                                      zel::spooler::PrinterHandle printer, int reset) {
  return Guarded([&] { return InitSteps(wide_devmode, ansi_devmode, printer, reset); });
}

std::int32_t CDataWrapperForPic::InitSteps(const void* wide_devmode, const void* ansi_devmode,
                                           zel::spooler::PrinterHandle printer, int reset) {
  // Allowed are exactly one record, with or without a printer, or no record and a printer handle
  // other than 0.
  if ((wide_devmode && ansi_devmode) || (!wide_devmode && !ansi_devmode && printer == 0)) return 5;
  // Leftovers of an earlier build block a new one. This includes a failed build: after a 4 for a
  // given record devmode_ is still set, so the next call answers 11 until Release has run.
  if (settings_ || text_module_ || devmode_) return 11;
  printer_ = printer;
  const bool given = wide_devmode || ansi_devmode;
  if (given) devmode_ = WideCopy(wide_devmode, ansi_devmode).release();
  settings_ = CData::Create(devmode_, printer, nullptr, nullptr);
  if (settings_ == nullptr) return 4;
  if (!given) {
    // A language chosen earlier (above 0) wins; otherwise the settings object is asked. This
    // applies to builds from the printer alone, while a given record keeps the language it
    // carries.
    std::int32_t language = ui_language_;
    if (language <= 0) ResolveUiLanguage(&language);
    Check(ApplyUiLanguage(language));
  }
  if (reset) {
    // Both flags and the model name are read before the defaults are loaded, and the flags are put
    // back afterwards, so a reset does not lose them. The name is 32 units at offset 224, copied
    // into 33 so that it ends.
    const int auto_flag = settings_->TestBits460(0x80);
    const int keep_4000 = settings_->TestBits456(0x4000);
    char16_t model[33] = {};
    std::memcpy(model, Record() + 224, 64);
    if (!settings_->LoadModelDefaults(model)) return 10;
    Check(RestoreAutoFlag(auto_flag));
    settings_->SetBits456(0x4000, keep_4000);
  }
  if (!given) Check(MergeCurrentDevMode());
  return LoadUiResource();
}

std::int32_t CDataWrapperForPic::Release() {
  delete text_module_;
  text_module_ = nullptr;
  // The settings object was created on devmode_, so it goes first and the record after it.
  // Clearing the pointers makes a second call harmless and lets InitSteps run again; printer_ and
  // ui_language_ keep their values.
  delete settings_;
  settings_ = nullptr;
  delete[] devmode_;
  devmode_ = nullptr;
  return 0;
}

std::int32_t CDataWrapperForPic::MergeCurrentDevMode() {
  if (!settings_) return 8;
  return Guarded([&] {
    // The merge writes to the held settings, so its source is a separate copy. The same copy,
    // still with the values from before the merge, then serves KeepLayoutUnitMode.
    std::unique_ptr<std::uint8_t[]> copy(NewRecord(kRecordBytes));
    std::memcpy(copy.get(), Record(), kRecordBytes);
    if (!settings_->MergePublicFields(copy.get(), settings_->GetPrinterHandle())) return 10;
    KeepLayoutUnitMode(copy.get());
    return 0;
  });
}

// ---- Records in and out ----

std::int32_t CDataWrapperForPic::ExportDevModeW(void* buffer, std::uint32_t* size, int apply_language) {
  return Guarded([&] { return ExportDevMode(buffer, size, apply_language, false); });
}

std::int32_t CDataWrapperForPic::ExportDevModeA(void* buffer, std::uint32_t* size, int apply_language) {
  return Guarded([&] { return ExportDevMode(buffer, size, apply_language, true); });
}

std::int32_t CDataWrapperForPic::ExportDevMode(void* buffer, std::uint32_t* size, int apply_language, bool ansi) {
  if (!settings_) return 8;
  const std::uint8_t* current = Record();
  if (current == nullptr) return 10;
  const std::uint16_t extra = ReadField<std::uint16_t>(current, 70);
  // The size is an output and is not read as a capacity. Callers ask with a null buffer first and
  // then bring a buffer of at least that many bytes, as ImportDevMode does.
  if (size) *size = static_cast<std::uint32_t>((ansi ? kAnsiPublic : kWidePublic) + extra);
  if (buffer == nullptr) return 0;
  // Changes the settings object itself and not just the exported bytes, so an export with this
  // flag can alter what is held. A size query returns before this point and changes nothing.
  if (apply_language) {
    std::int32_t language = ui_language_;
    if (language <= 0) ResolveUiLanguage(&language);
    Check(ApplyUiLanguage(language));
  }
  auto* out = static_cast<std::uint8_t*>(buffer);
  if (ansi) {
    WidePublicToAnsi(current, out);
    std::memcpy(out + kAnsiPublic, current + kWidePublic, extra);
  } else {
    std::memcpy(out, current, kWidePublic + extra);
  }
  return 0;
}

std::int32_t CDataWrapperForPic::CheckDevMode(const void* wide_devmode, const void* ansi_devmode, int check_name) {
  if ((wide_devmode != nullptr) == (ansi_devmode != nullptr)) return 5;
  if (!settings_) return 8;
  const std::uint8_t* current = Record();
  const auto* given = static_cast<const std::uint8_t*>(wide_devmode ? wide_devmode : ansi_devmode);
  const std::size_t version_at = wide_devmode ? 66 : 34, extra_at = wide_devmode ? 70 : 38;
  if (ReadField<std::uint16_t>(given, version_at) != ReadField<std::uint16_t>(current, 66)) return 5;
  // The public size is on both sides, so this compares the private sizes, for an ANSI record as
  // well.
  if (kWidePublic + ReadField<std::uint16_t>(given, extra_at) != WideSize(current)) return 5;
  if (check_name) {
    std::u16string name;
    if (wide_devmode) {
      for (int i = 0; i < 32; ++i) name.push_back(ReadField<char16_t>(given, 2 * i));
    } else {
      std::uint8_t converted[64] = {};
      NameToWide(given, converted, zel::SystemCodePage());
      for (int i = 0; i < 32; ++i) name.push_back(ReadField<char16_t>(converted, 2 * i));
    }
    for (int i = 0; i < 32; ++i) {
      const char16_t a = name[i], b = ReadField<char16_t>(current, 2 * i);
      // Stops at the first NUL of either name, so a name that begins the other one passes: "ABC"
      // matches "ABCD", while "ABX" gives 5.
      if (a == 0 || b == 0) break;
      if (a != b) return 5;
    }
  }
  return 0;
}

std::int32_t CDataWrapperForPic::CheckLayoutModeMatch(const void* wide_devmode, const void* ansi_devmode) {
  if (!settings_) return 8;
  return Guarded([&] {
    std::unique_ptr<std::uint8_t[]> copy = WideCopy(wide_devmode, ansi_devmode);
    // Declared after the bytes it is created on, so it is destroyed before them.
    std::unique_ptr<CData> other(CData::Create(copy.get(), printer_, nullptr, nullptr));
    if (!other) return 4;
    const int a = settings_->GetDuplexKindCode(), b = other->GetDuplexKindCode();
    // Kind 3 is the one that matters. Kinds 1 and 2 pass as a match, 3 and 1 give 5, and two of
    // kind 3 must also agree in their variant, where a variant of 0 on either side gives 10.
    if (a != 3 && b != 3) return 0;
    if (a != b) return 5;
    const int fa = settings_->GetDuplexKind3Variant(), fb = other->GetDuplexKind3Variant();
    if (fa == 0 || fb == 0) return 10;
    return fa == fb ? 0 : 5;
  });
}

std::int32_t CDataWrapperForPic::ImportDevModeW(const void* devmode, int check_name) {
  return Guarded([&] { return ImportDevMode(devmode, nullptr, check_name); });
}

std::int32_t CDataWrapperForPic::ImportDevModeA(const void* devmode, int check_name) {
  return Guarded([&] { return ImportDevMode(nullptr, devmode, check_name); });
}

std::int32_t CDataWrapperForPic::ImportDevMode(const void* wide_devmode, const void* ansi_devmode, int check_name) {
  if (!settings_) return 8;
  if (!wide_devmode && !ansi_devmode) return 5;
  // Runs before anything is released, so a record that does not fit leaves the settings as they
  // are.
  Check(CheckDevMode(wide_devmode, ansi_devmode, check_name));
  if (settings_->HasModelCapability(3) && check_name) Check(CheckLayoutModeMatch(wide_devmode, ansi_devmode));
  // The record held before: a refusal from here on rebuilds from it, so
  // the caller's settings survive a refused record.
  const std::size_t held_size = WideSize(Record());
  std::unique_ptr<std::uint8_t[]> held(NewRecord(held_size));
  std::memcpy(held.get(), Record(), held_size);
  const zel::spooler::PrinterHandle printer = printer_;
  const std::int32_t language = ui_language_;
  // Returns the code it was given, so the caller learns why the import was refused and not how the
  // rebuild went.
  auto restore = [&](std::int32_t code) {
    Release();
    ui_language_ = language;
    InitSteps(held.get(), nullptr, printer, 0);
    return code;
  };
  Release();
  // Starts again from the printer's own settings, which needs a printer handle: with a handle of 0
  // this step gives 5 and the held record is restored.
  std::int32_t result = InitSteps(nullptr, nullptr, printer, 0);
  if (result != 0) return restore(result);
  std::unique_ptr<std::uint8_t[]> incoming = WideCopy(wide_devmode, ansi_devmode);
  if (!settings_->MergePublicFields(incoming.get(), settings_->GetPrinterHandle())) return restore(10);
  KeepLayoutUnitMode(incoming.get());
  std::uint32_t size = 0;
  const bool ansi = ansi_devmode != nullptr;
  // The first call gets the size, the second fills the buffer and applies the language. Exporting
  // in the form that was given lets the last build take the merged record through the matching
  // argument.
  result = ExportDevMode(nullptr, &size, 0, ansi);
  if (result != 0) return restore(result);
  std::unique_ptr<std::uint8_t[]> merged(NewRecord(size));
  result = ExportDevMode(merged.get(), &size, 1, ansi);
  if (result != 0) return restore(result);
  Release();
  result = ansi ? InitSteps(nullptr, merged.get(), printer, 0) : InitSteps(merged.get(), nullptr, printer, 0);
  if (result != 0) return restore(result);
  return 0;
}

// ---- The user-interface language ----

std::int32_t CDataWrapperForPic::ResolveUiLanguage(std::int32_t* language) {
  // Asks three sources in turn, and a language of 0 counts as no answer for the first two. The
  // last resort is the language in the record, or 0 without a settings object.
  std::uint16_t value = 0;
  if (settings_ && settings_->GetLmwLanguage(&value) >= 0 && value != 0) {
    *language = value;
  } else if (settings_ && settings_->LmwQueryKind3(&value) >= 0 && value != 0) {
    *language = value;
  } else {
    *language = settings_ ? static_cast<std::int32_t>(settings_->GetDmUiLanguage()) : 0;
  }
  return 0;
}

std::int32_t CDataWrapperForPic::ApplyUiLanguage(std::int32_t language) {
  if (!settings_) return 8;
  const std::int32_t old = static_cast<std::int32_t>(settings_->GetDmUiLanguage());
  if (old == language) return 0;
  settings_->SetDmUiLanguage(static_cast<std::uint32_t>(language));
  if (settings_->TestBits908(1)) {
    std::int32_t a = 0, b = 0;
    // Compares what the old and the new language come down to among the offered ones. If just
    // 0x0409 is offered, 0x0409 and 0x0809 both lead to it and the watermark settings stay;
    // different results, or a failed match, reset them.
    const std::int32_t ra = MatchUiLanguage(&a, old), rb = MatchUiLanguage(&b, language);
    if (ra != 0 || rb != 0 || a != b) {
      settings_->ResetWatermarkDefaults();
      settings_->Set452(5);
    }
  }
  return 0;
}

std::int32_t CDataWrapperForPic::MatchUiLanguage(std::int32_t* result, std::int32_t wanted) {
  return Guarded([&] {
    // The module's offered languages: 16-bit LANGIDs up to the first 0.
    std::vector<std::uint16_t> offered(256, 0);
    // The size passed is 510 bytes, one entry less than the list has, so a 0 remains at the end
    // even when the answer fills the rest.
    std::uint32_t size = static_cast<std::uint32_t>(offered.size() * 2 - 2);
    if (!settings_ || settings_->LmwQueryKind1(offered.data(), &size) < 0) offered.clear();
    offered.erase(std::find(offered.begin(), offered.end(), std::uint16_t{0}), offered.end());
    std::int32_t candidate = -1;
    for (std::uint16_t l : offered) {
      if (l == static_cast<std::uint16_t>(wanted)) {
        candidate = l;
        break;
      }
      // The low 10 bits of a LANGID are the primary language. With 0x0809 and 0x0409 offered,
      // 0x0C09 gets 0x0809, the first of the same primary language, while 0x0409 passes over it
      // and gets its exact match.
      if (candidate < 0 && (l & 0x3FF) == (static_cast<std::uint16_t>(wanted) & 0x3FF)) candidate = l;
    }
    if (candidate < 0) {
      std::uint16_t fallback = 0;
      if (settings_ && settings_->LmwQueryKind3(&fallback) >= 0)
        candidate = fallback;
      else
        candidate = settings_ ? static_cast<std::int32_t>(settings_->GetDmUiLanguage()) : 0;
    }
    *result = candidate;
    return 0;
  });
}

std::int32_t CDataWrapperForPic::ChangeUiLanguage(std::int32_t* changed, std::int32_t wanted) {
  if (!settings_) return 8;
  return Guarded([&] {
    std::int32_t match = 0;
    Check(MatchUiLanguage(&match, wanted));
    std::uint16_t current = 0;
    if (settings_->GetLmwLanguage(&current) < 0) return 10;
    // Nothing to switch, but the choice is still recorded for later builds. Here changed is not
    // written, so the caller has to set it to 0 beforehand.
    if (match == current) {
      ui_language_ = match;
      return 0;
    }
    if (settings_->SetUiLanguage(static_cast<std::uint16_t>(match), 1) < 0) return 10;
    // Reads the language back, so ui_language_ holds what is now in force and not what was asked
    // for.
    if (settings_->GetLmwLanguage(&current) < 0) return 10;
    ui_language_ = current;
    delete text_module_;
    text_module_ = nullptr;
    const std::int32_t loaded = LoadUiResource();
    if (loaded != 0) {
      // Back to no choice, so the next build from a printer resolves the language again.
      ui_language_ = 0;
      return loaded;
    }
    if (changed) *changed = 1;
    return 0;
  });
}

std::int32_t CDataWrapperForPic::LoadUiResource() {
  if (!settings_) return 8;
  return Guarded([&] {
    auto* module = new CDriverUIResource;
    delete text_module_;
    // Stored before the steps that can fail, so Release frees the module object after a failure
    // too. The language is set before the path is asked for.
    text_module_ = module;
    if (ui_language_ > 0 && settings_->SetUiLanguage(static_cast<std::uint16_t>(ui_language_), 1) < 0) return 10;
    char16_t path[261] = {};
    if (!settings_->GetUiResourceModulePath(path, 261)) return 10;
    return module->Load(path) ? 0 : 9;
  });
}

std::int32_t CDataWrapperForPic::RestoreAutoFlag(int flag) {
  if (!settings_) return 8;
  const std::uint32_t zero = 0;
  // The stored value is set to 0 first and the flag bit is written after it, so the bit ends up as
  // the caller passed it.
  settings_->WriteStoredValue(kAutoFlagValue, &zero, sizeof zero, 0);
  settings_->SetBits460(0x80, flag ? 1 : 0);
  return 0;
}

// ---- The start tag ----

std::int32_t CDataWrapperForPic::SetStartTag(std::int32_t kind) {
  if (!settings_) return 8;
  static constexpr std::uint32_t kTags[] = {kTagBasic, kTagAdvanced, kTagUtility, kTagLayout};
  if (kind < 1 || kind > 4) return 5;
  // Kinds count from 1 and the table from 0, so kind 4 takes the last entry, kTagLayout.
  const std::uint32_t tag = kTags[kind - 1];
  WriteField<std::uint32_t>(Record(), 952, tag);
  if (kind == 2 || kind == 4) settings_->SetSelectionMethod(0);
  // Read back after the selection method was set, so a tag that this step changed is reported as
  // 10.
  return ReadField<std::uint32_t>(Record(), 952) == tag ? 0 : 10;
}

std::int32_t CDataWrapperForPic::ClearStartTag() {
  if (!settings_) return 8;
  // A tag of 0 means that no start tag is set; like SetStartTag this writes straight into the held
  // record and confirms it by reading back.
  WriteField<std::uint32_t>(Record(), 952, 0);
  return ReadField<std::uint32_t>(Record(), 952) == 0 ? 0 : 10;
}
