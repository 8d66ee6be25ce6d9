#include "driver/settingsapi/status/stm_wrapper.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "driver/settingsapi/instance/pic_exception.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"
#include "driver/support/safe_text.h"
#include "driver/support/status_monitor_abi.h"
#include "platform/private_profile.h"

namespace {

constexpr std::int32_t kProbeAnswer = -58;
constexpr std::int32_t kTooShort = -57;
constexpr std::size_t kTextChars = 260;
// Raw record layouts.
constexpr std::size_t kStaticEntry = 44, kInkEntry = 48, kExEntry = 92, kPairEntry = 2;
// Application record layouts.
constexpr std::size_t kAppInkEntry = 1072, kAppPairEntry = 1032;

template <typename T>
T Read(const void* base, std::size_t at) {
  T v;
  std::memcpy(&v, static_cast<const std::uint8_t*>(base) + at, sizeof v);
  return v;
}

template <typename T>
void Write(void* base, std::size_t at, T v) {
  std::memcpy(static_cast<std::uint8_t*>(base) + at, &v, sizeof v);
}

// A text of a raw buffer, read up to its terminator within bound
// characters and never past the buffer's end.
std::u16string RawText(const std::uint8_t* buffer, std::size_t size, std::size_t at, std::size_t bound) {
  std::u16string text;
  for (std::size_t i = 0; i < bound && at + 2 * i + 1 < size; ++i) {
    const char16_t c = Read<char16_t>(buffer, at + 2 * i);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

// Copies a text into an application buffer of kTextChars units (cut when
// longer): 0, or 6 when it has no ANSI form.
std::int32_t PutText(void* target, const std::u16string& text, bool ansi) {
  if (!target) return 0;
  if (!ansi) {
    zel::drv::SafeCopyNW(static_cast<char16_t*>(target), kTextChars, text.c_str(), text.size());
    return 0;
  }
  std::string narrow;
  if (CDataWrapperForPic::WideToAnsiText(text, &narrow) != 0) return 6;
  zel::drv::SafeCopyNA(static_cast<char*>(target), kTextChars, narrow.c_str(), narrow.size());
  return 0;
}

// Fields 12 to 36 of an application ink entry: no value.
void ClearInkFields(std::uint8_t* entry) {
  for (std::size_t at = 12; at <= 36; at += 4) Write<std::int32_t>(entry, at, -2);
}

template <typename F>
std::int32_t Guarded(F&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return 4;
  } catch (const NvUtilException&) {
    return 9;
  } catch (const CPicException& e) {
    return e.Code();
  } catch (...) {
    return 100;
  }
}

}  // namespace

std::int32_t MapStatusResult(std::int32_t raw, bool printer_status) {
  if (raw >= 0) return 0;
  if (raw >= -49) return 21;
  switch (raw) {
    case -50: return printer_status ? 10 : 5;
    case -51: return printer_status ? 5 : 10;
    case -53:
    case -54: return printer_status ? 9 : 10;
    case -56: return printer_status ? 4 : 10;
    case -57: return printer_status ? 10 : 7;
    case -59: return printer_status ? 10 : 4;
    case -68: return printer_status ? 10 : 5;
    case -72: return printer_status ? 10 : 22;
    default: return 10;
  }
}

CStmWrapper::~CStmWrapper() = default;

std::int32_t CStmWrapper::Init(const char16_t* module_path, const char16_t* printer_name, const char16_t* model_name,
                               std::int32_t* mask) {
  if (!module_path || !printer_name || !model_name || !mask) return 5;
  *mask = 0;
  return Guarded([&] {
    printer_ = printer_name;
    std::u16string path;
    std::int32_t r = LocateStatusLibrary(module_path, model_name, &path);
    if (r != 0) return r;
    r = BindStatusLibrary(path, mask);
    if (r != 0) return r;
    std::memset(spec_cache_, 0, sizeof spec_cache_);
    spec_cached_ = 0;
    return 0;
  });
}

std::int32_t CStmWrapper::LocateStatusLibrary(const char16_t* module_path, const char16_t* model_name,
                                              std::u16string* path) {
  zel::LoadedModule monitor(zel::PathFromU16(module_path));
  if (!monitor.Loaded()) return 9;
  const auto info = monitor.Function<NsmGetInfoFn>("NSM_GetInfoW");
  if (!info) return 9;
  std::uint32_t needed = 0;
  info(printer_.c_str(), model_name, nsm::kInfoKind, nullptr, 0, &needed);
  std::vector<std::uint8_t> record(std::max<std::size_t>(needed, nsm::kRecordSize), 0);
  std::uint32_t size = 0;
  if (info(printer_.c_str(), model_name, nsm::kInfoKind, record.data(), static_cast<std::uint32_t>(record.size()),
           &size) != 1)
    return 9;
  const char16_t* name = Read<const char16_t*>(record.data(), nsm::kStatusLibrary);
  // The library's file lies beside the module.
  const std::u16string module(module_path);
  const std::size_t slash = module.find_last_of(u"/\\");
  *path = (slash == std::u16string::npos ? std::u16string() : module.substr(0, slash + 1)) + (name ? name : u"");
  return 0;
}

std::int32_t CStmWrapper::BindStatusLibrary(const std::u16string& path, std::int32_t* mask) {
  auto library = std::make_unique<zel::LoadedModule>(zel::PathFromU16(path));
  if (!library->Loaded()) return 9;
  library_ = std::move(library);
  spec_ = library_->Function<PrStmQueryFn>("PrGetStmSpec");
  ink_name_ = library_->Function<PrGetInkNameFn>("PrGetInkName");
  static_ink_ = library_->Function<PrStmQueryFn>("PrGetStaticInkInfo");
  timer_ = library_->Function<PrGetStmMonitorTimerFn>("PrGetStmMonitorTimer");
  ink_status_ = library_->Function<PrStmQueryFn>("PrGetInkStatus");
  ink_status_ex_ = library_->Function<PrStmQueryFn>("PrGetInkStatusEx");
  printer_status_ = library_->Function<PrGetPrinterStatusValueFn>("PrGetPrinterStatus");
  const void* found[] = {reinterpret_cast<const void*>(spec_),          reinterpret_cast<const void*>(ink_name_),
                         reinterpret_cast<const void*>(static_ink_),    reinterpret_cast<const void*>(timer_),
                         reinterpret_cast<const void*>(ink_status_),    reinterpret_cast<const void*>(ink_status_ex_),
                         reinterpret_cast<const void*>(printer_status_)};
  *mask = 0;
  for (std::size_t i = 0; i < 7; ++i)
    if (found[i]) *mask |= 1 << i;
  return 0;
}

std::int32_t CStmWrapper::Probe(PrStmQueryFn fn, void* buffer, std::int32_t size) {
  std::int32_t status = 0, told = size;
  const std::int32_t r = fn(printer_.c_str(), 0, &status, buffer, &told);
  return r == kProbeAnswer && status >= 1 ? 0 : 13;
}

std::int32_t CStmWrapper::LoadStmSpec() {
  if (spec_cached_) return 0;
  if (!spec_) return 11;
  std::uint8_t buffer[kSpecSize] = {};
  std::int32_t r = Probe(spec_, buffer, kSpecSize);
  if (r != 0) return r;
  std::int32_t status = 0, size = kSpecSize;
  r = MapStatusResult(spec_(printer_.c_str(), 1, &status, buffer, &size), false);
  if (r != 0) return r;
  std::memcpy(spec_cache_, buffer, kSpecSize);
  spec_cached_ = 1;
  return 0;
}

std::int32_t CStmWrapper::Spec(void* record, bool ansi) {
  if (!spec_) return 11;
  if (!record) return 5;
  return Guarded([&] {
    std::int32_t r = LoadStmSpec();
    if (r != 0) return r;
    Write<std::int32_t>(record, 0, spec_cache_[556] + 1);
    Write<std::int32_t>(record, 4, spec_cache_[557]);
    Write<std::int32_t>(record, 8, spec_cache_[558]);
    Write<std::int32_t>(record, 12, ansi ? 520 : 260);
    Write<std::int32_t>(record, 16, 10);
    if ((r = PutText(Read<void*>(record, 24), RawText(spec_cache_, kSpecSize, 4, kTextChars), ansi)) != 0) return r;
    return PutText(Read<void*>(record, 32), RawText(spec_cache_, kSpecSize, 36, kTextChars), ansi);
  });
}

std::int32_t CStmWrapper::GetStmSpecW(void* record) { return Spec(record, false); }
std::int32_t CStmWrapper::GetStmSpecA(void* record) { return Spec(record, true); }

std::int32_t CStmWrapper::GetInkNameW(std::int32_t kind, std::int32_t index, char16_t* buffer, std::int32_t* length) {
  if (!ink_name_) return 11;
  if (kind != 1 || !length) return 5;
  return Guarded([&] {
    if (!buffer) {
      char16_t scratch[2] = {};
      std::int32_t needed = 2;
      std::int32_t raw = ink_name_(printer_.c_str(), index, scratch, &needed);
      if (raw == kTooShort) raw = 0;
      const std::int32_t r = MapStatusResult(raw, false);
      if (r == 0) *length = needed;
      return r;
    }
    std::int32_t given = *length;
    return MapStatusResult(ink_name_(printer_.c_str(), index, buffer, &given), false);
  });
}

std::int32_t CStmWrapper::GetInkNameA(std::int32_t kind, std::int32_t index, char* buffer, std::int32_t* length) {
  if (!ink_name_) return 11;
  if (kind != 1 || !length) return 5;
  return Guarded([&] {
    if (!buffer) {
      std::int32_t wide = 0;
      const std::int32_t r = GetInkNameW(kind, index, nullptr, &wide);
      if (r == 0) *length = 2 * wide;
      return r;
    }
    const std::int32_t bytes = *length;
    if (bytes <= 0) return 5;
    std::vector<char16_t> wide(static_cast<std::size_t>(bytes) + 1, 0);
    std::int32_t chars = bytes;
    const std::int32_t r = MapStatusResult(ink_name_(printer_.c_str(), index, wide.data(), &chars), false);
    if (r != 0) return r;
    std::string narrow;
    if (CDataWrapperForPic::WideToAnsiText(std::u16string(wide.data()), &narrow) != 0) return 6;
    if (narrow.size() + 1 > static_cast<std::size_t>(bytes)) return 7;
    std::memcpy(buffer, narrow.c_str(), narrow.size() + 1);
    return 0;
  });
}

std::int32_t CStmWrapper::StaticInk(void* entries, bool ansi) {
  if (!static_ink_) return 11;
  if (!entries) return 5;
  return Guarded([&] {
    std::uint8_t one[1] = {};
    std::int32_t r = Probe(static_ink_, one, 1);
    if (r != 0) return r;
    std::int32_t status = 0, size = 1;
    std::int32_t raw = static_ink_(printer_.c_str(), 1, &status, one, &size);
    if (raw == kTooShort) raw = 0;
    if ((r = MapStatusResult(raw, false)) != 0) return r;
    if (size <= 0) return 0;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size), 0);
    std::int32_t fetched = size;
    if ((r = MapStatusResult(static_ink_(printer_.c_str(), 1, &status, buffer.data(), &fetched), false)) != 0)
      return r;
    // The application sizes its array by the printer description's ink count.
    if ((r = LoadStmSpec()) != 0) return r;
    const std::size_t count = std::min<std::size_t>(buffer.size() / kStaticEntry, spec_cache_[557]);
    auto* out = static_cast<std::uint8_t*>(entries);
    for (std::size_t i = 0; i < count; ++i) {
      std::uint8_t* entry = out + i * kAppInkEntry;
      ClearInkFields(entry);
      const std::size_t at = i * kStaticEntry;
      if ((r = PutText(Read<void*>(entry, 0), RawText(buffer.data(), buffer.size(), at, kTextChars), ansi)) != 0)
        return r;
      Write<std::int32_t>(entry, 8, Read<std::int32_t>(buffer.data(), at + 40));
    }
    return 0;
  });
}

