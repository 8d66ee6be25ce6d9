/*
 * Holds the live alert dialogs in one list, looked up by printer number and dialog kind, and
 * deletes them when they go. Codes pass through KindOf, so events without a window of their own
 * share one dialog per printer. Create does not look for an existing entry, so one dialog per pair
 * holds as long as callers ask Find first.
 */
#include "maintenance/alertcenter/selector.h"

#include <new>

#include "common/errors.h"
#include "maintenance/alertcenter/message_dialog.h"
#include "platform/trace.h"
#include "platform/ui/window/messages.h"

namespace alertcenter {

using namespace zel;

CSelector::~CSelector() { DestroyAll(); }

int CSelector::KindOf(std::uint32_t code) {
  if (code == 2350 || code == 2351) return static_cast<int>(code);
  return -1;
}

CMessageDialog* CSelector::Find(std::int32_t printer, std::uint32_t code) {
  std::lock_guard lk(lock_);
  const int kind = KindOf(code);
  for (CMessageDialog* d : list_)
    if (d->m_nPrinter == printer && d->GetKind() == kind) return d;
  return nullptr;
}

int CSelector::Create(std::int32_t printer, std::uint32_t code) {
  std::lock_guard lk(lock_);
  CMessageDialog* dialog = nullptr;
  try {
    switch (KindOf(code)) {
      case 2350: dialog = new (std::nothrow) CInkAlertDialog(); break;
      case 2351: dialog = new (std::nothrow) CInkChangeDialog(); break;
      default: dialog = new (std::nothrow) CMessageDialog(); break;
    }
  } catch (int code_thrown) {
    // An int thrown during construction is handed back unchanged as the result; nothing has been
    // listed by then.
    return code_thrown;
  } catch (...) {
    delete dialog;
    return ZELERROR_UNKNOWN;
  }
  if (!dialog) {
    ZEL_TRACE_CHECK("pDlg!=NULL", ZELERROR_MEMORY);
    return ZELERROR_MEMORY;
  }
  dialog->m_nPrinter = printer;
  list_.push_back(dialog);
  return ZELERROR_NO_ERROR;
}

int CSelector::DestroyIfEmpty(std::int32_t printer, std::uint32_t code) {
  CMessageDialog* taken = nullptr;
  {
    std::lock_guard lk(lock_);
    const int kind = KindOf(code);
    for (auto it = list_.begin(); it != list_.end(); ++it) {
      if ((*it)->m_nPrinter != printer || (*it)->GetKind() != kind) continue;
      // A dialog that still lists events stays, with the same result 0 as after a deletion.
      if ((*it)->EventCount() > 0) return ZELERROR_NO_ERROR;
      taken = *it;
      list_.erase(it);
      break;
    }
  }
  // No lock is held while the owner destroys the window.
  if (taken) {
    // Sent rather than posted: the call returns once the owner has handled it, so the object
    // outlives its window's destruction.
    if (m_hOwner) ui::SendMessageW(m_hOwner, UM_DESTROY_ALERT, reinterpret_cast<ui::WPARAM>(taken), 0);
    delete taken;
  }
  return ZELERROR_NO_ERROR;
}

void CSelector::DestroyAll() {
  std::lock_guard lk(lock_);
  while (!list_.empty()) {
    CMessageDialog* d = list_.front();
    list_.pop_front();
    delete d;
  }
}

int CSelector::Count() {
  std::lock_guard lk(lock_);
  return static_cast<int>(list_.size());
}

}  // namespace alertcenter
