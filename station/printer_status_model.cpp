#include "station/printer_status_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/error_ctrl_tbl.h"
#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "link/linkpeer/zel_com_client.h"
#include "station/client_types.h"
#include "station/status_bytes.h"
#include "station/status_notifier.h"

using namespace zel;
using namespace statusrec;

namespace {

struct SubRecord {
  std::uint32_t tag;
  std::size_t offset;
  int size;
  int count;
};

constexpr SubRecord kSubRecords[] = {
    {1000, 0, 2992, 1},   {1001, 0, 4, 1},      {1002, 8, 8, 1},     {1003, 16, 4, 1},   {1004, 20, 4, 1},
    {1005, 24, 4, 1},     {1006, 32, 48, 32},   {1007, 1568, 332, 1}, {1008, 1900, 172, 1}, {1009, 2072, 608, 1},
    {1010, 2680, 28, 1},  {1011, 2708, 52, 2},  {1012, 2812, 10, 1}, {1013, 2824, 164, 1},
};

const SubRecord* FindSub(std::uint32_t tag) {
  for (const auto& s : kSubRecords)
    if (s.tag == tag) return &s;
  return nullptr;
}

using statusbytes::Get;
using statusbytes::Put;

bool SameEvent(const std::uint8_t* a, const std::uint8_t* b) {
  return Get<std::uint32_t>(a, 0) == Get<std::uint32_t>(b, 0) && Get<std::uint32_t>(a, 16) == Get<std::uint32_t>(b, 16) &&
         Get<std::uint32_t>(a, 20) == Get<std::uint32_t>(b, 20);
}

int Fail(const char* text, int code) {
  ZEL_TRACE_CHECK(text, code);
  return code;
}

// A fixed UTF-16 field copied into another; -1003 when it does not end
// within the target's length.
int CopyText(std::uint8_t* to, std::size_t to_chars, const std::uint8_t* from, std::size_t from_chars) {
  std::size_t n = 0;
  while (n < from_chars && Get<char16_t>(from, n * 2) != 0) ++n;
  if (n >= to_chars) return ZELERROR_MEMORY;
  std::memset(to, 0, to_chars * 2);
  std::memcpy(to, from, n * 2);
  return ZELERROR_NO_ERROR;
}


bool ParseDotted(const std::string& text, std::uint32_t* out) {
  unsigned a, b, c, d;
  char tail;
  if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4) return false;
  if (a > 255 || b > 255 || c > 255 || d > 255) return false;
  *out = (a << 24) | (b << 16) | (c << 8) | d;
  return true;
}

}  // namespace

bool IsStatusNetworkError(int code) { return (code <= -7000 && code >= -7004) || (code <= -7009 && code >= -7011); }

int LookupEventControl(std::uint32_t code, SZELErrorControlInfo* out) {
  CZELErrorCtrlTbl* table = CZELErrorCtrlTbl::GetInstance();
  if (!table) return Fail("pErrorTbl != NULL", ZELERROR_NO_OBJECT);
  *out = SZELErrorControlInfo{};
  if (table->Get(static_cast<int>(code), *out) != ZELERROR_NO_ERROR) {
    // Unknown codes are kept, with no rule of their own.
    TraceFormatW(512, L"Event type %d has no error control entry", static_cast<int>(code));
    *out = SZELErrorControlInfo{};
    out->nErrorCode = static_cast<std::int32_t>(code);
  }
  return ZELERROR_NO_ERROR;
}

bool StatusRecordsDiffer(const std::uint8_t* a, const std::uint8_t* b) {
  if (Get<std::uint32_t>(a, kFlagsAt) != Get<std::uint32_t>(b, kFlagsAt)) return true;
  for (std::size_t u = 0; u < 2; ++u) {
    const std::size_t at = kUnitsAt + u * kUnitSize;
    if (a[at] != b[at] || a[at + 1] != b[at + 1]) return true;
    if (Get<std::uint16_t>(a, at + 8) != Get<std::uint16_t>(b, at + 8)) return true;
    for (std::size_t f : {20u, 24u, 28u})
      if (Get<std::uint32_t>(a, at + f) != Get<std::uint32_t>(b, at + f)) return true;
  }
  return false;
}

