/*
 * Builds and tears down the state that the pages of one open sheet share. Init starts from the
 * block its caller has set: it creates the settings, takes the start tag out of the record and
 * settles the language. Only then does it call InitResources, which loads the resources in that
 * language. RefreshOptionFlags stands apart and needs just a settings object.
 */
#include "driver/ui/sheet/sheet_session.h"

#include <cstring>
#include <new>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/support/nv_res.h"
#include "driver/support/session_block.h"
#include "driver/support/status_monitor.h"
#include "driver/support/theme_lib.h"
#include "driver/ui/dialogs/nv_help.h"
#include "driver/ui/sheet/win_obj.h"
#include "driver/ui/sheet/dlg_control.h"
#include "platform/global_memory.h"

using zel::drv::ReadField;
using zel::drv::WriteField;

namespace {

constexpr std::size_t kStartTagByte = 952;
constexpr std::uint16_t kAutomaticLanguage = 0x7FFF;

}  // namespace

// The block and the two page windows are not released here. Deleting a controller does not close
// its window; that takes a call to Destroy.
CSheetSession::~CSheetSession() {
  if (stampSource) zel::GlobalFreeBlock(stampSource);
  if (stampPicture) zel::GlobalFreeBlock(stampPicture);
  delete theme;
  delete help;
  delete resources;
  delete settings;
  delete currentSettingsCtl;
  delete userColorCtl;
  delete registry;
}

int CSheetSession::Init(int may_change) {
  if (!block) return 0;
  settings = CData::Create(block->record, block->printer, nullptr, nullptr);
  if (!settings) return 0;
  // A tag acts for one opening only.
  startTag = ReadField<std::uint32_t>(block->record, kStartTagByte);
  // The tag is cleared in the caller's record, so it must be read first.
  WriteField<std::uint32_t>(block->record, kStartTagByte, 0);
  // NVBS counts as a tag for the language choice below, yet startTag becomes 0. An unknown value
  // leaves both fields 0, while NVAD keeps its value with hasStartTag 1.
  hasStartTag = startTag == kTagNVAD || startTag == kTagNVAW || startTag == kTagNVBS || startTag == kTagNVUT;
  if (startTag == kTagNVBS) startTag = 0;
  if (!hasStartTag) startTag = 0;
  const std::uint16_t language = settings->GetDmUiLanguage();
  if (hasStartTag) {
    // The application that set the tag decides the language.
    settings->SetUiLanguage(language, 1);
  } else {
    std::uint32_t kind7 = 0;
    if (settings->IsLmwKind7Set(&kind7) >= 0 && kind7 != 0) {
      std::uint16_t asked = 0;
      std::uint32_t size = sizeof asked;
      const std::int32_t r = settings->LmwQueryKind1(&asked, &size);
      // A failed query is treated like the answer "automatic".
      settings->SetBits292(0x10, r < 0 || asked == kAutomaticLanguage ? 1 : 0);
    }
    std::uint16_t current = 0;
    if (settings->GetLmwLanguage(&current) < 0)
      settings->SetUiLanguageFromResources();
    else
      settings->SetDmUiLanguage(current);
    // Compares with the language read before the choice above, which may have replaced it.
    if (settings->GetDmUiLanguage() != language && settings->IsWatermarkOn()) {
      // A watermark text made for one language is not kept in another.
      settings->ResetWatermarkDefaults();
      settings->MarkPresetModified();
    }
  }
  // The pointer is reset after the delete so that the destructor does not free the settings a
  // second time.
  if (!InitResources()) {
    delete settings;
    settings = nullptr;
    return 0;
  }
  mayChange = may_change;
  theme = new (std::nothrow) CThemeLib(nullptr);
  std::uint32_t flags = 0, mode = 0;
  settings->GetStatusMonitorMode(block->printer, &flags, &mode);
  // With bit 0 of the mode set, the monitor counts as unusable and no command is prepared.
  if (mode & 1) {
    statusMonitorUsable = 0;
  } else {
    char16_t command[260] = {};
    const int kind = PrepareStatusMonitorCommand(command, block->printer, kMonitorQuery, nullptr, settings);
    statusMonitorUsable = kind == 3 || kind == 4 ? 1 : 0;
  }
  if (settings->TestBitsDmScalingFlags(0x40)) settings->SetBitsDmScalingFlags(0x4F, 0);
  return 1;
}

// Needs settings and block in place, as both are used without a test. If help cannot be allocated,
// the resources are freed here, and Init then frees the settings.
int CSheetSession::InitResources() {
  char16_t printer_name[260] = {}, driver_name[260] = {};
  settings->QueryPrinterNames(printer_name, 260, driver_name, 260);
  resources = new (std::nothrow) CNVRes(printer_name, driver_name, block->printer, settings->GetDmUiLanguage());
  if (!resources) return 0;
  char16_t help_file[260] = {};
  settings->GetHelpFile(help_file, 260);
  help = new (std::nothrow) CNVHelp(help_file);
  if (!help) {
    delete resources;
    resources = nullptr;
    return 0;
  }
  char16_t label[260] = {};
  if (resources->LanguageResource() && resources->LanguageResource()->Module() &&
      resources->LoadLanguageString(14996, label, 260) > 0)
    help->SetMenuLabel(label);
  settings->SetUiContext(2);
  std::uint32_t ui_flags = 0;
  // Without stored flags, they come from byte 28 of the install default devmode, or are 0 if that
  // cannot be read, and are then stored.
  if (!settings->GetMessageDialogFlags(&ui_flags)) {
    std::vector<std::uint8_t> blob(CData::kInstallBlobSize);
    ui_flags = settings->ReadInstallDefaultDevmode(blob.data(), block->printer)
                   ? ReadField<std::uint32_t>(blob.data(), 28)
                   : 0;
    settings->SetMessageDialogFlags(ui_flags);
  }
  if (settings->GetDmMessageFlags() != ui_flags) settings->SetDmMessageFlags(ui_flags);
  registry = new (std::nothrow) CWinObj(20);
  // The model's user-defined paper takes the record's custom size.
  settings->StoreUserSizeInPaper();
  // The two fields come from separate stored flags, so neither can be derived from the other.
  optionOff = !settings->GetStoredFlag127B();
  optionOn = settings->GetStoredFlag127A() == 1;
  return 1;
}

// The value at byte 16 must be exactly 0 for off or 1 for on; a 2 would answer 0 to both
// questions. The model flags decide only when the install default cannot be read.
int RefreshOptionFlags(int want_off, CData* settings) {
  if (!settings) return 0;
  std::vector<std::uint8_t> blob(CData::kInstallBlobSize);
  if (settings->ReadInstallDefaultDevmode(blob.data(), settings->GetPrinterHandle()))
    return ReadField<std::uint32_t>(blob.data(), 16) == (want_off ? 0u : 1u) ? 1 : 0;
  return settings->TestModelFlags('A', want_off ? 2048u : 0x2000000u);
}
