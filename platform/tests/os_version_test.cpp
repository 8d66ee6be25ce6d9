// The service pack, product type and native architecture the system
// reports: the registry's PROCESSOR_ARCHITECTURE overrides the build's own.
#include "platform/os_version.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "testsupport/temp_root.h"

namespace zel {
namespace {

TEST(OsVersionFacts, ServicePackAndProductType) {
  const OsVersion v = GetOsVersion();
  EXPECT_EQ(v.service_pack_major, 1u);
  EXPECT_EQ(v.service_pack_minor, 0u);
  EXPECT_EQ(v.product_type, kProductWorkstation);
  EXPECT_EQ(std::u16string(v.service_pack), u"Service Pack 1");
}

TEST(OsVersionFacts, NativeArchitecture) {
  test::TempRoot root;
#if defined(__x86_64__)
  EXPECT_EQ(BuildArchitecture(), kArchitectureAmd64);
#endif
  EXPECT_EQ(NativeArchitecture(), BuildArchitecture());
  constexpr std::u16string_view kKey = u"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
  ASSERT_EQ(RegCreateKey(RegHive::LocalMachine, kKey), RegResult::Ok);
  struct Case {
    const char16_t* text;
    std::uint16_t architecture;
  } cases[] = {{u"x86", kArchitectureIntel},   {u"amd64", kArchitectureAmd64}, {u"IA64", kArchitectureIa64},
               {u"ARM64", kArchitectureArm64}, {u"MIPS", kArchitectureUnknown}};
  for (const Case& c : cases) {
    ASSERT_EQ(RegSetValue(RegHive::LocalMachine, kKey, u"PROCESSOR_ARCHITECTURE", RegValue::String(c.text)),
              RegResult::Ok);
    EXPECT_EQ(NativeArchitecture(), c.architecture);
  }
}

}  // namespace
}  // namespace zel