void ScaleEventParameters(std::uint8_t* event) {
  for (std::size_t at : {24u, 28u, 32u, 36u}) {
    const auto v = Get<std::int32_t>(event, at);
    // Rounded in 64 bits: a value near the top of the range stays in it.
    if (v >= 1020) Put<std::int32_t>(event, at, static_cast<std::int32_t>((std::int64_t{v} + 5) / 10));
  }
}

std::unique_ptr<CZELStatusPrinterStatusIF> CreatePrinterStatus(StatusModelLink link) {
  try {
    return std::make_unique<CZELStatusPrinterStatus1G>(std::move(link));
  } catch (...) {
    return nullptr;
  }
}

CZELStatusPrinterStatus1G::CZELStatusPrinterStatus1G(StatusModelLink link) : link_(std::move(link)) { Reset(); }

int CZELStatusPrinterStatus1G::Reset() {
  {
    std::unique_lock lk(status_lock_);
    record_.fill(0);
  }
  {
    std::lock_guard lk(update_lock_);
    work_.fill(0);
  }
  std::lock_guard lk(event_lock_);
  events_.clear();
  return ZELERROR_NO_ERROR;
}

int CZELStatusPrinterStatus1G::ClearEvents() {
  std::lock_guard lk(event_lock_);
  events_.clear();
  return ZELERROR_NO_ERROR;
}

int CZELStatusPrinterStatus1G::Init(const CZELVariant* variant) {
  if (!variant) return ZELERROR_PARAMETER;
  switch (variant->GetTag()) {
    case ZELTag_PrinterStatus_ALL:
    case ZELTag_PrinterStatus_PrinterInfo:
    case ZELTag_StatusModule_SerializedPrinterInfo:
    case ZELTag_StatusModule_PrinterCreationInfo:
      return Update(variant, nullptr);
    default:
      return ZELERROR_NO_UNIT;
  }
}

int CZELStatusPrinterStatus1G::Update(const CZELVariant* variant, CZELStatusNotification* set) {
  if (!variant) return ZELERROR_PARAMETER;
  return ZelGuard([&] { return UpdateLocked(variant, set); });
}

int CZELStatusPrinterStatus1G::UpdateLocked(const CZELVariant* variant, CZELStatusNotification* set) {
  if (set) {
    const int rc = Notice(*variant, set);
    if (rc != ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", rc);
      return rc;
    }
  }
  return Apply(*variant);
}

