#include "mechdriver/fwupdate/fw_update_wrapper.h"

#include <gtest/gtest.h>

#include "common/module_path.h"
#include "mechdriver/fwupdate/pre_correct_data_file.h"
#include "mechdriver/fwupdate/tests/fw_update_test_support.h"
#include "platform/private_profile.h"
#include "testsupport/temp_root.h"

namespace {

using namespace fwtest;

class FWUpdateWrapper : public ::testing::Test {
 protected:
  void SetUp() override { SetZone("UTC0"); }

  std::u16string File(const std::string& name, const Bytes& b) {
    return U(WriteBytes(root_.path() / "files" / name, b));
  }
  int Build(const SFWUpdateInput& in, Bytes& out) {
    return BuildUpdateData(in, out, FixedClock(2016, 12, 9));
  }
  // The system's temporary folder and what it holds.
  fs::path Temporary() {
    char16_t folder[kZELPathChars] = {};
    EXPECT_EQ(ZELUtilGetTemporaryFolder(folder, false), 0);
    const fs::path p = zel::PathFromU16(folder);
    return p.has_filename() ? p : p.parent_path();  // without the trailing separator
  }
  std::vector<fs::path> TemporaryFiles() {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Temporary(), ec)) out.push_back(e.path());
    return out;
  }
  // Size, kind and address of the first correction part of a stream without
  // install programs: stream bytes 48 to 56.
  static Bytes CorrectionHead(const Bytes& s) {
    return s.size() >= 57 ? Bytes(s.begin() + 48, s.begin() + 57) : Bytes();
  }

  zel::test::TempRoot root_;
};

