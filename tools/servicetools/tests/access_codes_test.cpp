// The access codes: the shipped defaults, the marked installation's
// counter code and a code changed in the registry.
#include <gtest/gtest.h>

#include "common/access_code_hash.h"
#include "common/module_path.h"
#include "common/registry_string.h"
#include "testsupport/staged_root.h"
#include "tools/servicetools/password/access_codes.h"

namespace {

class AccessCodes : public ::testing::Test {
 protected:
  void Set(const char16_t* name, const std::u16string& text) {
    ASSERT_EQ(ZELUtilWriteRegistryString(kZELInstallerKey, name, text.c_str(), 0), 0);
  }
  zel::test::StagedRoot root_;
};

TEST_F(AccessCodes, TheShippedCodesOpenTheirModes) {
  const struct {
    int mode;
    const char16_t* code;
    bool accepted;
  } cases[] = {
      {kAccessStartUp, u"8436", true},     {kAccessStartUp, u"8437", false},    {kAccessStartUp, u"", false},
      {kAccessStartUp, u"84360", false},   {kAccessStartUp, u"283914", false},  {kAccessCounterClear, u"283914", true},
      {kAccessCounterClear, u"2947", false}, {kAccessCounterClear, u"8436", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(AccessCodeAccepted(c.mode, c.code), c.accepted);
  }
}

TEST_F(AccessCodes, AMarkedInstallationHasItsOwnCounterCode) {
  Set(kMarkedInstallationValue, u"");
  EXPECT_FALSE(IsMarkedInstallation());
  EXPECT_TRUE(AccessCodeAccepted(kAccessCounterClear, u"283914"));
  Set(kMarkedInstallationValue, u"1");
  EXPECT_TRUE(IsMarkedInstallation());
  EXPECT_TRUE(AccessCodeAccepted(kAccessCounterClear, u"2947"));
  EXPECT_FALSE(AccessCodeAccepted(kAccessCounterClear, u"283914"));
  EXPECT_TRUE(AccessCodeAccepted(kAccessStartUp, u"8436"));
}

TEST_F(AccessCodes, ACodeSetInTheRegistryReplacesTheShippedOne) {
  const std::string value = MakeAccessCodeValue(u"5150", "00112233445566778899aabbccddeeff");
  ASSERT_FALSE(value.empty());
  Set(kStartUpCodeValue, std::u16string(value.begin(), value.end()));
  EXPECT_TRUE(AccessCodeAccepted(kAccessStartUp, u"5150"));
  EXPECT_FALSE(AccessCodeAccepted(kAccessStartUp, u"8436"));
  // A value that is no salt and hash opens nothing.
  Set(kStartUpCodeValue, u"8436");
  EXPECT_FALSE(AccessCodeAccepted(kAccessStartUp, u"8436"));
}

}  // namespace
