// The network neighbourhood from this root's shared queues.
#include "platform/ui/dialogs/network_enum.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/private_profile.h"
#include "platform/root.h"

#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui/window/system_metrics.h"

namespace zel::ui {

// A snapshot made by WNetOpenEnumW: printers shared later do not appear, and the delay is read
// just once. next is the index of the first item not yet handed out.
struct NetEnum {
  struct Item {
    DWORD usage;
    DWORD display;
    std::u16string remote;
  };
  std::vector<Item> items;
  std::size_t next = 0;
  std::uint32_t resource_ms = 0;
};

namespace {

std::mutex g_m;
// The open handles. A handle is a plain pointer, so it is looked up here before it is
// dereferenced; one already closed yields kErrorInvalidHandle.
std::set<NetEnum*> g_live;

std::u16string HostName() {
  char name[256] = {};
  // One byte less than the buffer is offered, so the zeroed last byte ends the string even if the
  // name was cut short.
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return u"localhost";
  return zel::ToUtf16(name);
}

std::u16string Container() { return u"\\\\" + HostName(); }

std::uint32_t ResourceMs() {
  const auto v = ProfileGet(NeighbourhoodSettingsFile(), u"Timing", u"ResourceMs");
  // Nine digits at most keep the sum within 32 bits. An empty value or any other character gives
  // 0, while 90000 is accepted and lowered to 60000.
  if (!v || v->empty() || v->size() > 9) return 0;
  std::uint32_t ms = 0;
  for (char16_t c : *v) {
    if (c < u'0' || c > u'9') return 0;
    ms = ms * 10 + static_cast<std::uint32_t>(c - u'0');
  }
  return std::min<std::uint32_t>(ms, 60000);
}

bool UsageWanted(DWORD usage, DWORD wanted) { return usage == 0 || (wanted & usage) != 0 || usage == RESOURCEUSAGE_ATTACHED; }

}  // namespace

DWORD WNetOpenEnumW(DWORD scope, DWORD type, DWORD usage, const NETRESOURCEW* start, HNETENUM* out) {
  if (out == nullptr) return kErrorInvalidParameter;
  *out = nullptr;
  if (!(GetSystemMetrics(SM_NETWORK) & 1)) return kErrorNoNetwork;
  auto e = std::make_unique<NetEnum>();
  e->resource_ms = ResourceMs();
  const std::u16string host = Container();
  if (scope == RESOURCE_CONTEXT && start == nullptr) {
    if (UsageWanted(usage, RESOURCEUSAGE_CONTAINER))
      e->items.push_back({RESOURCEUSAGE_CONTAINER, RESOURCEDISPLAYTYPE_SERVER, host});
  } else if (scope == RESOURCE_GLOBALNET) {
    // The one valid starting point is this host's own container, compared without regard to case;
    // any other name is refused.
    const bool ours = start != nullptr && start->lpRemoteName != nullptr &&
                      zel::EqualsNoCase(std::u16string_view(start->lpRemoteName), host);
    if (start != nullptr && !ours) return kErrorBadNetName;
    if (start == nullptr) {
      if (UsageWanted(usage, RESOURCEUSAGE_CONTAINER))
        e->items.push_back({RESOURCEUSAGE_CONTAINER, RESOURCEDISPLAYTYPE_SERVER, host});
    } else if (type == RESOURCETYPE_ANY || type == RESOURCETYPE_PRINT) {
      for (const auto& p : zel::spooler::EnumPrinters())
        if ((p.attributes & zel::spooler::kAttributeShared) && !p.share_name.empty())
          e->items.push_back({RESOURCEUSAGE_CONNECTABLE, RESOURCEDISPLAYTYPE_SHARE, host + u"\\" + p.share_name});
    }
  }
  std::lock_guard<std::mutex> lock(g_m);
  *out = e.release();
  g_live.insert(*out);
  return kErrorSuccess;
}

// Locks twice, since the simulated delay must not block other enumerations. Nothing read from the
// handle under the first lock, except the delay, is used after it.
DWORD WNetEnumResourceW(HNETENUM e, DWORD* count, void* buffer, DWORD* size) {
  std::uint32_t wait_ms = 0;
  {
    std::lock_guard<std::mutex> lock(g_m);
    if (!g_live.count(e)) return kErrorInvalidHandle;
    // The wait applies only while items remain; the answer at the end of the list comes at once.
    if (e->next < e->items.size()) wait_ms = e->resource_ms;
  }
  // The network's time for the next resource, without holding the others.
  if (wait_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
  std::lock_guard<std::mutex> lock(g_m);
  // Another thread may have closed and deleted the handle during the sleep, so it is looked up
  // again.
  if (!g_live.count(e)) return kErrorInvalidHandle;
  if (count == nullptr || size == nullptr || (buffer == nullptr && *size != 0)) return kErrorInvalidParameter;
  if (e->next >= e->items.size()) {
    *count = 0;
    return kErrorNoMoreItems;
  }
  // Records first, then their texts, from the end of the buffer down.
  auto* base = static_cast<std::uint8_t*>(buffer);
  std::size_t records = 0, text_end = *size;
  DWORD given = 0;
  while (given < *count && e->next < e->items.size()) {
    const NetEnum::Item& item = e->items[e->next];
    const std::size_t text_bytes = (item.remote.size() + 1) * sizeof(char16_t);
    // Records grow from the front and texts from the back, so the sum covers the records so far,
    // this one, its text and the text space already used. With 48-byte records, \\host needs 48 +
    // 14 = 62 bytes.
    const std::size_t need = (records + 1) * sizeof(NETRESOURCEW) + text_bytes + (*size - text_end);
    if (need > *size) {
      // next has not moved, so the caller can repeat the call with a larger buffer and get the
      // same item. If some records already fit, the call succeeds with those instead.
      if (given == 0) {
        *size = static_cast<DWORD>(sizeof(NETRESOURCEW) + text_bytes);
        return kErrorMoreData;
      }
      break;
    }
    // Rounds down to an even offset for char16_t. In a 63-byte buffer, a 14-byte text would start
    // at 49 and is placed at 48.
    text_end = (text_end - text_bytes) & ~std::size_t{1};
    auto* text = reinterpret_cast<char16_t*>(base + text_end);
    std::memcpy(text, item.remote.c_str(), text_bytes);
    NETRESOURCEW r;
    r.dwScope = RESOURCE_GLOBALNET;
    r.dwType = item.usage == RESOURCEUSAGE_CONNECTABLE ? RESOURCETYPE_PRINT : RESOURCETYPE_ANY;
    r.dwDisplayType = item.display;
    r.dwUsage = item.usage;
    // Points into the caller's buffer, so the name stays valid after the handle is closed, as long
    // as that buffer lives.
    r.lpRemoteName = text;
    std::memcpy(base + records * sizeof(NETRESOURCEW), &r, sizeof r);
    ++records;
    ++given;
    ++e->next;
  }
  *count = given;
  return kErrorSuccess;
}

DWORD WNetCloseEnum(HNETENUM e) {
  std::lock_guard<std::mutex> lock(g_m);
  // Erasing under the lock decides who deletes: a second close finds nothing and fails.
  if (g_live.erase(e) == 0) return kErrorInvalidHandle;
  delete e;
  return kErrorSuccess;
}

std::filesystem::path NeighbourhoodSettingsFile() { return MachineRoot() / "network" / "neighbourhood.ini"; }

}  // namespace zel::ui
