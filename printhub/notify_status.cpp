/*
 * Passes the notice of a finished cancel to one replaceable receiver, through a notifier shared by
 * the whole process. The lock keeps the receiver from being exchanged during a call; with no
 * receiver set, the notice counts as successful.
 */
#include "printhub/notify_status.h"

#include "common/errors.h"
#include "common/trace.h"
#include "platform/text.h"

CNotifyStatus& CNotifyStatus::get() {
  static CNotifyStatus notifier;
  return notifier;
}

int CNotifyStatus::NotifyCompleteCancel(std::uint32_t target, std::int32_t printer_id,
                                        const std::u16string& product_id, const std::u16string& page_file_name) {
  return zel::ZelGuard([&]() -> int {
    std::lock_guard lk(m_Lock);
    ZEL_TRACE_MSG("CNotifyStatus::NotifyCompleteCancel", "nClientIP=%u, nPrinterID=%d, strProductID=%s", target,
                  printer_id, zel::ToUtf8(product_id).c_str());
    if (!m_CancelReceiver) return static_cast<int>(zel::ZELERROR_NO_ERROR);
    // Runs with m_Lock held, so a slow receiver delays other threads' notices and
    // SetCancelReceiver.
    return m_CancelReceiver(CancelNotice{target, printer_id, product_id, page_file_name});
  });
}

void CNotifyStatus::SetCancelReceiver(CancelReceiver receiver) {
  std::lock_guard lk(m_Lock);
  m_CancelReceiver = std::move(receiver);
}