std::int32_t CStmWrapper::GetStaticInkInfoW(void* entries) { return StaticInk(entries, false); }
std::int32_t CStmWrapper::GetStaticInkInfoA(void* entries) { return StaticInk(entries, true); }

std::int32_t CStmWrapper::InkStatus(void* record, bool ansi) {
  if (!ink_status_) return 11;
  if (!record) return 5;
  return Guarded([&] {
    std::uint8_t request[40] = {};
    std::int32_t r = Probe(ink_status_, request, sizeof request);
    if (r != 0) return r;
    if ((r = LoadStmSpec()) != 0) return r;
    const std::size_t n = spec_cache_[557], m = spec_cache_[558];
    std::vector<std::uint8_t> inks(n * kInkEntry, 0), pairs(m * kPairEntry, 0);
    std::memset(request, 0, sizeof request);
    Write<std::int32_t>(request, 4, static_cast<std::int32_t>(inks.size()));
    Write<void*>(request, 8, inks.empty() ? nullptr : inks.data());
    Write<std::int32_t>(request, 28, static_cast<std::int32_t>(pairs.size()));
    Write<void*>(request, 32, pairs.empty() ? nullptr : pairs.data());
    std::int32_t status = 0, size = sizeof request;
    if ((r = MapStatusResult(ink_status_(printer_.c_str(), 1, &status, request, &size), false)) != 0) return r;

    Write<std::int32_t>(record, 0, request[0] + 1);
    const auto ink_capacity = Read<std::int32_t>(record, 4);
    auto* ink_array = Read<std::uint8_t*>(record, 8);
    if (ink_array && ink_capacity > 0) {
      for (std::size_t i = 0; i < std::min<std::size_t>(n, static_cast<std::size_t>(ink_capacity)); ++i) {
        std::uint8_t* entry = ink_array + i * kAppInkEntry;
        const std::uint8_t* raw = inks.data() + i * kInkEntry;
        ClearInkFields(entry);
        if ((r = PutText(Read<void*>(entry, 0), RawText(inks.data(), inks.size(), i * kInkEntry, kTextChars), ansi)) !=
            0)
          return r;
        Write<std::int32_t>(entry, 8, Read<std::int32_t>(raw, 40));
        Write<std::int32_t>(entry, 12, raw[44] > 100 ? 0 : raw[44]);
        Write<std::int32_t>(entry, 16, raw[45] + 1);
        Write<std::int32_t>(entry, 20, raw[46] == 255 ? -1 : raw[46] + 1);
        Write<std::int32_t>(entry, 24, raw[47] == 255 ? -1 : raw[47]);
      }
    }
    const auto pair_capacity = Read<std::int32_t>(record, 16);
    auto* pair_array = Read<std::uint8_t*>(record, 24);
    if (pair_array && pair_capacity > 0) {
      for (std::size_t i = 0; i < std::min<std::size_t>(m, static_cast<std::size_t>(pair_capacity)); ++i) {
        std::uint8_t* entry = pair_array + i * kAppPairEntry;
        const std::uint8_t* raw = pairs.data() + i * kPairEntry;
        Write<std::int32_t>(entry, 0, raw[0] == 255 ? -1 : raw[0]);
        Write<std::int32_t>(entry, 4, raw[1] + 1);
      }
    }
    if (auto* values = Read<std::uint8_t*>(record, 32)) {
      std::memcpy(values, request + 16, 8);
      std::memcpy(values + 8, request + 24, 2);
    }
    return 0;
  });
}

