#pragma once
// The driver's Start-menu shortcuts in the install language: CNVMLManager
// reads their description from the driver's data file, names them with the
// language module's texts and writes each as a link descriptor (a small
// UTF-8 file: target and arguments) through CNVShortcutHelper.
#include <cstdint>
#include <string>
#include <vector>

#include "driver/support/hresult.h"
#include "driver/support/language_module.h"

struct ShortcutEntry {
  std::u16string link_path;
  std::u16string target;
  std::u16string arguments;
};

class CNVShortcutHelper {
 public:
  CNVShortcutHelper();
  virtual ~CNVShortcutHelper();
  CNVShortcutHelper(const CNVShortcutHelper&) = delete;
  CNVShortcutHelper& operator=(const CNVShortcutHelper&) = delete;

  // Makes the link's folder and writes the descriptor: kEInvalidArg
  // without an entry, kEFail when not ready or the file cannot be written.
  zel::drv::HResult CreateShortcut(const ShortcutEntry* entry);

 private:
  std::uint32_t ready_ = 0;
  std::uint32_t com_initialised_ = 0;
};

class CNVMLManager : public CNVLMW {
 public:
  CNVMLManager() = default;
  ~CNVMLManager() override;

  // CNVLMW::Init, the names kept for the shortcut operations.
  zel::drv::HResult Init(const char16_t* driver_name, const char16_t* ini_path);

  // "InstallDefaultLang" of the driver's key; kEFail when missing (the
  // language is then 0xFFFF).
  zel::drv::HResult GetInstallDefaultLang(std::uint16_t* language);
  // kSFalse when the shortcuts were made before.
  zel::drv::HResult CreateShortcuts();
  zel::drv::HResult RemoveShortcuts();

  // The list of the last operation, and its expanded profile path.
  const std::vector<ShortcutEntry>& Entries() const { return entries_; }
  const std::u16string& ProfilePath() const { return profile_path_; }

  // One text with its %NAME% placeholders resolved (exposed for tests).
  zel::drv::HResult Expand(const std::u16string& text, std::u16string* out);

 private:
  zel::drv::HResult Resolve(const std::u16string& name, std::u16string* out);
  zel::drv::HResult BuildShortcutList();
  zel::drv::HResult RemoveEmptyFolders(const std::u16string& path);

  std::u16string driver_;
  std::u16string ini_;
  std::u16string profile_path_;
  bool have_profile_ = false;
  std::vector<ShortcutEntry> entries_;
};

namespace zel::drvui {

// The install and remove steps of the driver events: Init, CleanUp, the
// install language, CreateShortcuts; Init, RemoveShortcuts, CleanUp.
zel::drv::HResult InstallShortcuts(const std::u16string& driver_name, const std::u16string& data_file);
zel::drv::HResult RemoveShortcuts(const std::u16string& driver_name, const std::u16string& data_file);

}  // namespace zel::drvui
