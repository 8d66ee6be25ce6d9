/*
 * Keeps one named mutex handle through its life: Acquire opens it through Create and then waits,
 * Release closes it after unlocking it if this object holds it, and the destructor calls Release.
 */
#include "driver/settings/ui_core_mutex.h"

#include <algorithm>
#include <string>

#include "driver/support/safe_text.h"
#include "platform/text.h"

CUiCoreMutex::~CUiCoreMutex() { Release(); }

int CUiCoreMutex::Create(const char16_t* printer_name) {
  // An open mutex is kept whatever name is passed, so Release must come before a switch to another
  // printer.
  if (mutex_) return 1;
  try {
    std::u16string printer = printer_name ? printer_name : u"";
    std::replace(printer.begin(), printer.end(), u'\\', u',');
    zel::drv::SafePrintfW(name_, 260, u"%s%s", u"NVUICORE_", printer.c_str());
    mutex_ = zel::NamedMutex::Create(zel::ToUtf8(name_));
    return mutex_ ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int CUiCoreMutex::Acquire(const char16_t* printer_name, long wait_ms) {
  if (!Create(printer_name)) return kFailed;
  switch (mutex_->Lock(wait_ms)) {
    case zel::WaitResult::Signaled:
      held_ = true;
      return kSignaled;
    // An abandoned wait also gives ownership, so Release must unlock.
    case zel::WaitResult::Abandoned:
      held_ = true;
      return kAbandoned;
    case zel::WaitResult::Timeout:
      return kTimeout;
    default:
      return kFailed;
  }
}

int CUiCoreMutex::Release() {
  if (!mutex_) return 0;
  if (held_) mutex_->Unlock();
  held_ = false;
  mutex_.reset();
  return 1;
}
