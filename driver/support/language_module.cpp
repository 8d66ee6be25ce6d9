#include "driver/support/language_module.h"

#include <cstring>
#include <new>
#include <string>

#include "driver/support/profile_text.h"
#include "platform/private_profile.h"

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kEOutOfMemory;
using zel::drv::kSFalse;
using zel::drv::kSOk;

namespace {

char16_t* CopyText(const char16_t* text) {
  std::size_t n = 0;
  while (text[n]) ++n;
  auto* copy = new (std::nothrow) char16_t[n + 1];
  if (copy) std::memcpy(copy, text, (n + 1) * sizeof(char16_t));
  return copy;
}

}  // namespace

CNVLMW::~CNVLMW() {
  delete[] driver_name_;
  delete[] ini_path_;
  driver_name_ = nullptr;
  ini_path_ = nullptr;
  if (context_ && uninitialize_ && uninitialize_(context_) == 1) context_ = 0;
  module_.Reset();
}

HResult CNVLMW::MapResult(std::int32_t answer) {
  switch (answer) {
    case 1:
      return kSOk;
    case -6:
      return kSFalse;
    case -4:
      return kEInvalidArg;
    case -3:
      return kEOutOfMemory;
    default:
      return kEFail;
  }
}

HResult CNVLMW::Init(const char16_t* driver_name, const char16_t* ini_path) {
  if (!driver_name || !ini_path) return kEInvalidArg;
  char16_t* name = CopyText(driver_name);
  char16_t* path = CopyText(ini_path);
  if (!name || !path) {
    delete[] name;
    delete[] path;
    return kEOutOfMemory;
  }
  delete[] driver_name_;
  delete[] ini_path_;
  driver_name_ = name;
  ini_path_ = path;
  return kSOk;
}

HResult CNVLMW::Initialise(std::int32_t language) {
  std::int32_t answer = -1;
  if (context_ && uninitialize_ && uninitialize_(context_) == 1) context_ = 0;
  if (initialize_ && !context_) {
    const LmwInitRecord record{driver_name_, ini_path_, language};
    answer = initialize_(1, &record, &context_);
  }
  return MapResult(answer);
}

HResult CNVLMW::Load() {
  if (loaded_) return kSOk;
  if (!ini_path_ || !driver_name_) return kEFail;
  try {
    const std::u16string value =
        zel::drv::ProfileStringOr(ini_path_, kDriverSection, u"LMWModuleI", u"Error", 32);
    if (value == u"Error") return kEFail;
    const std::u16string path = zel::drv::DriveAndFolder(ini_path_) + value;
    if (!module_.Loaded()) {
      module_ = zel::LoadedModule(zel::PathFromU16(path));
      if (!module_.Loaded()) return kEFail;
      initialize_ = module_.Function<LmwInitializeFn>("LMWInitialize");
      uninitialize_ = module_.Function<LmwUnInitializeFn>("LMWUnInitialize");
      get_library_path_ = module_.Function<LmwGetLibraryPathFn>("LMWGetLibraryPath");
      get_information_ = module_.Function<LmwGetInformationFn>("LMWGetInformation");
      create_lang_information_ = module_.Function<LmwCreateLangInformationFn>("LMWCreateLangInformation");
      destroy_lang_information_ = module_.Function<LmwDestroyLangInformationFn>("LMWDestroyLangInfomation");
      change_language_ = module_.Function<LmwChangeLanguageFn>("LMWChangeLanguage");
      clean_up_ = module_.Function<LmwCleanUpFn>("LMWCleanUp");
    }
    const HResult hr = Initialise(-1);
    if (hr >= 0) loaded_ = true;
    return hr;
  } catch (...) {
    return kEFail;
  }
}

HResult CNVLMW::Ready() { return loaded_ ? kSOk : Load(); }

HResult CNVLMW::GetIniString(const char16_t* key, char16_t* buffer, std::uint32_t* size) {
  return GetIniString(kDriverSection, key, buffer, size);
}

HResult CNVLMW::GetIniString(const char16_t* section, const char16_t* key, char16_t* buffer, std::uint32_t* size) {
  const HResult hr = Ready();
  if (hr < 0) return hr;
  if (!get_library_path_ || !context_) return MapResult(-1);
  return MapResult(get_library_path_(context_, section, key, buffer, size));
}

HResult CNVLMW::Query(std::int32_t kind, const void* in, std::uint32_t in_size, void* out, std::uint32_t* out_size) {
  const HResult hr = Ready();
  if (hr < 0) return hr;
  if (!get_information_ || !context_) return MapResult(-1);
  return MapResult(get_information_(context_, kind, in, in_size, out, out_size));
}

HResult CNVLMW::SetValue(std::int32_t language) {
  try {
    const HResult hr = Ready();
    if (hr < 0) return hr;
    return Initialise(language);
  } catch (...) {
    return kEFail;
  }
}

HResult CNVLMW::ChangeLanguage(std::uint16_t language) {
  const HResult hr = Ready();
  if (hr < 0) return hr;
  if (!change_language_ || !context_) return kEFail;
  return MapResult(change_language_(context_, language));
}

HResult CNVLMW::CreateLangInformation(std::uint16_t language) {
  const HResult hr = Ready();
  if (hr < 0) return hr;
  if (!create_lang_information_ || !context_) return kEFail;
  return MapResult(create_lang_information_(context_, language));
}

void CNVLMW::CleanUp() {
  if (Ready() < 0) return;
  if (clean_up_ && context_) clean_up_(context_);
}
