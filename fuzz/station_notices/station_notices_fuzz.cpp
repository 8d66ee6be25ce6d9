// What the control PC and other processes hand StationCore as variants:
// event notices routed by the selector and queued by a notifier, the print
// server's universal requests and maintenance completions (which name
// files by the control PC's paths), each from a variant block as it
// arrives. The first byte chooses the path, the rest is the block.
#include <cstring>
#include <string>

#include "common/variant.h"
#include "fuzz/fuzz_support.h"
#include "station/client_maintenance_manager.h"
#include "station/client_notifier.h"
#include "station/client_notify_selector.h"
#include "station/received_file_name.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 16;

void Route(const CZELVariant& v) {
  CZELClientNotifySelector selector([](std::uint32_t printer) { return printer == 2; });
  selector.SetEventReceiver(1, 1);
  int notices = 0;
  auto count = [&](std::int32_t, std::uint32_t, const void* data) {
    const auto* got = static_cast<const CZELVariant*>(data);
    FUZZ_CHECK(got->GetTag() == 4000 && got->GetDataSize() == 56);
    notices += got->GetDataCount();
    return 0;
  };
  selector.AddObserver(0, 1, 0, count);
  selector.AddObserver(1, 2, 0, count);
  for (std::uint32_t printer : {1u, 2u, 1u}) {
    notices = 0;
    const int rc = selector.Notify(0, printer, &v);
    if (rc == 0) FUZZ_CHECK(notices == v.GetDataCount());
  }
  CZELClientNotifier notifier(-1);
  const int rc = notifier.Notify(0, 1, &v);
  if (rc == 0) FUZZ_CHECK(notifier.QueuedCount(0) == static_cast<std::size_t>(v.GetDataCount()));
}

void FileName(const std::uint8_t* data, std::size_t size) {
  std::u16string field(size / 2, u'\0');
  std::memcpy(field.data(), data, field.size() * 2);
  const std::size_t chars = field.size();
  field.push_back(u'\0');
  std::u16string out;
  if (!JoinReceivedFileName(u"/in", field.c_str(), chars, &out)) return;
  FUZZ_CHECK(out.rfind(u"/in/", 0) == 0);
  const std::u16string name = out.substr(4);
  FUZZ_CHECK(!name.empty() && name != u"." && name != u"..");
  FUZZ_CHECK(name.find_first_of(u"/\\") == std::u16string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t path = 0;
  if (!zel::fuzz::TakeChoice(data, size, kMaxInput, &path)) return 0;
  if (path % 4 == 3) {
    FileName(data, size);
    return 0;
  }
  CZELVariant v;
  if (v.SetFromBlock(static_cast<int>(size), data) != 0) return 0;
  // Not started: completions reach the printer objects. Kept for the run.
  static auto* manager = new CZELClientMaintenanceManager;
  switch (path % 4) {
    case 0:
      Route(v);
      break;
    case 1: {
      CZELVariant reply;
      for (std::int32_t order : {0x10000001, 0x10000002, 0x10000014, 0x20000001, 0x12345678}) {
        CZELClientMaintenanceManager::NotifyUniversalRequest(1, 0x40000, order, &v, &reply, manager);
        reply.Clear();
      }
      break;
    }
    case 2:
      CZELClientMaintenanceManager::NotifyCompleteMaintenance(&v, manager);
      break;
  }
  return 0;
}
