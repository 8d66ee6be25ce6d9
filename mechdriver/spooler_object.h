#pragma once
// One printer handle of the print queue with its spool thread ("SpoolProc"):
// callers queue items (document start, pages, data blocks, document end,
// close) and return; the thread runs them in order on the spooler, so a
// caller never blocks on WritePrinter. Data items are throttled by the
// settings of section "SpoolerControl" of the print-server configuration,
// and buffering can hold data back until a given number of bytes is queued.
//
// Life: made and opened by the printer queue; the thread deletes the object
// after it ran the close item (or any unknown item), so a caller must not
// touch the object after queueing the close.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/printer_channel_if.h"

// Item types.
enum : std::uint32_t {
  kSpoolItemOpen = 1000,
  kSpoolItemStartDoc = 1001,
  kSpoolItemStartPage = 1002,
  kSpoolItemData = 1003,
  kSpoolItemEndPage = 1004,
  kSpoolItemEndDoc = 1005,
  kSpoolItemClose = 1006,
};

// Section "SpoolerControl" of the print-server configuration.
struct SpoolerControlSettings {
  std::uint32_t check_count = 100;                  // "BuffCheckCnt"
  std::uint64_t full_threshold = 100000000;         // "BuffFullThreshold"
  std::uint64_t over_threshold = 500000000;         // "BuffOverThreshold"
  std::uint32_t normal_wait_ms = 0;                 // "BuffNormalWaitTime"
  std::uint32_t full_wait_ms = 1;                   // "BuffFullWaitTime"
  std::uint32_t over_wait_ms = 50;                  // "BuffOverWaitTime"

  // The configuration file's values; a missing file or key keeps the default.
  static SpoolerControlSettings Read();
};

class CSpoolerObject {
 public:
  using LiveCount = std::shared_ptr<std::atomic<int>>;

  CSpoolerObject(ISpoolerIF* spooler, LiveCount live);
  // Sets the terminate flag and frees the queued items.
  virtual ~CSpoolerObject();
  CSpoolerObject(const CSpoolerObject&) = delete;
  CSpoolerObject& operator=(const CSpoolerObject&) = delete;

  // Opens the printer and starts the spool thread: 0, -1005 no spooler,
  // -1000 already open, -1004 / -9005 / -1999 the printer does not open,
  // -9005 the thread does not start, -1003 no memory.
  int Open(const std::u16string& printer_name);

  // Copies the data into a new item at the back of the queue: 0, -1004 an
  // unknown type (nothing queued) or no data, -1003 no memory.
  int AddItem(std::uint32_t type, const void* data, std::uint32_t size);
  // After a data item, on the caller's thread: sleeps the throttle wait,
  // chosen anew every "BuffCheckCnt" items from the pending bytes.
  void Throttle();
  // Buffering size in bytes; 0 ends buffering.
  void SetBuffering(std::uint32_t size);

  ISpoolerIF* Spooler() const { return m_pSpooler; }
  ISpoolerIF::Handle PrinterHandle() const { return Locked(m_hPrinter); }
  std::uint32_t JobId() const { return Locked(m_nJobId); }
  std::uint64_t PendingBytes() const { return Locked(m_nPendingBytes); }
  std::uint64_t LargestPendingBytes() const { return Locked(m_nMaxPendingBytes); }
  bool Buffering() const { return Locked(m_bBuffering); }
  std::uint32_t ThrottleWaitMs() const { return Locked(m_nWaitMs); }
  const SpoolerControlSettings& Settings() const { return m_oSettings; }

 private:
  struct Item {
    std::uint32_t type;
    std::vector<unsigned char> data;
  };

  template <typename T>
  T Locked(const T& field) const {
    std::lock_guard guard(m_csLock);
    return field;
  }
  static void SpoolProc(CSpoolerObject* self);
  // The front item unless there is none or data is held back.
  std::unique_ptr<Item> PopItem();
  void Run(const Item& item);
  int WriteBlock(const Item& item);

  mutable std::mutex m_csLock;
  std::condition_variable m_cvQueued;
  ISpoolerIF* m_pSpooler;
  ISpoolerIF::Handle m_hPrinter = 0;
  std::uint32_t m_nJobId = 0;
  bool m_bTerminate = false;
  std::uint64_t m_nPendingBytes = 0;
  std::uint64_t m_nMaxPendingBytes = 0;
  bool m_bBuffering = false;
  std::uint32_t m_nBufferingSize = 0;
  std::uint32_t m_nItemsSinceCheck = 0;
  SpoolerControlSettings m_oSettings;
  std::uint32_t m_nWaitMs = 0;
  std::deque<std::unique_ptr<Item>> m_oItems;
  LiveCount m_pLiveCount;  // shared with the queue, which may go first
};
