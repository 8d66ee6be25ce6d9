// What the status monitor takes from outside: the 2992-byte status record a
// control PC answers, the notices it sends as variant blocks, and the
// printer list file read from disk. The first byte chooses the path.
#include <cstring>
#include <string>
#include <vector>

#include "common/variant.h"
#include "fuzz/fuzz_support.h"
#include "link/linkpeer/zel_com_client.h"
#include "station/printer_status_model.h"
#include "station/status_notifier.h"
#include "station/status_save_file.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 16;
constexpr int kRecord = statusrec::kSize;

// Both slots are optional, so an empty set passes. A filled slot 0 must hold 56-byte entries under
// tag 4000, and a filled slot 2 whole status records in an even number.
void CheckSet(const CZELStatusNotification& set) {
  if (const CZELVariant* events = set.Slot(0)) FUZZ_CHECK(events->GetDataSize() == 56 && events->GetTag() == 4000);
  if (const CZELVariant* change = set.Slot(2)) FUZZ_CHECK(change->GetDataSize() == kRecord && change->GetDataCount() % 2 == 0);
}

// The control PC answers the bytes (cut or padded to a record).
void Record(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> answer(kRecord, 0);
  std::memcpy(answer.data(), data, std::min<std::size_t>(size, kRecord));
  StatusModelLink link;
  // The lambda holds answer by reference, so answer is declared before link and model and outlives
  // both.
  link.query = [&](const ZELComTargetInfo&, std::uint32_t, std::uint8_t* out, std::uint32_t) {
    std::memcpy(out, answer.data(), kRecord);
    return 0;
  };
  auto model = CreatePrinterStatus(link);
  // The second round gives the same answer to a model that already went through UpdateAll and
  // Update, so handling of a repeated record is exercised too.
  for (int round = 0; round < 2; ++round) {
    CZELStatusNotification set;
    const int rc = model->UpdateAll(&set);
    CheckSet(set);
    if (rc == 0) FUZZ_CHECK(model->GetStatusFlags() == *reinterpret_cast<const std::uint32_t*>(answer.data() + 16));
    const int state = model->GetPrinterState();
    FUZZ_CHECK(state >= 0 && state <= 8);
    CZELVariant info;
    info.SetTag(4003);
    if (model->GetStatus(&info) == 0) {
      // The copy gets an empty link, so its printer ID has to come from info. Init may refuse the
      // record; the IDs are compared only when it accepts.
      auto copy = CreatePrinterStatus({});
      if (copy->Init(&info) == 0) FUZZ_CHECK(copy->GetPrinterID() == model->GetPrinterID());
    }
    // The record's events announced as new ones.
    CZELVariant events;
    events.SetTag(1006);
    // The count at offset 24 comes from the input, so it is clamped before use: -5 becomes 0 and
    // 100 becomes 32. At 32 events of 48 bytes, the read from offset 32 ends at 1568, inside the
    // 2992-byte answer.
    const int count = std::min(std::max(*reinterpret_cast<const std::int32_t*>(answer.data() + 24), 0), 32);
    if (count > 0) events.Set(1006, 48, count, answer.data() + 32);
    CZELStatusNotification on;
    if (model->Update(&events, &on) == 0) CheckSet(on);
  }
}

void Notice(const std::uint8_t* data, std::size_t size) {
  CZELVariant v;
  if (v.SetFromBlock(static_cast<int>(size), data) != 0) return;
  auto model = CreatePrinterStatus({});
  CZELStatusNotification set;
  // The result is ignored because a refusal is allowed; the set and the request for tag 1006 below
  // must hold either way.
  model->Update(&v, &set);
  CheckSet(set);
  CZELVariant held;
  held.SetTag(1006);
  FUZZ_CHECK(model->GetStatus(&held) == 0);
}

void ListFile(const std::uint8_t* data, std::size_t size) {
  const auto file = zel::fuzz::WriteInput("PrinterList.ini", data, size);
  const std::u16string path = file.u16string();
  CZELStatusSerializationWin list(path.c_str());
  CZELVariant loaded;
  if (list.Load(&loaded) != 0) return;
  // An empty list leaves here, so the tag and entry size are checked only when there are entries.
  if (loaded.GetDataCount() == 0) return;
  FUZZ_CHECK(loaded.GetTag() == 4003 && loaded.GetDataSize() == 496);
  for (int i = 0; i < loaded.GetDataCount(); ++i)
    FUZZ_CHECK(*reinterpret_cast<const std::int32_t*>(static_cast<const std::uint8_t*>(loaded.GetData()) + i * 496) != 0);
  // Save may fail, but once it succeeds the file must load again with the same number of entries.
  // Their contents are not compared.
  if (list.Save(&loaded) != 0) return;
  CZELVariant again;
  FUZZ_CHECK(list.Load(&again) == 0);
  FUZZ_CHECK(again.GetDataCount() == loaded.GetDataCount());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t path = 0;
  if (!zel::fuzz::TakeChoice(data, size, kMaxInput, &path)) return 0;
  // The remainder is 0, 1 or 2, so default stands for 2: a first byte of 7 runs Notice, 8 runs
  // ListFile.
  switch (path % 3) {
    case 0:
      Record(data, size);
      break;
    case 1:
      Notice(data, size);
      break;
    default:
      ListFile(data, size);
      break;
  }
  return 0;
}
