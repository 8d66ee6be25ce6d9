// A status library of our own for the driver's tests (the maker's lies
// outside the suite). The reply is the file <root>/fixtures/StatusReply.bin
// as it stands; <root>/fixtures/StatusLibrary.ini, section [Library], gives
//   Flag    the library flag that PrGetPrinterStatus2 hands out (default 0)
//   Length  the length answered instead of the file's (0 or less: failure)
// Built twice: with both interfaces and the ink functions, and
// (ZEL_STATUS_LIBRARY_OLD) with PrGetPrinterStatus alone. Calls are logged
// to <root>/fixtures/StatusLibrary.log, one line each.
//
// The ink functions answer from section [Stm] of the same file:
//   <F>Probe, <F>Status  a probe's answer and status (-58, 1), <F>Result a
//                        fetch's answer (0), for F = Spec, StaticInk,
//                        InkStatus, InkStatusEx; InkNameResult, TimerResult
//   SpecKind, Inks, Pairs, SpecText1, SpecText2  the printer description
//                        PrGetStmSpec answers: kind, ink and pair counts
//                        (0, 0, 0) and its two texts
//   StaticInks           the static entries answered (Inks)
//   Ink<i>Name, Ink<i>Value, Ink<i>Level, Ink<i>State (bytes 45 to 47 as
//   "a,b,c"), Ink<i>Position, Ink<i>Text2, Ink<i>Year, Ink<i>Month
//   StatusByte, StatusFirst, StatusSecond, Pair<i> ("a,b"), ExCount (Inks)
//   Timer1, Timer2
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "driver/support/status_monitor_abi.h"
#include "platform/global_memory.h"
#include "platform/module_loader.h"
#include "platform/number_text.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"

