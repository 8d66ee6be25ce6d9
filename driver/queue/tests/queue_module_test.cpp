// The queue's module offers exactly its 68 functions by name: the client
// library's less the three conversion functions, so the despooler finds
// none of those and writes no product file for the queue's jobs.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "platform/process.h"
#include "testsupport/temp_root.h"

namespace {

// The names must match the symbol table letter for letter, so each has to be exported with C
// linkage. A function added to or taken from the module needs the same change here and in the
// expected count of 68.
const char* const kExports[] = {
    // spooler and common property sheets
    "DrvAdvancedDocumentProperties", "DrvConvertDevMode", "DrvDeviceCapabilities", "DrvDevicePropertySheets",
    "DrvDocumentEvent", "DrvDocumentProperties", "DrvDocumentPropertySheets", "DrvDriverEvent", "DrvPrinterEvent",
    "DrvQueryColorProfile", "DrvQueryJobAttributes", "DrvUpgradePrinter", "DevQueryPrintEx", "PrinterProperties",
    "DllInitialize",
    // despooler
    "DRVUIGetJobDataEx2", "DRVUIGetUIData2", "DRVUIExFunc1", "DRVUIGetICCName", "DRVUIGetInkSet",
    "DRVUIGetPrePrintStatus", "CreateStruct", "DestroyStruct", "CreateBryceInfo", "DestroyBryceInfo",
    // customisation
    "DRVUICustomizeFunc",
    // print-ticket provider
    "DllCanUnloadNow", "DllGetClassObject",
    // settings API
    "PIC_CreateInstance", "PIC_DisposeInstance", "PIC_ExtendedCommand", "PIC_GetData", "PIC_GetDataW",
    "PIC_GetDevMode", "PIC_GetDevModeW", "PIC_GetPrintingInfo", "PIC_GetPrintingInfoW", "PIC_GetRange",
    "PIC_GetRangeW", "PIC_GetString", "PIC_GetStringW", "PIC_PrintDialog", "PIC_PrinterSpecifies",
    "PIC_PrinterSpecifiesW", "PIC_SetData", "PIC_SetDataW", "PIC_SetDevMode", "PIC_SetDevModeW", "PIC_SetToDriver",
    "PICPreset_CreateInstance", "PICPreset_GetPresetOfIndex", "PICPreset_GetPresetOfIndexW",
    "PICPreset_GetPresetOfPresetID", "PICPreset_GetPresetOfPresetIDW", "PICPreset_PrinterSpecifies",
    "PICPreset_PrinterSpecifiesW", "PICPreset_SelectPreset", "PICPreset_SelectPresetW", "PICPreset_SetPresetOfIndex",
    "PICPreset_SetPresetOfPresetID",
    // driver data by command
    "NVDD_Open", "NVDD_Close", "NVDD_GetCmdLevel", "NVDD_GetData", "NVDD_GetDrivInfo", "NVDD_GetOrgDevMode",
    "NVDD_GetRange", "NVDD_SetData"};

std::string Library() { return (zel::test::LibDir() / "libQueueDriverUi64.so").string(); }

// The functions nm lists as defined, without the runtime's own.
std::set<std::string> DefinedNames(const std::string& path) {
  // The -D switch reads the dynamic symbol table, the one dlsym searches, so functions local to
  // the module do not show up. If nm cannot run, fails or exceeds the 60 seconds, the result is an
  // empty set, which the caller must tell apart from a module without exports.
  std::string out;
  if (zel::RunProcess({"nm", "-D", "--defined-only", path}, &out, std::chrono::seconds(60)) != 0) return {};
  std::set<std::string> names;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string address, kind, name;
    // A line of nm reads as address, kind and name; one with fewer than three fields is skipped.
    if (!(fields >> address >> kind >> name)) continue;
    // Functions the module defines; the C++ library's inline templates
    // come as weak or unique symbols.
    if (kind != "T") continue;
    // The sanitizer runtime's hooks and the linker's markers are no exports.
    if (name.rfind("__", 0) == 0 || name == "_init" || name == "_fini") continue;
    // C++ names stay in their mangled form. They begin with "_Z", which the filter above lets
    // through, so a C++ function exported by accident is reported as extra.
    names.insert(name);
  }
  return names;
}

