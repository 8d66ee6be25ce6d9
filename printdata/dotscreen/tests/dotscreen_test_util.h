#pragma once
// What the set-up tests share: the authored tables, a work memory with a
// table source, and builders of small tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "platform/resource_bundle.h"
#include "printdata/dotscreen/memory/work_memory.h"
#include "printdata/dotscreen/tables/table_source.h"

namespace zel::dotscreen::testing {

inline std::filesystem::path LibDir() {
  const char* dir = std::getenv("ZEL_LIB_DIR");
  return dir ? dir : "lib";
}

// The built ScreenTables bundle.
inline std::unique_ptr<ResourceBundle> AuthoredTables() {
  return ResourceBundle::Open(LibDir() / "libScreenTables.so");
}

// A bundle of plain (unpacked) tables by table id.
inline std::unique_ptr<ResourceBundle> TablesOf(const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& tables) {
  ResourceBundleWriter writer;
  for (const auto& [id, bytes] : tables) writer.Add(kTableResourceType, TableResourceId(id), bytes);
  return ResourceBundle::FromBytes(writer.Bytes());
}

// Little-endian byte building.
class Bytes {
 public:
  Bytes& U8(std::uint32_t v) {
    data_.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Bytes& U16(std::uint32_t v) { return U8(v).U8(v >> 8); }
  Bytes& U32(std::uint32_t v) { return U16(v).U16(v >> 16); }
  Bytes& Text(const char* s, bool nul = true) {
    while (*s) U8(static_cast<std::uint8_t>(*s++));
    if (nul) U8(0);
    return *this;
  }
  Bytes& Zeros(std::size_t n) {
    data_.insert(data_.end(), n, 0);
    return *this;
  }
  void Put32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void Put16(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 2; ++i) data_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::size_t Size() const { return data_.size(); }
  std::vector<std::uint8_t>& Data() { return data_; }

 private:
  std::vector<std::uint8_t> data_;
};

// A tag-560 curve set: 256 twelve-bit values per colour code.
inline std::vector<std::uint8_t> CurveSet(const std::vector<std::pair<std::uint32_t, std::vector<std::uint16_t>>>& curves) {
  Bytes b;
  b.U32(0).U32(0).U32(400).U32(0).U32(256).U32(12).U32(static_cast<std::uint32_t>(curves.size())).U32(0);
  const std::size_t first = 128;
  for (std::size_t i = 0; i < curves.size(); ++i)
    b.U32(static_cast<std::uint32_t>(first + 512 * i)).U32(curves[i].first);
  b.Zeros(first - b.Size());
  for (const auto& [code, values] : curves)
    for (std::uint16_t v : values) b.U16(v);
  b.Put32(0, static_cast<std::uint32_t>(b.Size()));
  return b.Data();
}

// A work memory for one test; everything must be given back at its end.
class WithMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    int error = 0;
    memory_ = CreateWorkMemory(&error);
    ASSERT_TRUE(memory_);
  }
  void TearDown() override { EXPECT_EQ(DestroyWorkMemory(memory_), 0); }
  // A table source on the bundle (kept alive by the fixture).
  TableSource* SourceOn(std::unique_ptr<ResourceBundle> bundle) {
    bundles_.push_back(std::move(bundle));
    int error = 0;
    TableSource* source = OpenTableSource(memory_, bundles_.back().get(), &error);
    EXPECT_TRUE(source) << error;
    return source;
  }
  WorkMemory* memory_ = nullptr;
  std::vector<std::unique_ptr<ResourceBundle>> bundles_;
};

}  // namespace zel::dotscreen::testing