int CZELStatusPrinterStatus1G::Notice(const CZELVariant& v, CZELStatusNotification* set) {
  const auto* data = static_cast<const std::uint8_t*>(v.GetData());
  const std::size_t bytes = VariantDataBytes(v);
  switch (v.GetTag()) {
    case ZELTag_PrinterStatus_ALL:
    case ZELTag_PrinterStatus_State: {
      Record fresh;
      Record old;
      {
        std::shared_lock lk(status_lock_);
        old = record_;
      }
      if (v.GetTag() == ZELTag_PrinterStatus_ALL) {
        if (bytes < static_cast<std::size_t>(kSize)) return ZELERROR_PARAMETER;
        std::memcpy(fresh.data(), data, kSize);
      } else {
        if (bytes < 4) return ZELERROR_PARAMETER;
        fresh = old;
        std::memcpy(fresh.data() + kFlagsAt, data, 4);
      }
      if (StatusRecordsDiffer(fresh.data(), old.data())) {
        int rc = set->Add(ZELClientNotifyType_Status, ZELTag_PrinterStatus_ALL, kSize, fresh.data());
        if (rc == ZELERROR_NO_ERROR) rc = set->Add(ZELClientNotifyType_Status, ZELTag_PrinterStatus_ALL, kSize, old.data());
        if (rc != ZELERROR_NO_ERROR) return rc;
      }
      if (v.GetTag() == ZELTag_PrinterStatus_ALL) {
        std::lock_guard lk(event_lock_);
        return Reconcile(fresh.data(), set);
      }
      return ZELERROR_NO_ERROR;
    }
    case ZELTag_PrinterStatus_Event: {
      if (v.GetDataSize() != 48 && v.GetDataCount() > 0) return ZELERROR_PARAMETER;
      std::lock_guard lk(event_lock_);
      return EventsOn(data, data ? v.GetDataCount() : 0, set);
    }
    case ZELTag_StatusModule_EventNotification: {
      if (bytes < 56) return ZELERROR_PARAMETER;
      std::lock_guard lk(event_lock_);
      Event e{};
      std::memcpy(e.data(), data, 48);
      if (data[48] != 0) {
        events_.push_back(e);
      } else {
        auto it = std::find_if(events_.begin(), events_.end(), [&](const Event& a) { return SameEvent(a.data(), data); });
        if (it != events_.end()) events_.erase(it);
      }
      return set->Add(ZELClientNotifyType_Event, ZELTag_StatusModule_EventNotification, 56, data);
    }
    case ZELTag_StatusModule_Pause:
    case ZELTag_StatusModule_Resume:
      if (bytes < static_cast<std::size_t>(kPauseInfoSize)) return ZELERROR_PARAMETER;
      return set->Add(ZELClientNotifyType_Printing,
                      v.GetTag() == ZELTag_StatusModule_Pause ? ZELTag_JobNotifyType_Pause : ZELTag_JobNotifyType_Resume,
                      kPauseInfoSize, data);
    case ZELTag_JobNotifyType_Cancel:
      if (bytes < static_cast<std::size_t>(kCancelInfoSize)) return ZELERROR_PARAMETER;
      return set->Add(ZELClientNotifyType_Printing, ZELTag_JobNotifyType_Cancel, kCancelInfoSize, data);
    case ZELTag_Notify_BootSystem:
      if (bytes < static_cast<std::size_t>(kZELControlPcInfoSize)) return ZELERROR_PARAMETER;
      return set->Add(ZELClientNotifyType_Printing, ZELTag_Notify_BootSystem, kZELControlPcInfoSize, data);
    case ZELTag_JobNotifyType_Start:
    case ZELTag_JobNotifyType_Progress:
    case ZELTag_JobNotifyType_End:
      if (bytes < 332) return ZELERROR_PARAMETER;
      return set->Add(ZELClientNotifyType_Printing, v.GetTag(), 332, data);
    default:
      return ZELERROR_BAD_FRAME;
  }
}

int CZELStatusPrinterStatus1G::Apply(const CZELVariant& v) {
  const auto* data = static_cast<const std::uint8_t*>(v.GetData());
  const std::size_t bytes = VariantDataBytes(v);
  switch (v.GetTag()) {
    case ZELTag_PrinterStatus_EventCount:
    case ZELTag_PrinterStatus_Event:
    case ZELTag_StatusModule_EventNotification:
    case ZELTag_StatusModule_Pause:
    case ZELTag_StatusModule_Resume:
    case ZELTag_Notify_BootSystem:
      return ZELERROR_NO_ERROR;
    case ZELTag_StatusModule_SerializedPrinterInfo:
      if (!data || bytes < static_cast<std::size_t>(kSerializedSize)) return ZELERROR_PARAMETER;
      return ApplySerialized(data);
    case ZELTag_StatusModule_PrinterCreationInfo: {
      if (!data || bytes < static_cast<std::size_t>(kSize)) return ZELERROR_PARAMETER;
      std::unique_lock lk(status_lock_);
      std::memcpy(record_.data(), data, kSize);
      return ZELERROR_NO_ERROR;
    }
    case ZELTag_JobNotifyType_Start:
    case ZELTag_JobNotifyType_Progress:
    case ZELTag_JobNotifyType_End: {
      if (!data || bytes < 332) return Fail("pStNewInfo != NULL", ZELERROR_PARAMETER);
      std::unique_lock lk(status_lock_);
      std::uint8_t* stored = record_.data() + kProgressAt;
      if (!statusbytes::SameText(stored, data, 128) || Get<std::int32_t>(stored, 264) < Get<std::int32_t>(data, 264))
        std::memcpy(stored, data, 332);
      return ZELERROR_NO_ERROR;
    }
    case ZELTag_JobNotifyType_Cancel: {
      if (!data || bytes < static_cast<std::size_t>(kCancelInfoSize))
        return Fail("pCtrlPrintInfo != NULL", ZELERROR_PARAMETER);
      if (Get<std::int32_t>(data, 128) != 0) return ZELERROR_NO_ERROR;
      std::unique_lock lk(status_lock_);
      std::uint8_t* stored = record_.data() + kProgressAt;
      if (statusbytes::SameText(stored, data, 64)) stored[268] = 1;
      return ZELERROR_NO_ERROR;
    }
    default: {
      const SubRecord* sub = FindSub(v.GetTag());
      if (!sub) return ZELERROR_NO_UNIT;
      if (bytes > static_cast<std::size_t>(sub->size) * static_cast<std::size_t>(sub->count))
        return Fail("result == 0", ZELERROR_MEMORY);
      std::unique_lock lk(status_lock_);
      if (bytes) std::memcpy(record_.data() + sub->offset, data, bytes);
      return ZELERROR_NO_ERROR;
    }
  }
}

