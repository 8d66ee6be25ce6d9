// The library as BandFeeder binds it: by ordinal from libDotScreen.so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/module_loader.h"
#include "platform/resource_bundle.h"
#include "printdata/dotscreen/interface/dotscreen.h"
#include "printdata/dotscreen/tables/table_source.h"
#include "printdata/screentables/parameter_rows.h"

namespace zel::dotscreen {
namespace {

// Without ZEL_LIB_DIR the path is relative, so lib is then looked up under the current working
// directory.
std::filesystem::path LibDir() {
  const char* dir = std::getenv("ZEL_LIB_DIR");
  return dir ? dir : "lib";
}

// Loads the library, binds its seven entry points by ordinal and fills one parameter record that
// the tests copy or alter. A failed assertion in SetUp is fatal, so no test body calls through a
// null function pointer.
class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadedModule(LibDir() / "libDotScreen.so");
    ASSERT_TRUE(module_.Loaded()) << LastModuleError();
    init_ = module_.Function<NvhtInit_t>(kOrdinalNvhtInit);
    end_ = module_.Function<NvhtEnd_t>(kOrdinalNvhtEnd);
    halftone_ = module_.Function<Halftone_t>(kOrdinalHalftone);
    page_end_ = module_.Function<HalftonePageEnd_t>(kOrdinalHalftonePageEnd);
    work_size_ = module_.Function<NvhtWorkSize_t>(kOrdinalNvhtWorkSize);
    order_ = module_.Function<HalftoneOutColorOrder_t>(kOrdinalHalftoneOutColorOrder);
    num_ = module_.Function<HalftoneOutColorNum_t>(kOrdinalHalftoneOutColorNum);
    ASSERT_TRUE(init_ && end_ && halftone_ && page_end_ && work_size_ && order_ && num_);
    tables_ = ResourceBundle::Open(LibDir() / "libScreenTables.so");
    ASSERT_TRUE(tables_);

    primary_.mediaIndex = 1;
    primary_.documentType = 6;
    output_.halftoneMethod = 3;
    output_.inkSet = 3;
    output_.horizontalResolution = 720;
    output_.verticalResolution = 720;
    output_.outputBits = 2;
    output_.pageWidth = 64;
    // params_ holds pointers to primary_ and output_, not copies. A later write to output_
    // therefore also reaches every InitParams copied from params_, while setting a pointer in a
    // copy leaves params_ as it was. second_ is not linked in, so p.second stays null until a test
    // sets it.
    params_.primary = &primary_;
    params_.output.output = &output_;
    params_.tables = tables_.get();
  }

  // Declared first and so destroyed last: the function pointers below point into this module.
  LoadedModule module_;
  NvhtInit_t init_ = nullptr;
  NvhtEnd_t end_ = nullptr;
  Halftone_t halftone_ = nullptr;
  HalftonePageEnd_t page_end_ = nullptr;
  NvhtWorkSize_t work_size_ = nullptr;
  HalftoneOutColorOrder_t order_ = nullptr;
  HalftoneOutColorNum_t num_ = nullptr;
  std::unique_ptr<ResourceBundle> tables_;
  SourceDescription primary_{};
  SourceDescription second_{};
  OutputDescription output_{};
  InitParams params_{};
};

// Each function is exported twice, and the alias ordinals 8 to 14 do not follow the order of 1 to
// 7, so they cannot be computed by adding 7. The number after @ is four bytes per argument:
// Halftone takes 11 arguments, hence 44.
TEST_F(Library, EveryExportHasItsOrdinalAndItsDecoratedAlias) {
  const struct {
    unsigned ordinal;
    unsigned alias;
    const char* alias_name;
  } cases[] = {
      {1, 9, "_A_NvhtInit@12"},          {2, 8, "_A_NvhtEnd@4"},
      {3, 11, "_A_Halftone@44"},         {4, 14, "_A_HalftonePageEnd@4"},
      {5, 10, "_A_NvhtWorkSize@4"},      {6, 13, "_A_HalftoneOutColorOrder@16"},
      {7, 12, "_A_HalftoneOutColorNum@4"},
  };
  const auto* table = static_cast<const OrdinalExport*>(GetModuleSymbol(module_.Handle(), kOrdinalTableSymbol));
  ASSERT_TRUE(table);
  for (const auto& c : cases) {
    void* plain = GetModuleSymbolByOrdinal(module_.Handle(), c.ordinal);
    EXPECT_TRUE(plain) << c.ordinal;
    EXPECT_EQ(GetModuleSymbolByOrdinal(module_.Handle(), c.alias), plain) << c.alias;
    bool named = false;
    // An entry with ordinal 0 ends the table, so 0 cannot serve as an export's ordinal.
    for (const OrdinalExport* e = table; e->ordinal != 0; ++e)
      if (e->ordinal == c.alias) named = std::string(e->name) == c.alias_name;
    EXPECT_TRUE(named) << c.alias_name;
  }
}

