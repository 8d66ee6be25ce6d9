// The printer entries of a removal run: the company's queues and drivers
// found on the computer, and the choice of switch P.
#include "platform/text.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/text_functions.h"
#include "setup/driverwizard/install/install_data.h"
#include "setup/driverwizard/install/printer.h"
#include "setup/driverwizard/log/log_file.h"
#include "setup/driverwizard/registry/registry_if.h"
#include "setup/driverwizard/remove/application_removal.h"
#include "setup/driverwizard/script/script_file_if.h"

namespace driverwizard {
namespace {
constexpr const char* kClass = "CInstallData";
}  // namespace

// Gathers what the removal can offer and tells whether there is any of it: an offered application
// is enough, else one printer entry with the maker flag that, in choice mode with switch P, also
// has a listed driver.
bool CInstallData::CreateUninstData() {
  if (log_) log_->PrivateIn(kClass, "CreateUninstData");
  CSetupOptions& o = *options_;
  CRegistryIF reg(options_, log_);
  std::u16string key;
  if (reg.GetUninstallKeyName(o.company, o.program_path, &key)) {
    o.uninstall_key = key;
  } else {
    o.state_flags |= kStNoUninstallEntry;
  }
  CreateInstalledAppInfo();
  CreateLocalPrnInfo();
  std::u16string caption;
  // The caption kept in the registry goes first; when it is missing or empty, script message 401
  // with the company in place of %1 stands in.
  if (!reg.GetUninstallCaption(o.uninstall_key, &caption) || caption.empty()) {
    if (script_ != nullptr) script_->GetScriptMsg(401, &caption);
    ReplaceAll(&caption, u"%1", o.company);
  }
  o.caption = caption;
  bool ok = OfferInstalledApplications(options_);
  const bool p_choice = (o.switch_flags & kSwPValues) && o.ChoiceMode();
  for (const auto& e : o.printers) {
    if (ok) break;
    if (!(e->flags & kPrnMaker)) continue;
    if (p_choice && !o.InPList(e->driver_name)) continue;
    ok = true;
    break;
  }
  if (ok) SetPrinterSpecific(false, kPrnAppOnly);
  if (log_) log_->PrivateOut(kClass, "CreateUninstData", "%d", ok ? 1 : 0);
  return ok;
}

// Marks the entries named by switch P. Without choice mode a name fits a queue only and the first
// match ends its search; in choice mode it may also be a driver name, which several queues can
// share, so the search goes on.
void CInstallData::SelectForRemoval() {
  CSetupOptions& o = *options_;
  const bool choice = o.ChoiceMode();
  bool any = false;
  bool all = true;
  for (std::size_t n = 0; n < o.p_list.GetSize(); ++n) {
    const std::u16string_view name = o.p_list.StringAt(n);
    bool found = false;
    for (const auto& e : o.printers) {
      if (!(e->flags & kPrnMaker)) continue;
      const bool match = zel::EqualsNoCase(e->queue_name, name) || (choice && zel::EqualsNoCase(e->driver_name, name));
      if (!match) continue;
      e->flags |= kPrnSelected;
      found = true;
      if (!choice) break;
    }
    any = any || found;
    all = all && found;
  }
  // In choice mode one name found will do; otherwise each must be found. With A and B listed and
  // just A present, A's mark is taken back and switch P counts as not given.
  if (choice ? !any : !all) {
    for (const auto& e : o.printers) e->flags &= ~kPrnSelected;
    o.switch_flags &= ~kSwPValues;
  }
}

}  // namespace driverwizard
