#pragma once
// The preview host's path block and the command line's other steps: the
// module paths read from the driver's data file (through the library
// manager when the command line names a language), the registry module the
// host requires, the watermark file.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "driver/support/language_module_abi.h"
#include "driver/support/preview_module_abi.h"
#include "driver/support/registry_module.h"
#include "platform/module_loader.h"
#include "previewhost/command_line.h"

namespace previewhost {

// Fourteen strings of 260 characters, in the order the window reads them.
enum PathSlot : int {
  kUiResource = 0,
  kStmModule,
  kPrinterName,
  kBaseName,
  kPreviewUi,
  kJobController,
  kPrePrnUmr,
  kPrePrnImmd,
  kEmpty,
  kDriverUi,
  kWatermarkFile,
  kWatermarkDialog,
  kHelpFile,
  kStampResource,
};

struct PreviewPathBlock {
  char16_t text[zel::drv::kPathBlockCount][zel::drv::kPathBlockChars] = {};
  std::u16string Get(int slot) const;
  void Set(int slot, const std::u16string& value);
};
static_assert(sizeof(PreviewPathBlock) == 14 * 260 * 2);

inline constexpr const char16_t* kDriverSection = u"User Mode Printer Driver Information";

// A key of the data file as a full path in the data file's folder; nothing
// when the key is missing ("Error").
std::optional<std::u16string> ReadDriverPath(const std::u16string& data_file, const char16_t* key);
// The decimal number that is the base file name of the key's value; 0 when
// the key is missing.
std::uint32_t ReadDriverNumber(const std::u16string& data_file, const char16_t* key);
// The driver's language matches the user's: equal primary languages (low
// 10 bits) and equal sublanguages, or the driver's sublanguage 0.
bool LanguageMatches(std::uint32_t driver_language, std::uint32_t user_language);

// The library manager, bound by the host itself: all four names, or none.
class LmwLoader {
 public:
  LmwLoader() = default;
  ~LmwLoader();
  LmwLoader(const LmwLoader&) = delete;
  LmwLoader& operator=(const LmwLoader&) = delete;

  bool Start(const std::u16string& data_file, const std::u16string& driver_name, std::int32_t value);
  bool LibraryPath(const char16_t* key, std::u16string* path);
  bool Information(std::int32_t kind, const std::u16string& text, std::u16string* out);
  void Stop();
  bool Active() const { return context_ != 0; }

 private:
  zel::LoadedModule module_;
  LmwInitializeFn initialize_ = nullptr;
  LmwUnInitializeFn uninitialize_ = nullptr;
  LmwGetLibraryPathFn library_path_ = nullptr;
  LmwGetInformationFn information_ = nullptr;
  std::u16string driver_name_, data_file_;
  LmwContext context_ = 0;
};

// The command line's steps after the fields: fills the path block; false
// when the registry module cannot be loaded (the host then ends).
bool FillPathBlock(const PreviewCommandLine& line, CAUDFWrapper* registry, PreviewPathBlock* paths);

}  // namespace previewhost
