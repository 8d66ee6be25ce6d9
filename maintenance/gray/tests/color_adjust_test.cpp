// The gray setting model, its tables and its colour information file over
// the staged PhotoTune library; the file read back by Python.
#include "maintenance/gray/color_adjust.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "maintenance/gray/dll_gray.h"
#include "maintenance/gray/rgb_image.h"
#include "maintenance/gray/serializer.h"
#include "platform/process.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
using namespace ZELGray;
using V = std::vector<std::int32_t>;

namespace {

TEST(ColorAdjust, PatternsGiveTheTablesValues) {
  struct Case {
    int direction, amount;
    std::int32_t red, green, blue;
  };
  // Each value is the direction's sign for that channel times the amount: GC with 3 gives -3, 3,
  // 0. Direction 0 has no sign, so its amount 5 changes nothing.
  for (const Case c : {Case{0, 5, 0, 0, 0}, Case{6, 3, -3, 3, 0}, Case{2, 2, 2, 0, -2}, Case{12, 4, 4, -4, 0},
                       Case{9, 5, 0, 0, 5}}) {
    CColorAdjust model;
    model.SetBalancePattern(c.direction, c.amount);
    EXPECT_EQ((V{model.GetRed(), model.GetGreen(), model.GetBlue()}), (V{c.red, c.green, c.blue}))
        << kDirections[c.direction].label << " " << c.amount;
  }
  CColorAdjust model;
  model.SetBalancePattern(1, 2);
  // Unlike SetBalancePattern, which replaces the balance, this adds to it: 2, 0, 0 and 0, -1, 1
  // make 2, -1, 1.
  model.AddBalancePattern(10, 1);  // BM adds 0, -1, +1
  EXPECT_EQ((V{model.GetRed(), model.GetGreen(), model.GetBlue()}), (V{2, -1, 1}));
  // As a signed byte 200 is 200 - 256 = -56. The model hands it back as it is, without limiting it
  // to the amounts the patterns use.
  model.SetBalance(static_cast<std::int8_t>(200), 0, 0);
  EXPECT_EQ(model.GetRed(), -56);
  model.SetDensity(-4);
  EXPECT_EQ(model.GetDensity(), -4);
}

TEST(ColorAdjust, GradationIsClampedAndLaidOutByColumn) {
  CColorAdjust model;
  // With no gradation set the level lists are empty, which is not the same as three levels of 0.
  EXPECT_TRUE(model.GetInputLevelsRed().empty());
  EXPECT_TRUE(model.GetOutputLevelsBlue().empty());
  // Direction 1 is R: red's output would be 250 + 10 = 260 and stops at 255, while green and blue
  // stay at the input level 250.
  model.SetGradationPattern(1, 10, 250, 0, 0, 128, 0, 0, 191);
  EXPECT_EQ(model.GetInputLevelsRed(), (V{250, 128, 191}));
  EXPECT_EQ(model.GetOutputLevelsRed(), (V{255, 128, 191}));
  EXPECT_EQ(model.GetOutputLevelsGreen(), (V{250, 128, 191}));
  EXPECT_EQ(model.GetOutputLevelsBlue(), (V{250, 128, 191}));
  // Columns 0 to 2 are the inputs of P1 to P3 and 3 to 5 their outputs, so column 4 is P2's
  // output. The three values are red, green and blue, each clamped to 0 to 255.
  model.SetGradationColumn(4, -3, 300, 128);
  EXPECT_EQ(model.GetOutputLevelsRed()[1], 0);
  EXPECT_EQ(model.GetOutputLevelsGreen()[1], 255);
  EXPECT_EQ(model.GetOutputLevelsBlue()[1], 128);
  // A column outside 0 to 5 is ignored; the input levels read next are still those set before.
  model.SetGradationColumn(6, 1, 1, 1);  // no such column
  model.SetGradationColumn(-1, 1, 1, 1);
  EXPECT_EQ(model.GetInputLevelsGreen(), (V{250, 128, 191}));
  // P2 with RY and amount 4 around level 128.
  model.SetGradationPattern(0, 0, 64, 2, 4, 128, 0, 0, 191);
  EXPECT_EQ((V{model.GetOutputLevelsRed()[1], model.GetOutputLevelsGreen()[1], model.GetOutputLevelsBlue()[1]}),
            (V{132, 128, 124}));
  model.ClearGradation();
  EXPECT_TRUE(model.GetInputLevelsRed().empty());
}

TEST(ColorAdjust, PercentAndLevelConversions) {
  // A percent is scaled by 2.55 and rounded: 49 gives 124.95 and so 125, 75 gives 191.25 and so
  // 191. 150 is held at 255.
  for (const auto& [percent, level] : std::vector<std::pair<int, int>>{{25, 64}, {50, 128}, {75, 191}, {0, 0},
                                                                      {100, 255}, {49, 125}, {150, 255}})
    EXPECT_EQ(PercentToLevel(percent), level) << percent;
  // The way back rounds as well, so the default points survive a round trip: 191 / 2.55 is 74.9
  // and gives 75 again.
  for (const auto& [level, percent] : std::vector<std::pair<int, int>>{{64, 25}, {128, 50}, {191, 75}, {255, 100}, {0, 0}})
    EXPECT_EQ(LevelToPercent(level), percent) << level;
}

TEST(ColorAdjust, TheFacadeHoldsOneModelUntilDestroyed) {
  // The facade is shared by the whole process, so a model left by another test is dropped first.
  ApplicationFacade::Destroy();
  EXPECT_FALSE(ApplicationFacade::Exists());
  ApplicationFacade* first = ApplicationFacade::GetInstance();
  first->Model().SetDensity(3);
  EXPECT_TRUE(ApplicationFacade::Exists());
  EXPECT_EQ(ApplicationFacade::GetInstance(), first);
  ApplicationFacade::Destroy();
  EXPECT_FALSE(ApplicationFacade::Exists());
  // GetInstance builds a new model after Destroy; the density 3 set on the old one is gone. The
  // last Destroy leaves no model for later tests.
  EXPECT_EQ(ApplicationFacade::GetInstance()->Model().GetDensity(), 0);
  ApplicationFacade::Destroy();
}

// One row of 256 grays in which x is also the level, so the pixel at x = 128 shows directly what
// an adjustment makes of level 128.
RgbImage Ramp() {
  RgbImage ramp;
  WhiteBoard(ramp, 256, 1);
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t v[3] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)};
    ramp.SetData(i, 0, v);
  }
  return ramp;
}

