// A control PC with one printer, in the event relay's place, for the tests
// of the printer session and the universal orders:
//   station_session_peer <receive folder> <printer ID>
// Prints "ready" once it listens, then one line per request it receives:
//   regist <address> | unregist <address> | lock <type> <address> |
//   unlock <type> <address> | checkup <value> | time <mode> |
//   maintenance <ID> <tag> | universal <order in hex> | product | page
// and "paper <width> <height>" of a product in dots,
// and, beside "maintenance", "order <ID> <tag> <first word of the data>"
// and "file <ID> <first line of the file>" for an order whose file came
// with it; "discovery <address>" per discovery request (answered as the
// print server does); "abort <ID>" for the abort universal order, "request <code>" per
// printer request, "time 0 <seconds>" for a clock setting; and
// "sent <what> <code>" for every notice it sends. Commands on stdin:
//   state <flags>             the printer's state word (starts 0x10)
//   owner <address>           the lock owner of status part 1004
//   lock-result <code>        the answer to lock requests (starts 0)
//   complete-checkup <0|1|2>  send the checkup's completion (starts 1);
//                             2 sends it before the request is answered
//   media <ID> <ID>           the first two panel media IDs (others -2)
//   fail40 <code>             complete order 40 with this result (starts 0)
//   answer-universal <0|1>    complete universal orders at once (starts 0)
//   universal <order in hex>  send a completion of that order now
//   universal-error <order in hex> <code>
//                             send a tag-7000 completion of that order now
//   serial <text>             the printer's serial number (starts SP0001)
//   complete <ID> <result>    send a maintenance completion now
//   event <ID>                send a printer event now
//   answer <ID> <result> [<tag> <word>...]
//                             complete the next order of that ID with the
//                             result and, when given, the words of the tag
//   answer-file <ID> <path>   complete the next order of that ID naming the
//                             file, which travels to the operator PC
//   fatal <ID> <code>         the printer's event list: one event with the
//                             first fatal-code byte (0: no event)
//   firmware <year> <month> <day> <name>
//                             the printer's firmware version
//   clock <seconds>           the time a clock reading answers
//   printer <ID>              answer status requests for this printer too
//   quit                      stop listening and end
// A lock of type 0 moves the state to 0x2, its unlock to 0x10. Completions
// and notices go to the address of the last request.
#include <algorithm>
#include <atomic>
#include <deque>
#include <fstream>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/maintenance_parser.h"
#include "common/print_records.h"
#include "common/variant.h"
#include "link/linkhost/com_server_handlers.h"
#include "link/linkhost/zel_com_server.h"
#include "platform/text.h"

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001u;
constexpr std::size_t kEventRecord = 48;
constexpr std::size_t kEventBuffer = 32 * kEventRecord;

std::uint32_t g_printer = 0;
std::atomic<std::uint32_t> g_state{0x10};
std::atomic<std::uint32_t> g_owner{0};
std::atomic<int> g_lock_result{0};
std::atomic<int> g_complete_checkup{1};
std::atomic<std::int32_t> g_media[2] = {{-2}, {-2}};
std::atomic<int> g_fail40{0};
std::atomic<bool> g_answer_universal{false};
std::mutex g_serial_mutex;
std::u16string g_serial = u"SP0001";
std::atomic<std::uint32_t> g_client{kLoopback};
std::string g_receive_folder;

// The programmed answers of orders, by ID, each used once.
struct Answer {
  std::int32_t result = 0;
  std::uint32_t tag = 0;
  std::vector<std::uint32_t> words;
  std::string file;
};
std::mutex g_answer_mutex;
std::map<std::int32_t, std::deque<Answer>> g_answers;
std::atomic<std::int32_t> g_fatal_event{0};
std::atomic<int> g_fatal_code{0};
std::mutex g_firmware_mutex;
std::int32_t g_firmware[3] = {2005, 3, 12};
std::string g_firmware_name = "FW-1.00";
std::atomic<std::uint64_t> g_clock{0};
std::atomic<std::uint32_t> g_other_printer{0};
// The printer of the last universal order; its completion names it.
std::atomic<std::uint32_t> g_universal_printer{0};
IZELComServer* g_server = nullptr;
std::mutex g_out;

