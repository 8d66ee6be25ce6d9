#include "mechdriver/fwupdate/fw_update_data.h"

#include <gtest/gtest.h>

#include "mechdriver/fwupdate/fw_update_maker.h"
#include "mechdriver/fwupdate/tests/fw_update_test_support.h"
#include "testsupport/temp_root.h"

namespace {

using namespace fwtest;

class FWUpdateModel : public ::testing::Test {
 protected:
  void SetUp() override { SetZone("UTC0"); }

  // A maker dated 9 December 2016 for the R43KX7209 board.
  FWUpdateMaker& Maker() {
    if (!maker_) {
      maker_ = std::make_unique<FWUpdateMaker>(FixedClock(2016, 12, 9));
      EXPECT_EQ(maker_->Init(board_), FWUPDATE_OK);
    }
    return *maker_;
  }
  Bytes Stream() {
    const std::uint8_t* p = Maker().GetStreamData();
    return p ? Bytes(p, p + Maker().GetStreamSize()) : Bytes();
  }
  std::u16string File(const std::string& name, const Bytes& b) {
    return U(WriteBytes(root_.path() / name, b));
  }

  zel::test::TempRoot root_;
  CFWUpdateR43KX7209 board_;
  std::unique_ptr<FWUpdateMaker> maker_;
};

TEST_F(FWUpdateModel, OneCorrectionFile) {
  auto f = File("c.bin", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  ASSERT_EQ(Maker().AddCorrectionDataKind1(f.c_str(), 0x500000), FWUPDATE_OK);
  // Body 1 + 19 + 4; sum 1 + 0x0A + 1 + 0x50 + 55 = 147.
  const Bytes want = Concat({kHeader9Dec2016,
                             {0x18, 0, 0, 0},
                             {0x01},
                             {0x0A, 0, 0, 0, 0x01, 0x00, 0x00, 0x50, 0x00},
                             {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                             {0x93, 0, 0, 0}});
  EXPECT_EQ(Stream(), want);
}

TEST_F(FWUpdateModel, InstallProgramsAndContinuedCorrection) {
  auto a = File("a.prg", {0xAA, 0xBB, 0xCC});
  auto b = File("Programm-ü 写真.prg", {0x01, 0x02});
  auto c1 = File("c1.bin", {0x10, 0x20, 0x30});
  auto c2 = File("c2.bin", {0xFF, 0xFE});
  ASSERT_EQ(Maker().AddInstallProgram(a.c_str()), FWUPDATE_OK);
  ASSERT_EQ(Maker().AddInstallProgram(b.c_str()), FWUPDATE_OK);
  ASSERT_EQ(Maker().AddCorrectionDataKind1(c1.c_str(), 0x530000), FWUPDATE_OK);
  // A continuation: its address and kind are not used.
  ASSERT_EQ(Maker().AddCorrectionDataKind2(c2.c_str(), 0x12345678), FWUPDATE_OK);
  // Body 7 + 6 + 1 + 14 + 4 = 32; sum 564 + 5 + 1 + 89 + 96 + 509 = 1264.
  const Bytes want = Concat({kHeader9Dec2016,
                             {0x20, 0, 0, 0},
                             {0x03, 0, 0, 0, 0xAA, 0xBB, 0xCC},
                             {0x02, 0, 0, 0, 0x01, 0x02},
                             {0x01},
                             {0x05, 0, 0, 0, 0x01, 0x00, 0x00, 0x53, 0x00, 0x10, 0x20, 0x30},
                             {0xFF, 0xFE},
                             {0xF0, 0x04, 0, 0}});
  EXPECT_EQ(Stream(), want);
}

TEST_F(FWUpdateModel, InstallProgramOnlyHasFlagZero) {
  auto a = File("a.prg", {0x7F});
  ASSERT_EQ(Maker().AddInstallProgram(a.c_str()), FWUPDATE_OK);
  const Bytes want = Concat({kHeader9Dec2016, {0x0A, 0, 0, 0}, {0x01, 0, 0, 0, 0x7F}, {0x00},
                             {0x80, 0, 0, 0}});
  EXPECT_EQ(Stream(), want);
}

TEST_F(FWUpdateModel, ByteSumWrapsAt32Bits) {
  // 17 MiB of 0xFF: 17 * 2^20 * 255 overflows 32 bits.
  const std::size_t n = 17u << 20;
  auto big = File("big.bin", Bytes(n, 0xFF));
  ASSERT_EQ(Maker().AddCorrectionDataKind2(big.c_str(), 0x780000), FWUPDATE_OK);
  const Bytes s = Stream();
  ASSERT_EQ(s.size(), 43 + 4 + 1 + 9 + n + 4);
  const std::uint64_t sum = 1 + (0x11 + 0x02 + 0x78) + std::uint64_t{n} * 0xFF;  // flag, size, kind, address
  const auto word = static_cast<std::uint32_t>(sum);
  const Bytes tail(s.end() - 4, s.end());
  EXPECT_EQ(tail, (Bytes{std::uint8_t(word), std::uint8_t(word >> 8), std::uint8_t(word >> 16),
                         std::uint8_t(word >> 24)}));
  EXPECT_EQ(Bytes(s.begin() + 48, s.begin() + 57),
            (Bytes{0x00, 0x00, 0x10, 0x01, 0x02, 0x00, 0x00, 0x78, 0x00}));
}

TEST_F(FWUpdateModel, FilesThatCannotBeTakenAddNothing) {
  auto empty = File("empty.bin", {});
  fs::create_directories(root_.path() / "dir");
  // Larger than a 32-bit size can say; sparse, so it takes no disk space.
  const fs::path huge = root_.path() / "huge.bin";
  WriteBytes(huge, {});
  fs::resize_file(huge, (std::uint64_t{1} << 32) + 1);
  const std::u16string refused[] = {empty, U(root_.path() / "missing.bin"),
                                    U(root_.path() / "dir"), U(huge), u""};
  for (const auto& p : refused) {
    SCOPED_TRACE(zel::ToUtf8(p));
    EXPECT_EQ(Maker().AddInstallProgram(p.c_str()), FWUPDATE_FILE_EMPTY);
    EXPECT_EQ(Maker().AddCorrectionDataKind1(p.c_str(), 0x500000), FWUPDATE_FILE_EMPTY);
  }
  EXPECT_EQ(Maker().AddInstallProgram(nullptr), FWUPDATE_FILE_EMPTY);
  // Nothing was added: flag 0, body 5, sum 0.
  EXPECT_EQ(Stream(), Concat({kHeader9Dec2016, {0x05, 0, 0, 0}, {0x00}, {0, 0, 0, 0}}));
}

TEST_F(FWUpdateModel, StreamIsBuiltOnce) {
  auto a = File("a.prg", {0x7F});
  auto c = File("c.bin", {0x01});
  ASSERT_EQ(Maker().AddInstallProgram(a.c_str()), FWUPDATE_OK);
  const Bytes first = Stream();
  ASSERT_EQ(Maker().AddCorrectionDataKind1(c.c_str(), 0x500000), FWUPDATE_OK);
  EXPECT_EQ(Stream(), first);
}

TEST_F(FWUpdateModel, NoDateCodeGivesNoStream) {
  FWUpdateMaker maker(FixedClock(1999, 12, 31));
  EXPECT_EQ(maker.Init(board_), FWUPDATE_NO_DATE_CODE);
  EXPECT_EQ(maker.GetStreamData(), nullptr);
  EXPECT_EQ(maker.GetStreamSize(), 0u);

  CFWUpdateData data;
  EXPECT_EQ(data.Init(board_, nullptr), FWUPDATE_NO_DATE_CODE);
  EXPECT_TRUE(data.GetStream().empty());
}

TEST(FWUpdateDateCode, Digits) {
  struct Case {
    int y, m, d;
    const char* want;
  };
  for (const Case& c : {Case{2016, 12, 9, "K00910C\n"}, Case{2016, 4, 5, "K005104\n"},
                        Case{2000, 1, 1, "K00101\n"}, Case{2015, 10, 31, "K031FA\n"},
                        Case{2031, 11, 20, "K0201FB\n"}, Case{1999, 12, 31, ""},
                        Case{2016, 13, 1, ""}, Case{2016, 1, 0, ""}}) {
    EXPECT_EQ(MakeFWUpdateDateCode(c.y, c.m, c.d), c.want) << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST(FWUpdateDateCode, HeaderTakesLocalDate) {
  // 8 December 2016, 20:00 UTC is already 9 December in Tokyo.
  SetZone("JST-9");
  CFWUpdateR43KX7209 board;
  FWUpdateMaker maker(FixedClock(2016, 12, 8, 20));
  ASSERT_EQ(maker.Init(board), FWUPDATE_OK);
  const std::uint8_t* s = maker.GetStreamData();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s) + 26, 6), "K00910");
  SetZone("UTC0");
}

TEST(FWUpdateBoard, R43KX7209) {
  CFWUpdateR43KX7209 board;
  const IFWUpdatePrinter& any = board;
  EXPECT_EQ(Bytes(any.GetCommandPrefix(), any.GetCommandPrefix() + 10),
            (Bytes{0x1B, 0x7C, 0x01, 0x05, 0x00, 0x55, 0x50, 0x44, 0x01, 0x00}));
  EXPECT_EQ(std::string(any.GetBoardName(), 16), std::string("R43KX7209\0\0\0\0\0\0\0", 16));
  EXPECT_EQ(board.GetKind(), 6);
}

}  // namespace
