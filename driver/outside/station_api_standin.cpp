// A stand-in of the client interface library for the driver's tests: the
// functions the driver binds by name, answering from the fixture file
// "<root>/fixtures/StationApi.ini":
//   [Printers]  <address> <name>=<printer ID>
//   [Printer<ID>]  State=<n>  Tag<tag>=<values>
// Values of tag 1100 are eight decimal numbers; of other tags hex bytes.
// Every call is counted in the section [Calls] of "StationApiCalls.ini".
#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"

namespace {

struct Variant {
  std::int32_t tag = 0;
  std::int32_t count = 0;
  std::vector<std::uint8_t> data;
};

std::filesystem::path Fixture() { return zel::MachineRoot() / "fixtures" / "StationApi.ini"; }

std::u16string Read(const std::u16string& section, const std::u16string& key) {
  try {
    return zel::ProfileGet(Fixture(), section, key).value_or(u"");
  } catch (...) {
    return {};
  }
}

void Count(const char16_t* name) {
  try {
    const auto file = zel::MachineRoot() / "fixtures" / "StationApiCalls.ini";
    const int n = std::atoi(zel::ToUtf8(zel::ProfileGet(file, u"Calls", name).value_or(u"0")).c_str()) + 1;
    const std::u16string key = name, value = zel::ToUtf16(std::to_string(n));
    zel::ProfileWrite(file, u"Calls", &key, &value);
  } catch (...) {
  }
}

std::u16string Section(std::uint32_t printer) { return u"Printer" + zel::ToUtf16(std::to_string(printer)); }

}  // namespace

extern "C" {

ZEL_EXPORT int ZEL_ClientInit(std::int32_t) {
  Count(u"Init");
  return Read(u"Answers", u"Init").empty() ? 0 : std::stoi(zel::ToUtf8(Read(u"Answers", u"Init")));
}

ZEL_EXPORT int ZEL_ClientRelease() {
  Count(u"Release");
  return 0;
}

ZEL_EXPORT int ZEL_ClientSearchPrinterID(std::uint32_t control_pc, const void* name, std::uint32_t* out) {
  Count(u"SearchPrinterID");
  if (!name || !out) return -1;
  in_addr a{};
  a.s_addr = htonl(control_pc);
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, dotted, sizeof dotted);
  const std::u16string printer(static_cast<const char16_t*>(name), zel::U16Len(static_cast<const char16_t*>(name), 64));
  if (printer.empty()) return -1;
  const std::u16string id = Read(u"Printers", zel::ToUtf16(dotted) + u" " + printer);
  if (id.empty()) return -1;
  *out = static_cast<std::uint32_t>(std::stoul(zel::ToUtf8(id)));
  return 0;
}

ZEL_EXPORT int ZEL_ClientGetPrinterState(std::uint32_t printer) {
  const std::u16string state = Read(Section(printer), u"State");
  return state.empty() ? 0 : std::stoi(zel::ToUtf8(state));
}

ZEL_EXPORT int ZEL_ClientGetStatus(std::uint32_t printer, Variant* v) {
  Count(u"GetStatus");
  if (!v) return -1;
  const std::u16string text = Read(Section(printer), u"Tag" + zel::ToUtf16(std::to_string(v->tag)));
  if (text.empty()) return -1;
  std::istringstream in(zel::ToUtf8(text));
  v->data.clear();
  v->count = 0;
  if (v->tag == 1100) {
    std::int32_t id;
    while (in >> id) {
      v->data.resize(v->data.size() + 4);
      std::memcpy(v->data.data() + v->data.size() - 4, &id, 4);
    }
    v->count = static_cast<std::int32_t>(v->data.size() / 4);
  } else {
    std::string count;
    in >> count;  // the element count first
    v->count = std::atoi(count.c_str());
    std::string byte;
    while (in >> byte) v->data.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
  }
  return 0;
}

ZEL_EXPORT Variant* ZEL_ClientVariantCreate() { return new (std::nothrow) Variant; }

ZEL_EXPORT int ZEL_ClientVariantSetTag(Variant* v, std::int32_t tag) {
  if (!v) return -1;
  v->tag = tag;
  return 0;
}

ZEL_EXPORT int ZEL_ClientVariantGetDataCount(const Variant* v) { return v ? v->count : 0; }

ZEL_EXPORT void* ZEL_ClientVariantGetData(const Variant* v) {
  return v && !v->data.empty() ? const_cast<std::uint8_t*>(v->data.data()) : nullptr;
}

ZEL_EXPORT int ZEL_ClientVariantClear(Variant* v) {
  if (!v) return -1;
  v->data.clear();
  v->count = 0;
  return 0;
}

ZEL_EXPORT int ZEL_ClientVariantDelete(Variant* v) {
  delete v;
  return 0;
}

}  // extern "C"