void Say(const std::string& line) {
  std::lock_guard lk(g_out);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

ZELComClientInfo Client() { return ZELComClientInfo{g_client.load(), {0, 0}}; }

void Note(const ZELComClientRecord* c) {
  if (c && c->nIP) g_client = c->nIP;
}

// A maintenance completion for the printer, with one 4-byte value of the
// tag when the tag is not 0.
void CompleteMaintenance(std::int32_t id, std::int32_t result, std::uint32_t tag, std::uint32_t value) {
  CZELVariant info, notice;
  if (tag != 0) info.Set(tag, 4, 1, &value);
  CZELMaintenanceParser().BuildRequestInfo(static_cast<std::int32_t>(g_printer), id, result, tag ? &info : nullptr,
                                           &notice);
  const ZELComClientInfo client = Client();
  Say("sent maintenance " + std::to_string(id) + " " +
      std::to_string(g_server->ZELCom_SINotifyCompleteMaintenance(&client, &notice)));
}

void SendAnswer(std::int32_t id, const Answer& a) {
  CZELVariant info, notice;
  if (!a.file.empty()) {
    std::uint8_t path[1024] = {};
    const std::u16string text = zel::ToUtf16(a.file);
    std::memcpy(path, text.data(), std::min<std::size_t>(text.size(), 511) * 2);
    info.Set(7116, sizeof path, 1, path);
  } else if (a.tag != 0) {
    info.Set(a.tag, 4, static_cast<int>(a.words.size()), a.words.data());
  }
  const bool data = !a.file.empty() || a.tag != 0;
  CZELMaintenanceParser().BuildRequestInfo(static_cast<std::int32_t>(g_printer), id, a.result, data ? &info : nullptr,
                                           &notice);
  const ZELComClientInfo client = Client();
  Say("sent maintenance " + std::to_string(id) + " " +
      std::to_string(g_server->ZELCom_SINotifyCompleteMaintenance(&client, &notice)));
}

// The static information: the header, then media IDs 1 to 8.
void CompleteUniversal(std::uint32_t order) {
  std::uint8_t record[192] = {};
  const std::uint32_t named = g_universal_printer.load();
  const std::uint32_t head[3] = {192, 0x40000, named ? named : g_printer};
  std::memcpy(record, head, sizeof head);
  for (std::int32_t i = 0; i < 8; ++i) {
    const std::int32_t media = i < 2 ? g_media[i].load() : -2;
    std::memcpy(record + 32 + 4 * i, &media, 4);
  }
  CZELVariant completion;
  completion.Set(10021, sizeof record, 1, record);
  const ZELComClientInfo client = Client();
  Say("sent universal " + std::to_string(g_server->ZELCom_SISendRequest(
                              &client, 0x40000, static_cast<std::int32_t>(order), &completion, nullptr, nullptr)));
}

void FailUniversal(std::uint32_t order, std::int32_t code) {
  // The code first; the printer ID where every universal record has it.
  const std::int32_t values[3] = {code, 0, static_cast<std::int32_t>(g_printer)};
  CZELVariant completion;
  completion.Set(7000, 4, 3, values);
  const ZELComClientInfo client = Client();
  Say("sent universal " + std::to_string(g_server->ZELCom_SISendRequest(&client, 0x40000, static_cast<std::int32_t>(order),
                                                                         &completion, nullptr, nullptr)));
}

void SendEvent(std::int32_t id) {
  std::vector<std::uint8_t> events(kEventBuffer, 0);
  std::memcpy(events.data(), &id, 4);
  const ZELComClientInfo client = Client();
  Say("sent event " + std::to_string(g_server->ZELCom_SINotifyEventOccurred(&client, g_printer, events.data())));
}

// Notices leave on their own thread, after the request was answered.
template <typename F>
void Later(F f) {
  std::thread([f] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    f();
  }).detach();
}

