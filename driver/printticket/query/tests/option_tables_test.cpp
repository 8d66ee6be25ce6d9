// The option-name tables and both query objects as the keyword handlers
// and the conversion ask them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "driver/printticket/query/option_tables.h"
#include "driver/printticket/query/print_schema_namespaces.h"
#include "driver/printticket/query/query_matching.h"
#include "driver/printticket/query/query_print_ticket.h"

namespace {

using zel::drv::kEFail;
using zel::drv::kSOk;

// One expected table shape. The table is held as a function pointer, so the same test body can run
// over all of them.
struct TableCase {
  const char* label;
  std::span<const OptionRow> (*table)();
  std::size_t rows;
  // The rest of the rows must belong to the driver's own namespace, so 95 input bins with 5
  // keyword rows means 90 private ones.
  std::size_t keyword_rows;  // rows in the print-schema keyword namespace
};

// Adding or removing a table row means changing the count here too, and the second number as well
// when the row is a print-schema keyword.
const TableCase kTables[] = {
    {"input bins", ptopt::InputBins, 95, 5},
    {"media types", ptopt::MediaTypes, 169, 13},
    {"media sizes", ptopt::MediaSizes, 286, 54},
    {"output quality", ptopt::OutputQualities, 11, 0},
    {"selection type", ptopt::SelectionTypes, 2, 2},
    {"constrained", ptopt::Constraints, 4, 4},
    {"orientation", ptopt::Orientations, 4, 4},
    {"collate", ptopt::Collations, 2, 2},
    {"output colour", ptopt::OutputColors, 3, 2},
    {"colour management", ptopt::ColorManagements, 4, 4},
    {"rendering intent", ptopt::RenderingIntents, 4, 4},
    {"borderless", ptopt::Borderless, 2, 2},
    {"duplex", ptopt::Duplexes, 3, 3},
    {"destination profile", ptopt::DestinationProfiles, 2, 2},
    {"fix red-eye", ptopt::FixRedEye, 2, 2},
};

// Checks the rules the lookups rely on. Both searches return the first match, so a repeated id or
// name would make a later row unreachable.
TEST(OptionTables, RowCountsUniqueIdsAndNamesKeywordRowsFirst) {
  for (const TableCase& c : kTables) {
    // Adds the table's label to a failure message, since the same checks run for every table.
    SCOPED_TRACE(c.label);
    const auto table = c.table();
    EXPECT_EQ(table.size(), c.rows);
    std::set<std::int32_t> ids;
    std::set<std::u16string> names;
    std::size_t keyword_rows = 0;
    // Set at the first private row; from then on a keyword row breaks the required order.
    bool private_seen = false;
    for (const OptionRow& row : table) {
      // The second member of what insert returns is false when the value was already in the set,
      // which is how a duplicate shows up.
      EXPECT_TRUE(ids.insert(row.id).second) << "id " << row.id << " twice";
      // Stricter than the lookup needs: the name alone must be unique, even between rows with
      // different URIs.
      EXPECT_TRUE(names.insert(row.name).second) << "a name twice at id " << row.id;
      const std::u16string_view uri(row.uri);
      // An assertion that ends the test, because the else branch below takes anything that is not
      // a keyword row for a private one.
      ASSERT_TRUE(uri == ptns::kKeywords || uri == ptns::kPrivate);
      if (uri == ptns::kKeywords) {
        EXPECT_FALSE(private_seen) << "keyword row after a private row at id " << row.id;
        ++keyword_rows;
      } else {
        private_seen = true;
      }
      // Every row is found back by its id and by its name.
      EXPECT_EQ(ptopt::FindById(table, row.id), &row);
      // Compares addresses, not contents, so the search has to return this very row and not an
      // equal one elsewhere.
      EXPECT_EQ(ptopt::FindByName(table, row.name, row.uri), &row);
    }
    EXPECT_EQ(keyword_rows, c.keyword_rows);
  }
}

// One name lookup with its expected outcome. The method is a member pointer, so lookups on
// different tables fit into one list; expected and uri are null when the lookup should fail.
struct LookupCase {
  zel::drv::HResult (CNVInkQueryMatching::*name)(std::int32_t, NVInkKey*);
  std::int32_t id;
  zel::drv::HResult result;
  const char16_t* expected;  // local name when found
  const char16_t* uri;
};

// Samples each table at its edges and gaps. Input bins 700 and 750 are found while 751 is not, and
// borderless accepts 1 and 2 but neither 0 nor 3.
TEST(QueryMatching, NameLookupsByTable) {
  CNVInkQueryMatching q;
  const LookupCase cases[] = {
      {&CNVInkQueryMatching::GetInputBinName, 700, kSOk, u"BinOEM1", ptns::kPrivate},
      {&CNVInkQueryMatching::GetInputBinName, 750, kSOk, u"BinOEM51", ptns::kPrivate},
      {&CNVInkQueryMatching::GetInputBinName, 261, kSOk, u"RolllPaper4in", ptns::kPrivate},
      {&CNVInkQueryMatching::GetInputBinName, 272, kSOk, u"RaarTrim", ptns::kPrivate},
      {&CNVInkQueryMatching::GetInputBinName, 15, kSOk, u"AutoSelect", ptns::kKeywords},
      {&CNVInkQueryMatching::GetInputBinName, 1, kEFail, nullptr, nullptr},
      {&CNVInkQueryMatching::GetInputBinName, 751, kEFail, nullptr, nullptr},
      {&CNVInkQueryMatching::GetOutputQualityName, 999, kSOk, u"AdvancedSetting", ptns::kPrivate},
      {&CNVInkQueryMatching::GetOutputQualityName, 0, kSOk, u"Level0", ptns::kPrivate},
      {&CNVInkQueryMatching::GetOutputQualityName, 10, kEFail, nullptr, nullptr},
      {&CNVInkQueryMatching::GetCollateName, 0, kSOk, u"Uncollated", ptns::kKeywords},
      {&CNVInkQueryMatching::GetCollateName, 1, kSOk, u"Collated", ptns::kKeywords},
      {&CNVInkQueryMatching::GetDestinationProfileName, 0, kSOk, u"DriverConfiguration", ptns::kKeywords},
      {&CNVInkQueryMatching::GetOrientationName, 4, kSOk, u"ReverseLandscape", ptns::kKeywords},
      {&CNVInkQueryMatching::GetOrientationName, 5, kEFail, nullptr, nullptr},
      {&CNVInkQueryMatching::GetBorderlessName, 1, kSOk, u"Borderless", ptns::kKeywords},
      {&CNVInkQueryMatching::GetBorderlessName, 2, kSOk, u"None", ptns::kKeywords},
      {&CNVInkQueryMatching::GetBorderlessName, 0, kEFail, nullptr, nullptr},
      {&CNVInkQueryMatching::GetBorderlessName, 3, kEFail, nullptr, nullptr},
      {&CNVInkQueryMatching::GetOutputColorName, 3, kSOk, u"AdvancedBlackAndWhite", ptns::kPrivate},
      {&CNVInkQueryMatching::GetMediaTypeName, 257, kSOk, u"Glossy", ptns::kPrivate},
      {&CNVInkQueryMatching::GetMediaTypeName, 276, kSOk, u"USSemiMatte", ptns::kPrivate},
      {&CNVInkQueryMatching::GetMediaTypeName, 750, kSOk, u"MediaOEM51", ptns::kPrivate},
      {&CNVInkQueryMatching::GetMediaTypeName, 3, kEFail, nullptr, nullptr},
      {&CNVInkQueryMatching::GetMediaSizeName, 280, kSOk, u"NorthAmerica4x6", ptns::kKeywords},
      {&CNVInkQueryMatching::GetMediaSizeName, 300, kSOk, u"PhotoAlbumCoverL", ptns::kPrivate},
      {&CNVInkQueryMatching::GetMediaSizeName, 378, kSOk, u"LongPaper420x1100", ptns::kPrivate},
      {&CNVInkQueryMatching::GetMediaSizeName, 470, kSOk, u"LongPaper17x44", ptns::kPrivate},
      {&CNVInkQueryMatching::GetMediaSizeName, 314, kSOk, u"Paper3.5x4.75in", ptns::kPrivate},
      {&CNVInkQueryMatching::GetMediaSizeName, 2, kEFail, nullptr, nullptr},
      {&CNVInkQueryMatching::GetSelectionTypeName, 1, kSOk, u"PickOne", ptns::kKeywords},
      {&CNVInkQueryMatching::GetConstrainedName, 4, kSOk, u"DeviceSettings", ptns::kKeywords},
      {&CNVInkQueryMatching::GetConstrainedName, 0, kEFail, nullptr, nullptr},
      {&CNVInkQueryMatching::GetFixRedEyeName, 1, kSOk, u"On", ptns::kKeywords},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.id);
    // Filled with other text first, so a lookup that reports success without writing both fields
    // is caught.
    NVInkKey key{u"before", u"before"};
    EXPECT_EQ((q.*c.name)(c.id, &key), c.result);
    if (c.result == kSOk) {
      EXPECT_EQ(key.name, c.expected);
      EXPECT_EQ(key.uri, c.uri);
    }
    // The null key is tried with every id in the list, so it must fail even where the id has a
    // row.
    EXPECT_EQ((q.*c.name)(c.id, nullptr), kEFail);
  }
}

