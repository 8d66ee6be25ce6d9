// OrderFiles64 as its callers meet it: loaded at run time, every function
// bound by name (or by ordinal), records exchanged as whole blocks.
#include "orderfiles/order_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/adapter_info.h"
#include "common/module_path.h"
#include "common/registry_string.h"
#include "orderfiles/order_files_binding.h"
#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }

fs::path LibraryPath() { return zel::test::LibDir() / "libOrderFiles64.so"; }

class OrderFiles64 : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = zel::LoadedModule(LibraryPath());
    ASSERT_TRUE(module_.Loaded()) << zel::LastModuleError();
    const char* missing = "";
    ASSERT_TRUE(BindOrderFilesFunctions(module_, &f_, &missing)) << missing << ": " << zel::LastModuleError();
  }

  zel::test::StagedRoot root_;
  zel::LoadedModule module_;
  OrderFilesFunctions f_;
};

SZELProductInfo ProductRecord() {
  SZELProductInfo r{};
  r.nStructureVersion = kZELPrintRecordVersion;
  zel::U16Copy(r.strProductID, 64, u"ignored-by-keep-id");
  r.nOrderID = 31;
  r.ePaperKind = 1;
  r.nPaperType = 4;
  r.stPaperSize = {2400, 1800};
  r.stPaperSizeMilli = {203, 152};
  r.ePaperSourceNo = 0;
  r.eMagazineID = 3;
  r.nSenderIP = static_cast<int32_t>(0x0A000005u);
  r.ePrintQuality = 1;
  r.nBrightness = 2;
  r.nContrast = -2;
  r.nSaturation = 1;
  r.stColorCalibration = {1, 2, 3};
  r.nPrintCount = 2;
  zel::U16Copy(r.strBackPrint1, 128, u"Order 31");
  r.eColorCorrectionType = 3;
  r.nResolution = 300;
  r.bBorderless = 0;
  return r;
}

SZELPageInfo PageRecord(int page_no, bool last) {
  SZELPageInfo r{};
  r.nStructureVersion = kZELPrintRecordVersion;
  r.stBandRect = {0, 0, 2399, 1799};
  r.stClipRect = {0, 0, 2399, 1799};
  r.stImageSize = {2400, 1800};
  r.nColorDepth = 24;
  r.eColorModel = 0;
  r.nPrintCount = page_no;
  r.nPageNo = page_no;
  zel::U16Copy(r.strBackPrint1, 128, u"page " + zel::ToUtf16(std::to_string(page_no)));
  r.bEndPage = last ? 1 : 0;
  r.nResolution = 300;
  r.eRotateAngle = 90 * page_no;
  r.eFittingType = 1;
  return r;
}