int Status(const ZELComClientRecord*, std::uint32_t printer, std::uint8_t* status, std::uint32_t, void*) {
  if (printer != g_printer && (printer == 0 || printer != g_other_printer.load())) return -8000;
  const std::uint32_t version = 0x40000, flags = g_state.load(), owner = g_owner.load();
  std::memcpy(status, &version, 4);
  std::memcpy(status + 16, &flags, 4);
  std::memcpy(status + 20, &owner, 4);
  std::memcpy(status + 1900, &kLoopback, 4);
  status[1910] = 1;
  std::memcpy(status + 2072, &printer, 4);
  {
    std::lock_guard lk(g_serial_mutex);
    std::memcpy(status + 2072 + 4, g_serial.data(), std::min<std::size_t>(g_serial.size(), 15) * 2);
  }
  const std::u16string name = u"Printer " + zel::ToUtf16(std::to_string(printer));
  std::memcpy(status + 2072 + 36, name.data(), name.size() * 2);
  std::memcpy(status + 2072 + 580, &kLoopback, 4);
  if (g_fatal_code.load() != 0) {
    const std::uint32_t count = 1;
    const std::int32_t event = g_fatal_event.load();
    std::memcpy(status + 24, &count, 4);
    std::memcpy(status + 32, &event, 4);
    status[32 + 8] = static_cast<std::uint8_t>(g_fatal_code.load());
    status[32 + 9] = 0x11;
    status[32 + 10] = 0x22;
    status[32 + 11] = 0x33;
  }
  return 0;
}

int Firmware(const ZELComClientRecord*, std::uint32_t printer, std::uint8_t* versions, void*) {
  if (printer != g_printer) return -8000;
  std::lock_guard lk(g_firmware_mutex);
  const std::uint32_t version = 0x40000;
  std::memcpy(versions, &version, 4);
  std::memcpy(versions + 8, g_firmware, sizeof g_firmware);
  std::memcpy(versions + 36, g_firmware_name.data(), std::min<std::size_t>(g_firmware_name.size(), 19));
  return 0;
}

int Request(const ZELComClientRecord* c, std::uint32_t, std::uint32_t code, CZELVariant*, void*) {
  Note(c);
  Say("request " + std::to_string(code));
  return 0;
}

int ControlPcInfo(std::uint8_t* info, void*) {
  std::memcpy(info, &kLoopback, 4);
  info[10] = 1;
  const std::uint32_t printers[2] = {g_printer, g_other_printer.load()};
  std::memcpy(info + 140, printers, sizeof printers);
  return 0;
}

// The reply goes out after the request's answer, as a notification.
int Discovery(const std::uint32_t* sender, void*) {
  Say("discovery " + std::to_string(sender ? *sender : 0u));
  if (!sender) return 0;
  const ZELComClientInfo client{*sender, {0, 0}};
  Later([client] {
    std::uint8_t info[172] = {};
    ControlPcInfo(info, nullptr);
    Say("sent discovery " + std::to_string(g_server->ZELCom_SINotifyDiscoveryServer(&client, info)));
  });
  return 0;
}

int Lock(const ZELComClientRecord* c, std::uint32_t, std::uint32_t type, void*) {
  Note(c);
  Say("lock " + std::to_string(type) + " " + std::to_string(c ? c->nIP : 0));
  const int rc = g_lock_result.load();
  if (rc == 0 && type == 0) g_state = 0x2;
  return rc;
}

int Unlock(const ZELComClientRecord* c, std::uint32_t, std::uint32_t type, void*) {
  Note(c);
  Say("unlock " + std::to_string(type) + " " + std::to_string(c ? c->nIP : 0));
  if (type == 0) g_state = 0x10;
  return 0;
}

int Checkup(const ZELComClientRecord* c, std::uint32_t, std::uint32_t value, void*) {
  Note(c);
  Say("checkup " + std::to_string(value));
  if (g_complete_checkup == 2)
    CompleteMaintenance(1, 0, 7124, 1);
  else if (g_complete_checkup == 1)
    Later([] { CompleteMaintenance(1, 0, 7124, 1); });
  return 0;
}

