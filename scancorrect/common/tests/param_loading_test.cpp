/*
 * Exercises the building blocks of parameter loading: the name tables with their lookup by
 * one-based ID, and BeginParamFile, which turns a name entry into a file reference. The tests
 * share no state, so each can run alone.
 */
#include "scancorrect/common/param_loading.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "scancorrect/common/log.h"

using namespace scancorrect;

namespace {

TEST(NameTables, EveryTableHasItsCountOfClearedNames) {
  NameTables t;
  const std::uint32_t counts[] = {2, 5, 1};
  ASSERT_TRUE(t.Allocate(counts, 3));
  for (int n = 0; n < 3; ++n) {
    ASSERT_NE(t.Table(n), nullptr);
    for (std::uint32_t i = 0; i < counts[n]; ++i) EXPECT_EQ(t.Table(n)[i][0], '\0');
    // IDs count from 1, so an ID equal to the count names the last entry: with 5 names, ID 5 is
    // index 4.
    EXPECT_EQ(NameTableEntry(t.Table(n), counts[n], counts[n]), t.Table(n)[counts[n] - 1]);
  }
  EXPECT_EQ(t.Table(3), nullptr);
  EXPECT_EQ(t.Table(-1), nullptr);
}

TEST(NameTables, ACountAboveTheLargestLeavesNoTable) {
  NameTables t;
  const std::uint32_t fits[] = {1, 1};
  ASSERT_TRUE(t.Allocate(fits, 2));
  const std::uint32_t counts[] = {1, kMaxConfigCount + 1};
  EXPECT_FALSE(t.Allocate(counts, 2));
  // The refused call also drops the tables of the successful one before it, so no stale names
  // remain.
  EXPECT_EQ(t.Table(0), nullptr);
  EXPECT_EQ(t.Table(1), nullptr);
  const std::uint32_t largest[] = {kMaxConfigCount};
  EXPECT_TRUE(t.Allocate(largest, 1));
  // The array holds a single count, so the number of tables has to be refused before the counts
  // are read.
  EXPECT_FALSE(t.Allocate(largest, NameTables::kMaxTables + 1));
}

TEST(NameTableEntry, OnlyIdsFromOneToTheCountNameAnEntry) {
  ParamName names[3] = {"A", "B", "C"};
  const struct {
    std::uint32_t id;
    const char* expected;
  } cases[] = {{0, nullptr}, {1, "A"}, {3, "C"}, {4, nullptr}, {0xFFFFFFFFu, nullptr}};
  for (const auto& c : cases) {
    const char* entry = NameTableEntry(names, 3, c.id);
    if (c.expected == nullptr) {
      EXPECT_EQ(entry, nullptr) << c.id;
    } else {
      ASSERT_NE(entry, nullptr) << c.id;
      EXPECT_STREQ(entry, c.expected);
    }
  }
  EXPECT_EQ(NameTableEntry(nullptr, 3, 1), nullptr);
}

TEST(BeginParamFile, AnIdWithoutEntryGivesTheLibrarysCode) {
  CLog log(nullptr);
  const ParamCodes codes{51, 52, 53, 54, 201};
  ConfigFileRef file{"keep", "keep", 0, 0};
  // With no entry the fifth code comes back and the reference stays as it was, which the "keep"
  // name below shows.
  EXPECT_EQ(BeginParamFile(log, codes, "LoadDefFile", "Loading", "/params/", nullptr, &file), 201);
  EXPECT_STREQ(file.name, "keep");
  ASSERT_EQ(BeginParamFile(log, codes, "LoadDefFile", "Loading", "/params/", "QSCNDEF_1", &file), 0);
  EXPECT_STREQ(file.folder, "/params/");
  EXPECT_STREQ(file.name, "QSCNDEF_1");
  EXPECT_EQ(file.missing_code, 53);
  EXPECT_EQ(file.bad_key_code, 54);
}

}  // namespace