TEST_F(OrderFiles64, ProductAndPagesRoundTripThroughFiles) {
  // Where the despool renderer writes them.
  char16_t temporary[kZELPathChars];
  ASSERT_EQ(f_.UtilGetTemporaryFolder(temporary, true), 0);
  fs::path folder = zel::PathFromU16(temporary);

  // Writer: a product named by a new UUID and three pages.
  ZELOrderHandle product = f_.InitProduct(1);
  ASSERT_NE(product, nullptr);
  SZELProductInfo written;
  ASSERT_EQ(f_.GetProductInfo(product, &written), 0);
  std::u16string id(written.strProductID);
  ASSERT_EQ(id.size(), 36u);
  const SZELProductInfo sent = ProductRecord();
  ASSERT_EQ(f_.SetProductInfo(product, &sent, true), 0);
  ASSERT_EQ(f_.GetProductInfo(product, &written), 0);
  EXPECT_EQ(std::u16string(written.strProductID), id);
  fs::path product_file = folder / (zel::ToUtf8(id) + ".pdct");
  ASSERT_EQ(f_.SerializeProduct(product, U(product_file).c_str()), 0);

  std::vector<fs::path> page_files;
  std::vector<SZELPageInfo> pages_written;
  for (int n = 1; n <= 3; ++n) {
    ZELOrderHandle page = f_.InitPage();
    ASSERT_NE(page, nullptr);
    SZELPageInfo rec = PageRecord(n, n == 3);
    ASSERT_EQ(f_.SetPageInfo(page, &rec), 0);
    char16_t name[kZELPageFileNameChars];
    ASSERT_EQ(f_.GeneratePageInfoFileName(id.c_str(), 0, n, n == 3, name), 0);
    page_files.push_back(folder / zel::ToUtf8(name));
    ASSERT_EQ(f_.SerializePage(page, U(page_files.back()).c_str()), 0);
    pages_written.push_back(rec);
    EXPECT_EQ(f_.DestroyPage(page), 0);
  }
  EXPECT_EQ(f_.DestroyProduct(product), 0);

  // The product file: UTF-16 ini, section ProductInfo, then the End mark.
  EXPECT_EQ(zel::test::ReadFile(product_file).substr(0, 2), std::string("\xFF\xFE"));
  EXPECT_EQ(zel::ProfileSections(product_file),
            (std::vector<std::u16string>{u"ProductInfo", u"FileInfo"}));
  EXPECT_EQ(zel::ProfileGet(product_file, u"ProductInfo", u"ProductID"), id);
  EXPECT_EQ(zel::ProfileGet(product_file, u"FileInfo", u"End"), u"1");
  EXPECT_EQ(page_files.back().filename().string(), zel::ToUtf8(id) + "_3_End.imf");

  // Reader: fresh objects give the same records.
  ZELOrderHandle read_product = f_.InitProduct(0);
  ASSERT_EQ(f_.ParseProduct(read_product, U(product_file).c_str()), 0);
  SZELProductInfo read;
  ASSERT_EQ(f_.GetProductInfo(read_product, &read), 0);
  EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0);
  f_.DestroyProduct(read_product);

  for (std::size_t i = 0; i < page_files.size(); ++i) {
    char16_t pid[64];
    int page_no = 0;
    bool last = false;
    ZELOrderHandle page = f_.InitPage();
    ASSERT_EQ(f_.ParseProductIDFromPageFileName(page, U(page_files[i].filename()).c_str(), pid,
                                                &page_no, &last),
              0);
    EXPECT_EQ(std::u16string(pid), id);
    EXPECT_EQ(page_no, static_cast<int>(i + 1));
    EXPECT_EQ(last, i == 2);
    ASSERT_EQ(f_.ParsePage(page, U(page_files[i]).c_str()), 0);
    SZELPageInfo rec;
    ASSERT_EQ(f_.GetPageInfo(page, &rec), 0);
    EXPECT_EQ(std::memcmp(&rec, &pages_written[i], sizeof rec), 0) << i;
    f_.DestroyPage(page);
  }
}

