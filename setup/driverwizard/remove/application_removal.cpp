/*
 * Decides which application entries a removal run uninstalls. State passes from step to step in
 * the flag bits of the shared application and printer entries: OfferInstalledApplications marks
 * candidates, and the later functions read those marks. Linked applications go with a queue or a
 * driver, but only when no other qualifying printer entry lists the same name.
 * ApplyApplicationRemovals then handles what is left, so it has to run after the printers. The two
 * CPrinter methods make the same kind of decision by driver or queue name instead of by one entry.
 */
#include "setup/driverwizard/remove/application_removal.h"

#include <string>

#include "platform/text.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/install/application.h"
#include "setup/driverwizard/install/printer.h"
#include "setup/driverwizard/log/log_file.h"

namespace driverwizard {
namespace {

constexpr const char* kClass = "CPrinter";

std::string U8(std::u16string_view t) { return zel::ToUtf8(t); }

bool Lists(const std::unique_ptr<CPtrArrayEx>& list, std::u16string_view name) {
  return list && list->FindString(name, true) != 0;
}

// An application the removal of a printer may take: offered (0x4) or
// checked (0x400), and not yet removed.
bool Removable(const CApplication& app) {
  // Either of the first two bits is enough, so an entry with only kAppNeverRemove passes;
  // kAppRemovedNow rules an entry out whatever else is set.
  return (app.flags & (kAppNeverRemove | kAppChecked)) && !(app.flags & kAppRemovedNow);
}

// An entry of the company whose driver is still installed.
bool MakerWithDriver(const CPrinter& p) { return (p.flags & kPrnMaker) && !(p.flags & kPrnDriverRemoved); }

// A company queue still on the computer.
bool MakerWithQueue(const CPrinter& p) {
  return (p.flags & kPrnMaker) && !(p.flags & (kPrnDriverOnly | kPrnDriverRemoved | kPrnQueueRemoved));
}

// Every application entry of that key name (exactly) that belongs to
// printers (mask) or was found installed; one removed already stays so.
void UninstallByKey(CSetupOptions* options, const std::u16string& name, std::uint16_t mask) {
  // The callers' name lists can hold a name twice, so an entry that carries kAppRemovedNow by the
  // second round is passed over.
  for (const auto& app : options->applications) {
    if (!(app->flags & (mask | kAppInstalled)) || app->key_name != name || (app->flags & kAppRemovedNow)) continue;
    app->Uninstall();
  }
}

}  // namespace

// Works in two passes: the first marks the applications that printer entries name, the second
// settles the entries that are not linked to a queue or driver.
bool OfferInstalledApplications(CSetupOptions* options) {
  bool result = false;
  for (const auto& p : options->printers) {
    if (p->driver_apps)
      for (std::size_t i = 0; i < p->driver_apps->GetSize(); ++i) {
        CApplication* app = FindApplication(options, p->driver_apps->StringAt(i));
        // Each driver lookup overwrites the result: found then missing leaves false, missing then
        // found leaves true. Queue lookups do not touch it, and the second pass can only raise it
        // to true.
        result = app != nullptr;
        if (app) app->flags |= kAppChecked | kAppInstalled;
      }
    if (p->queue_apps)
      for (std::size_t i = 0; i < p->queue_apps->GetSize(); ++i)
        if (CApplication* app = FindApplication(options, p->queue_apps->StringAt(i)))
          app->flags |= kAppChecked | kAppInstalled;
  }
  const bool p_choice = (options->switch_flags & kSwPValues) && options->ChoiceMode();
  const bool independ = p_choice && (options->state_flags & kStIndepend);
  for (const auto& app : options->applications) {
    std::uint16_t& f = app->flags;
    // Linked entries depend on the first pass alone; their bits must not be changed here.
    if (f & (kAppLinkedQueue | kAppLinkedDriver)) continue;
    if (independ) {
      // In this mode an entry needs both its key name in the P list and kAppIndepend. The others
      // lose kAppInstalled, which also takes them out of reach of UninstallByKey, since they carry
      // no link bit.
      if (options->InPList(app->key_name) && (f & kAppIndepend)) {
        f = static_cast<std::uint16_t>((f & ~(kAppNeverRemove | kAppExempt)) | kAppInstalled);
        result = true;
      } else {
        f = static_cast<std::uint16_t>(f & ~kAppInstalled);
      }
      continue;
    }
    if (f & kAppExempt) continue;
    // With a P choice, an entry with kAppNeverRemove stays as it is; without one, the next line
    // clears the bit and the entry is offered like the rest.
    if (p_choice && (f & kAppNeverRemove)) continue;
    f = static_cast<std::uint16_t>((f & ~kAppNeverRemove) | kAppInstalled);
    result = true;
  }
  return result;
}

void UninstallQueueApplications(CSetupOptions* options, CPrinter* e) {
  if (e == nullptr || !e->queue_apps) return;
  for (std::size_t i = 0; i < e->queue_apps->GetSize(); ++i) {
    const std::u16string name(e->queue_apps->StringAt(i));
    CApplication* app = FindApplication(options, name);
    if (app == nullptr || !Removable(*app)) continue;
    bool linked_elsewhere = false;
    // Another entry keeps the application as long as its driver is not marked removed. If A and B
    // both list X, removing A's queue leaves X alone until B carries kPrnDriverRemoved.
    for (const auto& p : options->printers)
      if (p.get() != e && !(p->flags & kPrnDriverRemoved) && Lists(p->queue_apps, name)) linked_elsewhere = true;
    if (!linked_elsewhere) app->Uninstall();
  }
}

void UninstallDriverApplications(CSetupOptions* options, CPrinter* e) {
  if (e == nullptr || !e->driver_apps) return;
  for (std::size_t i = 0; i < e->driver_apps->GetSize(); ++i) {
    const std::u16string name(e->driver_apps->StringAt(i));
    CApplication* app = FindApplication(options, name);
    if (app == nullptr || !Removable(*app)) continue;
    bool linked_elsewhere = false;
    // Here any other entry that lists the name keeps the application, whatever its flags say.
    for (const auto& p : options->printers)
      if (p.get() != e && Lists(p->driver_apps, name)) linked_elsewhere = true;
    if (!linked_elsewhere) app->Uninstall();
  }
}

// Entries without kPrnMaker are ignored. With no such entry at all the answer is false, so an
// empty list never counts as a full selection.
bool AllInstalledSelected(const CSetupOptions& options) {
  bool any = false;
  for (const auto& p : options.printers) {
    if (!(p->flags & kPrnMaker)) continue;
    if (!(p->flags & kPrnSelected)) return false;
    any = true;
  }
  return any;
}

void ApplyApplicationRemovals(CSetupOptions* options) {
  for (const auto& app : options->applications) {
    // The tests use a copy taken before the last branch adds bits to the entry. A linked entry
    // that is checked but lacks kAppUserChoice fails the first two tests and can still go through
    // the third, when every company printer is selected.
    const std::uint16_t f = app->flags;
    bool go = false;
    if ((f & kAppChecked) && !(f & (kAppLinkedQueue | kAppLinkedDriver))) {
      go = true;
    } else if ((f & kAppChecked) && (f & kAppUserChoice) && !(f & kAppRemovedNow)) {
      go = true;
    } else if (!(f & (kAppRemovedNow | kAppExempt)) && AllInstalledSelected(*options)) {
      app->flags |= kAppChecked | kAppUserChoice;
      go = true;
    }
    if (go) app->Uninstall();
  }
}

void CPrinter::RemoveDriverLinkedApps(const std::u16string& driver) {
  if (log_) log_->PublicIn(kClass, "RemoveDriverLinkedApps", "lpszDrvName=%s", U8(driver).c_str());
  // The names are copied out before the first Uninstall, so the search for them is finished when
  // entries start to change.
  std::vector<std::u16string> names;
  for (const auto& p : options_->printers)
    if (MakerWithDriver(*p) && p->driver_name == driver && p->driver_apps)
      for (std::size_t i = 0; i < p->driver_apps->GetSize(); ++i) names.emplace_back(p->driver_apps->StringAt(i));
  for (const std::u16string& name : names) {
    bool linked_elsewhere = false;
    // Entries with the same driver do not count as a link elsewhere. If driver A lists X and Y and
    // driver B lists Y, removing A uninstalls X (logged as 1) and keeps Y (logged as 0).
    for (const auto& q : options_->printers)
      if (MakerWithDriver(*q) && q->driver_name != driver && Lists(q->driver_apps, name)) linked_elsewhere = true;
    if (log_) log_->Step(kClass, "RemoveDriverLinkedApp", "%s, %s: %d", U8(driver).c_str(), U8(name).c_str(),
                         linked_elsewhere ? 0 : 1);
    if (!linked_elsewhere) UninstallByKey(options_, name, kAppLinkedDriver);
  }
  if (log_) log_->PublicOut(kClass, "RemoveDriverLinkedApps", "%s", "");
}

void CPrinter::RemoveQueueLinkedApps(const std::u16string& queue) {
  if (log_) log_->PublicIn(kClass, "RemoveQueueLinkedApps", "lpszPrnName=%s", U8(queue).c_str());
  std::vector<std::u16string> names;
  for (const auto& p : options_->printers)
    if (MakerWithQueue(*p) && p->GetPrinterName() == queue && p->queue_apps)
      for (std::size_t i = 0; i < p->queue_apps->GetSize(); ++i) names.emplace_back(p->queue_apps->StringAt(i));
  for (const std::u16string& name : names) {
    bool linked_elsewhere = false;
    // Same rule by queue name; driver-only entries and entries whose queue is already removed
    // cannot hold an application back.
    for (const auto& q : options_->printers)
      if (MakerWithQueue(*q) && q->GetPrinterName() != queue && Lists(q->queue_apps, name)) linked_elsewhere = true;
    if (log_) log_->Step(kClass, "RemoveQueueLinkedApp", "%s, %s: %d", U8(queue).c_str(), U8(name).c_str(),
                         linked_elsewhere ? 0 : 1);
    if (!linked_elsewhere) UninstallByKey(options_, name, kAppLinkedQueue);
  }
  if (log_) log_->PublicOut(kClass, "RemoveQueueLinkedApps", "%s", "");
}

}  // namespace driverwizard