namespace {

std::filesystem::path FixtureFolder() { return zel::MachineRoot() / "fixtures"; }

std::optional<std::u16string> Fixture(const std::u16string& key) {
  try {
    return zel::ProfileGet(FixtureFolder() / "StatusLibrary.ini", u"Library", key);
  } catch (...) {
    return std::nullopt;
  }
}

std::mutex g_lock;

void Log(const std::string& line) {
  try {
    zel::EnsureFolder(FixtureFolder());
    std::ofstream log(FixtureFolder() / "StatusLibrary.log", std::ios::app);
    log << line << '\n';
  } catch (...) {
  }
}

// The reply's bytes and the length to answer; false without a reply file.
bool Reply(std::vector<std::uint8_t>* bytes, std::int32_t* length) {
  std::ifstream in(FixtureFolder() / "StatusReply.bin", std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const auto told = Fixture(u"Length");
  *length = told ? zel::LeadingInteger<std::int32_t>(*told) : static_cast<std::int32_t>(bytes->size());
  if (*length > static_cast<std::int32_t>(bytes->size())) *length = static_cast<std::int32_t>(bytes->size());
  return true;
}

#ifndef ZEL_STATUS_LIBRARY_OLD
std::optional<std::u16string> Stm(const std::string& key) {
  try {
    return zel::ProfileGet(FixtureFolder() / "StatusLibrary.ini", u"Stm", zel::ToUtf16(key));
  } catch (...) {
    return std::nullopt;
  }
}

std::int64_t StmInt(const std::string& key, std::int64_t fallback) {
  const auto v = Stm(key);
  return v ? zel::LeadingInteger<std::int64_t>(*v) : fallback;
}

std::u16string StmText(const std::string& key) { return Stm(key).value_or(u""); }

// The numbers of a comma-separated value.
std::vector<std::int64_t> StmList(const std::string& key) {
  std::vector<std::int64_t> out;
  std::u16string v = StmText(key);
  std::size_t at = 0;
  while (at <= v.size() && !v.empty()) {
    const std::size_t comma = v.find(u',', at);
    out.push_back(zel::LeadingInteger<std::int64_t>(v.substr(at, comma == std::u16string::npos ? v.npos : comma - at)));
    if (comma == std::u16string::npos) break;
    at = comma + 1;
  }
  return out;
}

template <typename T>
void Put(std::uint8_t* base, std::size_t at, T v) {
  std::memcpy(base + at, &v, sizeof v);
}

// A text into a raw field of chars units, cut to leave its terminator.
void PutText(std::uint8_t* base, std::size_t at, const std::u16string& text, std::size_t chars) {
  const std::size_t n = std::min(text.size(), chars - 1);
  std::memcpy(base + at, text.data(), n * 2);
  Put<char16_t>(base, at + n * 2, 0);
}

// A text that may fill its whole field, without a terminator then.
void PutField(std::uint8_t* base, std::size_t at, const std::u16string& text, std::size_t chars) {
  const std::size_t n = std::min(text.size(), chars);
  std::memcpy(base + at, text.data(), n * 2);
  if (n < chars) Put<char16_t>(base, at + n * 2, 0);
}

std::int32_t Inks() { return static_cast<std::int32_t>(StmInt("Inks", 0)); }
std::string InkKey(int i, const char* field) { return "Ink" + std::to_string(i) + field; }

// The probe of kind 0, else nullopt for a fetch.
std::optional<std::int32_t> ProbeAnswer(const std::string& function, std::int32_t kind, std::int32_t* status) {
  Log(function + " kind=" + std::to_string(kind));
  if (kind != 0) return std::nullopt;
  if (status) *status = static_cast<std::int32_t>(StmInt(function + "Status", 1));
  return static_cast<std::int32_t>(StmInt(function + "Probe", -58));
}
#endif

// The block handed out by the older interface: the caller frees it, but a
// block of this module's heap cannot be freed from another module of the
// stand-in platform, so the module frees it at its next call.
void* g_old_block = nullptr;

}  // namespace

extern "C" {

#ifndef ZEL_STATUS_LIBRARY_OLD
ZEL_EXPORT std::int32_t PrGetPrinterStatus2(const char16_t* printer_name, std::uint8_t** reply,
                                            std::uint8_t* library_flag) {
  std::lock_guard<std::mutex> hold(g_lock);
  Log("PrGetPrinterStatus2 " + (printer_name ? zel::ToUtf8(printer_name) : std::string("(null)")));
  if (!reply) return 0;
  *reply = nullptr;
  std::vector<std::uint8_t> bytes;
  std::int32_t length = 0;
  if (!Reply(&bytes, &length)) return 0;
  const auto flag = Fixture(u"Flag");
  if (library_flag) *library_flag = static_cast<std::uint8_t>(flag ? zel::TextToUInt32(*flag) : 0);
  auto* copy = new (std::nothrow) std::uint8_t[bytes.size() + 1]();
  if (!copy) return 0;
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  *reply = copy;
  return length;
}

ZEL_EXPORT std::int32_t PrReleasePrinterStatus(std::uint8_t* reply) {
  std::lock_guard<std::mutex> hold(g_lock);
  Log("PrReleasePrinterStatus");
  delete[] reply;
  return 1;
}

ZEL_EXPORT std::int32_t PrGetStmSpec(const char16_t*, std::int32_t kind, std::int32_t* status, void* buffer,
                                     std::int32_t* size) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (auto probe = ProbeAnswer("Spec", kind, status)) return *probe;
  if (!buffer || !size || *size < 560) return -57;
  auto* b = static_cast<std::uint8_t*>(buffer);
  PutText(b, 4, StmText("SpecText1"), 16);
  PutText(b, 36, StmText("SpecText2"), 260);
  b[556] = static_cast<std::uint8_t>(StmInt("SpecKind", 0));
  b[557] = static_cast<std::uint8_t>(Inks());
  b[558] = static_cast<std::uint8_t>(StmInt("Pairs", 0));
  return static_cast<std::int32_t>(StmInt("SpecResult", 0));
}

ZEL_EXPORT std::int32_t PrGetInkName(const char16_t*, std::int32_t index, char16_t* buffer, std::int32_t* length) {
  std::lock_guard<std::mutex> hold(g_lock);
  Log("PrGetInkName index=" + std::to_string(index) + " length=" + (length ? std::to_string(*length) : "-"));
  if (!length) return -50;
  const std::u16string name = StmText(InkKey(index, "Name"));
  const auto needed = static_cast<std::int32_t>(name.size() + 1);
  if (!buffer || *length < needed) {
    *length = needed;
    return -57;
  }
  std::memcpy(buffer, name.c_str(), static_cast<std::size_t>(needed) * 2);
  return static_cast<std::int32_t>(StmInt("InkNameResult", 0));
}

ZEL_EXPORT std::int32_t PrGetStaticInkInfo(const char16_t*, std::int32_t kind, std::int32_t* status, void* buffer,
                                           std::int32_t* size) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (auto probe = ProbeAnswer("StaticInk", kind, status)) return *probe;
  const auto count = static_cast<std::int32_t>(StmInt("StaticInks", Inks()));
  const std::int32_t needed = count * 44;
  if (!size) return -50;
  if (!buffer || *size < needed) {
    *size = needed;
    return -57;
  }
  auto* b = static_cast<std::uint8_t*>(buffer);
  for (int i = 0; i < count; ++i) {
    PutText(b, i * 44, StmText(InkKey(i, "Name")), 20);
    Put<std::int32_t>(b, i * 44 + 40, static_cast<std::int32_t>(StmInt(InkKey(i, "Value"), 0)));
  }
  *size = needed;
  return static_cast<std::int32_t>(StmInt("StaticInkResult", 0));
}

ZEL_EXPORT std::int32_t PrGetStmMonitorTimer(const char16_t*, std::int32_t* first, std::int32_t* second, void*) {
  std::lock_guard<std::mutex> hold(g_lock);
  Log("PrGetStmMonitorTimer");
  if (first) *first = static_cast<std::int32_t>(StmInt("Timer1", 0));
  if (second) *second = static_cast<std::int32_t>(StmInt("Timer2", 0));
  return static_cast<std::int32_t>(StmInt("TimerResult", 0));
}

