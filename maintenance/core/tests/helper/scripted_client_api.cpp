// A client library whose answers the test sets: every entry point a bridge
// binds, over a plain variant of its own. Each order is recorded (printer,
// ID, the request's tag, element size, count and bytes, whether it came
// with a callback) and answered with the scripted result; a synchronous
// order's variant then holds the scripted reply, as the real library's
// does. The lists and status reads answer the scripted reply too.
// Maintenance data notices, once started, reach the observer on the
// library's own thread; the release stops that thread and joins it.
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#define ZEL_STUB extern "C" __attribute__((visibility("default")))

namespace {

struct Variant {
  std::uint32_t tag = 0;
  std::int32_t size = 0;
  std::int32_t count = 0;
  std::vector<std::uint8_t> data;
};

struct Script {
  std::mutex mutex;
  int result = 0;
  bool has_reply = false;
  Variant reply;
  // The last order.
  std::uint32_t printer = 0, id = 0;
  Variant request;
  bool request_present = false;
  bool with_callback = false;
  int orders = 0;
};

Script& S() {
  static Script s;
  return s;
}

void Answer(Variant* v) {
  if (!v) return;
  if (S().has_reply)
    *v = S().reply;
  else
    *v = Variant{};
}

int Order(std::uint32_t printer, std::uint32_t id, Variant* v, void* callback) {
  std::lock_guard lk(S().mutex);
  S().printer = printer, S().id = id, S().with_callback = callback != nullptr, ++S().orders;
  S().request_present = v != nullptr;
  S().request = v ? *v : Variant{};
  if (S().result == 0 && !callback) Answer(v);
  return S().result;
}

using NoticeFn = int (*)(std::uint32_t, const void*, void*);

// The maintenance data observer and the thread of its notices.
struct Notices {
  std::mutex mutex;
  std::condition_variable cv;
  NoticeFn callback = nullptr;
  void* context = nullptr;
  bool stop = false;
  int started = 0, ended = 0;
  std::thread thread;
};

Notices& N() {
  static Notices n;
  return n;
}

void NoticeLoop(std::uint32_t printer, std::chrono::milliseconds interval, Variant notice) {
  std::unique_lock lk(N().mutex);
  for (;;) {
    if (N().cv.wait_for(lk, interval, [] { return N().stop; })) return;
    const NoticeFn f = N().callback;
    void* context = N().context;
    if (!f) continue;
    ++N().started;
    lk.unlock();
    f(printer, &notice, context);
    lk.lock();
    ++N().ended;
    N().cv.notify_all();
  }
}

}  // namespace

// Starts maintenance data notices of the reply's shape to the observer,
// one every interval.
ZEL_STUB void Script_StartNotices(std::uint32_t printer, int interval_ms, std::uint32_t tag, std::int32_t size,
                                  const void* data) {
  Variant notice{tag, size, 1, {}};
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (p && size > 0) notice.data.assign(p, p + size);
  std::lock_guard lk(N().mutex);
  if (N().thread.joinable()) return;
  N().stop = false;
  N().started = N().ended = 0;
  N().thread = std::thread(NoticeLoop, printer, std::chrono::milliseconds(interval_ms), std::move(notice));
  pthread_setname_np(N().thread.native_handle(), "ntf0.4");
}
// Notices begun and ended so far.
ZEL_STUB void Script_Notices(int* started, int* ended) {
  std::lock_guard lk(N().mutex);
  *started = N().started;
  *ended = N().ended;
}

// The script.
ZEL_STUB void Script_Set(int result, std::uint32_t tag, std::int32_t size, std::int32_t count, const void* data) {
  std::lock_guard lk(S().mutex);
  S().result = result;
  S().has_reply = data != nullptr || tag != 0;
  S().reply = Variant{tag, size, count, {}};
  if (data) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    S().reply.data.assign(p, p + static_cast<std::size_t>(size) * static_cast<std::size_t>(count));
  }
}
// The last order: its ID is returned, the rest written out.
ZEL_STUB std::uint32_t Script_Last(std::uint32_t* printer, std::uint32_t* tag, std::int32_t* size, std::int32_t* count,
                                   std::uint8_t* bytes, std::int32_t capacity, int* with_callback, int* orders) {
  std::lock_guard lk(S().mutex);
  *printer = S().printer, *tag = S().request.tag, *size = S().request.size, *count = S().request.count;
  *with_callback = S().with_callback ? 1 : 0;
  *orders = S().orders;
  const std::size_t n = std::min<std::size_t>(S().request.data.size(), static_cast<std::size_t>(capacity));
  if (n) std::memcpy(bytes, S().request.data.data(), n);
  return S().id;
}