int Maintenance(const ZELComClientRecord* c, CZELVariant* order, void*) {
  Note(c);
  ZELMaintenanceHeader header{};
  CZELVariant info;
  if (CZELMaintenanceParser().ParseMaintenanceInfo(order, &header, &info) != 0) return -1004;
  Say("maintenance " + std::to_string(header.maintenance_id) + " " + std::to_string(header.info_tag));
  const std::int32_t id = header.maintenance_id;
  std::uint32_t first = 0;
  if (info.GetData() && info.GetDataSize() * info.GetDataCount() >= 4) std::memcpy(&first, info.GetData(), 4);
  Say("order " + std::to_string(id) + " " + std::to_string(header.info_tag) + " " + std::to_string(first));
  if (header.info_tag == 7116 && info.GetData()) {
    const auto* text = static_cast<const char16_t*>(info.GetData());
    std::u16string name;
    for (int i = 0; i < 512 && text[i]; ++i) name.push_back(text[i]);
    std::ifstream in(g_receive_folder + zel::ToUtf8(name));
    std::string line;
    std::getline(in, line);
    Say("file " + std::to_string(id) + " " + line);
  }
  {
    std::lock_guard lk(g_answer_mutex);
    auto it = g_answers.find(id);
    if (it != g_answers.end() && !it->second.empty()) {
      const Answer a = it->second.front();
      it->second.pop_front();
      Later([=] { SendAnswer(id, a); });
      return 0;
    }
  }
  const int fail = g_fail40.load();
  if (id == 40 && fail != 0)
    Later([=] { CompleteMaintenance(40, fail, 0, 0); });
  else if (id == 100)
    Later([] { CompleteMaintenance(100, 0, 0, 0); });
  return 0;
}

int User(std::uint32_t, std::uint32_t, std::int32_t command, CZELVariant* request, CZELVariant*, void*) {
  char text[32];
  std::snprintf(text, sizeof text, "universal %x", static_cast<unsigned>(command));
  Say(text);
  if (request && request->GetData() && request->GetDataSize() * request->GetDataCount() >= 12) {
    std::uint32_t printer = 0;
    std::memcpy(&printer, static_cast<const std::uint8_t*>(request->GetData()) + 8, 4);
    if (printer == g_printer || (printer != 0 && printer == g_other_printer.load())) g_universal_printer = printer;
  }
  if (static_cast<std::uint32_t>(command) == 0x20000003u && request && request->GetData() &&
      request->GetDataSize() * request->GetDataCount() >= 36) {
    std::uint32_t id = 0;
    std::memcpy(&id, static_cast<const std::uint8_t*>(request->GetData()) + 32, 4);
    Say("abort " + std::to_string(id));
    return 0;
  }
  if (g_answer_universal) Later([=] { CompleteUniversal(static_cast<std::uint32_t>(command)); });
  return 0;
}

int Time(std::uint32_t mode, std::uint64_t* time, void*) {
  if (mode == 0 && time)
    Say("time 0 " + std::to_string(*time));
  else
    Say("time " + std::to_string(mode));
  if (mode == 1 && time) *time = g_clock.load();
  return 0;
}

int Product(const ZELComClientRecord* c, std::uint32_t, const std::uint8_t* product, void*) {
  Note(c);
  Say("product");
  if (product) {
    SZELProductInfo info{};
    std::memcpy(&info, product, sizeof info);
    Say("paper " + std::to_string(info.stPaperSize.nWidth) + " " + std::to_string(info.stPaperSize.nHeight));
  }
  return 0;
}

