// A program in a maintenance program's place: it finds the client
// interface library by its module ID, loads it, binds its functions by
// name and runs the commands it reads on standard input, one a line,
// answering each on standard output. Notifications that reach its
// observers are written as they arrive, with the thread they ran on.
//
//   init <mode> | release | observe <type> | boost <type> | remove <type> | removeall
//   printers <kind> | status <printer> <tag> | state <printer> | connect <printer>
//   connected <printer>
//   lock <printer> <type> | unlock <printer> <type>
//   universal <printer> <order> <0 plain | 1 callback | 2 function>  (with a
//                           static-information request record)
//   maintenance <printer> <id> <0|1>
//   universal2 <printer> <order>  two orders with a callback at once
//   check <name>            an argument check, answered "check <name> <result>"
//   notify <callback index> calls another process's callback pipe
//   order <printer> <id> <0 plain | 1 callback | 2 no request> <tag> [<word>...]
//                           a maintenance order with a request of 4-byte words
//                           (tag 0: an empty request), answered with the
//                           request after the call: "order <result> <tag>
//                           <size> <count> words=<w>,..." or, for file paths
//                           (tag 7116), "paths=<path>|..."
//   search <seconds>        "search <result> <tag> <size> <count> <printer>,..."
//   register <printer> | checkup <printer> <kind>
//   time <control PC> <operation> <seconds>   "time <result> <seconds>"
//   wake <address> <MAC as 12 hex digits>
#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "common/module_path.h"
#include "common/variant.h"
#include "platform/module_loader.h"
#include "platform/rpc_binding.h"
#include "platform/text.h"
#include "station/client_rpc_interface.h"
#include "station/station_core.h"

