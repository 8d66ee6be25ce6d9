#pragma once
// The notifier of one in-process client: one queue and one worker thread
// per notify type, so that the client's callbacks never run on the thread
// that produced a notification and callbacks of different types never
// hold each other up.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "station/client_types.h"

class CZELVariant;

class CZELClientNotifier {
 public:
  // index only names the worker threads ("ntf<index>.<type>").
  explicit CZELClientNotifier(std::int32_t index = 0);
  virtual ~CZELClientNotifier();
  CZELClientNotifier(const CZELClientNotifier&) = delete;
  CZELClientNotifier& operator=(const CZELClientNotifier&) = delete;

  // Stops every thread and empties every queue. Always 0.
  int Init();
  // Queues a copy of the notification for the type's thread. Type 0 takes a
  // tag-4000 variant of 56-byte event notices and queues one entry per
  // notice. 0; -10000 bad type; -1000 type 0 without data; -1004 type 0
  // with another tag or element size; -1003 no memory.
  int Notify(std::int32_t type, std::uint32_t printer, const void* variant);
  // callback: a ZELClientEventCallback for type 0, else a
  // ZELClientNotifyCallback; user is passed as its last argument.
  int SetCallback(void* callback, std::int32_t type, void* user, std::uint32_t printer);
  // function: a const ZELClientEventFunction* for type 0, else a const
  // ZELClientNotifyFunction*. Types 3 and 5 keep one per printer (not 0),
  // each called once.
  int SetBoostCallback(const void* function, std::int32_t type, std::uint32_t printer);
  int ClearCallback(std::int32_t type);
  // Whether the type's callback is set; for types 3 and 5 the printer's.
  bool HasCallback(std::int32_t type, std::uint32_t printer);
  // Clears the type's callback; for types 3 and 5 the printer's, or every
  // printer's for printer 0. 0; -10000 bad type.
  int RemoveCallback(std::int32_t type, std::uint32_t printer);
  int StartThread(std::int32_t type);
  int StopThread(std::int32_t type);
  int StopAllThreads();

  // Entries waiting in the type's queue (for tests and traces).
  std::size_t QueuedCount(std::int32_t type);

 private:
  struct Entry {
    std::uint32_t printer = 0;
    std::unique_ptr<CZELVariant> variant;
  };
  int StoreEvent(ZELClientEventFunction f);
  int StoreNotify(std::int32_t type, ZELClientNotifyFunction f, std::uint32_t printer);
  void ThreadProc(std::int32_t type);
  int Dispatch(std::int32_t type, Entry& entry);
  void EmptyQueue(std::int32_t type);

  const std::int32_t index_;
  ZELClientEventFunction event_callback_;
  ZELClientNotifyFunction callbacks_[ZELClientNotifyType_Max];  // types 1, 2, 4
  std::map<std::uint32_t, ZELClientNotifyFunction> completions_[ZELClientNotifyType_Max];  // types 3, 5
  std::mutex callback_mutex_[ZELClientNotifyType_Max];
  std::unique_ptr<std::thread> threads_[ZELClientNotifyType_Max];
  std::mutex thread_mutex_;
  std::deque<Entry> queues_[ZELClientNotifyType_Max];
  std::mutex queue_mutex_[ZELClientNotifyType_Max];
  std::condition_variable queue_cv_[ZELClientNotifyType_Max];
  bool stop_[ZELClientNotifyType_Max] = {};
};
