#pragma once
// Notices from the print server to the operator PCs. Until the link to the
// operator PCs is in place a notice is traced and handed to the receiver
// installed here, if any; without one it counts as delivered.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class CNotifyStatus {
 public:
  struct CancelNotice {
    std::uint32_t target;  // the operator PC's address
    std::int32_t printer_id;
    std::u16string product_id;
    std::u16string page_file_name;
  };
  // Answers 0 when the client was told.
  using CancelReceiver = std::function<int(const CancelNotice&)>;

  static CNotifyStatus& get();

  // Tells the client that the cancel of a product (or of one of its pages)
  // is complete. 0 when the client was told.
  int NotifyCompleteCancel(std::uint32_t target, std::int32_t printer_id, const std::u16string& product_id,
                           const std::u16string& page_file_name);

  void SetCancelReceiver(CancelReceiver receiver);

 private:
  CNotifyStatus() = default;

  std::mutex m_Lock;  // one notice at a time
  CancelReceiver m_CancelReceiver;
};