int Page(const ZELComClientRecord* c, std::uint32_t, const char16_t*, const std::uint8_t*, void*) {
  Note(c);
  Say("page");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  g_printer = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
  g_server = ZEL_COM_SICreateInstance();
  if (!g_server) return 3;
  ComServerHandlerTable t{};
  t.RegistTerminal = [](const ZELComClientRecord* c, void*) {
    Note(c);
    Say("regist " + std::to_string(c ? c->nIP : 0));
    return 0;
  };
  t.UnRegistTerminal = [](const ZELComClientRecord* c, void*) {
    Say("unregist " + std::to_string(c ? c->nIP : 0));
    return 0;
  };
  t.Lock = &Lock;
  t.Unlock = &Unlock;
  t.ExecuteCheckup = &Checkup;
  t.ExecuteMaintenance = &Maintenance;
  t.GetPrinterStatus = &Status;
  t.GetControlPcInfo = &ControlPcInfo;
  t.UserRequest = &User;
  t.CtrlPCTime = &Time;
  t.SendProductData = &Product;
  t.SendPrintData = &Page;
  t.GetFirmwareVersionInfo = &Firmware;
  t.DiscoveryServer = &Discovery;
  t.PrinterRequest = &Request;
  g_receive_folder = argv[1];
  const std::u16string folder = zel::ToUtf16(argv[1]);
  const int rc = g_server->ZELCom_SIInitialize(&t, folder.c_str());
  if (rc != 0) {
    std::printf("init %d\n", rc);
    return 4;
  }
  Say("ready");
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "quit") break;
    if (command == "state") {
      std::uint32_t v = 0;
      in >> std::hex >> v;
      g_state = v;
    } else if (command == "owner") {
      std::uint32_t v = 0;
      in >> v;
      g_owner = v;
    } else if (command == "lock-result") {
      int v = 0;
      in >> v;
      g_lock_result = v;
    } else if (command == "complete-checkup") {
      int v = 1;
      in >> v;
      g_complete_checkup = v;
    } else if (command == "media") {
      std::int32_t a = -2, b = -2;
      in >> a >> b;
      g_media[0] = a;
      g_media[1] = b;
    } else if (command == "fail40") {
      int v = 0;
      in >> v;
      g_fail40 = v;
    } else if (command == "answer-universal") {
      int v = 0;
      in >> v;
      g_answer_universal = v != 0;
    } else if (command == "universal") {
      std::uint32_t order = 0;
      in >> std::hex >> order;
      CompleteUniversal(order);
    } else if (command == "universal-error") {
      std::uint32_t order = 0;
      std::int32_t code = 0;
      in >> std::hex >> order >> std::dec >> code;
      FailUniversal(order, code);
    } else if (command == "serial") {
      std::string text;
      in >> text;
      std::lock_guard lk(g_serial_mutex);
      g_serial = zel::ToUtf16(text);
    } else if (command == "complete") {
      std::int32_t id = 0, result = 0;
      in >> id >> result;
      CompleteMaintenance(id, result, 0, 0);
    } else if (command == "answer" || command == "answer-file") {
      std::int32_t id = 0;
      Answer a;
      in >> id;
      if (command == "answer-file") {
        in >> a.file;
      } else {
        in >> a.result >> a.tag;
        std::uint32_t w = 0;
        while (in >> w) a.words.push_back(w);
        if (a.words.empty()) a.tag = 0;
      }
      std::lock_guard lk(g_answer_mutex);
      g_answers[id].push_back(a);
    } else if (command == "fatal") {
      std::int32_t id = 0;
      int code = 0;
      in >> id >> code;
      g_fatal_event = id;
      g_fatal_code = code;
    } else if (command == "firmware") {
      std::lock_guard lk(g_firmware_mutex);
      in >> g_firmware[0] >> g_firmware[1] >> g_firmware[2] >> g_firmware_name;
    } else if (command == "printer") {
      std::uint32_t v = 0;
      in >> v;
      g_other_printer = v;
    } else if (command == "clock") {
      std::uint64_t v = 0;
      in >> v;
      g_clock = v;
    } else if (command == "event") {
      std::int32_t id = 0;
      in >> id;
      SendEvent(id);
    }
    Say("done " + command);
  }
  g_server->ZELCom_SIRelease();
  ZEL_COM_SIDeleteInstance(g_server);
  Say("stopped");
  return 0;
}
