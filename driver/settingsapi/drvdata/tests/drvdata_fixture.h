#pragma once
// The driver-data exports of the loaded StudioDriverUi64, bound by name as
// an outside application binds them, over a printer "QM-8200 Photos" of a
// driver package with the staged QM-8200 model or a model built for the
// test; application records in the application's own memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/tests/driver_package.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace zel::test {

using NvddRecordFn = std::int32_t (*)(void*);
using NvddPairFn = std::int32_t (*)(void*, void*);
using NvddLevelFn = std::int32_t (*)(void*, std::int32_t);
using NvddDataFn = std::int32_t (*)(void*, std::int32_t, std::intptr_t);
using DevQueryFn = std::int32_t (*)(void*);

inline constexpr char kPrinterName[] = "QM-8200 Photos";

// An application record of size bytes (its size word) and the settings
// record behind it.
struct AppBlock {
  std::vector<std::uint8_t> bytes;
  AppBlock(std::uint16_t size, const std::string& model, const std::string& printer);
  void* Record() { return bytes.data(); }
  std::uint8_t* Settings() { return bytes.data() + Size(); }
  std::uint16_t Size() const;
  void SetPrinterName(const std::string& name);
  template <typename T>
  T At(std::size_t offset) {
    T v;
    std::memcpy(&v, Settings() + offset, sizeof v);
    return v;
  }
  template <typename T>
  void Put(std::size_t offset, T v) {
    std::memcpy(Settings() + offset, &v, sizeof v);
  }
  void* CacheHandle() {
    void* h;
    std::memcpy(&h, bytes.data() + 912, sizeof h);
    return h;
  }
};

class DrvDataTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The package's model data from a description (the staged model when
  // empty).
  void UseModel(const std::string& description);
  // A record of the given size filled with the printer's defaults.
  AppBlock DefaultBlock(std::uint16_t size = 1184);

  MemoryRoot root_{kTestRootRoom};
  DriverPackage package_;
  void* module_ = nullptr;
  NvddRecordFn open_ = nullptr, close_ = nullptr;
  NvddPairFn org_ = nullptr, info_ = nullptr;
  NvddLevelFn level_ = nullptr;
  NvddDataFn get_ = nullptr, set_ = nullptr, range_ = nullptr;
  DevQueryFn query_ = nullptr;
};

}  // namespace zel::test