int CZELStatusPrinterStatus1G::Reconcile(const std::uint8_t* record, CZELStatusNotification* set) {
  const int count = std::clamp(Get<std::int32_t>(record, kEventCountAt), 0, 32);
  std::vector<Event> gone;
  for (auto it = events_.begin(); it != events_.end();) {
    bool present = false;
    for (int i = 0; i < count && !present; ++i) present = SameEvent(it->data(), record + kEventsAt + i * 48);
    if (present) {
      ++it;
      continue;
    }
    SZELErrorControlInfo entry{};
    const int rc = LookupEventControl(Get<std::uint32_t>(it->data(), 0), &entry);
    if (rc != ZELERROR_NO_ERROR) return rc;
    if (!entry.bSelfEventOff) {
      ++it;
      continue;
    }
    TraceFormatW(512, L"Event type %d, OFF", static_cast<int>(Get<std::uint32_t>(it->data(), 0)));
    gone.push_back(*it);
    it = events_.erase(it);
  }
  for (Event& e : gone) {
    std::uint8_t notice[56] = {};
    ScaleEventParameters(e.data());
    std::memcpy(notice, e.data(), 48);
    const int rc = set->Add(ZELClientNotifyType_Event, ZELTag_StatusModule_EventNotification, 56, notice);
    if (rc != ZELERROR_NO_ERROR) return rc;
  }
  return ZELERROR_NO_ERROR;
}

int CZELStatusPrinterStatus1G::EventsOn(const std::uint8_t* events, int count, CZELStatusNotification* set) {
  std::vector<Event> fresh;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* e = events + static_cast<std::size_t>(i) * 48;
    const auto same = [&](const Event& a) { return SameEvent(a.data(), e); };
    if (std::any_of(events_.begin(), events_.end(), same) || std::any_of(fresh.begin(), fresh.end(), same)) continue;
    Event copy{};
    std::memcpy(copy.data(), e, 48);
    fresh.push_back(copy);
  }
  for (Event& e : fresh) {
    ScaleEventParameters(e.data());
    std::uint8_t notice[56] = {};
    std::memcpy(notice, e.data(), 48);
    notice[48] = 1;
    const int rc = set->Add(ZELClientNotifyType_Event, ZELTag_StatusModule_EventNotification, 56, notice);
    if (rc != ZELERROR_NO_ERROR) return rc;
  }
  events_.insert(events_.end(), fresh.begin(), fresh.end());
  return ZELERROR_NO_ERROR;
}