namespace {

std::mutex g_out;

void Say(const std::string& line) {
  std::lock_guard lk(g_out);
  std::cout << line << std::endl;
}

std::string ThreadName() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

struct Api {
  zel::LoadedModule module;
#define ZEL_API(f) decltype(&::f) f = nullptr;
  ZEL_API(ZEL_ClientInit)
  ZEL_API(ZEL_ClientRelease)
  ZEL_API(ZEL_ClientGetStatus)
  ZEL_API(ZEL_ClientGetPrinters)
  ZEL_API(ZEL_ClientGetRegisteredPrinters)
  ZEL_API(ZEL_ClientGetSavedPrinters)
  ZEL_API(ZEL_ClientAddObserver)
  ZEL_API(ZEL_ClientAddBoostObserver)
  ZEL_API(ZEL_ClientRemoveObserver)
  ZEL_API(ZEL_ClientRemoveAllObservers)
  ZEL_API(ZEL_ClientOrderMaintenance)
  ZEL_API(ZEL_ClientOrderUniversal)
  ZEL_API(ZEL_ClientOrderBoostUniversal)
  ZEL_API(ZEL_ClientReplyEvent)
  ZEL_API(ZEL_ClientCtrlPCTime)
  ZEL_API(ZEL_ClientLock)
  ZEL_API(ZEL_ClientUnlock)
  ZEL_API(ZEL_ClientStartCtrlPC)
  ZEL_API(ZEL_ClientSendProductData)
  ZEL_API(ZEL_ClientSendPrintData)
  ZEL_API(ZEL_ClientPrinterRequestEx)
  ZEL_API(ZEL_ClientSearchPrinterID)
  ZEL_API(ZEL_ClientSearchNewPrinter)
  ZEL_API(ZEL_ClientGetPrinterState)
  ZEL_API(ZEL_ClientGetStatusDirectly)
  ZEL_API(ZEL_ClientGetLocalIP)
  ZEL_API(ZEL_ClientIsConnected)
  ZEL_API(ZEL_ClientConnectPrinter)
  ZEL_API(ZEL_ClientRegisterPrinter)
  ZEL_API(ZEL_ClientCheckup)
  ZEL_API(ZEL_ClientVariantCreate)
  ZEL_API(ZEL_ClientVariantDelete)
  ZEL_API(ZEL_ClientVariantSet)
  ZEL_API(ZEL_ClientVariantGetTag)
  ZEL_API(ZEL_ClientVariantGetDataSize)
  ZEL_API(ZEL_ClientVariantGetDataCount)
  ZEL_API(ZEL_ClientVariantGetData)
#undef ZEL_API
};

Api g_api;

bool Load() {
  char16_t path[kZELPathChars] = {};
  if (ZELUtilGetModulePath(ZELSide_Operator, 4, 1, path) != 0) return false;
  g_api.module = zel::LoadedModule(std::filesystem::path(std::u16string(path)));
  if (!g_api.module.Loaded()) return false;
  bool all = true;
#define ZEL_BIND(f)                                                 \
  g_api.f = g_api.module.Function<decltype(&::f)>(#f);              \
  all = all && g_api.f != nullptr;
  ZEL_BIND(ZEL_ClientInit)
  ZEL_BIND(ZEL_ClientRelease)
  ZEL_BIND(ZEL_ClientGetStatus)
  ZEL_BIND(ZEL_ClientGetPrinters)
  ZEL_BIND(ZEL_ClientGetRegisteredPrinters)
  ZEL_BIND(ZEL_ClientGetSavedPrinters)
  ZEL_BIND(ZEL_ClientAddObserver)
  ZEL_BIND(ZEL_ClientAddBoostObserver)
  ZEL_BIND(ZEL_ClientRemoveObserver)
  ZEL_BIND(ZEL_ClientRemoveAllObservers)
  ZEL_BIND(ZEL_ClientOrderMaintenance)
  ZEL_BIND(ZEL_ClientOrderUniversal)
  ZEL_BIND(ZEL_ClientOrderBoostUniversal)
  ZEL_BIND(ZEL_ClientReplyEvent)
  ZEL_BIND(ZEL_ClientCtrlPCTime)
  ZEL_BIND(ZEL_ClientLock)
  ZEL_BIND(ZEL_ClientUnlock)
  ZEL_BIND(ZEL_ClientStartCtrlPC)
  ZEL_BIND(ZEL_ClientSendProductData)
  ZEL_BIND(ZEL_ClientSendPrintData)
  ZEL_BIND(ZEL_ClientPrinterRequestEx)
  ZEL_BIND(ZEL_ClientSearchPrinterID)
  ZEL_BIND(ZEL_ClientSearchNewPrinter)
  ZEL_BIND(ZEL_ClientGetPrinterState)
  ZEL_BIND(ZEL_ClientGetStatusDirectly)
  ZEL_BIND(ZEL_ClientGetLocalIP)
  ZEL_BIND(ZEL_ClientIsConnected)
  ZEL_BIND(ZEL_ClientConnectPrinter)
  ZEL_BIND(ZEL_ClientRegisterPrinter)
  ZEL_BIND(ZEL_ClientCheckup)
  ZEL_BIND(ZEL_ClientVariantCreate)
  ZEL_BIND(ZEL_ClientVariantDelete)
  ZEL_BIND(ZEL_ClientVariantSet)
  ZEL_BIND(ZEL_ClientVariantGetTag)
  ZEL_BIND(ZEL_ClientVariantGetDataSize)
  ZEL_BIND(ZEL_ClientVariantGetDataCount)
  ZEL_BIND(ZEL_ClientVariantGetData)
#undef ZEL_BIND
  return all;
}

std::string Describe(const void* data) {
  const auto* v = static_cast<const CZELVariant*>(data);
  if (!v) return "0 0 0";
  return std::to_string(g_api.ZEL_ClientVariantGetTag(v)) + " " + std::to_string(g_api.ZEL_ClientVariantGetDataSize(v)) +
         " " + std::to_string(g_api.ZEL_ClientVariantGetDataCount(v));
}

int OnEvent(std::uint32_t printer, std::uint8_t on, const void* event, const void*, void* user) {
  Say("event 0 " + std::to_string(printer) + " " + std::to_string(on) + " " + Describe(event) + " " + ThreadName() +
      " " + std::to_string(reinterpret_cast<std::uintptr_t>(user)));
  return 0;
}

int OnNotify(std::uint32_t printer, const void* data, void* user) {
  Say("event " + std::to_string(reinterpret_cast<std::uintptr_t>(user)) + " " + std::to_string(printer) + " " +
      Describe(data) + " " + ThreadName());
  return 0;
}

int OnComplete(std::uint32_t printer, const void* data, void* user) {
  Say("complete " + std::to_string(reinterpret_cast<std::uintptr_t>(user)) + " " + std::to_string(printer) + " " +
      Describe(data) + " " + ThreadName());
  return 0;
}

const ZELClientEventFunction kBoostEvent = [](std::uint32_t printer, std::uint8_t on, const void* event, const void*) {
  Say("boost 0 " + std::to_string(printer) + " " + std::to_string(on) + " " + Describe(event) + " " + ThreadName());
  return 0;
};

std::map<int, ZELClientNotifyFunction> g_boost;

// The request of the print server's static information (tag 10021):
// {192, structure version, printer}, the rest 0.
void StaticInfoRequest(CZELVariant* v, std::uint32_t printer) {
  std::uint8_t record[192] = {};
  const std::uint32_t head[3] = {192, 0x40000, printer};
  std::memcpy(record, head, sizeof head);
  g_api.ZEL_ClientVariantSet(v, 10021, 192, 1, record);
}

// A variant's contents as text: the paths of a file-path list, otherwise
// its first 4-byte words.
std::string Contents(const CZELVariant* v) {
  const std::uint32_t tag = g_api.ZEL_ClientVariantGetTag(v);
  const auto size = static_cast<std::size_t>(g_api.ZEL_ClientVariantGetDataSize(v));
  const auto count = static_cast<std::size_t>(g_api.ZEL_ClientVariantGetDataCount(v));
  const auto* data = static_cast<const std::uint8_t*>(g_api.ZEL_ClientVariantGetData(v));
  std::string out;
  if (tag == 7116 && data) {
    out = "paths=";
    for (std::size_t i = 0; i < count; ++i) {
      std::u16string text;
      for (std::size_t at = 0; at + 1 < size; at += 2) {
        char16_t c = 0;
        std::memcpy(&c, data + i * size + at, 2);
        if (c == 0) break;
        text += c;
      }
      out += (i ? "|" : "") + zel::ToUtf8(text);
    }
    return out;
  }
  out = "words=";
  for (std::size_t at = 0; data && at + 4 <= size * count && at < 64; at += 4) {
    std::int32_t w = 0;
    std::memcpy(&w, data + at, 4);
    out += (at ? "," : "") + std::to_string(w);
  }
  return out;
}

// Argument checks: each a call the library must refuse.
int Check(const std::string& name) {
  CZELVariant* v = g_api.ZEL_ClientVariantCreate();
  struct Free {
    CZELVariant* v;
    ~Free() { g_api.ZEL_ClientVariantDelete(v); }
  } free_v{v};
  const std::uint8_t page[620] = {};
  const std::map<std::string, std::function<int()>> checks{
      {"status-null", [] { return g_api.ZEL_ClientGetStatus(1, nullptr); }},
      {"status-directly-null", [] { return g_api.ZEL_ClientGetStatusDirectly(1, nullptr); }},
      {"printers-null", [] { return g_api.ZEL_ClientGetPrinters(0, nullptr); }},
      {"registered-null", [] { return g_api.ZEL_ClientGetRegisteredPrinters(0, nullptr); }},
      {"saved-null", [] { return g_api.ZEL_ClientGetSavedPrinters(0, nullptr); }},
      {"search-new-null", [] { return g_api.ZEL_ClientSearchNewPrinter(1, nullptr); }},
      {"reply-null", [] { return g_api.ZEL_ClientReplyEvent(1, nullptr); }},
      {"reply-tag-8000",
       [&] {
         const std::uint8_t b[8] = {};
         g_api.ZEL_ClientVariantSet(v, 8000, 8, 1, b);
         return g_api.ZEL_ClientReplyEvent(1, v);
       }},
      {"reply-no-data",
       [&] {
         g_api.ZEL_ClientVariantSet(v, 0, 0, 0, nullptr);
         CZELVariant* empty = g_api.ZEL_ClientVariantCreate();
         const int rc = g_api.ZEL_ClientReplyEvent(1, empty);
         g_api.ZEL_ClientVariantDelete(empty);
         return rc;
       }},
      {"time-null", [] { return g_api.ZEL_ClientCtrlPCTime(1, 1, nullptr); }},
      {"wake-null", [] { return g_api.ZEL_ClientStartCtrlPC(nullptr); }},
      {"product-null", [] { return g_api.ZEL_ClientSendProductData(1, 0, nullptr); }},
      {"page-null", [] { return g_api.ZEL_ClientSendPrintData(1, u"P", 0, nullptr, 0, u"f", 0); }},
      {"print-data-null", [&] { return g_api.ZEL_ClientSendPrintData(1, u"P", 0, page, 0, nullptr, 0); }},
      {"search-id-null", [] { return g_api.ZEL_ClientSearchPrinterID(1, u"name", nullptr); }},
      {"local-ip-null", [] { return g_api.ZEL_ClientGetLocalIP(1, nullptr); }},
      {"observe-type-3", [] { return g_api.ZEL_ClientAddObserver(3, reinterpret_cast<void*>(&OnNotify), nullptr); }},
      {"observe-type-5", [] { return g_api.ZEL_ClientAddObserver(5, reinterpret_cast<void*>(&OnNotify), nullptr); }},
      {"observe-type-6", [] { return g_api.ZEL_ClientAddObserver(6, reinterpret_cast<void*>(&OnNotify), nullptr); }},
      {"observe-null", [] { return g_api.ZEL_ClientAddObserver(1, nullptr, nullptr); }},
      {"lock-type-40000", [] { return g_api.ZEL_ClientLock(1, 40000); }},
      {"lock-type-negative", [] { return g_api.ZEL_ClientLock(1, -1); }},
  };
  auto it = checks.find(name);
  return it == checks.end() ? 12345 : it->second();
}

// Calls another process's callback pipe as a stranger would.
long NotifyOther(int index) {
  std::u16string text;
  if (zel::rpc::ComposeStringBinding(nullptr, u"ncacn_np", u"", clientrpc::CallbackEndpoint(index).c_str(), nullptr,
                                     &text) != 0)
    return -1;
  zel::rpc::RpcBinding b = nullptr;
  if (zel::rpc::BindingFromStringBinding(text.c_str(), &b) != 0) return -1;
  std::int32_t result = 0;
  const std::uint8_t byte = 0;
  const long st = clientrpc::ClientCallback::Call(b, clientrpc::kCallbackClientInterface, &result, 1, 2, 0, 0, 0,
                                                  zel::rpc::ByteBlock{&byte, 0});
  zel::rpc::BindingFree(&b);
  return st;
}

void Run(const std::string& line) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  long a = 0, b = 0, c = 0;
  if (cmd == "init") {
    in >> a;
    Say("init " + std::to_string(g_api.ZEL_ClientInit(static_cast<int>(a))));
  } else if (cmd == "release") {
    g_api.ZEL_ClientRelease();
    Say("release 0");
  } else if (cmd == "observe") {
    in >> a;
    void* cb = a == 0 ? reinterpret_cast<void*>(&OnEvent) : reinterpret_cast<void*>(&OnNotify);
    Say("observe " + std::to_string(g_api.ZEL_ClientAddObserver(static_cast<int>(a), cb, reinterpret_cast<void*>(a))));
  } else if (cmd == "boost") {
    in >> a;
    const int type = static_cast<int>(a);
    g_boost[type] = [type](std::uint32_t printer, const void* data) {
      Say("boost " + std::to_string(type) + " " + std::to_string(printer) + " " + Describe(data) + " " + ThreadName());
      return 0;
    };
    const void* f = type == 0 ? static_cast<const void*>(&kBoostEvent) : static_cast<const void*>(&g_boost[type]);
    Say("boost " + std::to_string(g_api.ZEL_ClientAddBoostObserver(type, f)));
  } else if (cmd == "remove") {
    in >> a;
    Say("remove " + std::to_string(g_api.ZEL_ClientRemoveObserver(static_cast<int>(a))));
  } else if (cmd == "removeall") {
    Say("removeall " + std::to_string(g_api.ZEL_ClientRemoveAllObservers()));
  } else if (cmd == "printers") {
    in >> a;
    CZELVariant* v = g_api.ZEL_ClientVariantCreate();
    const int rc = a == 0 ? g_api.ZEL_ClientGetPrinters(0, v)
                   : a == 1 ? g_api.ZEL_ClientGetRegisteredPrinters(0, v)
                            : g_api.ZEL_ClientGetSavedPrinters(0, v);
    std::string first = "-";
    if (rc == 0 && g_api.ZEL_ClientVariantGetDataCount(v) > 0) {
      std::uint32_t id = 0;
      std::memcpy(&id, g_api.ZEL_ClientVariantGetData(v), sizeof id);
      first = std::to_string(id);
    }
    Say("printers " + std::to_string(rc) + " " + Describe(v) + " " + first);
    g_api.ZEL_ClientVariantDelete(v);
  } else if (cmd == "status") {
    in >> a >> b;
    CZELVariant* v = g_api.ZEL_ClientVariantCreate();
    const std::uint8_t none = 0;
    g_api.ZEL_ClientVariantSet(v, static_cast<std::uint32_t>(b), 1, 1, &none);
    const int rc = g_api.ZEL_ClientGetStatus(static_cast<std::uint32_t>(a), v);
    std::string word;
    if (rc == 0 && g_api.ZEL_ClientVariantGetDataSize(v) == 4 && g_api.ZEL_ClientVariantGetData(v)) {
      std::uint32_t value = 0;
      std::memcpy(&value, g_api.ZEL_ClientVariantGetData(v), 4);
      word = " " + std::to_string(value);
    }
    Say("status " + std::to_string(rc) + " " + Describe(v) + word);
    g_api.ZEL_ClientVariantDelete(v);
  } else if (cmd == "state") {
    in >> a;
    Say("state " + std::to_string(g_api.ZEL_ClientGetPrinterState(static_cast<std::uint32_t>(a))));
  } else if (cmd == "connect") {
    in >> a;
    Say("connect " + std::to_string(g_api.ZEL_ClientConnectPrinter(static_cast<std::uint32_t>(a))));
  } else if (cmd == "connected") {
    in >> a;
    Say("connected " + std::to_string(g_api.ZEL_ClientIsConnected(static_cast<std::uint32_t>(a))));
  } else if (cmd == "lock" || cmd == "unlock") {
    in >> a >> b;
    const auto p = static_cast<std::uint32_t>(a);
    const int rc = cmd == "lock" ? g_api.ZEL_ClientLock(p, static_cast<int>(b)) : g_api.ZEL_ClientUnlock(p, static_cast<int>(b));
    Say(cmd + " " + std::to_string(rc));
  } else if (cmd == "universal" || cmd == "maintenance") {
    in >> a >> b >> c;
    const auto p = static_cast<std::uint32_t>(a);
    const auto id = static_cast<std::uint32_t>(b);
    CZELVariant* v = g_api.ZEL_ClientVariantCreate();
    if (cmd == "universal") StaticInfoRequest(v, static_cast<std::uint32_t>(a));
    int rc = 0;
    const int type = cmd == "universal" ? 5 : 3;
    if (c == 2) {
      static ZELClientNotifyFunction done = [](std::uint32_t printer, const void* data) {
        Say("complete f " + std::to_string(printer) + " " + Describe(data) + " " + ThreadName());
        return 0;
      };
      rc = g_api.ZEL_ClientOrderBoostUniversal(p, id, v, &done);
    } else {
      auto cb = c == 1 ? &OnComplete : nullptr;
      rc = type == 5 ? g_api.ZEL_ClientOrderUniversal(p, id, v, cb, reinterpret_cast<void*>(type))
                     : g_api.ZEL_ClientOrderMaintenance(p, id, v, cb, reinterpret_cast<void*>(type));
    }
    Say(cmd + " " + std::to_string(rc) + " " + Describe(v));
    g_api.ZEL_ClientVariantDelete(v);
  } else if (cmd == "universal2") {
    // Two orders with a callback, one right after the other.
    in >> a >> b;
    CZELVariant* v = g_api.ZEL_ClientVariantCreate();
    const auto p = static_cast<std::uint32_t>(a);
    const auto id = static_cast<std::uint32_t>(b);
    StaticInfoRequest(v, p);
    const int first = g_api.ZEL_ClientOrderUniversal(p, id, v, &OnComplete, reinterpret_cast<void*>(5));
    StaticInfoRequest(v, p);
    const int second = g_api.ZEL_ClientOrderUniversal(p, id, v, &OnComplete, reinterpret_cast<void*>(6));
    Say("universal2 " + std::to_string(first) + " " + std::to_string(second));
    g_api.ZEL_ClientVariantDelete(v);
  } else if (cmd == "check") {
    std::string name;
    in >> name;
    Say("check " + name + " " + std::to_string(Check(name)));
  } else if (cmd == "notify") {
    in >> a;
    Say("notify " + std::to_string(NotifyOther(static_cast<int>(a))));
  } else if (cmd == "order") {
    long tag = 0;
    in >> a >> b >> c >> tag;
    std::vector<std::uint32_t> words;
    for (long w; in >> w;) words.push_back(static_cast<std::uint32_t>(w));
    CZELVariant* v = g_api.ZEL_ClientVariantCreate();
    if (tag != 0)
      g_api.ZEL_ClientVariantSet(v, static_cast<std::uint32_t>(tag), 4, static_cast<std::uint32_t>(words.size()),
                                 words.empty() ? nullptr : words.data());
    const int rc = g_api.ZEL_ClientOrderMaintenance(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b),
                                                    c == 2 ? nullptr : v, c == 1 ? &OnComplete : nullptr,
                                                    reinterpret_cast<void*>(3));
    Say("order " + std::to_string(rc) + " " + Describe(v) + " " + Contents(v));
    g_api.ZEL_ClientVariantDelete(v);
  } else if (cmd == "search") {
    in >> a;
    CZELVariant* v = g_api.ZEL_ClientVariantCreate();
    const int rc = g_api.ZEL_ClientSearchNewPrinter(static_cast<std::int32_t>(a), v);
    std::string ids;
    const auto* data = static_cast<const std::uint8_t*>(g_api.ZEL_ClientVariantGetData(v));
    const auto size = static_cast<std::size_t>(g_api.ZEL_ClientVariantGetDataSize(v));
    for (int i = 0; data && size >= 4 && i < g_api.ZEL_ClientVariantGetDataCount(v); ++i) {
      std::uint32_t id = 0;
      std::memcpy(&id, data + static_cast<std::size_t>(i) * size, 4);
      ids += (i ? "," : "") + std::to_string(id);
    }
    Say("search " + std::to_string(rc) + " " + Describe(v) + " " + (ids.empty() ? "-" : ids));
    g_api.ZEL_ClientVariantDelete(v);
  } else if (cmd == "register") {
    in >> a;
    Say("register " + std::to_string(g_api.ZEL_ClientRegisterPrinter(static_cast<std::uint32_t>(a))));
  } else if (cmd == "checkup") {
    in >> a >> b;
    Say("checkup " +
        std::to_string(g_api.ZEL_ClientCheckup(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b))));
  } else if (cmd == "time") {
    std::int64_t seconds = 0;
    in >> a >> b >> seconds;
    const int rc = g_api.ZEL_ClientCtrlPCTime(static_cast<std::uint32_t>(a), static_cast<std::int32_t>(b), &seconds);
    Say("time " + std::to_string(rc) + " " + std::to_string(seconds));
  } else if (cmd == "wake") {
    std::string mac;
    in >> a >> mac;
    ZELClientTargetInfo target{static_cast<std::uint32_t>(a), {}};
    for (std::size_t i = 0; i < 6 && mac.size() >= 2 * i + 2; ++i)
      target.byMac[i] = static_cast<std::uint8_t>(std::stoul(mac.substr(2 * i, 2), nullptr, 16));
    Say("wake " + std::to_string(g_api.ZEL_ClientStartCtrlPC(&target)));
  } else {
    Say("unknown " + cmd);
  }
}

}  // namespace

int main() {
  if (!Load()) {
    Say("load failed");
    return 1;
  }
  Say("ready " + std::to_string(getpid()));
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "exit") break;
    if (!line.empty()) Run(line);
  }
  return 0;
}