// Runs the reverse direction, with ids that agree with the name lookups above, such as BinOEM1 and
// 700.
TEST(QueryMatching, IdLookupsCompareNameAndNamespace) {
  CNVInkQueryMatching q;
  // A value none of the expected results has, so a lookup that leaves id alone can be told from
  // one that writes it.
  std::int32_t id = -7;
  NVInkKey key{u"BinOEM1", ptns::kPrivate};
  EXPECT_EQ(q.GetInputBinId(&key, &id), kSOk);
  EXPECT_EQ(id, 700);
  // The right name in the wrong namespace is no match.
  key.uri = ptns::kKeywords;
  // Reset, because the successful lookup above left 700 in it.
  id = -7;
  EXPECT_EQ(q.GetInputBinId(&key, &id), kEFail);
  // A failed lookup must not touch the caller's id.
  EXPECT_EQ(id, -7);
  key = {u"None", ptns::kKeywords};
  EXPECT_EQ(q.GetBorderlessId(&key, &id), kSOk);
  EXPECT_EQ(id, 2);
  key = {u"Uncollated", ptns::kKeywords};
  EXPECT_EQ(q.GetCollateId(&key, &id), kSOk);
  EXPECT_EQ(id, 0);
  key = {u"System", ptns::kKeywords};
  EXPECT_EQ(q.GetColorManagementId(&key, &id), kSOk);
  EXPECT_EQ(id, 2);
  key = {u"Photographs", ptns::kKeywords};
  EXPECT_EQ(q.GetRenderingIntentId(&key, &id), kSOk);
  EXPECT_EQ(id, 2);
  key = {u"TwoSidedLongEdge", ptns::kKeywords};
  EXPECT_EQ(q.GetDuplexId(&key, &id), kSOk);
  EXPECT_EQ(id, 2);
  // A name no orientation row holds, so the first call fails in the table search and the next two
  // on their null arguments.
  key = {u"Unknown", ptns::kKeywords};
  EXPECT_EQ(q.GetOrientationId(&key, &id), kEFail);
  EXPECT_EQ(q.GetOrientationId(nullptr, &id), kEFail);
  EXPECT_EQ(q.GetOrientationId(&key, nullptr), kEFail);
}

