// PrintHub offers the correction-table functions by name to the libraries
// it loads.
#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"
#include "testsupport/temp_root.h"

namespace {

TEST(CorrectionExports, PrintHubExportsTheFunctionsByName) {
  std::string symbols;
  ASSERT_EQ(zel::RunProcess({"nm", "-D", "--defined-only", (zel::test::BinDir() / "PrintHub").string()}, &symbols,
                            std::chrono::seconds(60)),
            0);
  for (const char* fn : {"QuellTblExpansion", "QuellTblExpansionSized", "QuellGetMemorySize", "QuellStart",
                         "QuellPageInit", "QuellGetCorrection", "QuellEnd"})
    EXPECT_NE(symbols.find(std::string(" T ") + fn + "\n"), std::string::npos) << fn;
  // Nothing else of the program is offered.
  EXPECT_EQ(symbols.find("CPrinterUnitCtrl"), std::string::npos);
}

}  // namespace