std::int32_t CStmWrapper::GetInkStatusW(void* record) { return InkStatus(record, false); }
std::int32_t CStmWrapper::GetInkStatusA(void* record) { return InkStatus(record, true); }

std::int32_t CStmWrapper::InkStatusEx(void* record, bool ansi) {
  if (!ink_status_ex_) return 11;
  if (!record) return 5;
  return Guarded([&] {
    std::uint8_t request[16] = {};
    std::int32_t r = Probe(ink_status_ex_, request, sizeof request);
    if (r != 0) return r;
    if ((r = LoadStmSpec()) != 0) return r;
    const std::size_t n = spec_cache_[557];
    std::vector<std::uint8_t> entries(n * kExEntry, 0);
    std::memset(request, 0, sizeof request);
    Write<std::int32_t>(request, 4, static_cast<std::int32_t>(entries.size()));
    Write<void*>(request, 8, entries.empty() ? nullptr : entries.data());
    std::int32_t status = 0, size = sizeof request;
    if ((r = MapStatusResult(ink_status_ex_(printer_.c_str(), 1, &status, request, &size), false)) != 0) return r;
    const auto capacity = Read<std::int32_t>(record, 0);
    const auto returned = Read<std::int32_t>(request, 0);
    std::int32_t count = std::min(returned, capacity);
    count = std::min<std::int32_t>(count, static_cast<std::int32_t>(n));
    if (count < 0) count = 0;
    Write<std::int32_t>(record, 4, count);
    auto* out = Read<std::uint8_t*>(record, 8);
    if (!out) return count == 0 ? 0 : 5;
    for (std::int32_t i = 0; i < count; ++i) {
      std::uint8_t* entry = out + static_cast<std::size_t>(i) * kAppInkEntry;
      const std::size_t at = static_cast<std::size_t>(i) * kExEntry;
      const std::uint8_t* raw = entries.data() + at;
      ClearInkFields(entry);
      if ((r = PutText(Read<void*>(entry, 0), RawText(entries.data(), entries.size(), at + 42, 21), ansi)) != 0)
        return r;
      if ((r = PutText(Read<void*>(entry, 40), RawText(entries.data(), entries.size(), at + 2, 20), ansi)) != 0)
        return r;
      Write<std::int32_t>(entry, 8, Read<std::int32_t>(raw, 84));
      Write<std::int32_t>(entry, 20, raw[0] + 1);
      Write<std::int32_t>(entry, 28, raw[88] == 255 ? -1 : 2000 + raw[88]);
      Write<std::int32_t>(entry, 32, raw[89] == 255 ? -1 : raw[89]);
      std::size_t length = 0;
      char16_t second_text[20];
      std::memcpy(second_text, entries.data() + at + 2, sizeof second_text);
      const bool fits = zel::drv::SafeLengthW(second_text, 20, &length) == zel::drv::kSOk;
      Write<std::int32_t>(entry, 36, fits && length >= 1 && length <= 19 ? 1 : -1);
    }
    return 0;
  });
}