// The positions and counts here are those of a build without ZEL_DRIVER_QUEUE, which has 16
// entries. With it the two-sided feature takes position 2 and the later ones move up by one.
TEST(QueryPrintTicket, KeywordListVersionsAndNamespaces) {
  CNVInkQueryPrintTicket q;
  EXPECT_EQ(q.FindKeyword(u"PageMediaSize", ptns::kKeywords), 6);
  EXPECT_EQ(q.FindKeyword(u"PageDevmodeSnapshot", ptns::kPrivate), 1);
  EXPECT_EQ(q.FindKeyword(u"PageImageableSize", ptns::kKeywords), 16);
  // A feature the list does not hold, followed by a listed name in the wrong namespace; both give
  // -1.
  EXPECT_EQ(q.FindKeyword(u"PageOutputColor", ptns::kKeywords), -1);
  EXPECT_EQ(q.FindKeyword(u"PageMediaSize", ptns::kPrivate), -1);
  EXPECT_EQ(q.FindKeyword(nullptr, ptns::kKeywords), -1);
  EXPECT_EQ(q.FindKeyword(u"PageMediaSize", nullptr), -1);

  // Starts with an entry in it to show that GetKeywords replaces the contents. With appending, the
  // size below would be 17.
  NVInkKeyList list{{u"stale", u"stale"}};
  ASSERT_EQ(q.GetKeywords(&list), kSOk);
  ASSERT_EQ(list.size(), 16u);
  // The three ways to the list have to agree: entry i by index, element i - 1 of the full list,
  // and the position found from its name and URI.
  for (std::int32_t i = 1; i <= 16; ++i) {
    NVInkKey key;
    ASSERT_EQ(q.GetKeyword(i, &key), kSOk);
    EXPECT_EQ(key, list[i - 1]);
    EXPECT_EQ(q.FindKeyword(key.name.c_str(), key.uri.c_str()), i);
  }
  // Element 11 is position 12, the first of the bidirectional entries.
  EXPECT_EQ(list[11], (NVInkKey{u"JobBPECalibrationDue", ptns::kBidiExtensions}));
  NVInkKey key;
  // Just outside both ends of the 1-based range.
  EXPECT_EQ(q.GetKeyword(0, &key), kEFail);
  EXPECT_EQ(q.GetKeyword(17, &key), kEFail);
  EXPECT_EQ(q.GetKeyword(1, nullptr), kEFail);
  EXPECT_EQ(q.GetKeywords(nullptr), kEFail);

  EXPECT_EQ(q.GetVersionCount(), 1);
  EXPECT_EQ(q.GetVersion(0), 1);
  // Versions count from 0, so with a single entry index 1 is already past the end.
  EXPECT_EQ(q.GetVersion(1), -1);
  EXPECT_EQ(q.GetVersion(-1), -1);
  EXPECT_EQ(q.GetHighestVersion(), 1);
  EXPECT_EQ(q.GetNamespaceCount(), 2);
  // Wrapped in a view so that the text is compared and not the pointers.
  EXPECT_EQ(std::u16string_view(q.GetNamespace(0)), ptns::kPrivate);
  EXPECT_EQ(std::u16string_view(q.GetNamespace(1)), ptns::kBidiExtensions);
  EXPECT_EQ(q.GetNamespace(2), nullptr);
  EXPECT_EQ(std::u16string_view(q.GetDeviceNamespace()), ptns::kPrivate);
  // Checks only the part of the namespace from /printschema on.
  EXPECT_EQ(std::u16string_view(ptns::kPrivate).substr(std::u16string_view(ptns::kPrivate).find(u"/printschema")),
            u"/printschema/inkjet/v200");
}

// The name decides first and the URI only breaks ties, so A with z sorts before B with a.
TEST(NVInkKey, OrdinalOrderByNameThenUri) {
  EXPECT_LT((NVInkKey{u"A", u"z"}), (NVInkKey{u"B", u"a"}));
  // A name that is the beginning of another sorts before it, whatever the URIs are.
  EXPECT_LT((NVInkKey{u"Page", u"x"}), (NVInkKey{u"PageA", u"a"}));
  EXPECT_LT((NVInkKey{u"Z", u"x"}), (NVInkKey{u"a", u"a"}));  // code units, not letters
  EXPECT_LT((NVInkKey{u"A", u"a"}), (NVInkKey{u"A", u"b"}));
  EXPECT_EQ((NVInkKey{u"A", u"a"}), (NVInkKey{u"A", u"a"}));
}

}  // namespace
