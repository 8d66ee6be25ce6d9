#pragma once
// The client module's functions as the print service calls them, answered
// from a state the test sets: the printer list, each printer's status, the
// results of event replies and page sends, and the observers the service
// registered, through which a test delivers notices as the module's
// notifier thread does.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "station/client_types.h"
#include "stationagent/sdk_records.h"

namespace fakecore {

struct Call {
  std::string name;
  std::uint32_t printer = 0;
  std::int32_t value = 0;
  // What a sending call carried: product ID, a second value (order ID, page
  // number, cancel kind), a flag (end page) and a name (image, cancel text).
  std::u16string product;
  std::int32_t extra = 0;
  bool flag = false;
  std::u16string name2;
};

struct State {
  std::vector<SZELPrinterInfo> printers;
  std::map<std::uint32_t, SZELStatusInfo> status;
  // Results of the next event replies (0 once used up).
  std::vector<int> reply_results;
  std::vector<int> send_results;
  // Results of the next calls by call name ("Lock", "Unlock",
  // "SendProductData", "PrinterRequestEx", "CtrlPrintStatus").
  std::map<std::string, std::vector<int>> results;
  int printer_list_result = 0;
  std::uint32_t local_ip = 0;
  // While set, status reads wait until it is cleared.
  bool hold_status = false;
  int status_reads_waiting = 0;
  std::vector<Call> calls;
  ZELClientEventFunction event;
  ZELClientNotifyFunction printing;
  ZELClientNotifyFunction status_change;
  int utilization = 0;
  bool initialised = false;
};

// Runs f on the state under its lock.
void With(const std::function<void(State&)>& f);
// Waits until pred holds (checked under the lock); false after the time-out.
bool WaitUntil(const std::function<bool(State&)>& pred, int timeout_ms = 30000);
void Reset();

SZELPrinterInfo Printer(std::int32_t id);
// Adds a registered printer with a readable status (printable state 0x10).
void AddPrinter(std::int32_t id);
int CountCalls(const std::string& name, std::uint32_t printer = 0);
// The calls of that name, in order.
std::vector<Call> Calls(const std::string& name);

// Notices as the client module's notifier delivers them.
int FireEvent(std::uint32_t printer, bool on, std::int32_t event_id, std::int32_t flags = 0);
int FireStateChange(std::uint32_t printer, std::uint32_t now, std::uint32_t before);
// The print server's progress record for a page the module sent.
SZELPrintProgressInfo ProgressRecord(const Call& sent, std::int32_t printed, std::int32_t copies);
// A job notification (tags 5000 to 5005) with one record.
int FireJobNotice(std::uint32_t printer, std::uint32_t tag, const void* record, int size);

}  // namespace fakecore
