// A stand-in of the client interface library for the driver's tests: the
// functions the driver binds by name, answering from the fixture file
// "<root>/fixtures/StationApi.ini":
//   [Printers]  <address> <name>=<printer ID>
//   [Printer<ID>]  State=<n>  Tag<tag>=<values>
// Values of tag 1100 are eight decimal numbers; of other tags the element
// count, then hex bytes (the element size is the bytes divided by the
// count). Replies are the suite's own variant containers, as the client
// module hands them out.
// Every call is counted in the section [Calls] of "StationApiCalls.ini".
#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "common/variant.h"
#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"

namespace {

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

ZEL_EXPORT int ZEL_ClientGetStatus(std::uint32_t printer, CZELVariant* v) {
  Count(u"GetStatus");
  if (!v) return -1;
  const std::uint32_t tag = v->GetTag();
  const std::u16string text = Read(Section(printer), u"Tag" + zel::ToUtf16(std::to_string(tag)));
  if (text.empty()) return -1;
  std::istringstream in(zel::ToUtf8(text));
  std::vector<std::uint8_t> data;
  int count = 0;
  if (tag == 1100) {
    std::int32_t id;
    while (in >> id) {
      data.resize(data.size() + 4);
      std::memcpy(data.data() + data.size() - 4, &id, 4);
    }
    count = static_cast<int>(data.size() / 4);
  } else {
    std::string first;
    in >> first;  // the element count first
    count = std::atoi(first.c_str());
    std::string byte;
    while (in >> byte) data.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
  }
  v->Clear();
  v->SetTag(tag);
  if (count <= 0 || data.empty()) return 0;
  const int size = static_cast<int>(data.size()) / count;
  return size > 0 && v->Set(tag, size, count, data.data()) == 0 ? 0 : -1;
}

ZEL_EXPORT CZELVariant* ZEL_ClientVariantCreate() { return new (std::nothrow) CZELVariant; }

ZEL_EXPORT int ZEL_ClientVariantSetTag(CZELVariant* v, std::int32_t tag) {
  if (!v) return -1;
  return v->SetTag(static_cast<std::uint32_t>(tag)) == 0 ? 0 : -1;
}

ZEL_EXPORT int ZEL_ClientVariantGetDataCount(const CZELVariant* v) { return v ? v->GetDataCount() : 0; }

ZEL_EXPORT void* ZEL_ClientVariantGetData(const CZELVariant* v) { return v && v->GetDataCount() > 0 ? v->GetData() : nullptr; }

ZEL_EXPORT int ZEL_ClientVariantClear(CZELVariant* v) {
  if (!v) return -1;
  v->Clear();
  return 0;
}

ZEL_EXPORT int ZEL_ClientVariantDelete(CZELVariant* v) {
  delete v;
  return 0;
}

}  // extern "C"