TEST_F(OrderFiles64, NullHandlesAreRefused) {
  SZELProductInfo product{};
  SZELPageInfo page{};
  fs::path file = root_.path() / "x.pdct";
  EXPECT_EQ(f_.ParseProduct(nullptr, U(file).c_str()), -1004);
  EXPECT_EQ(f_.SerializeProduct(nullptr, U(file).c_str()), -1004);
  EXPECT_EQ(f_.GetProductInfo(nullptr, &product), -1004);
  EXPECT_EQ(f_.SetProductInfo(nullptr, &product, false), -1004);
  EXPECT_EQ(f_.ParsePage(nullptr, U(file).c_str()), -1004);
  EXPECT_EQ(f_.SerializePage(nullptr, U(file).c_str()), -1004);
  EXPECT_EQ(f_.GetPageInfo(nullptr, &page), -1004);
  EXPECT_EQ(f_.SetPageInfo(nullptr, &page), -1004);
  EXPECT_EQ(f_.DestroyProduct(nullptr), 0);
  EXPECT_EQ(f_.DestroyPage(nullptr), 0);
  char16_t id[64];
  int no = 0;
  bool last = false;
  EXPECT_EQ(f_.ParseProductIDFromPageFileName(nullptr, u"A_1.imf", id, &no, &last), -1004);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(OrderFiles64, HandleOfTheOtherKindIsRefused) {
  ZELOrderHandle product = f_.InitProduct(0);
  ZELOrderHandle page = f_.InitPage();
  fs::path file = root_.path() / "x.imf";

  // A 620-byte buffer must never receive a 748-byte record.
  struct Guarded {
    SZELPageInfo rec;
    unsigned char fence[128];
  } out;
  std::memset(&out, 0xCC, sizeof out);
  EXPECT_EQ(f_.GetPageInfo(product, &out.rec), -1004);
  for (unsigned char b : out.fence) ASSERT_EQ(b, 0xCC);
  SZELPageInfo page_rec{};
  EXPECT_EQ(f_.SetPageInfo(product, &page_rec), -1004);
  EXPECT_EQ(f_.ParsePage(product, U(file).c_str()), -1004);
  EXPECT_EQ(f_.SerializePage(product, U(file).c_str()), -1004);

  SZELProductInfo product_rec{};
  EXPECT_EQ(f_.GetProductInfo(page, &product_rec), -1004);
  EXPECT_EQ(f_.SetProductInfo(page, &product_rec, false), -1004);
  EXPECT_EQ(f_.ParseProduct(page, U(file).c_str()), -1004);
  EXPECT_EQ(f_.SerializeProduct(page, U(file).c_str()), -1004);
  EXPECT_FALSE(fs::exists(file));

  EXPECT_EQ(f_.DestroyProduct(product), 0);
  EXPECT_EQ(f_.DestroyPage(page), 0);
}

TEST_F(OrderFiles64, MissingFileIsAReadError) {
  ZELOrderHandle product = f_.InitProduct(0);
  SZELProductInfo before;
  ASSERT_EQ(f_.GetProductInfo(product, &before), 0);
  EXPECT_EQ(f_.ParseProduct(product, U(root_.path() / "none.pdct").c_str()), -1002);
  SZELProductInfo after;
  ASSERT_EQ(f_.GetProductInfo(product, &after), 0);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  f_.DestroyProduct(product);
}

// A line break in a back-print text would end its line early, and a text
// that carries a completion mark would let a waiting reader take the file
// before the writer has finished. Such records are refused with nothing
// written: no new file, an existing one unchanged.
TEST_F(OrderFiles64, BackPrintTextsWithLineBreaksAreRefusedBeforeAnythingIsWritten) {
  const std::u16string texts[] = {u"one\ntwo", u"one\r\ntwo", u"one\rtwo",
                                  u"x\r\n[FileInfo]\r\nEnd=1\r\n[ProductInfo]"};
  ZELOrderHandle product = f_.InitProduct(0);
  ZELOrderHandle page = f_.InitPage();
  fs::path kept_product = root_.path() / "kept.pdct";
  fs::path kept_page = root_.path() / "kept.imf";
  SZELProductInfo good_product = ProductRecord();
  ASSERT_EQ(f_.SetProductInfo(product, &good_product, false), 0);
  ASSERT_EQ(f_.SerializeProduct(product, U(kept_product).c_str()), 0);
  SZELPageInfo good_page = PageRecord(1, true);
  ASSERT_EQ(f_.SetPageInfo(page, &good_page), 0);
  ASSERT_EQ(f_.SerializePage(page, U(kept_page).c_str()), 0);
  const std::string product_bytes = zel::test::ReadFile(kept_product);
  const std::string page_bytes = zel::test::ReadFile(kept_page);

  for (const auto& text : texts) {
    for (int line = 1; line <= 2; ++line) {
      SCOPED_TRACE(zel::ToUtf8(text) + " in line " + std::to_string(line));
      SZELProductInfo p = ProductRecord();
      zel::U16Copy(line == 1 ? p.strBackPrint1 : p.strBackPrint2, 128, text);
      ASSERT_EQ(f_.SetProductInfo(product, &p, false), 0);
      fs::path fresh = root_.path() / "fresh.pdct";
      EXPECT_EQ(f_.SerializeProduct(product, U(fresh).c_str()), -1004);
      EXPECT_FALSE(fs::exists(fresh));
      EXPECT_EQ(f_.SerializeProduct(product, U(kept_product).c_str()), -1004);
      EXPECT_EQ(zel::test::ReadFile(kept_product), product_bytes);

      SZELPageInfo g = PageRecord(1, true);
      zel::U16Copy(line == 1 ? g.strBackPrint1 : g.strBackPrint2, 128, text);
      ASSERT_EQ(f_.SetPageInfo(page, &g), 0);
      fs::path fresh_page = root_.path() / "fresh.imf";
      EXPECT_EQ(f_.SerializePage(page, U(fresh_page).c_str()), -1004);
      EXPECT_FALSE(fs::exists(fresh_page));
      EXPECT_EQ(f_.SerializePage(page, U(kept_page).c_str()), -1004);
      EXPECT_EQ(zel::test::ReadFile(kept_page), page_bytes);
    }
  }
  f_.DestroyProduct(product);
  f_.DestroyPage(page);
}

// A file from elsewhere may carry a lone carriage return inside a text. The
// text ends there, as its line would, so the record that reads is one that
// can be written back and reads back the same.
TEST_F(OrderFiles64, TextsEndAtALoneCarriageReturn) {
  struct Case {
    std::string value;
    std::u16string text;
  };
  const Case cases[] = {{"one\rtwo=2", u"one"}, {"\rtwo", u""}, {"one\r", u"one"}, {"a \r\rb", u"a "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const fs::path product_file = root_.path() / "in.pdct";
    zel::test::WriteFile(product_file, "[ProductInfo]\r\nVersion=262144\r\nProductID=6f1c2a4e-0b1d-4c55-9a7e\r\n"
                                       "BackPrint1=" + c.value + "\r\nBackPrint2=" + c.value +
                                       "\r\n[FileInfo]\r\nEnd=1\r\n");
    ZELOrderHandle product = f_.InitProduct(0);
    ASSERT_EQ(f_.ParseProduct(product, U(product_file).c_str()), 0);
    SZELProductInfo read{};
    ASSERT_EQ(f_.GetProductInfo(product, &read), 0);
    EXPECT_EQ(zel::U16Field(read.strBackPrint1, 128), c.text);
    EXPECT_EQ(zel::U16Field(read.strBackPrint2, 128), c.text);
    const fs::path product_copy = root_.path() / "out.pdct";
    ASSERT_EQ(f_.SerializeProduct(product, U(product_copy).c_str()), 0);
    ZELOrderHandle again = f_.InitProduct(0);
    SZELProductInfo back{};
    ASSERT_EQ(f_.ParseProduct(again, U(product_copy).c_str()), 0);
    ASSERT_EQ(f_.GetProductInfo(again, &back), 0);
    EXPECT_EQ(std::memcmp(&read, &back, sizeof back), 0);
    f_.DestroyProduct(again);
    f_.DestroyProduct(product);

    const fs::path page_file = root_.path() / "in.imf";
    zel::test::WriteFile(page_file, "[PageInfo]\r\nPageNo=1\r\nBackPrint1=" + c.value + "\r\nBackPrint2=" + c.value +
                                        "\r\n[FileInfo]\r\nEnd=1\r\n");
    ZELOrderHandle page = f_.InitPage();
    ASSERT_EQ(f_.ParsePage(page, U(page_file).c_str()), 0);
    SZELPageInfo page_read{};
    ASSERT_EQ(f_.GetPageInfo(page, &page_read), 0);
    EXPECT_EQ(zel::U16Field(page_read.strBackPrint1, 128), c.text);
    EXPECT_EQ(zel::U16Field(page_read.strBackPrint2, 128), c.text);
    const fs::path page_copy = root_.path() / "out.imf";
    ASSERT_EQ(f_.SerializePage(page, U(page_copy).c_str()), 0);
    ZELOrderHandle page_again = f_.InitPage();
    SZELPageInfo page_back{};
    ASSERT_EQ(f_.ParsePage(page_again, U(page_copy).c_str()), 0);
    ASSERT_EQ(f_.GetPageInfo(page_again, &page_back), 0);
    EXPECT_EQ(std::memcmp(&page_read, &page_back, sizeof page_back), 0);
    f_.DestroyPage(page_again);
    f_.DestroyPage(page);
  }
}

// A caller binds all sixteen or none: a library without them leaves every
// function null and names the first one missing.
TEST_F(OrderFiles64, ALibraryWithoutTheFunctionsBindsNone) {
  const zel::LoadedModule other(zel::test::LibDir() / "libFakeDotScreen.so");
  ASSERT_TRUE(other.Loaded()) << zel::LastModuleError();
  OrderFilesFunctions bound = f_;
  const char* missing = "";
  EXPECT_FALSE(BindOrderFilesFunctions(other, &bound, &missing));
  EXPECT_STREQ(missing, "InitProduct");
  EXPECT_EQ(bound.InitProduct, nullptr);
  EXPECT_EQ(bound.DestroyPage, nullptr);
  EXPECT_EQ(bound.UtilGetTemporaryFolder, nullptr);
}

TEST_F(OrderFiles64, FunctionsAreFoundByOrdinal) {
  const std::vector<std::pair<unsigned, const char*>> ordinals = {
      {1, "InitProduct"},
      {2, "ParseProduct"},
      {3, "SerializeProduct"},
      {4, "GetProductInfo"},
      {5, "SetProductInfo"},
      {6, "DestroyProduct"},
      {7, "InitPage"},
      {8, "ParsePage"},
      {9, "SerializePage"},
      {10, "GetPageInfo"},
      {11, "SetPageInfo"},
      {12, "DestroyPage"},
      {13, "GeneratePageInfoFileName"},
      {14, "ParseProductIDFromPageFileName"}};
  for (const auto& [ordinal, name] : ordinals) {
    void* by_ordinal = zel::GetModuleSymbolByOrdinal(module_.Handle(), ordinal);
    ASSERT_NE(by_ordinal, nullptr) << ordinal;
    EXPECT_EQ(by_ordinal, zel::GetModuleSymbol(module_.Handle(), name)) << name;
  }
  for (unsigned unused : {0u, 15u, 19u, 22u})
    EXPECT_EQ(zel::GetModuleSymbolByOrdinal(module_.Handle(), unused), nullptr) << unused;

  auto init = module_.Function<PFN_InitProduct>(1u);
  auto destroy = module_.Function<PFN_DestroyProduct>(6u);
  ZELOrderHandle product = init(0);
  ASSERT_NE(product, nullptr);
  EXPECT_EQ(destroy(product), 0);
}

struct InstallCase {
  const char16_t* install_option;
  bool control_pc;
};

void PrintTo(const InstallCase& c, std::ostream* os) { *os << zel::ToUtf8(c.install_option); }

class OrderFiles64Address : public OrderFiles64,
                            public ::testing::WithParamInterface<InstallCase> {};

// A control PC reports its adapter's address and never the loopback one;
// any other computer reports 127.0.0.1.
TEST_P(OrderFiles64Address, DependsOnTheInstallationKind) {
  ASSERT_EQ(
      ZELUtilWriteRegistryString(kZELInstallerKey, u"InstallOption", GetParam().install_option, 0),
      0);
  unsigned int address = f_.UtilGetIPAddress();
  if (GetParam().control_pc) {
    EXPECT_NE(address, 0x7F000001u);
    EXPECT_EQ(address, ZELUtilGetLocalIPAddress());
  } else {
    EXPECT_EQ(address, 2130706433u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderFiles64Address,
                         ::testing::Values(InstallCase{u"10", false}, InstallCase{u"11", true},
                                           InstallCase{u"12", true}, InstallCase{u"13", false}));

TEST_F(OrderFiles64, TemporaryFolderIsMadeOnlyWhenAsked) {
  char16_t expected[kZELPathChars];
  ASSERT_EQ(ZELUtilGetAppDataPath(ZELAppDataID_Temporary, expected), 0);
  fs::path folder = zel::PathFromU16(expected);
  fs::remove_all(folder);

  char16_t path[kZELPathChars];
  ASSERT_EQ(f_.UtilGetTemporaryFolder(path, false), 0);
  EXPECT_EQ(std::u16string(path), std::u16string(expected));
  EXPECT_FALSE(fs::exists(folder));
  ASSERT_EQ(f_.UtilGetTemporaryFolder(path, true), 0);
  EXPECT_TRUE(fs::is_directory(folder));

  // A data root that cannot hold folders.
  fs::remove_all(root_.DataFolder());
  zel::test::WriteFile(root_.DataFolder(), "a file");
  EXPECT_EQ(f_.UtilGetTemporaryFolder(path, true), -1001);
}

}  // namespace