int CZELStatusPrinterStatus1G::RaiseNetworkError(CZELStatusNotification* set) {
  TraceFormatW(512, L"New network error occurred:%x", GetControlPCAddress());
  Event e{};
  Put<std::uint32_t>(e.data(), 0, kNetworkErrorEvent);
  Put<std::uint32_t>(e.data(), 4, 1);
  Put<std::int64_t>(e.data(), 16, static_cast<std::int64_t>(std::time(nullptr)));
  events_.push_back(e);
  std::uint8_t notice[56] = {};
  std::memcpy(notice, e.data(), 48);
  notice[48] = 1;
  return set->Add(ZELClientNotifyType_Event, ZELTag_StatusModule_EventNotification, 56, notice);
}

int CZELStatusPrinterStatus1G::Query(std::uint32_t tag) {
  if (tag < ZELTag_PrinterStatus_ALL || tag > ZELTag_PrinterStatus_Last) return Fail("0 <= nStatusRange", ZELERROR_PARAMETER);
  const std::uint32_t range = tag == ZELTag_PrinterStatus_State ? 1 : tag == ZELTag_PrinterStatus_Event ? 2 : 0;
  if (!link_.query) return Fail("pComClient != NULL", ZELERROR_NO_OBJECT);
  ZELComTargetInfo target{};
  target.nIP = GetControlPCAddress();
  const auto mac = GetControlPCMAC();
  std::memcpy(target.byMac, mac.data(), 6);
  const int rc = link_.query(target, static_cast<std::uint32_t>(GetPrinterID()), work_.data(), range);
  if (IsStatusNetworkError(rc) || rc == ZELERROR_PS_NO_PRINTER) return rc;
  if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  // Only a whole record carries the structure version; the state word and
  // the event range come without it.
  if (range == 0 && Get<std::uint32_t>(work_.data(), 0) != kVersion)
    return Fail("nVersion == 0x40000", ZELERROR_STATUS_VERSION);
  return ZELERROR_NO_ERROR;
}

int CZELStatusPrinterStatus1G::AnswerFrom(const Record& record, CZELVariant* variant) {
  const SubRecord* sub = FindSub(variant->GetTag());
  if (!sub) {
    variant->Clear();
    return ZELERROR_NO_UNIT;
  }
  variant->Clear();
  return variant->Set(sub->tag, sub->size, sub->count, record.data() + sub->offset);
}

int CZELStatusPrinterStatus1G::GetStatus(CZELVariant* variant) {
  if (!variant) return ZELERROR_PARAMETER;
  return ZelGuard([&]() -> int {
    switch (variant->GetTag()) {
      case ZELTag_PrinterStatus_EventCount: {
        std::lock_guard lk(event_lock_);
        const auto n = static_cast<std::int32_t>(events_.size());
        variant->Clear();
        return variant->Set(ZELTag_PrinterStatus_EventCount, 4, 1, &n);
      }
      case ZELTag_PrinterStatus_Event: {
        std::lock_guard lk(event_lock_);
        variant->Clear();
        if (events_.empty()) return ZELERROR_NO_ERROR;
        std::vector<std::uint8_t> all;
        for (const Event& e : events_) all.insert(all.end(), e.begin(), e.end());
        return variant->Set(ZELTag_PrinterStatus_Event, 48, static_cast<int>(events_.size()), all.data());
      }
      case ZELTag_StatusModule_SerializedPrinterInfo: {
        std::uint8_t out[kSerializedSize] = {};
        const int rc = BuildSerialized(out);
        if (rc != ZELERROR_NO_ERROR) return rc;
        variant->Clear();
        return variant->Set(ZELTag_StatusModule_SerializedPrinterInfo, kSerializedSize, 1, out);
      }
      default: {
        std::shared_lock lk(status_lock_);
        return AnswerFrom(record_, variant);
      }
    }
  });
}

int CZELStatusPrinterStatus1G::GetStatusDirectly(CZELVariant* variant) {
  if (!variant) return ZELERROR_PARAMETER;
  return ZelGuard([&]() -> int {
    std::lock_guard lk(update_lock_);
    const int rc = Query(variant->GetTag());
    if (rc != ZELERROR_NO_ERROR) return rc;
    return AnswerFrom(work_, variant);
  });
}