ZEL_EXPORT std::int32_t PrGetInkStatus(const char16_t*, std::int32_t kind, std::int32_t* status, void* buffer,
                                       std::int32_t* size) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (auto probe = ProbeAnswer("InkStatus", kind, status)) return *probe;
  if (!buffer || !size || *size < 40) return -50;
  auto* request = static_cast<std::uint8_t*>(buffer);
  request[0] = static_cast<std::uint8_t>(StmInt("StatusByte", 0));
  Put<std::int64_t>(request, 16, StmInt("StatusFirst", 0));
  Put<std::int16_t>(request, 24, static_cast<std::int16_t>(StmInt("StatusSecond", 0)));
  std::int32_t ink_bytes = 0, pair_bytes = 0;
  std::memcpy(&ink_bytes, request + 4, 4);
  std::memcpy(&pair_bytes, request + 28, 4);
  std::uint8_t* inks = nullptr;
  std::uint8_t* pairs = nullptr;
  std::memcpy(&inks, request + 8, sizeof inks);
  std::memcpy(&pairs, request + 32, sizeof pairs);
  for (int i = 0; inks && i < Inks() && (i + 1) * 48 <= ink_bytes; ++i) {
    std::uint8_t* e = inks + i * 48;
    PutText(e, 0, StmText(InkKey(i, "Name")), 20);
    Put<std::int32_t>(e, 40, static_cast<std::int32_t>(StmInt(InkKey(i, "Value"), 0)));
    e[44] = static_cast<std::uint8_t>(StmInt(InkKey(i, "Level"), 0));
    const auto state = StmList(InkKey(i, "State"));
    for (std::size_t k = 0; k < 3 && k < state.size(); ++k) e[45 + k] = static_cast<std::uint8_t>(state[k]);
  }
  for (int i = 0; pairs && (i + 1) * 2 <= pair_bytes; ++i) {
    const auto pair = StmList("Pair" + std::to_string(i));
    for (std::size_t k = 0; k < 2 && k < pair.size(); ++k) pairs[i * 2 + k] = static_cast<std::uint8_t>(pair[k]);
  }
  return static_cast<std::int32_t>(StmInt("InkStatusResult", 0));
}

ZEL_EXPORT std::int32_t PrGetInkStatusEx(const char16_t*, std::int32_t kind, std::int32_t* status, void* buffer,
                                         std::int32_t* size) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (auto probe = ProbeAnswer("InkStatusEx", kind, status)) return *probe;
  if (!buffer || !size || *size < 16) return -50;
  auto* request = static_cast<std::uint8_t*>(buffer);
  Put<std::int32_t>(request, 0, static_cast<std::int32_t>(StmInt("ExCount", Inks())));
  std::int32_t bytes = 0;
  std::memcpy(&bytes, request + 4, 4);
  std::uint8_t* entries = nullptr;
  std::memcpy(&entries, request + 8, sizeof entries);
  for (int i = 0; entries && i < Inks() && (i + 1) * 92 <= bytes; ++i) {
    std::uint8_t* e = entries + i * 92;
    e[0] = static_cast<std::uint8_t>(StmInt(InkKey(i, "Position"), 0));
    PutField(e, 2, StmText(InkKey(i, "Text2")), 20);
    PutText(e, 42, StmText(InkKey(i, "Name")), 21);
    Put<std::int32_t>(e, 84, static_cast<std::int32_t>(StmInt(InkKey(i, "Value"), 0)));
    e[88] = static_cast<std::uint8_t>(StmInt(InkKey(i, "Year"), 255));
    e[89] = static_cast<std::uint8_t>(StmInt(InkKey(i, "Month"), 255));
  }
  return static_cast<std::int32_t>(StmInt("InkStatusExResult", 0));
}
#endif

ZEL_EXPORT std::int32_t PrGetPrinterStatus(const char* printer_name, std::uint8_t** reply) {
  std::lock_guard<std::mutex> hold(g_lock);
  Log("PrGetPrinterStatus " + std::string(printer_name ? printer_name : "(null)"));
  zel::GlobalFreeBlock(g_old_block);
  g_old_block = nullptr;
  if (!reply) return 0;
  *reply = nullptr;
  std::vector<std::uint8_t> bytes;
  std::int32_t length = 0;
  if (!Reply(&bytes, &length)) return 0;
  g_old_block = zel::GlobalAllocZeroed(bytes.size() + 1);
  if (!g_old_block) return 0;
  if (!bytes.empty()) std::memcpy(g_old_block, bytes.data(), bytes.size());
  *reply = static_cast<std::uint8_t*>(g_old_block);
  return length;
}

}  // extern "C"
