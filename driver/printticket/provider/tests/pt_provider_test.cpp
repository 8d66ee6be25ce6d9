// The provider's class factory through the exports of StudioDriverUi64,
// and the provider object on the demo printer.
#include "driver/printticket/provider/pt_provider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "driver/printticket/handler/tests/demo_printer.h"
#include "driver/printticket/query/print_schema_namespaces.h"
#include "driver/printticket/xml/tests/independent_reader.h"
#include "platform/module_loader.h"
#include "testsupport/temp_root.h"

namespace {

using zel::drv::HResult;
using zel::drv::kSOk;

// Differs from CLSID_PTProvider, so the module must refuse it.
constexpr GUID kOtherClass = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

// Loads the built shared library and reaches the factory only through its two exported functions,
// so the unload answers come from a really loaded module.
class ProviderModule : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = zel::LoadModule(zel::test::LibDir() / "libStudioDriverUi64.so");
    ASSERT_NE(module_, nullptr) << zel::LastModuleError();
    get_ = reinterpret_cast<HResult (*)(const GUID*, const GUID*, void**)>(
        zel::GetModuleSymbol(module_, "DllGetClassObject"));
    can_unload_ = reinterpret_cast<HResult (*)()>(zel::GetModuleSymbol(module_, "DllCanUnloadNow"));
    ASSERT_NE(get_, nullptr);
    ASSERT_NE(can_unload_, nullptr);
  }
  // Runs also when an assertion in SetUp failed, hence the test for a null module_.
  void TearDown() override {
    if (module_) zel::FreeModule(module_);
  }
  // The caller owns the one reference and must release it, or the module keeps answering S_FALSE.
  IClassFactory* Factory() {
    void* out = nullptr;
    EXPECT_EQ(get_(&CLSID_PTProvider, &IID_IClassFactory, &out), kSOk);
    return static_cast<IClassFactory*>(out);
  }
  zel::ModuleHandle module_ = nullptr;
  HResult (*get_)(const GUID*, const GUID*, void**) = nullptr;
  HResult (*can_unload_)() = nullptr;
};

// Follows the unload answer through a whole life: S_OK with nothing alive, S_FALSE for a living
// factory, S_FALSE for a lock with no object left, and S_OK again after the unlock.
TEST_F(ProviderModule, FactoryRules) {
  EXPECT_EQ(can_unload_(), kSOk);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(get_(&kOtherClass, &IID_IClassFactory, &out), kClassEClassNotAvailable);
  // Set to a non-null value again, so the null expected below can only come from this second call.
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(get_(&CLSID_PTProvider, &IID_IPrintTicketProvider, &out), kENoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(can_unload_(), kSOk) << "no factory is left";

  IClassFactory* factory = Factory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(can_unload_(), zel::drv::kSFalse) << "a factory lives";
  void* provider = nullptr;
  // Any non-null outer object is refused before a provider is made; the pointer is only tested, so
  // the cast factory serves.
  EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IPrintTicketProvider, &provider),
            kClassENoAggregation);
  // The factory's own interface is not one of the provider's. The provider made for this query is
  // destroyed again.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &provider), kENoInterface);
  EXPECT_EQ(provider, nullptr);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintTicketProvider, &provider), kSOk);
  ASSERT_NE(provider, nullptr);
  auto* p = static_cast<IPrintTicketProvider*>(provider);
  void* again = nullptr;
  // Raises the count from 1 to 2, so the first Release below returns 1.
  ASSERT_EQ(p->QueryInterface(IID_IUnknown, &again), kSOk);
  EXPECT_EQ(p->Release(), 1u);
  // A refused query and one without an out pointer add no reference, which is why the next Release
  // returns 0.
  EXPECT_EQ(p->QueryInterface(IID_IClassFactory, &again), kENoInterface);
  EXPECT_EQ(p->QueryInterface(IID_IUnknown, nullptr), zel::drv::kEPointer);
  // Taken while the factory still lives, so that the lock alone holds the module after both
  // objects are gone.
  EXPECT_EQ(factory->LockServer(1), kSOk);
  EXPECT_EQ(p->Release(), 0u);
  EXPECT_EQ(factory->Release(), 0u);
  EXPECT_EQ(can_unload_(), zel::drv::kSFalse) << "the server is locked";
  // The lock count belongs to the module and not to a factory, so a new factory can undo the lock
  // the first one took.
  factory = Factory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->LockServer(0), kSOk);
  EXPECT_EQ(factory->Release(), 0u);
  EXPECT_EQ(can_unload_(), kSOk);
}

