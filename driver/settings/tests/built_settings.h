#pragma once
// A settings object over a fresh 1208-byte record of the test printer, with
// model data built from a readable description and written as the driver
// package's "QM8200.dat" (replacing the one before). The model data are
// loaded at once, so the next object may replace the file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/driver_package.h"

namespace zel::test {

using SettingsRecords = std::vector<std::unique_ptr<std::vector<std::uint8_t>>>;

// The record is kept in records (it must outlive the object); a model that
// does not build or load fails the test.
std::unique_ptr<CData> BuiltSettingsObject(const DriverPackage& package, const std::string& model,
                                           SettingsRecords* records, const char16_t* model_name = u"QM-8200");

}  // namespace zel::test