std::int32_t CStmWrapper::GetInkStatusExW(void* record) { return InkStatusEx(record, false); }
std::int32_t CStmWrapper::GetInkStatusExA(void* record) { return InkStatusEx(record, true); }

std::int32_t CStmWrapper::GetMonitorTimer(std::int32_t* first, std::int32_t* second, void* argument) {
  if (!timer_) return 11;
  if (!first || !second) return 5;
  return Guarded([&] {
    *first = 0;
    *second = 0;
    std::int32_t a = 0, b = 0;
    const std::int32_t r = MapStatusResult(timer_(printer_.c_str(), &a, &b, argument), false);
    if (r == 0) {
      *first = a + 1;
      *second = b;
    }
    return r;
  });
}

std::int32_t CStmWrapper::GetPrinterStatus(void* value8, std::int32_t* raw) {
  if (!printer_status_) return 11;
  if (!value8 || !raw) return 5;
  return Guarded([&] {
    std::string name;
    if (CDataWrapperForPic::WideToAnsiText(printer_, &name) != 0) return 6;
    std::uint8_t value[8] = {};
    const std::int32_t result = printer_status_(name.c_str(), value);
    *raw = result;
    std::memcpy(value8, value, sizeof value);
    return MapStatusResult(result, true);
  });
}