class Provider : public pttest::DemoPrinter {};

// Takes one provider through a refused version, a null out pointer and a good bind, then uses that
// binding for validation and capabilities.
TEST_F(Provider, BindValidateAndCapabilities) {
  void* out = nullptr;
  ASSERT_EQ(PTGetClassObject(CLSID_PTProvider, IID_IClassFactory, &out), kSOk);
  auto* factory = static_cast<IClassFactory*>(out);
  void* made = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintTicketProvider, &made), kSOk);
  // The provider does not depend on its factory, which may go first.
  factory->Release();
  auto* provider = static_cast<IPrintTicketProvider*>(made);
  std::uint32_t shim = 0, flags = 0;
  std::int32_t count = 0;
  BSTR* namespaces = nullptr;
  // Version 1 is the one that binds; 2 is refused with this code.
  EXPECT_EQ(provider->BindPrinter(photos_, 2, &shim, &flags, &count, &namespaces),
            static_cast<HResult>(0x80040001u));
  EXPECT_EQ(provider->BindPrinter(photos_, 1, nullptr, &flags, &count, &namespaces), zel::drv::kEInvalidArg);
  ASSERT_EQ(provider->BindPrinter(photos_, 1, &shim, &flags, &count, &namespaces), kSOk);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(std::u16string(namespaces[0]), ptns::kPrivate);
  EXPECT_EQ(std::u16string(namespaces[1]), ptns::kBidiExtensions);
  // The caller owns the result in two layers: each string is freed first, then the array that
  // holds them.
  for (int i = 0; i < count; ++i) SysFreeString(namespaces[i]);
  CoTaskMemFree(namespaces);
  BSTR device = nullptr;
  ASSERT_EQ(provider->QueryDeviceNamespace(&device), kSOk);
  EXPECT_EQ(std::u16string(device), ptns::kPrivate);
  SysFreeString(device);
  // Validation answers "conflicts resolved" also when nothing changes.
  pttest::DocRef ticket(std::string("<?xml version=\"1.0\"?><psf:PrintTicket xmlns:psf=\"") + pttest::kPsf +
                        "\" version=\"1\"/>");
  EXPECT_EQ(provider->ValidatePrintTicket(ticket.doc), kSPrintTicketConflictsResolved);
  const std::string validated = ticket.doc->SaveXmlUtf8();
  // The second pass runs on an already validated ticket and must leave its text exactly as it was.
  EXPECT_EQ(provider->ValidatePrintTicket(ticket.doc), kSPrintTicketConflictsResolved);
  EXPECT_EQ(ticket.doc->SaveXmlUtf8(), validated);
  EXPECT_EQ(provider->ValidatePrintTicket(nullptr), zel::drv::kEInvalidArg);
  CXMLDocument* caps = nullptr;
  // Passes no ticket; the page sizes then come from the printer bound above.
  ASSERT_EQ(provider->GetPrintCapabilities(nullptr, &caps), kSOk);
  pttest::DocRef owned(caps);
  EXPECT_NE(caps->SaveXmlUtf8().find("psk:PageMediaSize"), std::string::npos);
  EXPECT_EQ(provider->Release(), 0u);
}

// Makes a provider that is not yet bound, with one reference for the caller. The checks are
// EXPECTs because gtest's ASSERT macros need a function that returns void.
IPrintTicketProvider* NewProvider() {
  void* out = nullptr;
  EXPECT_EQ(PTGetClassObject(CLSID_PTProvider, IID_IClassFactory, &out), kSOk);
  auto* factory = static_cast<IClassFactory*>(out);
  void* made = nullptr;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintTicketProvider, &made), kSOk);
  factory->Release();
  return static_cast<IPrintTicketProvider*>(made);
}