int CZELStatusPrinterStatus1G::UpdateAll(CZELStatusNotification* set) {
  std::unique_lock<std::mutex> events(event_lock_, std::defer_lock);
  std::unique_lock<std::mutex> update(update_lock_, std::defer_lock);
  try {
    std::lock(events, update);
  } catch (...) {
    TraceFormatA(512, "CZELStatusPrinterStatus1G::UpdateAll() lock error\n");
    return ZELERROR_UNKNOWN;
  }
  return ZelGuard([&]() -> int {
    int rc = Query(ZELTag_PrinterStatus_ALL);
    if (rc != ZELERROR_NO_ERROR) TraceFormatA(512, "error at CZELStatusPrinterStatus1G::UpdateAll() %d\n", rc);
    if (IsStatusNetworkError(rc) && link_.probe) {
      const std::uint32_t ip = GetControlPCAddress();
      if (link_.probe(ip) == ZELERROR_NO_ERROR) {
        TraceFormatW(512, L"server %x: retry GetStatus.", ip);
        rc = Query(ZELTag_PrinterStatus_ALL);
      }
    }
    bool raise = false;
    if (IsStatusNetworkError(rc)) {
      bool stored_offline = false;
      {
        std::unique_lock lk(status_lock_);
        const auto flags = Get<std::uint32_t>(record_.data(), kFlagsAt);
        if (set && !(flags & kClosingWork)) {
          raise = std::none_of(events_.begin(), events_.end(),
                               [](const Event& e) { return Get<std::uint32_t>(e.data(), 0) == kNetworkErrorEvent; });
        }
        stored_offline = flags == 0;
        if (!stored_offline) {
          work_ = record_;
          Put<std::uint32_t>(work_.data(), kFlagsAt, 0);
        }
      }
      if (stored_offline) return raise ? RaiseNetworkError(set) : ZELERROR_NO_ERROR;
      rc = ZELERROR_NO_ERROR;
    }
    if (rc != ZELERROR_NO_ERROR) return rc;
    if (set) {
      Record old;
      {
        std::shared_lock lk(status_lock_);
        old = record_;
      }
      if (StatusRecordsDiffer(work_.data(), old.data())) {
        rc = set->Add(ZELClientNotifyType_Status, ZELTag_PrinterStatus_ALL, kSize, work_.data());
        if (rc == ZELERROR_NO_ERROR) rc = set->Add(ZELClientNotifyType_Status, ZELTag_PrinterStatus_ALL, kSize, old.data());
        if (rc != ZELERROR_NO_ERROR) return rc;
      }
      rc = Reconcile(work_.data(), set);
      if (rc != ZELERROR_NO_ERROR) return rc;
    }
    {
      std::unique_lock lk(status_lock_);
      record_ = work_;
    }
    return raise ? RaiseNetworkError(set) : ZELERROR_NO_ERROR;
  });
}

std::uint32_t CZELStatusPrinterStatus1G::GetStatusFlags() {
  std::shared_lock lk(status_lock_);
  return Get<std::uint32_t>(record_.data(), kFlagsAt);
}

std::int32_t CZELStatusPrinterStatus1G::GetPrinterID() {
  std::shared_lock lk(status_lock_);
  return Get<std::int32_t>(record_.data(), kPrinterInfoAt);
}

std::uint32_t CZELStatusPrinterStatus1G::GetControlPCAddress() {
  std::shared_lock lk(status_lock_);
  return Get<std::uint32_t>(record_.data(), kControlPcAt);
}

std::array<std::uint8_t, 6> CZELStatusPrinterStatus1G::GetControlPCMAC() {
  std::shared_lock lk(status_lock_);
  std::array<std::uint8_t, 6> mac{};
  std::memcpy(mac.data(), record_.data() + kControlPcAt + 4, 6);
  return mac;
}