ZEL_STUB int ZEL_ClientIsConnected(std::uint32_t) { return 1; }
ZEL_STUB int ZEL_ClientLock(std::uint32_t, std::int32_t) { return 0; }
ZEL_STUB int ZEL_ClientUnlock(std::uint32_t, std::int32_t) { return 0; }
ZEL_STUB int ZEL_ClientInit(std::int32_t) { return 0; }
ZEL_STUB int ZEL_ClientRelease() {
  std::thread thread;
  {
    std::lock_guard lk(N().mutex);
    N().stop = true;
    thread.swap(N().thread);
  }
  N().cv.notify_all();
  if (thread.joinable()) thread.join();
  return 0;
}
ZEL_STUB int ZEL_ClientGetSavedPrinters(std::uint32_t, Variant* v) {
  std::lock_guard lk(S().mutex);
  if (S().result == 0) Answer(v);
  return S().result;
}
ZEL_STUB int ZEL_ClientSearchNewPrinter(std::int32_t, Variant* v) { return ZEL_ClientGetSavedPrinters(0, v); }
ZEL_STUB int ZEL_ClientBeginUtilization() { return 0; }
ZEL_STUB int ZEL_ClientQuitUtilization() { return 0; }
ZEL_STUB int ZEL_ClientRegisterPrinter(std::uint32_t) { return 0; }
ZEL_STUB int ZEL_ClientUnregisterPrinter(std::uint32_t) { return 0; }
ZEL_STUB int ZEL_ClientGetStatus(std::uint32_t, Variant* v) {
  std::lock_guard lk(S().mutex);
  if (S().result == 0 && v) {
    const std::uint32_t tag = v->tag;
    Answer(v);
    v->tag = tag;
  }
  return S().result;
}
ZEL_STUB int ZEL_ClientGetStatusDirectly(std::uint32_t p, Variant* v) { return ZEL_ClientGetStatus(p, v); }
ZEL_STUB int ZEL_ClientUpdateStatus(std::uint32_t) { return 0; }
ZEL_STUB int ZEL_ClientGetPrinterState(std::uint32_t) { return 3; }
ZEL_STUB int ZEL_ClientStartCtrlPC(const void*) { return 0; }
ZEL_STUB int ZEL_ClientCheckup(std::uint32_t, std::uint32_t) { return 0; }
ZEL_STUB int ZEL_ClientGetPrinters(std::uint32_t p, Variant* v) { return ZEL_ClientGetSavedPrinters(p, v); }
ZEL_STUB int ZEL_ClientOrderMaintenance(std::uint32_t printer, std::uint32_t id, Variant* v, void* callback, void*) {
  return Order(printer, id, v, callback);
}
ZEL_STUB int ZEL_ClientOrderUniversal(std::uint32_t printer, std::uint32_t id, Variant* v, void* callback, void*) {
  return Order(printer, id, v, callback);
}
ZEL_STUB int ZEL_ClientGetRegisteredPrinters(std::uint32_t p, Variant* v) { return ZEL_ClientGetSavedPrinters(p, v); }
// An event reply is recorded as an order whose ID is the reply's tag.
ZEL_STUB int ZEL_ClientReplyEvent(std::uint32_t printer, Variant* v) {
  std::lock_guard lk(S().mutex);
  S().printer = printer, S().id = v ? v->tag : 0, S().with_callback = false, ++S().orders;
  S().request_present = v != nullptr;
  S().request = v ? *v : Variant{};
  return 0;
}
// Type 4: maintenance data.
ZEL_STUB int ZEL_ClientAddObserver(std::int32_t type, void* callback, void* context) {
  if (type != 4) return 0;
  std::lock_guard lk(N().mutex);
  N().callback = reinterpret_cast<NoticeFn>(callback);
  N().context = context;
  return 0;
}
// A notice already under way still runs to its end, as with the library.
ZEL_STUB int ZEL_ClientRemoveObserver(std::int32_t type) {
  if (type != 4) return 0;
  std::lock_guard lk(N().mutex);
  N().callback = nullptr;
  N().context = nullptr;
  return 0;
}
ZEL_STUB int ZEL_ClientRemoveAllObservers() { return 0; }
ZEL_STUB Variant* ZEL_ClientVariantCreate() { return new Variant; }
ZEL_STUB int ZEL_ClientVariantDelete(Variant* v) {
  delete v;
  return 0;
}
ZEL_STUB int ZEL_ClientVariantSet(Variant* v, std::int32_t tag, std::int32_t size, std::int32_t count,
                                  const void* data) {
  if (!v || size <= 0 || count <= 0 || !data) return -1004;
  const auto* p = static_cast<const std::uint8_t*>(data);
  *v = Variant{static_cast<std::uint32_t>(tag), size, count,
               std::vector<std::uint8_t>(p, p + static_cast<std::size_t>(size) * static_cast<std::size_t>(count))};
  return 0;
}
ZEL_STUB std::uint32_t ZEL_ClientVariantGetTag(const Variant* v) { return v ? v->tag : 0; }
ZEL_STUB int ZEL_ClientVariantSetTag(Variant* v, std::int32_t tag) {
  if (!v) return -1004;
  v->tag = static_cast<std::uint32_t>(tag);
  return 0;
}
ZEL_STUB int ZEL_ClientVariantGetDataCount(const Variant* v) { return v ? v->count : -1004; }
ZEL_STUB void* ZEL_ClientVariantGetData(const Variant* v) {
  return v && !v->data.empty() ? const_cast<std::uint8_t*>(v->data.data()) : nullptr;
}
ZEL_STUB int ZEL_ClientVariantClear(Variant* v) {
  if (!v) return -1004;
  *v = Variant{};
  return 0;
}
ZEL_STUB int ZEL_ClientVariantGetDataSize(const Variant* v) { return v ? v->size : -1004; }