// Binds and frees the returned namespaces at once, for tests that care only about the result code.
HResult Bind(IPrintTicketProvider* provider, zel::spooler::PrinterHandle printer, std::int32_t version) {
  std::uint32_t shim = 0, flags = 0;
  std::int32_t count = 0;
  BSTR* namespaces = nullptr;
  const HResult hr = provider->BindPrinter(printer, version, &shim, &flags, &count, &namespaces);
  // A failed bind can leave the array null; the loop is then skipped, and freeing null does
  // nothing.
  for (std::int32_t i = 0; namespaces && i < count; ++i) SysFreeString(namespaces[i]);
  CoTaskMemFree(namespaces);
  return hr;
}

// The provider's capabilities: empty of features when it is bound to no
// printer (the keywords have no settings to describe).
std::string CapabilitiesOf(IPrintTicketProvider* provider) {
  CXMLDocument* caps = nullptr;
  EXPECT_EQ(provider->GetPrintCapabilities(nullptr, &caps), kSOk);
  if (!caps) return "";
  const std::string text = caps->SaveXmlUtf8();
  caps->Release();
  return text;
}

// Reads the binding from outside through the capabilities: page sizes are absent before a bind,
// present after a good one and absent again after a failed one.
TEST_F(Provider, FailedBindLeavesTheProviderUnbound) {
  IPrintTicketProvider* provider = NewProvider();
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(CapabilitiesOf(provider).find("psk:PageMediaSize"), std::string::npos) << "never bound";
  ASSERT_EQ(Bind(provider, photos_, 1), kSOk);
  EXPECT_NE(CapabilitiesOf(provider).find("psk:PageMediaSize"), std::string::npos);
  EXPECT_EQ(Bind(provider, photos_, 2), static_cast<HResult>(0x80040001u));
  EXPECT_EQ(CapabilitiesOf(provider).find("psk:PageMediaSize"), std::string::npos) << "the failed bind forgot it";
  EXPECT_EQ(provider->Release(), 0u);
}

TEST_F(Provider, CallsWhileAnotherThreadBinds) {
  // The print system binds one provider again while other threads convert
  // with it: every call sees the bound printer.
  IPrintTicketProvider* provider = NewProvider();
  ASSERT_NE(provider, nullptr);
  ASSERT_EQ(Bind(provider, photos_, 1), kSOk);
  // Shared with the binder thread, hence atomic; failures below is touched by this thread alone
  // and stays a plain int.
  std::atomic<bool> done{false};
  std::atomic<int> binds{0}, failed_binds{0};
  std::thread binder([&] {
    while (!done.load()) {
      // Binds the same handle each time, so a successful bind stores the value already there; only
      // a failed one would put 0 in its place. Failures are counted here and checked after the
      // join.
      if (Bind(provider, photos_, 1) != kSOk) ++failed_binds;
      ++binds;
    }
  });
  int failures = 0;
  for (int i = 0; i < 4; ++i) {
    CXMLDocument* caps = nullptr;
    if (provider->GetPrintCapabilities(nullptr, &caps) != kSOk || !caps) ++failures;
    if (caps) caps->Release();
    pttest::DocRef ticket(std::string("<?xml version=\"1.0\"?><psf:PrintTicket xmlns:psf=\"") + pttest::kPsf +
                          "\" version=\"1\"/>");
    if (provider->ValidatePrintTicket(ticket.doc) != kSPrintTicketConflictsResolved) ++failures;
  }
  done = true;
  // Must come before the final Release, because the thread still uses the provider until its loop
  // ends.
  binder.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(failed_binds.load(), 0);
  // Shows that the binder entered its loop before done was set.
  EXPECT_GT(binds.load(), 0);
  EXPECT_EQ(provider->Release(), 0u);
}

}  // namespace
