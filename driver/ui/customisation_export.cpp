// DRVUICustomizeFunc: reads and changes copies, colour kind and print mode
// of a printer without the driver's dialogs, for modules outside the suite.
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#if ZEL_DRIVER_QUEUE
#include "driver/queue/customize_queue.h"
#endif
#include "driver/settings/devmode_fields.h"
#include "driver/support/nv_res.h"
#include "driver/ui/texts/item_texts.h"
#include "platform/module_loader.h"
#include "platform/spooler.h"

namespace {

using zel::spooler::PrinterHandle;

enum Result : std::uint32_t { kDone = 0, kFailed = 1, kTooSmall = 2, kNotSupported = 3, kNotAllowed = 4 };
enum Item : std::uint32_t { kCopies = 0, kColourKind = 2, kPrintMode = 20000, kModeColourKind = 20001, kItem20002 = 20002 };

constexpr std::uint32_t kColourTexts[] = {17019, 17018};  // grayscale, colour

struct TextPair {
  CNVRes* resources = nullptr;
  CData* data = nullptr;
};

struct CustomizeHandle {
  CData* data = nullptr;
  CNVRes* resources = nullptr;
  TextPair texts;
  PrinterHandle printer = 0;
};

void Release(CustomizeHandle* h) {
  delete h->resources;
  delete h->data;
  if (h->printer != 0) zel::spooler::ClosePrinter(h->printer);
  delete h;
}

// Writes the values when out and size allow (the buffer rule of every
// operation that returns data).
std::uint32_t Answer(const void* bytes, std::uint32_t need, void* out, std::uint32_t* size) {
  if (size == nullptr) return kFailed;
  if (out == nullptr || *size < need) {
    *size = need;
    return kTooSmall;
  }
  std::memcpy(out, bytes, need);
  *size = need;
  return kDone;
}

std::uint32_t Answer(const std::vector<std::int32_t>& values, void* out, std::uint32_t* size) {
  return Answer(values.data(), static_cast<std::uint32_t>(values.size() * sizeof(std::int32_t)), out, size);
}

std::uint32_t ModeCount(CData& d) {
  std::uint32_t n = 0;
  d.GetModeCount(&n);
  return n > 0xFFFF ? 0xFFFF : n;
}

std::uint32_t ModeColourFlags(CData& d, std::uint16_t mode) {
  std::uint32_t flags = 0;
  d.GetMode320Word48(mode, &flags);
  return flags;
}

// Kinds from a colour flag word: 0x1 kind 0, 0x2 kind 1, 0x8 kind 2.
std::vector<std::int32_t> KindsOf(std::uint32_t flags) {
  std::vector<std::int32_t> kinds;
  if (flags & 0x1) kinds.push_back(0);
  if (flags & 0x2) kinds.push_back(1);
  if (flags & 0x8) kinds.push_back(2);
  return kinds;
}

std::uint16_t CurrentMode(CData& d) { return d.FindModeByQuality(d.Get336(), d.Get334()); }

bool ModeFitsCurrentSource(CData& d, std::uint16_t mode) {
  const std::int32_t index = d.GetDmSourceIndex();
  if (index < 0 || index >= 16) return false;
  return d.TestMode320Dword16(mode, 1u << (2 * index)) != 0;
}

// The list form (capability 0) or the capability form (1) of an item.
std::uint32_t Allowed(CData& d, std::uint32_t item, bool capability, std::vector<std::int32_t>* values) {
  values->clear();
  switch (item) {
    case kCopies:
      *values = {1, 9999};
      return kDone;
    case kColourKind:
    case kModeColourKind: {
      std::vector<std::int32_t> kinds = KindsOf(d.GetMediaSupportFlags());
      if (capability) {
        *values = kinds;
        return kDone;
      }
      const std::uint16_t mode = CurrentMode(d);
      const std::uint32_t mode_flags = ModeColourFlags(d, mode);
      for (const std::int32_t k : kinds) {
        if (k == 2) {
          if (item == kModeColourKind && !(mode_flags & 0x8)) continue;
          values->push_back(k);
          continue;
        }
        if (d.IsColourModeUnavailable(static_cast<std::int32_t>(d.Get336()), k, d.GetDmSelectionMethod())) continue;
        if (k == 0 && (d.TestPaperKindDword8(d.GetCurrentPaperKindIndex(), 0x80) ||
                       d.TestMode320Dword20(mode, 0x20)))
          continue;
        if (item == kModeColourKind && !(mode_flags & (k == 0 ? 0x1u : 0x2u))) continue;
        values->push_back(k);
      }
      return kDone;
    }
    case kPrintMode: {
      const std::uint32_t n = ModeCount(d);
      if (capability) {
        *values = {0, static_cast<std::int32_t>(n)};
        return kDone;
      }
      for (std::uint32_t i = 0; i < n; ++i)
        if (ModeFitsCurrentSource(d, static_cast<std::uint16_t>(i))) values->push_back(static_cast<std::int32_t>(i));
      return kDone;
    }
    default: return kNotSupported;
  }
}

std::uint32_t Current(CData& d, std::uint32_t item, std::int32_t* value) {
  switch (item) {
    case kCopies: *value = d.GetDmCopies(); return kDone;
    case kColourKind:
    case kModeColourKind: *value = d.Get340(); return kDone;
    case kPrintMode: {
      const std::uint32_t n = ModeCount(d);
      for (std::uint32_t i = 0; i < n; ++i) {
        const auto m = static_cast<std::uint16_t>(i);
        std::uint32_t media = 0;
        std::int32_t quality = 0;
        if (d.GetMode320Dword12(m, &media) && media == d.Get336() && d.GetMode320Word0(m, &quality) &&
            quality == static_cast<std::int16_t>(d.Get334())) {
          *value = static_cast<std::int32_t>(i);
          return kDone;
        }
      }
      return kFailed;
    }
    default: return kNotSupported;
  }
}

bool Contains(const std::vector<std::int32_t>& values, std::int32_t v, bool range) {
  if (values.empty()) return false;
  if (range) return values[0] <= v && v <= values[1];
  for (const std::int32_t x : values)
    if (x == v) return true;
  return false;
}

bool HasRange(std::uint32_t item) { return item == kCopies || item == kPrintMode; }

// The capability check that a value must pass first: 0 or 1.
std::uint32_t CheckCapability(CData& d, std::uint32_t item, std::int32_t value) {
  std::vector<std::int32_t> values;
  const std::uint32_t r = Allowed(d, item, true, &values);
  if (r != kDone) return r;
  return Contains(values, value, HasRange(item)) ? kDone : kFailed;
}

// The mode's class value for a colour kind: the quality kind of its
// sub-record (colour at 116, the others at 204); 0 when none.
std::int32_t ClassValue(CData& d, std::uint16_t mode, std::int32_t kind) {
  std::uint32_t v = 0;
  const int read = kind == 1 ? d.GetMode320Word116(mode, &v) : d.GetMode320Word204(mode, &v);
  return read ? static_cast<std::int32_t>(v) : 0;
}

std::uint32_t SelectMode(CData& d, std::int32_t value) {
  const auto mode = static_cast<std::uint16_t>(value);
  std::uint32_t media = 0;
  std::int32_t group = 0;
  if (!d.GetMode320Dword12(mode, &media) || !d.GetMode320Word6(mode, &group)) return kFailed;
  const std::uint32_t flags = ModeColourFlags(d, mode);
  std::int32_t kind = d.Get340();
  if (kind == 2) return kFailed;
  const bool allowed = (kind == 0 && (flags & 0x1)) || (kind == 1 && (flags & 0x2));
  if (!allowed) {
    if (flags & 0x2) kind = 1;
    else if (flags & 0x1) kind = 0;
  }
  std::int32_t cls = ClassValue(d, mode, kind);
  if (cls == 0) {
    kind = kind == 1 ? 0 : 1;
    cls = ClassValue(d, mode, kind);
  }
  // A failed apply step leaves the settings as they were.
  std::uint8_t* record = d.CDevMode::GetRecord();
  std::vector<std::uint8_t> saved(record, record + kDevModeSize);
  const int applied = d.ApplyPaperSelection(static_cast<std::int32_t>(media), 0, cls, kind, 0, group, nullptr);
  if (applied == 0 && CurrentMode(d) != mode) {
    std::memcpy(record, saved.data(), saved.size());
    return kNotAllowed;
  }
  d.RefreshDependentSettings();
  return kDone;
}

std::uint32_t SetValue(CData& d, std::uint32_t item, std::int32_t value) {
  if (item == kItem20002) return kNotSupported;
  std::vector<std::int32_t> values;
  std::uint32_t r = Allowed(d, item, true, &values);
  if (r != kDone) return r;
  if (!Contains(values, value, HasRange(item))) return kFailed;
  r = Allowed(d, item, false, &values);
  if (r != kDone) return r;
  if (!Contains(values, value, item == kCopies)) return kNotAllowed;
  std::int32_t current = 0;
  r = Current(d, item, &current);
  if (r != kDone) return r;
  if (current == value) return kDone;
  switch (item) {
    case kCopies: d.SetDmCopies(static_cast<std::int16_t>(value)); break;
    case kColourKind:
    case kModeColourKind:
      if (value != 0 && value != 1) return kFailed;
      d.SetItem(1, static_cast<std::uint16_t>(value));
      break;
    case kPrintMode:
      r = SelectMode(d, value);
      if (r != kDone) return r;
      break;
    default: return kNotSupported;
  }
  d.MarkPresetModified();
  return kDone;
}

// "media,quality" of a mode: the media name (1100 + the media's name code)
// and the quality name (1400 + the level of the mode's level record); the
// byte length of the text without terminator.
std::uint32_t ModeText(CustomizeHandle& h, std::uint16_t mode, void* out, std::uint32_t* size) {
  constexpr int kPart = 4096;
  CData& d = *h.data;
  std::uint32_t media = 0;
  std::int32_t level_record = 0, media_text = 0;
  std::uint32_t level = 0;
  const ItemTextContext text_context{h.resources, h.data};
  if (h.resources == nullptr || !d.GetMode320Dword12(mode, &media) ||
      !GetMediaTextId(&text_context, media, &media_text) || !d.GetMode320Word4(mode, &level_record) ||
      level_record < 0 || !d.GetLevel8Byte4(static_cast<std::uint16_t>(level_record), &level))
    return kFailed;
  std::vector<char16_t> media_name(kPart + 1), quality_name(kPart + 1);
  const int m = h.resources->LoadLanguageString(static_cast<std::uint32_t>(media_text), media_name.data(), kPart + 1);
  const int q = h.resources->LoadLanguageString(1400 + level, quality_name.data(), kPart + 1);
  if (m <= 0 || q <= 0) return kFailed;
  std::u16string text(media_name.data(), static_cast<std::size_t>(m));
  text += u',';
  text.append(quality_name.data(), static_cast<std::size_t>(q));
  return Answer(text.data(), static_cast<std::uint32_t>(text.size() * sizeof(char16_t)), out, size);
}

std::uint32_t DisplayText(CustomizeHandle& h, std::uint32_t item, std::int32_t value, void* out, std::uint32_t* size) {
  if (item != kPrintMode && item != kModeColourKind) return kNotSupported;
  const std::uint32_t check = CheckCapability(*h.data, item, value);
  if (check != kDone) return check;
  if (item == kModeColourKind) {
    if (value != 0 && value != 1) return kFailed;
    char16_t text[260] = {};
    if (h.resources == nullptr || h.resources->LoadLanguageString(kColourTexts[value], text, 260) <= 0)
      return kFailed;
    return Answer(text, sizeof text, out, size);
  }
  return ModeText(h, static_cast<std::uint16_t>(value), out, size);
}

std::uint32_t StartMode(CustomizeHandle& h, std::uint32_t mode, const void* p, const void* q) {
  if (h.data == nullptr || h.printer == 0) return kFailed;
  switch (mode) {
    case 0: h.data->SetUiLanguageFromResources(); return kDone;
    case 1: return h.data->LoadPrinterDevmode() ? kDone : kFailed;
    case 2: {
      if (p == nullptr || q == nullptr) return kFailed;
      std::uint32_t size = 0;
      std::memcpy(&size, q, sizeof size);
      if (size != kDevModeSize) return kFailed;
      return h.data->MergeDevModeAndResolve(p) != 0 ? kDone : kFailed;
    }
    default: return kFailed;
  }
}

std::uint32_t Open(std::uint32_t start, const void* name, std::uint32_t length, void* out, std::uint32_t* size,
                   const void* p, const void* q) {
  if (name == nullptr || length == 0 || out == nullptr) return kFailed;
  const auto* printer_name = static_cast<const char16_t*>(name);
  PrinterHandle printer = 0;
  if (!zel::spooler::OpenPrinter(printer_name, &printer)) return kFailed;
  auto* h = new (std::nothrow) CustomizeHandle;
  if (h == nullptr) {
    zel::spooler::ClosePrinter(printer);
    return kFailed;
  }
  h->printer = printer;
  h->data = CData::Create(nullptr, printer, printer_name, nullptr);
  if (h->data != nullptr)
    h->resources = new (std::nothrow)
        CNVRes(printer_name, h->data->GetDmModelName(), printer, h->data->GetDmUiLanguage());
  if (h->data == nullptr || h->resources == nullptr) {
    Release(h);
    return kFailed;
  }
  h->texts = {h->resources, h->data};
  const std::uint32_t r = StartMode(*h, start, p, q);
  std::memcpy(out, &h, sizeof h);
  if (size != nullptr) *size = sizeof h;
  return r;
}

// The client's form; the queue's build has its own.
[[maybe_unused]] std::uint32_t Dispatch(CustomizeHandle* h, std::uint32_t op, std::uint32_t a, std::uintptr_t b,
                                        std::uint32_t c, void* out, std::uint32_t* size, const void* p,
                                        const void* q) {
  if (h == nullptr)
    return op == 0 ? Open(a, reinterpret_cast<const void*>(b), c, out, size, p, q) : kFailed;
  CData& d = *h->data;
  switch (op) {
    case 1: return StartMode(*h, 2, reinterpret_cast<const void*>(b), &c);
    case 2: {
      if (size == nullptr) return kFailed;
      if (out == nullptr) {
        const bool enough = *size >= kDevModeSize;
        *size = kDevModeSize;
        return enough ? kDone : kTooSmall;
      }
      return Answer(d.CDevMode::GetRecord(), kDevModeSize, out, size);
    }
    case 3:
    case 4: {
      std::vector<std::int32_t> values;
      const std::uint32_t r = Allowed(d, a, op == 4, &values);
      return r == kDone ? Answer(values, out, size) : r;
    }
    case 5: {
      std::int32_t value = 0;
      const std::uint32_t r = Current(d, a, &value);
      return r == kDone ? Answer(&value, sizeof value, out, size) : r;
    }
    case 6: return c == 4 ? SetValue(d, a, static_cast<std::int32_t>(b)) : kFailed;
    case 7: return c == 4 ? DisplayText(*h, a, static_cast<std::int32_t>(b), out, size) : kFailed;
    case 8: Release(h); return kDone;
    default: return kDone;
  }
}

}  // namespace

extern "C" ZEL_EXPORT std::uint32_t DRVUICustomizeFunc(void* handle, std::uint32_t operation, std::uint32_t a,
                                                       std::uintptr_t b, std::uint32_t c, void* out,
                                                       std::uint32_t* size, void* p, void* q) {
  try {
#if ZEL_DRIVER_QUEUE
    return zel::drvqueue::QueueCustomize(handle, operation, a, b, c, out, size, p, q);
#else
    return Dispatch(static_cast<CustomizeHandle*>(handle), operation, a, b, c, out, size, p, q);
#endif
  } catch (...) {
    return kFailed;
  }
}