TEST(ColorAdjust, ApplyGoesThroughPhotoTune) {
  zel::test::StagedRoot root;
  // Checked first because Apply leaves the image alone when the library is unusable, and the
  // failure would otherwise only appear as a missing colour shift.
  ASSERT_TRUE(CDllGray().Usable());
  CColorAdjust model;
  RgbImage image = Ramp();
  const RgbImage before = image;
  model.Apply(image);  // nothing set
  EXPECT_EQ(image.pixels, before.pixels);
  model.SetBalancePattern(1, 5);  // towards red
  model.Apply(image);
  std::uint8_t mid[3];
  image.GetData(128, 0, mid);
  EXPECT_GT(mid[0], mid[2]) << int(mid[0]) << " " << int(mid[1]) << " " << int(mid[2]);
}

TEST(ColorAdjust, WithoutPhotoTuneNothingChangesAndFilesAreNotRead) {
  zel::test::StagedRoot root;
  // Taken away before this test makes its first CDllGray, so the library cannot already have been
  // loaded from this root.
  fs::remove(root.InstallFolder() / "Maintenance" / "Gray" / "libPhotoTune.so");
  EXPECT_FALSE(CDllGray().Usable());
  CColorAdjust model;
  model.SetBalancePattern(1, 5);
  RgbImage image = Ramp();
  const RgbImage before = image;
  model.Apply(image);
  EXPECT_EQ(image.pixels, before.pixels);
  const fs::path file = root.path() / "color.inf";
  std::ofstream(file, std::ios::binary) << std::string(64, 'x');
  CSerializer serializer(zel::ToUtf16(file.string()));
  EXPECT_FALSE(serializer.Save(model, 1));
  // A failed Save must leave the file as it was, byte for byte.
  EXPECT_EQ(zel::test::ReadFile(file), std::string(64, 'x'));
  EXPECT_FALSE(serializer.Load(model));
  // Load fails too but still replaces the model: the red shift of 5 set above becomes 0, and the
  // gradation becomes three zeros per channel, not empty lists.
  EXPECT_EQ(model.GetRed(), 0);
  EXPECT_EQ(model.GetOutputLevelsRed(), (V{0, 0, 0}));
}

