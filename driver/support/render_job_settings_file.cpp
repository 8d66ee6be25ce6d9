#include "driver/support/render_job_settings_file.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/devmode_fields.h"
#include "driver/support/mode_words.h"
#include "driver/support/render_structs.h"
#include "driver/support/safe_text.h"
#include "driver/support/util_brs.h"
#include "platform/global_memory.h"
#include "platform/private_profile.h"

namespace zel::drv {

namespace {

constexpr std::uint32_t kSourceOwnSettings = 0x1, kSourceForceColour = 0x80;
constexpr std::uint32_t kNvFilesPath = 105, kBrsResult = 260;

bool Exists(const std::u16string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(zel::PathFromU16(path), ec);
}

std::u16string StoredPath(CData& d, int (CData::*get)(char16_t*)) {
  char16_t path[260] = {};
  return (d.*get)(path) ? std::u16string(path) : std::u16string();
}

bool Locked(CData& d) {
  char16_t serial[260] = {};
  if (!d.ReadStoredValue159(serial)) return false;
  std::uint32_t value = 0, size = sizeof value;
  return d.Reg().ReadNamedValue(serial, nullptr, kBrsResult, &value, &size, 0) == 0 && value != 0;
}

char16_t* PathBlock(const std::u16string& text) {
  auto* block = static_cast<char16_t*>(zel::GlobalAllocZeroed(260 * sizeof(char16_t)));
  if (block) SafeCopyW(block, 260, text.c_str());
  return block;
}

void KeepPath(char16_t** slot, const std::u16string& text) {
  if (*slot) zel::GlobalFreeBlock(*slot);
  *slot = PathBlock(text);
}

bool ReadAll(const std::u16string& path, std::vector<std::uint8_t>* bytes) {
  std::ifstream in(zel::PathFromU16(path), std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad() && !bytes->empty();
}

bool WriteAll(const std::u16string& path, const std::uint8_t* bytes, std::size_t n) {
  std::ofstream out(zel::PathFromU16(path), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(n));
  return static_cast<bool>(out.flush());
}

// Steps 3 and 4: the response and the conversion.
void ConvertSettingsFile(CData& d, const JobSource& source, BuildContext& context, std::uint32_t asked) {
  std::uint32_t& flags = context.job_flags;
  CUtility utility(&d);
  if (asked & (kJobIdentification | kJobNoSettingsFile)) {
    std::u16string name;
    if (source.flags & kSourceOwnSettings) {
      char16_t folder[261] = {};
      std::uint32_t size = 520;
      if (d.ReadStoredValue(kNvFilesPath, folder, &size, 0) == 0) name = folder;
    } else {
      name = StoredPath(d, &CData::GetStoredPathA);
    }
    if (name.empty()) {
      flags |= kJobResponseFailed;
      return;
    }
    utility.GetResponse(name.c_str(), (source.flags & kSourceOwnSettings) ? 0 : 1);
    char16_t serial[260] = {};
    if (!d.ReadStoredValue159(serial) || !Exists(StoredPath(d, &CData::GetStoredPathA))) {
      flags |= kJobResponseFailed;
      return;
    }
  }
  const std::u16string file = StoredPath(d, &CData::GetStoredPathA);
  KeepPath(&context.settings_file, file);
  std::vector<std::uint8_t> input;
  if (!ReadAll(file, &input)) {
    flags |= kJobReadFailed;
    return;
  }
  std::int32_t size = 0;
  if (utility.Convert(input.data(), nullptr, &size) != 2 || size <= 0) {
    flags |= kJobReadFailed;
    return;
  }
  std::vector<std::uint8_t> output(static_cast<std::size_t>(size));
  if (utility.Convert(input.data(), output.data(), &size) != 0) {
    flags |= kJobReadFailed;
    return;
  }
  const std::u16string converted = ConvertedFileName(file);
  if (converted.empty() || !WriteAll(converted, output.data(), static_cast<std::size_t>(size)) ||
      !d.WriteBrsExtractFileName(converted.c_str()) || !Exists(StoredPath(d, &CData::GetStoredPathB))) {
    flags |= kJobWriteFailed;
    return;
  }
  KeepPath(&context.converted_file, converted);
  flags |= kJobConverted;
}

CData* PrivateSettings(CData& caller, BuildContext& context) {
  auto* copy = static_cast<std::uint8_t*>(zel::GlobalAllocZeroed(kDevModeSize));
  if (!copy) {
    context.error = 2;
    return nullptr;
  }
  std::memcpy(copy, caller.CDevMode::GetRecord(), kDevModeSize);
  CData* own = CData::Create(copy, caller.GetPrinterHandle(), caller.GetPrinterName(), caller.GetDmModelName());
  if (!own) {
    zel::GlobalFreeBlock(copy);
    return nullptr;
  }
  context.caller_settings = &caller;
  context.devmode_copy = copy;
  return own;
}

}  // namespace

// Step 5's changes on the private settings object.
static void AdjustPrivateSettings(CData& own, const JobSource& source, BuildContext& context, std::uint32_t asked,
                                  bool mark);

std::u16string ConvertedFileName(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"\\/");
  const std::size_t dot = path.find_last_of(u'.');
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return {};
  if (path.size() - dot < 4) return {};
  std::u16string name = path;
  name[dot + 3] = u'2';
  return name;
}

CData* RunSettingsFileStep(const JobSource& source, BuildContext& context, int kind) {
  CData& d = *source.settings;
  std::uint32_t& flags = context.job_flags;
  const std::uint32_t asked = flags;
  const std::uint16_t mode = d.GetCurrentModeIndex();
  ModeWords words;
  const bool have_mode = ReadModeWords(d, mode, d.Get340(), &words);
  const std::int32_t source_index = d.GetDmSourceIndex();
  std::uint32_t second = 0;
  if (source_index >= 0 && source_index <= 0xFFFF) d.GetTable72Dword12(static_cast<std::uint16_t>(source_index), &second);
  const bool mark = (second & (0x2 | 0x4)) && have_mode && (words.flags & 0x200);

  if (!mark && !(asked & kJobNoStep) && (kind != 2 || (asked & 0x4))) {
    char16_t serial[260] = {};
    if (!d.TestModelFeature(2, 0x200000)) {
      flags |= kJobCannotConvert;
    } else if (d.ReadStoredValue159(serial)) {
      flags &= ~kJobConverted;
      if (!have_mode || !(words.flags & 0x40)) {
        flags |= kJobModeNoConversion;
      } else if (asked & (0x8 | 0x1)) {
        bool convert = false;
        if (Locked(d)) {
          flags |= kJobIdentification;
        } else if (Exists(StoredPath(d, &CData::GetStoredPathB))) {
          KeepPath(&context.converted_file, StoredPath(d, &CData::GetStoredPathB));
          flags |= kJobConverted;
        } else {
          flags |= kJobNotConverted;
          if (!Exists(StoredPath(d, &CData::GetStoredPathA))) flags |= kJobNoSettingsFile;
          convert = true;
        }
        if (convert && !(asked & kJobConverted)) {
          try {
            ConvertSettingsFile(d, source, context, asked);
          } catch (...) {
            flags |= kJobReadFailed;  // the step never fails the call
          }
        }
      }
    }
  }

  // Step 5: a private settings object unless the settings are the caller's own.
  if (source.flags & kSourceOwnSettings) return &d;
  CData* own = PrivateSettings(d, context);
  if (!own) return &d;
  try {
    AdjustPrivateSettings(*own, source, context, asked, mark);
  } catch (...) {
  }
  return own;
}

static void AdjustPrivateSettings(CData& own_settings, const JobSource& source, BuildContext& context,
                                  std::uint32_t asked, bool mark) {
  CData* own = &own_settings;
  std::uint32_t& flags = context.job_flags;
  if (source.flags & kSourceForceColour) {
    own->SetDmSelectionMethod(0);
    own->RefreshDependentSettings();
    own->Set452(5);
    own->RefreshDependentSettings();
    own->CDevMode::SetDmColor(2);
    own->SetItem(1, 1);
    own->RefreshDependentSettings();
  }
  if ((asked & kJobConverted) && own->ReselectMatchingItem()) {
    flags &= ~kJobConverted;
    flags |= kJobReselected;
  }
  if (mark) {
    std::uint32_t n = 0;
    own->GetModeCount(&n);
    for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
      ModeWords m;
      if (!ReadModeWords(*own, static_cast<std::uint16_t>(i), own->Get340(), &m)) break;
      std::int32_t quality = 0;
      if (m.media != own->Get336() || !(m.flags & 0x400) ||
          !own->GetMode320Word0(static_cast<std::uint16_t>(i), &quality))
        continue;
      own->Set334(static_cast<std::int16_t>(quality));
      own->ApplyResolutionRule();
      break;
    }
  }
}

void EndSettingsFileStep(const JobSource& source, BuildContext& context, CData* used) {
  CData* caller = source.settings;
  if (caller && caller->TestModelFeature(2, 0x200000)) caller->SetStoredValue259(context.job_flags);
  if (used && used != caller) delete used;
  context.caller_settings = nullptr;
  for (void** slot : {&context.devmode_copy, reinterpret_cast<void**>(&context.settings_file),
                      reinterpret_cast<void**>(&context.converted_file)}) {
    if (*slot) zel::GlobalFreeBlock(*slot);
    *slot = nullptr;
  }
}

}  // namespace zel::drv
