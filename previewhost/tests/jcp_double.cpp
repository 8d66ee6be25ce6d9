// A job controller that counts what the preview host asks of it: every
// call is a line of <root>/jcp-double.log ("init 1", "analyze 1 <path>",
// "analyze 1 -", "free 1", ...). A handle completes a preview page every
// [Double] Group spooled pages of <root>/jcp-double.ini (1 when missing);
// its page data is a 1200 x 1800 page with margins 10, 20, 30 and 40 and
// the layout code [Double] Layout.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"

namespace {

// The counter holds the pages analyzed since the last completed one; group and layout are read
// once, when the handle is made.
struct Handle {
  int id = 0;
  int group = 1;
  int counter = 0;
  std::uint32_t completed = 0;
  std::int32_t layout = 0;
};

// Duplicates draw from the same counter, so no two handles in one process share a log number.
std::atomic<int> g_next{0};
std::mutex g_lock;

// The file is opened for appending and closed again within the statement, so each line is written
// out before the call returns. The lock keeps lines from different threads whole.
void Log(const std::string& line) {
  std::lock_guard lk(g_lock);
  std::ofstream(zel::MachineRoot() / "jcp-double.log", std::ios::app) << line << "\n";
}

// The file is read on each call. A missing or empty value gives the fallback, while text that is
// not a number makes stoi throw.
int Setting(const char16_t* key, int fallback) {
  const auto v = zel::ProfileGet(zel::MachineRoot() / "jcp-double.ini", u"Double", key);
  if (!v || v->empty()) return fallback;
  return std::stoi(zel::ToUtf8(*v));
}

std::string Id(void* h) { return h ? std::to_string(static_cast<Handle*>(h)->id) : "null"; }

// The caller provides 176 bytes: the six fields take the first 24, the layout code the last 4, and
// the rest is zero. A null handle gives layout 0.
void FillPage(void* h, void* data) {
  std::int32_t fields[6] = {1200, 1800, 10, 20, 30, 40};
  std::memset(data, 0, 176);
  std::memcpy(data, fields, sizeof fields);
  const std::int32_t layout = h ? static_cast<Handle*>(h)->layout : 0;
  std::memcpy(static_cast<std::uint8_t*>(data) + 172, &layout, 4);
}

}  // namespace

extern "C" {

ZEL_EXPORT void* JCPInit(const void* paths) {
  if (!paths) return nullptr;
  auto* h = new Handle;
  h->id = ++g_next;
  h->group = Setting(u"Group", 1);
  h->layout = Setting(u"Layout", 0);
  Log("init " + std::to_string(h->id));
  return h;
}
ZEL_EXPORT void JCPFree(void* h) {
  // Logged before the delete, because Id reads the handle.
  Log("free " + Id(h));
  delete static_cast<Handle*>(h);
}
ZEL_EXPORT std::uint32_t JCPAnalyzePage(void* h, const char16_t* path) {
  Log("analyze " + Id(h) + " " + (path ? zel::ToUtf8(path) : std::string("-")));
  auto* handle = static_cast<Handle*>(h);
  // With a group of 4, the first three calls return 0, the fourth returns 1 and the eighth 2.
  // Calls with a null path count as well, so the host's filler pages complete a group.
  if (!handle || ++handle->counter < handle->group) return 0;
  handle->counter = 0;
  return ++handle->completed;
}
ZEL_EXPORT int JCPGetPageData(void* h, std::uint32_t page, void* data) {
  Log("page-data " + Id(h) + " " + std::to_string(page));
  FillPage(h, data);
  return 1;
}
// The host binds without this name too, unlike the others here. The binding needs room for 16
// bytes.
ZEL_EXPORT int JCPGetPageData2(void* h, std::uint32_t page, void* data, std::uint8_t* binding) {
  Log("page-data2 " + Id(h) + " " + std::to_string(page));
  FillPage(h, data);
  std::memset(binding, 0xB1, 16);
  return 1;
}
ZEL_EXPORT int JCPGetObjectCount(...) { return 1; }
ZEL_EXPORT int JCPGetObject(...) { return 1; }
ZEL_EXPORT int JCPSetObject(...) { return 1; }
ZEL_EXPORT int JCPGetObjectList(void*, std::uint32_t, std::uint32_t* count) {
  *count = 1;
  return 1;
}
// Writes just the words at offsets 0 and 6; the other bytes of the record stay as the caller left
// them.
ZEL_EXPORT int JCPGetWatermark(void* h, std::uint8_t* record) {
  Log("get-watermark " + Id(h));
  const std::uint16_t index = static_cast<std::uint16_t>(Setting(u"WatermarkIndex", 0xFFFF));
  const std::uint16_t on = static_cast<std::uint16_t>(Setting(u"WatermarkOn", 1));
  std::memcpy(record, &index, 2);
  std::memcpy(record + 6, &on, 2);
  return 1;
}
ZEL_EXPORT int JCPSetWatermark(void* h, const std::uint8_t* record) {
  std::uint16_t position = 0;
  // Reads two bytes at offset 538, so the record has to be at least 540 bytes long.
  std::memcpy(&position, record + 538, 2);
  Log("set-watermark " + Id(h) + " " + std::to_string(position));
  return 1;
}
ZEL_EXPORT int JCPGetPagePrint(void*, std::uint32_t, std::int32_t* flag) {
  *flag = 1;
  return 1;
}
ZEL_EXPORT int JCPSetPagePrint(void* h, std::uint32_t page, std::int32_t flag) {
  Log("set-print " + Id(h) + " " + std::to_string(page) + " " + std::to_string(flag));
  return 1;
}
ZEL_EXPORT int JCPRenderRect(void* h, std::uint32_t page, const void*, void*, std::int32_t x, std::int32_t y,
                             float scale) {
  // The scale is logged as a whole number of ten-thousandths, rounded: 0.25 appears as 2500.
  Log("render " + Id(h) + " " + std::to_string(page) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
      std::to_string(static_cast<int>(scale * 10000 + 0.5f)));
  return 1;
}
ZEL_EXPORT int JCPRenderRectEx(void* h, std::uint32_t page, const void*, void*, std::int32_t*, float, std::int32_t e) {
  Log("render-ex " + Id(h) + " " + std::to_string(page) + " " + std::to_string(e));
  return 1;
}
ZEL_EXPORT void JCPCancelRender(void* h) { Log("cancel-render " + Id(h)); }
ZEL_EXPORT int JCPGetRenderProgress(void*, std::uint32_t* pair) {
  pair[0] = pair[1] = 1;
  return 1;
}
ZEL_EXPORT int JCPDuplicateHandle(void* h, void** out) {
  // The copy starts with the counter and completed count of the original, then goes its own way
  // and needs its own free. The handle must not be null here, since it is dereferenced.
  auto* copy = new Handle(*static_cast<Handle*>(h));
  copy->id = ++g_next;
  Log("duplicate " + Id(h) + " " + Id(copy));
  *out = copy;
  return 1;
}

}  // extern "C"
