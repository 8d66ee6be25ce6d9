#pragma once
// Stands between LinkPeer and the object that owns it: LinkPeer's listener
// calls the receiver's entries, which only copy the notification into a
// queue; the receiver's own thread hands each entry to the owner's handler
// of its kind. Universal requests of the print server are passed straight
// through on LinkPeer's thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "link/linkpeer/zel_com_client.h"

class CZELVariant;

class CZELClientNotifyReceiver {
 public:
  CZELClientNotifyReceiver();
  virtual ~CZELClientNotifyReceiver();
  CZELClientNotifyReceiver(const CZELClientNotifyReceiver&) = delete;
  CZELClientNotifyReceiver& operator=(const CZELClientNotifyReceiver&) = delete;

  // Keeps a copy of the owner's table and starts the thread when none runs.
  int Init(const ComClientHandlerTable* owner);
  // LinkPeer's table: the receiver's entry wherever the owner has a handler.
  int GetComHandlerTable(ComClientHandlerTable* out);

  // LinkPeer's entries; context is the receiver.
  static int OnNotifyBootSystem(const std::uint8_t* info, void* context);
  static int OnNotifyEventOccurred(std::uint32_t printer, const std::uint8_t* events, void* context);
  static int OnNotifyCtrlPrint(std::uint32_t kind, std::uint32_t printer, const char16_t* product_id,
                               std::uint32_t value, const char16_t* text, void* context);
  static int OnNotifyPrinting(std::uint32_t kind, std::uint32_t printer, const char16_t* product_id,
                              const std::uint8_t* progress, void* context);
  static int OnNotifyMaintenance(CZELVariant* result, void* context);
  static int OnNotifyDiscoveryServer(const std::uint8_t* info, void* context);
  static int OnNotifyUniversalRequest(std::uint32_t first, std::uint32_t version, std::int32_t order,
                                      CZELVariant* request, CZELVariant* reply, void* context);

  std::size_t QueuedCount();

 private:
  struct Entry {
    int kind = 0;
    std::unique_ptr<CZELVariant> variant;
  };
  // Queues one record of the kind's tag; -1003 or -1999 on failure.
  int QueueRecord(int kind, std::uint32_t tag, const void* record, int size);
  int Queue(int kind, std::unique_ptr<CZELVariant> variant);
  void ThreadProc();
  int Dispatch(Entry& entry);

  ComClientHandlerTable owner_{};
  std::mutex receiver_mutex_;
  bool stop_ = false;
  std::unique_ptr<std::thread> thread_;
  std::deque<Entry> queue_;
  std::mutex queue_mutex_;
  std::condition_variable queue_cv_;
};