int CZELStatusPrinterStatus1G::GetPrinterState() {
  try {
    std::shared_lock lk(status_lock_);
    const std::uint8_t* r = record_.data();
    const auto flags = Get<std::uint32_t>(r, kFlagsAt);
    if (flags == 0) return 0;
    if (flags & kEventOccurs) {
      const int count = std::clamp(Get<std::int32_t>(r, kEventCountAt), 0, 32);
      for (int i = 0; i < count; ++i) {
        const auto attr = Get<std::uint32_t>(r, kEventsAt + i * 48 + 4);
        const bool harmless = (attr & 0x8) || ((attr & 0x2) && !(attr & 0x1));
        if (!harmless) return 8;
      }
    }
    if (flags & kWaitingStartWork) return 0;
    if (flags & kStartingWork) return Get<std::uint32_t>(r, kInnerStatusAt) == 12 ? 7 : 1;
    if (flags & kClosingWork) return 2;
    if (flags & kPausing) return 5;
    if (flags & kMaintaining) return 6;
    if (flags & kPrintable) return 3;
    if (flags & (kReceivingData | kForcePrinting | kPrinting)) return 4;
    return 0;
  } catch (...) {
    return 8;
  }
}

int CZELStatusPrinterStatus1G::BuildSerialized(std::uint8_t* out) {
  std::shared_lock lk(status_lock_);
  const std::uint8_t* info = record_.data() + kPrinterInfoAt;
  const std::uint8_t* pc = record_.data() + kControlPcAt;
  std::memset(out, 0, kSerializedSize);
  std::memcpy(out, info, 4);
  std::memcpy(out + 4, info + 4, 32);
  std::memcpy(out + 36, info + 36, 128);
  Put<std::int32_t>(out, 164, 2);
  std::memcpy(out + 168, info + 164, 128);
  char text[32] = "127.0.0.1";
  if (pc[10]) {
    const auto ip = Get<std::uint32_t>(pc, 0);
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
  }
  for (std::size_t i = 0; text[i]; ++i) Put<char16_t>(out, 296 + i * 2, static_cast<char16_t>(text[i]));
  std::memcpy(out + 360, pc + 4, 6);
  out[366] = pc[10];
  std::memcpy(out + 368, info + 420, 128);
  return ZELERROR_NO_ERROR;
}

int CZELStatusPrinterStatus1G::ApplySerialized(const std::uint8_t* in) {
  std::string ip_text;
  for (std::size_t i = 0; i < 32; ++i) {
    const char16_t c = Get<char16_t>(in, 296 + i * 2);
    if (c == 0) break;
    if (c > 0x7F) return Fail("nResult != 0", ZELERROR_MEMORY);
    ip_text.push_back(static_cast<char>(c));
  }
  std::uint32_t ip = 0;
  if (!ParseDotted(ip_text, &ip)) return Fail("nResult != 0", ZELERROR_MEMORY);
  Record next;
  {
    std::shared_lock lk(status_lock_);
    next = record_;
  }
  std::uint8_t* info = next.data() + kPrinterInfoAt;
  std::uint8_t* pc = next.data() + kControlPcAt;
  std::memcpy(info, in, 4);
  int rc = CopyText(info + 4, 16, in + 4, 16);
  if (rc == ZELERROR_NO_ERROR) rc = CopyText(info + 36, 64, in + 36, 64);
  if (rc == ZELERROR_NO_ERROR) rc = CopyText(info + 164, 64, in + 168, 64);
  if (rc == ZELERROR_NO_ERROR) rc = CopyText(pc + 12, 64, in + 368, 64);
  if (rc == ZELERROR_NO_ERROR) rc = CopyText(info + 420, 64, in + 368, 64);
  if (rc != ZELERROR_NO_ERROR) return rc;
  Put<std::uint32_t>(pc, 0, ip);
  Put<std::uint32_t>(info, 580, ip);
  std::memcpy(pc + 4, in + 360, 6);
  pc[10] = in[366];
  std::unique_lock lk(status_lock_);
  record_ = next;
  return ZELERROR_NO_ERROR;
}
