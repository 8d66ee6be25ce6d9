#pragma once
// The spooler harness program against a printer "Queue" of the test driver
// package with the real driver plug-in.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "driver/settings/tests/driver_package.h"
#include "platform/process.h"
#include "testsupport/temp_root.h"

namespace zel::spoolharness {

class HarnessProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "", &package_));
    zel::test::CopyIntoPackage(package_, {"libStudioDriverUi64.so"});
  }
  // The program's exit code; what it wrote in *out.
  int Run(const std::vector<std::string>& arguments, std::string* out) {
    out->clear();
    std::vector<std::string> argv{(zel::test::BinDir() / "spoolharness").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return zel::RunProcess(argv, out, std::chrono::seconds(30));
  }

  zel::test::TempRoot root_;
  zel::test::DriverPackage package_;
};

}  // namespace zel::spoolharness
