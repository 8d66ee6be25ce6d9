#pragma once
// CNVLMW: the outside language module that the driver's data file names
// ("LMWModuleI" of "User Mode Printer Driver Information", a file beside the
// data file). Loaded on the first request, its eight functions bound by
// name and initialised for the driver; every answer is mapped to an HRESULT
// (MapResult).
#include <cstdint>

#include "driver/support/hresult.h"
#include "driver/support/language_module_abi.h"
#include "platform/module_loader.h"

class CNVLMW {
 public:
  static constexpr const char16_t* kDriverSection = u"User Mode Printer Driver Information";

  CNVLMW() = default;
  virtual ~CNVLMW();
  CNVLMW(const CNVLMW&) = delete;
  CNVLMW& operator=(const CNVLMW&) = delete;

  // Keeps copies of both texts: kEInvalidArg when either is null,
  // kEOutOfMemory when a copy cannot be made.
  zel::drv::HResult Init(const char16_t* driver_name, const char16_t* ini_path);
  // Loads and initialises the module; every other operation runs it first
  // while the module is not loaded.
  zel::drv::HResult Load();
  // The file that serves a key in the current language.
  zel::drv::HResult GetIniString(const char16_t* key, char16_t* buffer, std::uint32_t* size);
  zel::drv::HResult GetIniString(const char16_t* section, const char16_t* key, char16_t* buffer,
                                 std::uint32_t* size);
  zel::drv::HResult Query(std::int32_t kind, const void* in, std::uint32_t in_size, void* out,
                          std::uint32_t* out_size);
  // Ends the context and starts a new one for the language.
  zel::drv::HResult SetValue(std::int32_t language);
  zel::drv::HResult ChangeLanguage(std::uint16_t language);
  zel::drv::HResult CreateLangInformation(std::uint16_t language);
  void CleanUp();

  static zel::drv::HResult MapResult(std::int32_t answer);

  bool Loaded() const { return loaded_; }
  LmwContext Context() const { return context_; }

 private:
  zel::drv::HResult Initialise(std::int32_t language);
  zel::drv::HResult Ready();

  zel::LoadedModule module_;
  LmwInitializeFn initialize_ = nullptr;
  LmwUnInitializeFn uninitialize_ = nullptr;
  LmwGetLibraryPathFn get_library_path_ = nullptr;
  LmwGetInformationFn get_information_ = nullptr;
  LmwCreateLangInformationFn create_lang_information_ = nullptr;
  LmwDestroyLangInformationFn destroy_lang_information_ = nullptr;
  LmwChangeLanguageFn change_language_ = nullptr;
  LmwCleanUpFn clean_up_ = nullptr;
  LmwContext context_ = 0;
  char16_t* driver_name_ = nullptr;
  char16_t* ini_path_ = nullptr;
  bool loaded_ = false;
};