TEST_F(FWUpdateWrapper, InstallProgramAndDefaultPreCorrection) {
  auto prg = File("install.prg", {0xC3, 0x5A});
  auto c1 = File("correct.bin", {1, 2, 3, 4, 5, 6});
  SFWUpdateInput in;
  in.pInstallProgram1 = u"";
  in.pInstallProgram2 = prg.c_str();
  in.nBlockNumber = 3;
  in.pCorrectionFile1 = c1.c_str();
  in.pCorrectionFile2 = nullptr;
  Bytes out;
  ASSERT_EQ(Build(in, out), 0);
  // Body 6 + 1 + 19 + 4 = 30; the four zero bytes continue the correction
  // part (size 10) at (3 + 0x50) * 0x10000; sum 287 + 1 + 94 + 21 = 403.
  const Bytes want = Concat({kHeader9Dec2016,
                             {0x1E, 0, 0, 0},
                             {0x02, 0, 0, 0, 0xC3, 0x5A},
                             {0x01},
                             {0x0A, 0, 0, 0, 0x01, 0x00, 0x00, 0x53, 0x00},
                             {1, 2, 3, 4, 5, 6},
                             {0, 0, 0, 0},
                             {0x93, 0x01, 0, 0}});
  EXPECT_EQ(out, want);
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(FWUpdateWrapper, TargetBySlot) {
  auto c100 = File("c100.bin", Bytes(100, 0x11));
  auto c20 = File("c20.bin", Bytes(20, 0x22));
  struct Case {
    const char* name;
    SFWUpdateInput in;
    Bytes head;  // size, kind, address
    std::size_t size;
  };
  const Case cases[] = {
      {"first, default continuation", {.nBlockNumber = 3, .pCorrectionFile1 = c100.c_str()},
       {104, 0, 0, 0, 1, 0x00, 0x00, 0x53, 0x00}, 43 + 4 + 1 + 9 + 104 + 4},
      {"first, empty second", {.nBlockNumber = 3, .pCorrectionFile1 = c100.c_str(), .pCorrectionFile2 = u""},
       {104, 0, 0, 0, 1, 0x00, 0x00, 0x53, 0x00}, 43 + 4 + 1 + 9 + 104 + 4},
      {"first and second", {.nBlockNumber = 3, .pCorrectionFile1 = c100.c_str(), .pCorrectionFile2 = c20.c_str()},
       {120, 0, 0, 0, 1, 0x00, 0x00, 0x53, 0x00}, 43 + 4 + 1 + 9 + 120 + 4},
      {"block-addressed", {.nBlockNumber = 3, .pBlockDataFile = c20.c_str()},
       {20, 0, 0, 0, 1, 0x00, 0x00, 0x43, 0x00}, 43 + 4 + 1 + 9 + 20 + 4},
      {"fixed-address", {.nBlockNumber = 77, .pFixedDataFile = c20.c_str()},
       {20, 0, 0, 0, 2, 0x00, 0x00, 0x78, 0x00}, 43 + 4 + 1 + 9 + 20 + 4},
      {"first slot wins", {.nBlockNumber = 0, .pCorrectionFile1 = c20.c_str(), .pCorrectionFile2 = c20.c_str(),
                           .pBlockDataFile = c100.c_str(), .pFixedDataFile = c100.c_str()},
       {40, 0, 0, 0, 1, 0x00, 0x00, 0x50, 0x00}, 43 + 4 + 1 + 9 + 40 + 4},
      {"address in 32 bits", {.nBlockNumber = 0xFFB0, .pBlockDataFile = c20.c_str()},
       {20, 0, 0, 0, 1, 0x00, 0x00, 0xF0, 0xFF}, 43 + 4 + 1 + 9 + 20 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    ASSERT_EQ(Build(c.in, out), 0);
    EXPECT_EQ(out.size(), c.size);
    EXPECT_EQ(out[47], 1);  // correction flag
    EXPECT_EQ(CorrectionHead(out), c.head);
    EXPECT_TRUE(TemporaryFiles().empty());
  }
}

TEST_F(FWUpdateWrapper, RefusedInputLeavesOutputAlone) {
  auto good = File("good.bin", {1, 2, 3});
  auto empty = File("empty.bin", {});
  auto missing = U(root_.path() / "files" / "missing.bin");
  const fs::path huge = root_.path() / "files" / "huge.bin";
  WriteBytes(huge, {});
  fs::resize_file(huge, (std::uint64_t{1} << 32) + 1);  // sparse
  const auto huge16 = U(huge);
  struct Case {
    const char* name;
    SFWUpdateInput in;
    int want;
  };
  const Case cases[] = {
      {"no data slot", {.pInstallProgram1 = good.c_str(), .nBlockNumber = 3}, -1004},
      {"empty first correction path", {.pCorrectionFile1 = u""}, -1004},
      {"empty fixed-address path", {.pFixedDataFile = u""}, -1004},
      {"missing first correction", {.pCorrectionFile1 = missing.c_str()}, -1002},
      {"empty first correction", {.pCorrectionFile1 = empty.c_str()}, -1002},
      {"missing second correction", {.pCorrectionFile1 = good.c_str(), .pCorrectionFile2 = missing.c_str()}, -1002},
      {"missing block-addressed", {.pBlockDataFile = missing.c_str()}, -1002},
      {"oversize fixed-address", {.pFixedDataFile = huge16.c_str()}, -1002},
      {"oversize correction", {.pCorrectionFile1 = huge16.c_str()}, -1002},
      {"missing install program", {.pInstallProgram3 = missing.c_str(), .pFixedDataFile = good.c_str()}, -1002},
      {"empty install program", {.pInstallProgram1 = empty.c_str(), .pFixedDataFile = good.c_str()}, -1002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out = {0xEE};
    EXPECT_EQ(Build(c.in, out), c.want);
    EXPECT_EQ(out, Bytes{0xEE});
    EXPECT_TRUE(TemporaryFiles().empty());
  }
}

TEST_F(FWUpdateWrapper, NoDateCodeIsRefused) {
  auto good = File("good.bin", {1});
  SFWUpdateInput in{.pFixedDataFile = good.c_str()};
  Bytes out = {0xEE};
  EXPECT_EQ(BuildUpdateData(in, out, FixedClock(1999, 6, 1)), -1002);
  EXPECT_EQ(out, Bytes{0xEE});
}

TEST_F(FWUpdateWrapper, UnwritableTemporaryFolderIsReported) {
  // A file where the temporary folder belongs: the folder cannot be made.
  WriteBytes(Temporary(), {});
  auto good = File("good.bin", {1});
  SFWUpdateInput in{.pCorrectionFile1 = good.c_str()};
  Bytes out = {0xEE};
  EXPECT_NE(Build(in, out), 0);
  EXPECT_EQ(out, Bytes{0xEE});
  CPreCorrectDataFile pre;
  EXPECT_NE(pre.Create(), 0);
  std::u16string name = u"unchanged";
  EXPECT_EQ(pre.GetFileName(name), 0);
  EXPECT_EQ(name, u"unchanged");
}

TEST_F(FWUpdateWrapper, PreCorrectDataFileLifecycle) {
  std::u16string a, b;
  {
    CPreCorrectDataFile one, two;
    ASSERT_EQ(one.Create(), 0);
    ASSERT_EQ(two.Create(), 0);
    ASSERT_EQ(one.GetFileName(a), 0);
    ASSERT_EQ(two.GetFileName(b), 0);
    EXPECT_NE(a, b);
    const fs::path pa = zel::PathFromU16(a);
    EXPECT_EQ(pa.parent_path(), Temporary());
    EXPECT_EQ(pa.filename().string().size(), 36u);  // UUID text, no extension
    EXPECT_EQ(zel::test::ReadFile(pa), std::string(4, '\0'));
    EXPECT_EQ(TemporaryFiles().size(), 2u);  // no partial files beside them
    ASSERT_EQ(one.Delete(), 0);
    EXPECT_FALSE(fs::exists(pa));
    EXPECT_EQ(one.Delete(), 0);
  }
  EXPECT_TRUE(TemporaryFiles().empty());  // the other went with its object
}

}  // namespace