TEST(QueueModule, ExportsExactlyTheSixtyEightFunctions) {
  const std::set<std::string> want(std::begin(kExports), std::end(kExports));
  // The set swallows duplicates, so a name listed twice above gives 67 here and is noticed before
  // the module is looked at.
  ASSERT_EQ(want.size(), 68u);
  const std::set<std::string> have = DefinedNames(Library());
  ASSERT_FALSE(have.empty()) << Library();
  std::string missing, extra;
  // Both differences are collected in full before anything is expected, so one run shows every
  // missing and every extra name.
  for (const auto& n : want)
    if (!have.count(n)) missing += n + " ";
  for (const auto& n : have)
    if (!want.count(n)) extra += n + " ";
  EXPECT_TRUE(missing.empty()) << "missing: " << missing;
  EXPECT_TRUE(extra.empty()) << "not asked for: " << extra;
}

TEST(QueueModule, ConversionFunctionsDoNotResolve) {
  void* module = dlopen(Library().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  // dlsym on a handle also searches the libraries the module depends on, so a null answer means
  // that none of those supplies the name either.
  for (const char* name : {"ZELConvertPaperKind", "ZELConvertPaperSource", "ZELConvertPrintQuality"})
    EXPECT_EQ(dlsym(module, name), nullptr) << name;
  // These two lookups show that the handle does resolve names; otherwise the null answers above
  // would prove nothing.
  EXPECT_NE(dlsym(module, "DRVUICustomizeFunc"), nullptr);
  EXPECT_NE(dlsym(module, "DrvDocumentPropertySheets"), nullptr);
  dlclose(module);
}

TEST(QueueModule, RecordSizeQuestionsAnswer1016) {
  using AdvancedFn = std::int32_t (*)(void*, std::uintptr_t, const char16_t*, void*, const void*);
  using PropertiesFn = std::int32_t (*)(void*, std::uintptr_t, const char16_t*, void*, const void*, std::uint32_t);
  using SheetsFn = long (*)(void*, std::intptr_t);
  // The layout must match what the module reads. With 8-byte pointers the printer handle lies at 8
  // after padding, the three pointers at 16, 24 and 32, and the two last words at 40 and 44, which
  // makes the 48 bytes given in size.
  struct Header {
    std::uint16_t size = 48;
    std::uint16_t reserved = 0;
    std::uintptr_t printer = 0;
    const char16_t* device_name = nullptr;
    const void* input = nullptr;
    void* output = nullptr;
    std::uint32_t output_size = 0;
    std::uint32_t mode = 0;
  };
  void* module = dlopen(Library().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto advanced = reinterpret_cast<AdvancedFn>(dlsym(module, "DrvAdvancedDocumentProperties"));
  auto properties = reinterpret_cast<PropertiesFn>(dlsym(module, "DrvDocumentProperties"));
  auto sheets = reinterpret_cast<SheetsFn>(dlsym(module, "DrvDocumentPropertySheets"));
  ASSERT_TRUE(advanced && properties && sheets);
  // With no record to read or write, the call answers with the number of bytes a record needs.
  EXPECT_EQ(advanced(nullptr, 0, u"Queue", nullptr, nullptr), 1016);
  EXPECT_EQ(properties(nullptr, 0, u"Queue", nullptr, nullptr, 0), 1016);
  // Both record pointers stay null, which makes this the size question too; here the size comes
  // back twice, as the result and in output_size.
  Header header;
  EXPECT_EQ(sheets(nullptr, reinterpret_cast<std::intptr_t>(&header)), 1016);
  EXPECT_EQ(header.output_size, 1016u);
  dlclose(module);
}

}  // namespace