TEST_F(Library, OutputColourCountOfEveryInkSet) {
  // Output rows first (sets 11, 25, 26, 28), the base table otherwise.
  const int expected[29] = {1, 4, 3, 6, 7, 4, 7, 7, 6, 8, 8, 6, 7, 6, 8, 8,
                            10, 7, 5, 8, 9, 9, 5, 1, 5, 7, 5, 8, 7};
  for (int set = 0; set <= 28; ++set) EXPECT_EQ(num_(set), expected[set]) << set;
  // An unknown ink set gives a count of 0 here, whereas the colour order call answers -1 for set
  // 29.
  for (int set : {29, 100, -1}) EXPECT_EQ(num_(set), 0) << set;
}

// The first three cases fix the order of the checks by failing several at once. With no handle
// place, no record and version 2, the handle place is reported; with the place given, the missing
// record comes before the version; only with a valid record is version 2 itself reported.
TEST_F(Library, InitArgumentChecksComeBeforeAnythingIsMade) {
  const SourceDescription other_type = [] {
    SourceDescription s{};
    s.documentType = 5;
    return s;
  }();
  struct Case {
    const char* what;
    bool handle_place;
    std::int32_t version;
    bool params;
    // A plain function pointer, so the lambdas in the table cannot capture anything; other_type
    // reaches them as the second argument instead.
    void (*change)(InitParams&, const SourceDescription*);
    std::int32_t expected;
  };
  const Case cases[] = {
      {"no place for the handle", false, 2, false, nullptr, kNvhtNoHandlePlace},
      {"no parameter record", true, 2, false, nullptr, kNvhtBadParams},
      {"version 2 with a valid record", true, 2, true, nullptr, kNvhtBadVersion},
      {"version 0", true, 0, true, nullptr, kNvhtBadVersion},
      {"no primary source", true, 1, true, [](InitParams& p, const SourceDescription*) { p.primary = nullptr; },
       kNvhtBadParams},
      {"no output", true, 1, true,
       [](InitParams& p, const SourceDescription*) { p.output.output = nullptr; }, kNvhtBadParams},
      {"two-source flag 2", true, 1, true, [](InitParams& p, const SourceDescription*) { p.twoSources = 2; },
       kNvhtBadParams},
      {"two sources without the second", true, 1, true,
       [](InitParams& p, const SourceDescription*) { p.twoSources = 1; }, kNvhtBadParams},
      {"two sources of differing document types", true, 1, true,
       [](InitParams& p, const SourceDescription* other) {
         // Both fields have to be set, because a missing second source already returns the same
         // code. Here the types differ, 5 against the primary's 6.
         p.twoSources = 1;
         p.second = other;
       },
       kNvhtBadParams},
  };
  for (const Case& c : cases) {
    // A fresh copy per case keeps one case's change from reaching the next.
    InitParams params = params_;
    if (c.change) c.change(params, &other_type);
    NvhtHandle handle = reinterpret_cast<NvhtHandle>(0x1);  // left alone by the argument checks
    EXPECT_EQ(init_(c.handle_place ? &handle : nullptr, c.version, c.params ? &params : nullptr), c.expected)
        << c.what;
    EXPECT_EQ(handle, reinterpret_cast<NvhtHandle>(0x1)) << c.what;
  }
}

TEST_F(Library, CallsWithoutAHandle) {
  // Ending or measuring a null handle is no error and gives 0, while the page end and halftone
  // calls each report a code of their own.
  EXPECT_EQ(end_(nullptr), 0);
  EXPECT_EQ(work_size_(nullptr), 0u);
  EXPECT_EQ(page_end_(nullptr), kNvhtPageEndNoEngine);
  HalftoneRowsIn in{};
  HalftoneRowsOut out{};
  EXPECT_EQ(halftone_(nullptr, &in, &out, 0, 0, 8, 0, 1, 0, 0, 0), kNvhtNoEngine);
}

