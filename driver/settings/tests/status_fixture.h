#pragma once
// A printer of the test driver package with the status doubles beside its
// driver: the status-monitor library (named by "STM3ModuleI64"), both
// status libraries and the recording status-monitor program, and a
// settings object over builder-made model data.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/driver_package.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace zel::test {

// Model data whose words B and D and ink word switch on every status item
// the driver stores (4 ink slots in one row).
extern const char kStatusModel[];

class StatusFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  // Rebuilds the settings object over other model data.
  void UseModel(const std::string& description);
  // [Info] of the status-monitor double.
  void MonitorInfo(const std::string& lines);
  // The reply the status library answers: a file of the reply fixtures.
  void Reply(const std::string& name);
  void LibraryFixture(const std::string& lines);
  // Lines added to the driver data file's section.
  void DataFileLines(const std::string& lines);
  static std::string ReplyBytes(const std::string& name);
  std::vector<std::string> LogLines(const std::string& log_name) const;
  // The argument lines of every start the recording status-monitor program
  // logged, once ends starts ended (or 10 s went by).
  std::vector<std::string> Recorded(std::size_t ends) const;
  std::string DriverFolder() const;
  // Places the build's module file into the package as a symbolic link to
  // it, where the root cannot hard-link it (a root in memory) and the
  // module is not loaded in this process under any name (the loader would
  // hand that one out again); else as CopyIntoPackage places it. For a
  // module no test writes into; as names it in the package when given.
  void LinkIntoPackage(const char* file, const char* as = nullptr) const;

  MemoryRoot root_{kTestRootRoom};
  DriverPackage package_;
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> records_;
  std::unique_ptr<CData> data_;
};

}  // namespace zel::test
