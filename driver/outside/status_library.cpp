// A status library of our own for the driver's tests (the maker's lies
// outside the suite). The reply is the file <root>/fixtures/StatusReply.bin
// as it stands; <root>/fixtures/StatusLibrary.ini, section [Library], gives
//   Flag    the library flag that PrGetPrinterStatus2 hands out (default 0)
//   Length  the length answered instead of the file's (0 or less: failure)
// Built twice: with both interfaces, and (ZEL_STATUS_LIBRARY_OLD) with
// PrGetPrinterStatus alone. Calls are logged to
// <root>/fixtures/StatusLibrary.log, one line each.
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