TEST_F(Library, OutputColourOrderTakesTheBlackCodeOfTheParameterRow) {
  // The authored rows carry "ink_set" 0; a table whose matching row says 9
  // shows that the black slot takes the row's code.
  std::string text = screentables::ParameterTableText();
  // The tabs on both sides make the match cover whole columns, so a longer number that merely
  // contains these digits is not touched. The replacement has the same length, and only the fourth
  // value differs.
  const std::string from = "\tPHOTO\t0\t2\t0\t";
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
    text.replace(at, from.size(), "\tPHOTO\t0\t2\t9\t");
  ResourceBundleWriter writer;
  // Stored under the id for table 0, so the changed text stands in for the authored table when
  // this bundle is passed as params.tables.
  writer.Add(kTableResourceType, TableResourceId(0), std::vector<std::uint8_t>(text.begin(), text.end()));
  auto black9 = ResourceBundle::FromBytes(writer.Bytes());
  ASSERT_TRUE(black9);

  struct Case {
    const char* what;
    std::int32_t ink_set;
    const ResourceBundle* tables;
    std::vector<std::uint8_t> codes;
  };
  const Case cases[] = {
      {"six inks, row black 9", 3, black9.get(), {1, 2, 3, 9, 4, 5}},
      {"set 11 reports its output row", 11, black9.get(), {1, 2, 3, 9, 4, 5}},
      {"set 25 reports its output row", 25, black9.get(), {1, 2, 3, 9, 4, 5, 17}},
      {"set 28 has no black slot", 28, black9.get(), {1, 2, 3, 12, 4, 5, 13}},
      {"authored row black 0", 3, tables_.get(), {1, 2, 3, 0, 4, 5}},
      {"no table library: black 0", 3, nullptr, {1, 2, 3, 0, 4, 5}},
  };
  for (const Case& c : cases) {
    // params.output still points at output_, so this write sets the ink set for the copy made on
    // the next line.
    output_.inkSet = c.ink_set;
    InitParams params = params_;
    params.tables = c.tables;
    // The filler 0xEE is none of the expected codes, so the byte just after the last code shows
    // whether the call wrote too far. The capacity passed is exactly the count, the smallest that
    // is accepted.
    std::vector<std::uint8_t> codes(12, 0xEE);
    const auto count = static_cast<std::int32_t>(c.codes.size());
    // Fatal on purpose: the comparisons below make sense only when the call has filled count
    // codes.
    ASSERT_EQ(order_(codes.data(), count, 1, &params), count) << c.what;
    EXPECT_EQ(std::vector<std::uint8_t>(codes.begin(), codes.begin() + count), c.codes) << c.what;
    EXPECT_EQ(codes[count], 0xEE) << c.what;
  }
}

TEST_F(Library, OutputColourOrderRefusals) {
  std::vector<std::uint8_t> codes(12, 0xEE);
  EXPECT_EQ(order_(codes.data(), 5, 1, &params_), -1);  // capacity one less than 6
  EXPECT_EQ(order_(nullptr, 12, 1, &params_), -1);
  EXPECT_EQ(order_(codes.data(), 12, 2, &params_), -1);
  EXPECT_EQ(order_(codes.data(), 12, 1, nullptr), -1);
  // Only the copy loses its output, so the last call, which uses params_ again, can be refused for
  // its ink set alone.
  InitParams no_output = params_;
  no_output.output.output = nullptr;
  EXPECT_EQ(order_(codes.data(), 12, 1, &no_output), -1);
  // Changed last, since params_ points at output_ and an unknown set would make every earlier call
  // fail for the wrong reason.
  output_.inkSet = 29;
  EXPECT_EQ(order_(codes.data(), 12, 1, &params_), -1);
  // One comparison covers all the refusals: had any of them written a code before returning -1, a
  // filler byte would be gone.
  EXPECT_EQ(codes, std::vector<std::uint8_t>(12, 0xEE));
}

}  // namespace
}  // namespace zel::dotscreen
