#include "tools/spoolharness/ticket_verbs.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/printticket/provider/pt_com.h"
#include "platform/text.h"
#include "tools/spoolharness/spool_harness.h"

namespace zel::spoolharness {

namespace {

using zel::drv::HResult;
using GetClassObjectFn = HResult (*)(const GUID*, const GUID*, void**);

constexpr char kEmptyTicket[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "version=\"1\"/>\n";

int Usage() {
  std::fprintf(stderr,
               "usage: spoolharness <printer> ticket bind [<version>] | caps [<ticket>] <out>"
               " | to-devmode <ticket> <record in> <record out> | from-devmode <record> <ticket out>"
               " | validate <ticket> <out>\n");
  return 2;
}

void Show(const char* step, HResult hr) { std::printf("%s 0x%08X\n", step, static_cast<unsigned>(hr)); }

bool ReadBytes(const char* path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "spoolharness: cannot read %s\n", path);
    return false;
  }
  out->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

bool WriteBytes(const char* path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) std::fprintf(stderr, "spoolharness: cannot write %s\n", path);
  return static_cast<bool>(out);
}

// A ticket document read from a file; null (and a message) when it does
// not parse.
CXMLDocument* LoadTicket(const std::string& text) {
  CXMLDocument* doc = CXMLDocument::Create();
  if (doc && !doc->LoadXmlUtf8(text)) std::fprintf(stderr, "spoolharness: the ticket does not parse\n");
  return doc;
}

// The plug-in's provider, made through its factory; null when any step
// fails (each printed).
IPrintTicketProvider* MakeProvider(SpoolHarness& harness) {
  auto get = reinterpret_cast<GetClassObjectFn>(harness.PluginSymbol("DllGetClassObject"));
  if (!get) {
    std::fprintf(stderr, "spoolharness: the plug-in exports no DllGetClassObject\n");
    return nullptr;
  }
  void* out = nullptr;
  HResult hr = get(&CLSID_PTProvider, &IID_IClassFactory, &out);
  Show("factory", hr);
  if (hr != 0 || !out) return nullptr;
  auto* factory = static_cast<IClassFactory*>(out);
  void* made = nullptr;
  hr = factory->CreateInstance(nullptr, IID_IPrintTicketProvider, &made);
  factory->Release();
  Show("create", hr);
  return hr == 0 ? static_cast<IPrintTicketProvider*>(made) : nullptr;
}

HResult Bind(SpoolHarness& harness, IPrintTicketProvider* provider, std::int32_t version, bool list) {
  std::uint32_t shim = 0, flags = 0;
  std::int32_t count = 0;
  BSTR* namespaces = nullptr;
  const HResult hr = provider->BindPrinter(harness.printer(), version, &shim, &flags, &count, &namespaces);
  Show("bind", hr);
  if (hr == 0 && namespaces) {
    for (std::int32_t i = 0; i < count; ++i) {
      if (list && namespaces[i]) std::printf("namespace %s\n", zel::ToUtf8(namespaces[i]).c_str());
      SysFreeString(namespaces[i]);
    }
    CoTaskMemFree(namespaces);
  }
  return hr;
}

int Run(SpoolHarness& harness, IPrintTicketProvider* provider, int argc, char** argv) {
  const std::string verb = argv[3];
  if (verb == "bind") {
    std::int32_t version = 1;
    if (argc == 5) version = static_cast<std::int32_t>(std::strtol(argv[4], nullptr, 0));
    return Bind(harness, provider, version, true) == 0 ? 0 : 1;
  }
  if (Bind(harness, provider, 1, false) != 0) return 1;
  std::string text;
  if (verb == "caps" && (argc == 5 || argc == 6)) {
    CXMLDocument* ticket = nullptr;
    if (argc == 6) {
      if (!ReadBytes(argv[4], &text) || !(ticket = LoadTicket(text))) return 1;
    }
    CXMLDocument* caps = nullptr;
    const HResult hr = provider->GetPrintCapabilities(ticket, &caps);
    Show("caps", hr);
    const bool written = hr == 0 && caps && WriteBytes(argv[argc - 1], caps->SaveXmlUtf8());
    if (caps) caps->Release();
    if (ticket) ticket->Release();
    return written ? 0 : 1;
  }
  if (verb == "to-devmode" && argc == 7) {
    std::string record;
    if (!ReadBytes(argv[4], &text) || !ReadBytes(argv[5], &record)) return 1;
    CXMLDocument* ticket = LoadTicket(text);
    std::uint32_t size = 0;
    void* out = nullptr;
    const HResult hr = provider->ConvertPrintTicketToDevMode(ticket, static_cast<std::uint32_t>(record.size()),
                                                             record.data(), &size, &out);
    Show("to-devmode", hr);
    const bool written =
        hr == 0 && out && WriteBytes(argv[6], std::string(static_cast<const char*>(out), size));
    CoTaskMemFree(out);
    if (ticket) ticket->Release();
    return written ? 0 : 1;
  }
  if (verb == "from-devmode" && argc == 6) {
    std::string record;
    if (!ReadBytes(argv[4], &record)) return 1;
    CXMLDocument* ticket = LoadTicket(kEmptyTicket);
    const HResult hr =
        provider->ConvertDevModeToPrintTicket(static_cast<std::uint32_t>(record.size()), record.data(), ticket);
    Show("from-devmode", hr);
    const bool written = hr == 0 && ticket && WriteBytes(argv[5], ticket->SaveXmlUtf8());
    if (ticket) ticket->Release();
    return written ? 0 : 1;
  }
  if (verb == "validate" && argc == 6) {
    if (!ReadBytes(argv[4], &text)) return 1;
    CXMLDocument* ticket = LoadTicket(text);
    const HResult hr = provider->ValidatePrintTicket(ticket);
    Show("validate", hr);
    const bool written = hr >= 0 && ticket && WriteBytes(argv[5], ticket->SaveXmlUtf8());
    if (ticket) ticket->Release();
    return written ? 0 : 1;
  }
  return Usage();
}

}  // namespace

bool RunTicketVerb(SpoolHarness& harness, int argc, char** argv, int* rc) {
  if (argc < 4 || std::string(argv[2]) != "ticket") return false;
  IPrintTicketProvider* provider = MakeProvider(harness);
  if (!provider) {
    *rc = 1;
    return true;
  }
  *rc = Run(harness, provider, argc, argv);
  provider->Release();
  return true;
}

}  // namespace zel::spoolharness