// The first 26 bytes as Python reads them: mark, kind, two zero bytes, the
// signed balance and density, nine input and nine output levels.
std::string PythonBlock(const fs::path& file) {
  const std::string script =
      "import sys, struct\n"
      "b = open(sys.argv[1], 'rb').read()\n"
      "m, k, z1, z2, r, g, bl, d = struct.unpack('<cc2B4b', b[:8])\n"
      "print(m.decode(), k.decode(), z1, z2, r, g, bl, d, list(b[8:17]), list(b[17:26]), len(b))\n";
  std::string out;
  // A script that fails, for example on a file under 8 bytes, gives a text that matches no
  // expected block and carries the output into the test's message.
  if (zel::RunProcess({"python3", "-c", script, file.string()}, &out) != 0) return "<failed> " + out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(Serializer, SaveWritesTheGrayBlockAndLoadReadsItBack) {
  zel::test::StagedRoot root;
  const fs::path file = root.path() / "ColorInfo.dat";
  // The file has to exist, since Save does not create one. Its 40 bytes are more than the 26 of
  // the block, and the length printed at the end shows that Save does not cut it.
  std::ofstream(file, std::ios::binary) << std::string(40, '\x7f');  // further bytes stay
  CColorAdjust model;
  model.SetBalancePattern(6, 3);
  model.SetDensity(2);
  model.SetGradationPattern(0, 0, 64, 2, 4, 128, 0, 0, 191);
  CSerializer out(zel::ToUtf16(file.string()));
  ASSERT_TRUE(model.SaveTo(out, PaperKindOfMedia(16)));
  // The file lists levels by channel: red's P1 to P3, then green's, then blue's. P2's outputs 132,
  // 128, 124 are therefore the middle values of the three groups. Media 16 gives kind 1, written
  // as L.
  EXPECT_EQ(PythonBlock(file), "G L 0 0 -3 3 0 2 [64, 128, 191, 64, 128, 191, 64, 128, 191] "
                               "[64, 132, 191, 64, 128, 191, 64, 124, 191] 40");

  // A new model and a new serializer, so each value checked below can only have come from the
  // file.
  CColorAdjust loaded;
  CSerializer in(zel::ToUtf16(file.string()));
  ASSERT_TRUE(loaded.LoadFrom(in));
  EXPECT_EQ(in.GetPaperKind(), 1);
  EXPECT_EQ((V{loaded.GetRed(), loaded.GetGreen(), loaded.GetBlue(), loaded.GetDensity()}), (V{-3, 3, 0, 2}));
  EXPECT_EQ(loaded.GetOutputLevelsRed(), (V{64, 132, 191}));
  EXPECT_EQ(loaded.GetOutputLevelsBlue(), (V{64, 124, 191}));
  EXPECT_EQ(loaded.GetInputLevelsGreen(), (V{64, 128, 191}));
}

TEST(Serializer, FailuresAreReported) {
  zel::test::StagedRoot root;
  const fs::path missing = root.path() / "none.dat";
  CColorAdjust model;
  // Values other than 0 are set first, so that the zeros found after the failed Load are its
  // doing.
  model.SetBalancePattern(1, 2);
  model.SetGradationPattern(0, 0, 64, 0, 0, 128, 0, 0, 191);
  // A missing file: nothing written, every value 0, gradation included.
  EXPECT_FALSE(CSerializer(zel::ToUtf16(missing.string())).Save(model, 0));
  EXPECT_FALSE(fs::exists(missing));
  CSerializer serializer(zel::ToUtf16(missing.string()));
  EXPECT_FALSE(serializer.Load(model));
  EXPECT_EQ((V{model.GetRed(), model.GetGreen(), model.GetBlue(), model.GetDensity()}), (V{0, 0, 0, 0}));
  EXPECT_EQ(model.GetInputLevelsRed(), (V{0, 0, 0}));
  EXPECT_EQ(model.GetOutputLevelsBlue(), (V{0, 0, 0}));
  // The failed Load has read no kind, so the value from construction still stands.
  EXPECT_EQ(serializer.GetPaperKind(), -1);
  // A readable file without gray data: the defaults.
  const fs::path other = root.path() / "other.dat";
  // 32 bytes are enough for a block, so it is the first byte, X and not G, that marks the file as
  // having no gray data.
  std::ofstream(other, std::ios::binary) << "X-" << std::string(30, '\0');
  CSerializer plain(zel::ToUtf16(other.string()));
  EXPECT_TRUE(plain.Load(model));
  // The defaults are the 25, 50 and 75 percent points with outputs equal to inputs, in contrast to
  // the zeros after a file that cannot be read.
  EXPECT_EQ(model.GetInputLevelsRed(), (V{64, 128, 191}));
  EXPECT_EQ(model.GetOutputLevelsGreen(), (V{64, 128, 191}));
  EXPECT_EQ(model.GetRed(), 0);
  EXPECT_EQ(plain.GetPaperKind(), -1);  // '-'
}

TEST(Serializer, PaperKindOfMedia) {
  // Only media 0 and 16 have a kind; 3 and 254 stand for the rest, which give -1.
  for (const auto& [media, kind] : std::vector<std::pair<int, int>>{{0, 0}, {16, 1}, {3, -1}, {254, -1}})
    EXPECT_EQ(PaperKindOfMedia(media), kind) << media;
}

}  // namespace
