// CPrinter's pre-uninstall: an older or conflicting driver named by the
// script is taken away before the entry is installed, its packages removed,
// or its queues kept over a reinstallation of the package.
#include <vector>

#include "platform/text.h"
#include "platform/ui/window/messages.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/cmn_func.h"
#include "setup/driverwizard/install/printer.h"
#include "setup/driverwizard/log/log_file.h"
#include "setup/driverwizard/script/script_file_if.h"
#include "setup/driverwizard/spooler/device_mgr.h"
#include "setup/driverwizard/spooler/printer_func.h"
#include "setup/driverwizard/spooler/spool_mgr.h"

namespace driverwizard {
namespace {

namespace ui = zel::ui;
constexpr const char* kClass = "CPrinter";

// Saved-queue flags.
constexpr std::uint32_t kSavedDefault = 0x1;
constexpr std::uint32_t kSavedNetwork = 0x2;
constexpr std::uint32_t kSavedLocal = 0x20;
constexpr std::uint32_t kSavedShared = 0x20000;
constexpr std::uint32_t kSavedWsd = 0x40000;

// Package results that count as stored.
constexpr std::uint32_t kAlreadyExists = 183;

std::string U8(std::u16string_view t) { return zel::ToUtf8(t); }

// What has to be known about a queue to create it again after it is deleted.
// InstallBesideInboxQueues uses the same record but fills only the name, the port and the default
// flag.
struct SavedQueue {
  std::uint32_t flags = 0;
  std::u16string queue, port, share;
  std::vector<PrinterDataRecord> values;
};

void InfoText(void* window, std::uint32_t text) {
  if (window != nullptr) ui::SendMessageW(static_cast<ui::HWND>(window), 11024, text, 0);
}

}  // namespace

// Answers 1 unless the script names a driver to remove and queues exist; only then does
// IsUninstallDriver decide.
int CPrinter::CheckPreUninstall() {
  if (log_) log_->PublicIn(kClass, "CheckPreUninstall");
  int r = 1;
  std::u16string name;
  if (script_ != nullptr && script_->GetPreUninstall(driver_name, script_index, &name) && !name.empty()) {
    if (Func().IsPreUninstall(inf_path, driver_name, nullptr, nullptr, nullptr, nullptr) == kStateQueueExists)
      r = Func().IsUninstallDriver(driver_name);
  }
  if (log_) log_->PublicOut(kClass, "CheckPreUninstall", "%d", r);
  return r;
}

// Returns 0 only when the script names no driver, and then leaves the entry untouched. A return of
// 1 means the step was handled, not that it succeeded; the outcome is in result.
int CPrinter::PreUninstall() {
  if (log_) log_->PublicIn(kClass, "PreUninstall");
  std::u16string name;
  if (script_ == nullptr || !script_->GetPreUninstall(driver_name, script_index, &name) || name.empty()) {
    if (log_) log_->PublicOut(kClass, "PreUninstall", "%d", 0);
    return 0;
  }
  // The printer index goes into the upper 16 bits and 5 into the lower: index 3 gives 0x30005.
  // HideInfo must get the same value as Info.
  const std::uint32_t function = (static_cast<std::uint32_t>(printer_index) << 16) | 5;
  if (options_->switch_flags & kSwNdi) {
    result = kResNoDriverInstall;
  } else {
    Info(612, function, 0x40001);
    if (main_window_ != nullptr) ui::SendMessageW(static_cast<ui::HWND>(main_window_), 11038, 0, 0);
    std::u16string model;
    const bool have_model = script_->GetMdlMacro(script_index, &model) && !model.empty();
    std::u16string other, hardware_id;
    DriverRecord record;
    const std::uint32_t s =
        Func().IsPreUninstall(inf_path, name, &other, &hardware_id, &record, have_model ? model.c_str() : nullptr);
    // The state decides how much is taken away: nothing, the packages, the driver with its
    // packages, or a treatment that also deals with existing queues. In other states result keeps
    // its earlier value.
    switch (s) {
      case kStateNoDriver: result = kResNothingToInstall; break;
      case kStateNothingFirst: result = 15; break;
      case kStateDiffers:
        RemoveDriverPackages(name);
        result = 15;
        break;
      case kStateDriverInstalled:
        if (options_->switch_flags & kSwNdu) {
          if (log_) log_->Message("\"/NDU\"によりプリンタドライバを削除しませんでした。%s", U8(name).c_str());
        } else {
          // When the record carries a description, it replaces the script's name for the
          // applications, the driver and the packages that follow. With the NDU switch the
          // script's name stays in use.
          if (!record.description.empty()) name = record.description;
          RemoveDriverLinkedApps(name);
          Func().UninstallPrinterDriver(name);
        }
        RemoveDriverPackages(name);
        result = 15;
        break;
      case kStateQueueExists:
        // Another driver found for the queues comes first, then the description in the record; in
        // both cases the old queues stay and new ones are added. Only when neither is there are
        // the queues deleted and created again.
        if (!other.empty()) {
          result = InstallBesideInboxQueues(other, hardware_id.empty() ? nullptr : hardware_id.c_str(), driver_name,
                                            have_model ? model.c_str() : nullptr);
        } else if (!record.description.empty()) {
          result = InstallBesideInboxQueues(record.description, nullptr, driver_name, nullptr);
        } else {
          result = ReinstallWithQueueRestore(name);
        }
        break;
      default: break;
    }
  }
  // Set on every path past the first check, also when kSwNdi left the driver alone or the
  // installation failed.
  flags |= kPrnPreUninstalled;
  HideInfo(function);
  if (log_) log_->PublicOut(kClass, "PreUninstall", "%d", 1);
  return 1;
}

// Tries the plain installation first and the NODEV one only after kErrorNoMoreItems. If the second
// call then returns 183, the package is already there and the method returns 0 for success.
std::uint16_t CPrinter::StoreOwnPackage() {
  std::uint32_t r = Func().InstallPackage(inf_path);
  if (r == kErrorNoMoreItems) r = Func().InstallPackage_NODEV(inf_path);
  if (r != 0 && r != kAlreadyExists) return kResPackageFailed;
  std::u16string store;
  if (Func().GetPackagePath(inf_path, &store)) {
    package_path = store;
    FindInstalledOemInf();
  }
  // This value has to be in place before ReinstallWithQueueRestore calls RemoveDriverPackages; it
  // is cleared when that method returns.
  kept_oem_inf_ = oem_inf_path;
  return 0;
}

// Order is everything here: check, store the new package, save and delete the queues, remove the
// old driver, create the queues again. It returns 16 or 17 when a check refuses, kResPackageFailed
// when storing fails, 14 when all queues are back and 15 when at least one is not.
std::uint16_t CPrinter::ReinstallWithQueueRestore(const std::u16string& old_driver) {
  if (log_) log_->PublicIn(kClass, "ReinstallWithQueueRestore", "lpszDrvName=%s", U8(old_driver).c_str());
  // Every return has to go through this lambda, or kept_oem_inf_ would outlive the call.
  auto out = [&](std::uint16_t r) {
    kept_oem_inf_.clear();
    if (log_) log_->PublicOut(kClass, "ReinstallWithQueueRestore", "%d", r);
    return r;
  };
  if (!Func().IsUninstallDriver(old_driver)) return out(16);
  CPtrArrayEx queues;
  const bool listed = Func().EnumQueueWithSpecificDriver(old_driver, &queues) != 0;
  if (listed) {
    for (std::size_t i = 0; i < queues.GetSize(); ++i) {
      const std::u16string_view q = queues.StringAt(i);
      // A single queue that is network and not local refuses the whole run with 17, before
      // anything has changed. A queue that answers 1 to both questions passes.
      if (Func().IsNetworkPrinter(q) == 1 && Func().IsLocalPrinter(q) != 1) return out(17);
    }
  }
  // The new package goes into the store before any queue is touched: when
  // it cannot be stored, the old queues stay as they are.
  InfoText(main_window_, 600);
  options_->state_flags |= kStDifxAttempted;
  if (StoreOwnPackage() != 0) return out(kResPackageFailed);

  std::vector<SavedQueue> saved;
  for (std::size_t i = 0; listed && i < queues.GetSize(); ++i) {
    SavedQueue s;
    s.queue = std::u16string(queues.StringAt(i));
    Func().GetPrinterUsePort(s.queue, &s.port);
    // WSD queues get neither the network nor the local flag; their port is not changed before
    // deletion, and they are not created again below.
    if (Func().IsWSDPrinter(s.queue) == 1) {
      s.flags |= kSavedWsd;
    } else {
      if (Func().IsNetworkPrinter(s.queue) == 1) s.flags |= kSavedNetwork;
      if (Func().IsLocalPrinter(s.queue) == 1) s.flags |= kSavedLocal;
    }
    s.share = Func().GetShareName(s.queue);
    if (!s.share.empty()) s.flags |= kSavedShared;
    // Noted before the queue is deleted. The option bit stays set until a default printer has been
    // dealt with further down.
    if (!options_->default_printer.empty() && options_->default_printer == s.queue) {
      s.flags |= kSavedDefault;
      options_->state_flags |= kStDefaultPrinterDeleted;
    }
    RemoveQueueLinkedApps(s.queue);
    CPtrArrayEx names;
    if (script_ != nullptr) script_->GetRestoreValName(driver_name, script_index, &names);
    // The values must be read while the queue still exists; the restore loop writes them back to
    // the new one.
    Func().SavePrinterDataValues(s.queue, names, &s.values);
    if (!(s.flags & kSavedWsd)) Func().ChangePor(s.queue);
    Func().UninstallPrinterQueue(s.queue, (s.flags & (kSavedNetwork | kSavedLocal)) == kSavedNetwork);
    if (log_) log_->Message("プリアンインストールによりプリンタを削除しました。%s port=%s", U8(s.queue).c_str(), U8(s.port).c_str());
    saved.push_back(std::move(s));
  }
  if (options_->switch_flags & kSwNdu) {
    if (log_) log_->Message("\"/NDU\"によりプリンタドライバを削除しませんでした。%s", U8(old_driver).c_str());
  } else {
    // The linked applications go before the driver, as in PreUninstall.
    RemoveDriverLinkedApps(old_driver);
    Func().UninstallPrinterDriver(old_driver);
  }
  RemoveDriverPackages(old_driver);

  InfoText(main_window_, 601);
  const bool queue_only = !(options_->switch_flags & kSwNdu);
  // One queue that cannot be restored turns 14 into 15 for good, but the loop goes on: with three
  // queues and the second failing, the first and third are still created.
  std::uint16_t r = 14;
  // The INF found in the store is preferred; the entry's own path is used when none was found.
  const std::u16string& inf = oem_inf_path.empty() ? inf_path : oem_inf_path;
  for (SavedQueue& s : saved) {
    if (log_) log_->Message("プリアンインストールによりプリンタを復元します。%s port=%s", U8(s.queue).c_str(), U8(s.port).c_str());
    // A queue can only come back on a port that is known and still exists.
    if ((s.flags & kSavedWsd) || s.port.empty() || !Func().isPort(s.port)) {
      r = 15;
      continue;
    }
    if (!Func().InstallLocalPrinter(inf, old_driver, s.port.c_str(), s.queue.c_str(), queue_only)) {
      if (log_) log_->Message("プリンタを復元できませんでした。%s", U8(s.queue).c_str());
      r = 15;
      continue;
    }
    // Clearing the bit here keeps the fallback after the loop from choosing another default.
    if ((options_->state_flags & kStDefaultPrinterDeleted) && (s.flags & kSavedDefault)) {
      Func().SetDefaultPrinterEx(s.queue);
      options_->state_flags &= ~kStDefaultPrinterDeleted;
    }
    if (s.flags & kSavedShared) Func().SetSharedPrinter(s.queue, s.share);
    Func().RestorePrinterDataValues(s.queue, &s.values);
  }
  // The bit is still set if the old default did not come back. The first listed printer then takes
  // over, and the bit is cleared even when the list is empty.
  if (options_->state_flags & kStDefaultPrinterDeleted) {
    CPtrArrayEx printers;
    if (Func().EnumPrintersEx(&printers) && printers.GetSize() > 0) Func().SetDefaultPrinterEx(printers.StringAt(0));
    options_->state_flags &= ~kStDefaultPrinterDeleted;
  }
  options_->state_flags |= kStRestartSharedFiles;
  return out(r);
}

// Leaves the other driver's queues in place and adds, for each one kept, a new queue of this
// driver on the same port.
std::uint16_t CPrinter::InstallBesideInboxQueues(const std::u16string& other_driver, const char16_t* hardware_id,
                                                 const std::u16string& driver, const char16_t* model) {
  if (log_) log_->PublicIn(kClass, "InstallBesideInboxQueues", "lpszOtherDrv=%s", U8(other_driver).c_str());
  CPtrArrayEx queues;
  std::vector<SavedQueue> saved;
  if (Func().EnumQueueWithSpecificDriver(other_driver, &queues)) {
    CSpoolMgr spool;
    CDeviceMgr devices(log_);
    for (std::size_t i = 0; i < queues.GetSize(); ++i) {
      const std::u16string q(queues.StringAt(i));
      // Without a model every queue of the other driver is taken; with one, a match by either test
      // is enough.
      const bool keep = model == nullptr || IsQueueOfModel(model, q, &spool) ||
                        devices.IsFamilyQueueOfDevice(hardware_id ? hardware_id : u"", q, other_driver, model);
      if (!keep) continue;
      SavedQueue s;
      s.queue = q;
      Func().GetPrinterUsePort(q, &s.port);
      // No queue is deleted in this method; the bit only marks that the default has to move to the
      // new queue.
      if (!options_->default_printer.empty() && options_->default_printer == q) {
        s.flags |= kSavedDefault;
        options_->state_flags |= kStDefaultPrinterDeleted;
      }
      saved.push_back(std::move(s));
    }
  }
  InfoText(main_window_, 600);
  options_->state_flags |= kStDifxAttempted;
  // The package goes in before the first new queue; if that fails, no queue is created.
  if (Func().InstallPackage_NODEV(inf_path) != 0) {
    if (log_) log_->PublicOut(kClass, "InstallBesideInboxQueues", "%d", kResPackageFailed);
    return kResPackageFailed;
  }
  std::u16string store;
  if (Func().GetPackagePath(inf_path, &store)) {
    package_path = store;
    FindInstalledOemInf();
  }
  InfoText(main_window_, 601);
  const std::u16string& inf = oem_inf_path.empty() ? inf_path : oem_inf_path;
  std::u16string name = driver;
  for (const SavedQueue& s : saved) {
    std::u16string next;
    // Each proposal starts from the previous name, so several new queues are named one after the
    // other; an empty proposal keeps the last name.
    Func().GetIdealPrinterName(name, &next);
    if (!next.empty()) name = next;
    if (log_)
      log_->Message("インボックスドライバのポートにインストールします。%s port=%s prn=%s", U8(other_driver).c_str(),
                    U8(s.port).c_str(), U8(name).c_str());
    Func().InstallLocalPrinter(inf, driver, s.port.c_str(), name.c_str(), true);
    if (s.flags & kSavedDefault) {
      Func().SetDefaultPrinterEx(name);
      options_->state_flags &= ~kStDefaultPrinterDeleted;
    }
  }
  // Still set only if the bit was there before this call and no kept queue was the default. The
  // default then becomes the last name used, or the driver's name if no queue was kept.
  if (options_->state_flags & kStDefaultPrinterDeleted) {
    Func().SetDefaultPrinterEx(name);
    options_->state_flags &= ~kStDefaultPrinterDeleted;
  }
  if (log_) log_->PublicOut(kClass, "InstallBesideInboxQueues", "%d", 14);
  // The result is 14 whatever the number of queues, also when none matched and only the package
  // was stored.
  return 14;
}

}  // namespace driverwizard
