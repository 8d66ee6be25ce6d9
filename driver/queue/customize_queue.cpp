#include "driver/queue/customize_queue.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/devmode_fields.h"
#include "driver/support/nv_res.h"
#include "driver/ui/texts/item_texts.h"
#include "platform/spooler.h"

namespace zel::drvqueue {

namespace {

using zel::spooler::PrinterHandle;

enum Result : std::uint32_t { kDone = 0, kFailed = 1, kSize = 2, kNotHandled = 3, kNotAllowed = 4 };
enum Item : std::uint32_t { kCopies = 0, kColour = 2, kEntry = 20000 };
constexpr std::uint32_t kColourTexts[] = {17019, 17018, 17020};  // greyscale, colour, reserved
constexpr std::uint32_t kHandleSize = 8;                          // the handle written at kind 0
constexpr std::uint32_t kQualityTextBase = 1400;
constexpr std::size_t kTextPart = 4096;

// The handle: settings, the framework (resources), the list object (the
// item texts' context) and the printer.
struct QueueHandle {
  CData* data = nullptr;
  CNVRes* resources = nullptr;
  ItemTextContext* list = nullptr;
  PrinterHandle printer = 0;
};

void Release(QueueHandle* h) {
  delete h->list;
  delete h->resources;
  delete h->data;
  if (h->printer != 0) zel::spooler::ClosePrinter(h->printer);
  delete h;
}

// A fixed-size answer: the size must be exactly need, else need goes back.
std::uint32_t Exact(const void* bytes, std::uint32_t need, void* out, std::uint32_t* size) {
  if (out == nullptr || size == nullptr) return kFailed;
  if (*size != need) {
    *size = need;
    return kSize;
  }
  std::memcpy(out, bytes, need);
  return kDone;
}

std::uint32_t Exact(const std::vector<std::int32_t>& values, void* out, std::uint32_t* size) {
  return Exact(values.data(), static_cast<std::uint32_t>(values.size() * sizeof(std::int32_t)), out, size);
}

// A text with its terminator in a buffer of *size bytes.
std::uint32_t Text(const std::u16string& text, void* out, std::uint32_t* size) {
  if (out == nullptr || size == nullptr) return kFailed;
  const auto need = static_cast<std::uint32_t>((text.size() + 1) * sizeof(char16_t));
  if (*size < need) {
    *size = need;
    return kSize;
  }
  std::memcpy(out, text.c_str(), need);
  *size = need;
  return kDone;
}

std::uint32_t EntryCount(CData& d) {
  std::uint32_t n = 0;
  d.GetModeCount(&n);
  return n > 0xFFFF ? 0xFFFF : n;
}

std::uint32_t EntryColourFlags(CData& d, std::uint16_t entry) {
  std::uint32_t flags = 0;
  d.GetMode320Word48(entry, &flags);
  return flags;
}

std::uint16_t CurrentEntry(CData& d) { return d.FindModeByQuality(d.Get336(), d.Get334()); }

// Entries the model offers on the current paper source.
bool EntryAllowed(CData& d, std::uint32_t entry) {
  if (entry >= EntryCount(d)) return false;
  const std::int32_t source = d.GetDmSourceIndex();
  if (source < 0 || source >= 16) return false;
  return d.TestMode320Dword16(static_cast<std::uint16_t>(entry), 1u << (2 * source)) != 0;
}

std::vector<std::int32_t> ColourValues(CData& d) {
  const std::uint32_t flags = d.GetMediaSupportFlags();
  std::vector<std::int32_t> values;
  if (flags & 0x1) values.push_back(0);
  if (flags & 0x2) values.push_back(1);
  if (flags & 0x8) values.push_back(2);
  return values;
}

std::uint32_t Range(CData& d, std::uint32_t kind, std::uint32_t item, void* out, std::uint32_t* size) {
  if (item == kCopies) return Exact(std::vector<std::int32_t>{1, 9999}, out, size);
  if (kind != 4) return kNotHandled;
  if (item == kColour) return Exact(ColourValues(d), out, size);
  if (item == kEntry) return Exact(std::vector<std::int32_t>{0, static_cast<std::int32_t>(EntryCount(d))}, out, size);
  return kNotHandled;
}

std::uint32_t Current(CData& d, std::uint32_t item, void* out, std::uint32_t* size) {
  std::int32_t value = 0;
  switch (item) {
    case kCopies: value = d.GetDmCopies(); break;
    case kColour: value = d.Get340(); break;
    case kEntry: {
      const std::uint32_t n = EntryCount(d);
      bool found = false;
      for (std::uint32_t i = 0; i < n && !found; ++i) {
        std::uint32_t media = 0;
        std::int32_t quality = 0;
        const auto e = static_cast<std::uint16_t>(i);
        if (d.GetMode320Dword12(e, &media) && media == d.Get336() && d.GetMode320Word0(e, &quality) &&
            quality == static_cast<std::int16_t>(d.Get334())) {
          value = static_cast<std::int32_t>(i);
          found = true;
        }
      }
      if (!found) return kFailed;
      break;
    }
    default: return kNotHandled;
  }
  return Exact(&value, sizeof value, out, size);
}

// The quality class of an entry for a colour mode (colour at 116, the
// others at 204); 0 when the mode has none.
std::int32_t QualityFor(CData& d, std::uint16_t entry, std::int32_t colour) {
  std::uint32_t v = 0;
  const int read = colour == 1 ? d.GetMode320Word116(entry, &v) : d.GetMode320Word204(entry, &v);
  return read ? static_cast<std::int32_t>(v) : 0;
}

std::uint32_t SelectEntry(CData& d, std::int32_t value) {
  if (value < 0 || !EntryAllowed(d, static_cast<std::uint32_t>(value))) return kNotAllowed;
  const auto entry = static_cast<std::uint16_t>(value);
  std::uint32_t media = 0;
  std::int32_t group = 0;
  if (!d.GetMode320Dword12(entry, &media) || !d.GetMode320Word6(entry, &group)) return kNotAllowed;
  std::int32_t colour = d.Get340() == 1 ? 1 : 0;
  std::int32_t quality = QualityFor(d, entry, colour);
  if (quality == 0) {
    colour = colour == 1 ? 0 : 1;
    quality = QualityFor(d, entry, colour);
  }
  std::uint8_t* record = d.CDevMode::GetRecord();
  std::vector<std::uint8_t> saved(record, record + kDevModeSize);
  if (d.ApplyPaperSelection(static_cast<std::int32_t>(media), 0, quality, colour, 0, group, nullptr) == 0 &&
      CurrentEntry(d) != entry) {
    std::memcpy(record, saved.data(), saved.size());
    return kNotAllowed;
  }
  d.RefreshDependentSettings();
  return kDone;
}

std::uint32_t Set(CData& d, std::uint32_t item, std::int32_t value) {
  switch (item) {
    case kCopies:
      d.SetDmCopies(static_cast<std::int16_t>(value < 1 ? 1 : value > 9999 ? 9999 : value));
      return kDone;
    case kColour: {
      if (value < 0 || value > 2) return kNotAllowed;
      const std::uint32_t flags = EntryColourFlags(d, CurrentEntry(d));
      if ((value == 0 && !(flags & 0x1)) || (value == 1 && !(flags & 0x2))) return kNotAllowed;
      d.SetItem(1, static_cast<std::uint16_t>(value));
      return kDone;
    }
    case kEntry: return SelectEntry(d, value);
    default: return kNotHandled;
  }
}

std::u16string Load(CNVRes* resources, std::uint32_t id) {
  std::vector<char16_t> text(kTextPart + 1, 0);
  const int n = resources ? resources->LoadLanguageString(id, text.data(), static_cast<int>(text.size())) : 0;
  return n > 0 ? std::u16string(text.data(), static_cast<std::size_t>(n)) : std::u16string();
}

std::uint32_t Describe(QueueHandle& h, std::uint32_t item, std::int32_t value, void* out, std::uint32_t* size) {
  CData& d = *h.data;
  if (item == kColour) {
    if (value < 0 || value > 2) return kFailed;
    const std::u16string text = Load(h.resources, kColourTexts[value]);
    return text.empty() ? kFailed : Text(text, out, size);
  }
  if (item != kEntry) return kNotHandled;
  if (value < 0 || static_cast<std::uint32_t>(value) >= EntryCount(d)) return kFailed;
  const auto entry = static_cast<std::uint16_t>(value);
  std::uint32_t media = 0, level = 0;
  std::int32_t level_record = -1, media_text = 0;
  if (!d.GetMode320Dword12(entry, &media) || !GetMediaTextId(h.list, media, &media_text) ||
      !d.GetMode320Word4(entry, &level_record) || level_record < 0 ||
      !d.GetLevel8Byte4(static_cast<std::uint16_t>(level_record), &level))
    return kFailed;
  const std::u16string media_name = Load(h.resources, static_cast<std::uint32_t>(media_text));
  const std::u16string quality_name = Load(h.resources, kQualityTextBase + level);
  if (media_name.empty() || quality_name.empty()) return kFailed;
  return Text(media_name + u"," + quality_name, out, size);
}

// The common step of kinds 0 and 1: a record handed in is merged.
std::uint32_t Attach(QueueHandle& h, const void* record, std::uint32_t size) {
  if (record == nullptr) return kDone;
  if (size != kDevModeSize) return kFailed;
  return h.data->MergeDevModeAndResolve(record) != 0 ? kDone : kFailed;
}

std::uint32_t Open(std::uintptr_t name_value, std::uint32_t length, void* out, std::uint32_t* size,
                   const void* record, const void* record_size) {
  const auto* name = reinterpret_cast<const char16_t*>(name_value);
  if (name == nullptr || length == 0 || out == nullptr || size == nullptr) return kFailed;
  if (*size != kHandleSize) {
    *size = kHandleSize;
    return kSize;
  }
  PrinterHandle printer = 0;
  if (!zel::spooler::OpenPrinter(name, &printer)) return kFailed;
  auto* h = new (std::nothrow) QueueHandle;
  if (h == nullptr) {
    zel::spooler::ClosePrinter(printer);
    return kFailed;
  }
  h->printer = printer;
  h->data = CData::Create(nullptr, printer, name, nullptr);
  if (h->data != nullptr)
    h->resources = new (std::nothrow) CNVRes(name, h->data->GetDmModelName(), printer, h->data->GetDmUiLanguage());
  if (h->resources != nullptr) h->list = new (std::nothrow) ItemTextContext{h->resources, h->data};
  if (h->list == nullptr) {
    Release(h);
    return kFailed;
  }
  std::uint32_t bytes = 0;
  if (record_size != nullptr) std::memcpy(&bytes, record_size, sizeof bytes);
  const std::uint32_t r = Attach(*h, record, bytes);
  if (r != kDone) {
    Release(h);
    return r;
  }
  std::memcpy(out, &h, sizeof h);
  return kDone;
}

}  // namespace

std::uint32_t QueueCustomize(void* handle, std::uint32_t kind, std::uint32_t item, std::uintptr_t value,
                             std::uint32_t size, void* out, std::uint32_t* io_size, void* extra1, void* extra2) {
  auto* h = static_cast<QueueHandle*>(handle);
  if (h == nullptr) return kind == 0 ? Open(value, size, out, io_size, extra1, extra2) : kFailed;
  if (h->data == nullptr) return kFailed;
  CData& d = *h->data;
  switch (kind) {
    case 1: return Attach(*h, reinterpret_cast<const void*>(value), size);
    case 2: return Exact(d.CDevMode::GetRecord(), kDevModeSize, out, io_size);
    case 3:
    case 4: return Range(d, kind, item, out, io_size);
    case 5: return Current(d, item, out, io_size);
    case 6: return size == 4 ? Set(d, item, static_cast<std::int32_t>(value)) : kFailed;
    case 7: return size == 4 ? Describe(*h, item, static_cast<std::int32_t>(value), out, io_size) : kFailed;
    case 8: Release(h); return kDone;
    default: return kFailed;
  }
}

}  // namespace zel::drvqueue
