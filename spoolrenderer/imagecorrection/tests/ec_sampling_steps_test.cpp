// Sampling steps: basic information, configuration, the sampling buffer, the
// faces read back and the sampling status, through the engine's entry points.
#include "spoolrenderer/imagecorrection/ec_sampling_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "spoolrenderer/imagecorrection/ec_api.h"
#include "spoolrenderer/imagecorrection/ec_color_single.h"
#include "spoolrenderer/imagecorrection/ec_presets.h"
#include "spoolrenderer/imagecorrection/tests/ec_sampling_test_support.h"

namespace {

using smptest::Ints;
using smptest::Rgb;
using smptest::Tree;

using smptest::Engine;

// Leaves out the lookup's result code. A test that must know the lookup worked calls
// ECParam_GetInt itself with a third argument.
uint32_t UInt(ECParamNode* root, const std::string& key) { return ECParam_GetInt(root, key.c_str(), nullptr); }

TEST(SamplingSteps, SamplingSizeFromTheImage) {
  // The short side becomes 240 and the long side scales with it up to 320. 1000 x 800 gives 1000 *
  // 240 / 800 = 300, while 400 x 250 would give 384 and is held at 320. A short side below 240 is
  // refused with 1002, however long the other side is.
  struct Case {
    int32_t w, h;
    int rc;
    uint32_t sw, sh;
  } cases[] = {
      {400, 250, 0, 320, 240},  {1000, 800, 0, 300, 240}, {250, 400, 0, 240, 320},  {240, 240, 0, 240, 240},
      {300, 200, 1002, 0, 0},   {239, 1000, 1002, 0, 0},
  };
  for (const Case& c : cases) {
    ECImageInfo info{};
    info.width = info.width2 = c.w;
    info.height = info.height2 = c.h;
    ECSamplingHolder holder{};
    EXPECT_EQ(ECInfo_SamplingSize(&info, &holder, nullptr), c.rc) << c.w << " x " << c.h;
    // The flags and the face switch are expected even for a refused size, so they are set whatever
    // the size check returns.
    EXPECT_EQ(holder.fields.flags, 768);
    EXPECT_EQ(holder.fields.face_use, 1);
    if (c.rc == 0) {
      EXPECT_EQ(holder.fields.sampling_width, c.sw) << c.w << " x " << c.h;
      EXPECT_EQ(holder.fields.sampling_height, c.sh) << c.w << " x " << c.h;
    }
  }
}

TEST(SamplingSteps, PhotosSampledThroughTheEngine) {
  // The sizes refused with 1002 by the step itself come back as 7 through the engine, so callers
  // of the two levels see different codes.
  struct Case {
    int32_t w, h;
    int rc;
    uint32_t sw, sh;
  } cases[] = {
      {400, 250, 0, 320, 240},
      {1000, 800, 0, 300, 240},
      {300, 200, 7, 0, 0},
      {239, 1000, 7, 0, 0},
  };
  for (const Case& c : cases) {
    Engine e;
    ASSERT_EQ(e.Start(c.w, c.h), 0);
    const Rgb img = smptest::Photo(c.w, c.h);
    EXPECT_EQ(e.Sample(img), c.rc) << c.w << " x " << c.h;
    if (c.rc != 0) continue;
    ECParamNode* root = e.Root();
    EXPECT_EQ(UInt(root, ".BasicInfo.SamplingWidth"), c.sw);
    EXPECT_EQ(UInt(root, ".BasicInfo.SamplingHeight"), c.sh);
    EXPECT_EQ(UInt(root, ".BasicInfo.OrgImageWidth"), static_cast<uint32_t>(c.w));
    EXPECT_EQ(UInt(root, ".Sampling.Status.CalcCompletion"), 1u);
    // Starts at -1 so the test sees the call write its result. Both the status value and the
    // lookup result are 0 here, and only the second proves that the node was read.
    int32_t found = -1;
    EXPECT_EQ(ECParam_GetInt(root, ".Sampling.Status.YPFSamplingStatus", &found), 0u);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(e.Handle()->correction_on, 1);
    EXPECT_EQ(e.Handle()->stage, 3);
    // Sampling ends with its working state gone: the handle no longer points to the object, and
    // the tree no longer has the buffer node.
    EXPECT_EQ(e.Handle()->sampling_object, nullptr);
    EXPECT_EQ(ECParam_Find(root, ".Sampling.InSideBuffer"), nullptr);
    // Every statistic of the configuration was measured.
    EXPECT_EQ(UInt(root, ".Sampling.AbsoluteColorValue.0.TotalPixelNum"), c.sw * c.sh);
    // 25 values are one for each area of a 5 x 5 grid.
    EXPECT_EQ(Ints(root, ".Sampling.HSBHistogram.0.Ave.0").size(), 25u);
    EXPECT_EQ(Ints(root, ".Sampling.ConditionHistogram.10.LabMed.2").size(), 25u);
  }
}

TEST(SamplingSteps, SixteenBitFormatNames) {
  // One tree serves all the cases, so each write must replace the pixel format name of the case
  // before.
  Tree t;
  struct Case {
    int32_t bits, format;
    const char* name;
  } cases[] = {{16, 3, "BGRX64"}, {8, 0, "RGB24"}, {16, 6, "YCC48"}, {8, 4, "XBGR32"}};
  for (const Case& c : cases) {
    ECImageInfo info{};
    info.width = info.width2 = 400;
    info.height = info.height2 = 300;
    info.bits_per_channel = c.bits;
    info.format = c.format;
    ECParamBlock params{nullptr, t.root, {}};
    ECSamplingHolder holder{};
    EXPECT_EQ(ECInfo_WriteBasicInfo(&info, &params, &holder), 0) << c.name;
    ECParamNode* n = ECParam_Find(t.root, ".BasicInfo.PixelFormat");
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(static_cast<const char*>(n->data), c.name);
    // End releases what the object holds, and the object itself is freed after that. Swapping the
    // two would have End work on freed memory.
    ECSampling_End(holder.object);
    ECMem_Free(holder.object);
  }
  ECImageInfo info{};
  info.width = info.width2 = 400;
  info.height = info.height2 = 300;
  // A depth of 12 bits is refused with 1002, the same code as missing image information.
  info.bits_per_channel = 12;
  ECParamBlock params{reinterpret_cast<void*>(&info), t.root, {}};
  ECSamplingHolder holder{};
  EXPECT_EQ(ECInfo_WriteBasicInfo(&info, &params, &holder), 1002);
  EXPECT_EQ(ECInfo_WriteBasicInfo(nullptr, &params, &holder), 1002);
  EXPECT_EQ(ECInfo_WriteBasicInfo(&info, nullptr, &holder), 1003);
  EXPECT_EQ(ECInfo_WriteBasicInfo(&info, &params, nullptr), 1004);
  // The depth goes back to 8 so that the width is the only thing wrong: width and width2 must
  // agree, otherwise the result is 1006.
  info.bits_per_channel = 8;
  info.width2 = 200;
  EXPECT_EQ(ECInfo_WriteBasicInfo(&info, &params, &holder), 1006);
}

TEST(SamplingSteps, ConfigurationFromTheBuiltInPresets) {
  Tree t;
  ECImageInfo info{};
  info.width = info.width2 = 640;
  info.height = info.height2 = 480;
  info.bits_per_channel = 8;
  // An override mark of an earlier image is cleared.
  ECParamBlock params{reinterpret_cast<void*>(&info), t.root, {}};
  ECSamplingHolder holder{};
  ASSERT_EQ(ECInfo_WriteBasicInfo(&info, &params, &holder), 0);
  EXPECT_EQ(params.presets, nullptr);
  double m[9], gamma = 0;
  EC_SetSRGBD50(m, &gamma);
  // The descriptor only points to m, so the array has to stay in place while the converter is
  // created.
  const ECMatrixDesc desc{3, 3, m};
  ECColorConverter* to_hue = ECColor_CreateInverse(&desc, gamma);
  ASSERT_NE(to_hue, nullptr);
  int32_t h0, s0, b0, h1, s1, b1;
  // The hue limits are not written down as numbers. They come from converting two reference
  // colours with the same colour space the configuration uses.
  ASSERT_EQ(ECColor_ConvertTriple16(to_hue, 145, 108, 161, &h0, &s0, &b0), 0);
  ASSERT_EQ(ECColor_ConvertTriple16(to_hue, 136, 86, 141, &h1, &s1, &b1), 0);
  ECColor_Destroy(to_hue);
  const std::string c = ".Sampling.ConditionHistogram.";
  // Hue runs to 359 but is stored in a byte range, so it is scaled by 255 / 359 and cut to a whole
  // number: 180 becomes 127 and 359 becomes 255.
  EXPECT_EQ(Ints(t.root, c + "1.ColorRange.Hue"),
            (std::vector<int32_t>{static_cast<int32_t>(static_cast<uint32_t>(h0) * 255 / 359),
                                  static_cast<int32_t>(static_cast<uint32_t>(h1) * 255 / 359)}));
  // Only the upper limits are fixed at 255. The lower ones merely have to narrow the range, so
  // they are checked as below 255.
  for (const char* k : {"5.ColorRange.Saturation", "5.ColorRange.Brightness", "6.ColorRange.Saturation",
                        "6.ColorRange.Brightness"}) {
    const auto v = Ints(t.root, c + k);
    ASSERT_EQ(v.size(), 2u) << k;
    EXPECT_EQ(v[1], 255) << k;
    EXPECT_LT(v[0], 255) << k;
  }
  // A hue range cannot run past the end of the circle, so the hues around 0 take two conditions,
  // 12 for the start and 13 for the end. On the scale above, hue 9 becomes 6 and hue 350 becomes
  // 248.
  EXPECT_EQ(Ints(t.root, c + "12.ColorRange.Hue"), (std::vector<int32_t>{0, 6}));
  EXPECT_EQ(Ints(t.root, c + "13.ColorRange.Hue"), (std::vector<int32_t>{248, 255}));
  EXPECT_EQ(Ints(t.root, c + "0.ColorRange.Y"), (std::vector<int32_t>{1, 254}));
  EXPECT_EQ(Ints(t.root, c + "8.ColorRange.Y"), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(Ints(t.root, c + "11.ColorRange.Saturation"), (std::vector<int32_t>{16, 255}));
  EXPECT_EQ(UInt(t.root, c + "5.DataType"), 1u);
  EXPECT_EQ(UInt(t.root, ".Sampling.HSBHistogram.0.AreaNumX"), 5u);
  // The slash is part of the node's name. Only dots separate the levels of a path.
  EXPECT_NE(ECParam_Find(t.root, ".Sampling.AbsoluteColorValue.0.Max.5/1000"), nullptr);
  const std::string f = ".Sampling.FaceInfo.Okao.1.";
  EXPECT_EQ(ECParam_GetSInt(t.root, (f + "Pose").c_str(), nullptr), 3);
  EXPECT_EQ(ECParam_GetSInt(t.root, (f + "MaxNum").c_str(), nullptr), 10);
  EXPECT_EQ(ECParam_GetSInt(t.root, (f + "Threshold").c_str(), nullptr), 300);
  EXPECT_EQ(ECParam_GetSInt(t.root, (f + "Use").c_str(), nullptr), 1);
  EXPECT_EQ(ECParam_GetSInt(t.root, (f + "Angle").c_str(), nullptr), 2);
  EXPECT_EQ(Ints(t.root, f + "Size"), (std::vector<int32_t>{20, 240}));
  // Read as signed values, since -1 is a valid entry here.
  EXPECT_EQ(Ints(t.root, f + "Mask"), (std::vector<int32_t>{-1, -1, -1, -1}));
  // The preset tree holds index 2 while the face settings hold pose 3, so the two numbers are not
  // interchangeable.
  EXPECT_EQ(ECParam_GetSInt(t.root, ".Preset.ECParamP.Okao.1.Pose.Index", nullptr), 2);
  // The white area's R, G, B from the white reference colours.
  const auto white = Ints(t.root, c + "7.ColorRange.R");
  ASSERT_EQ(white.size(), 2u);
  EXPECT_GE(white[0], 245);
  EXPECT_EQ(white[1], 255);
  ECSampling_End(holder.object);
  ECMem_Free(holder.object);

  Tree bare;
  // Without basic information nothing can be configured. The call returns null and must not leave
  // a half-built .Sampling branch in the tree.
  EXPECT_EQ(ECSampling_Configure(bare.root), nullptr) << "no colour areas";
  EXPECT_EQ(ECParam_Find(bare.root, ".Sampling"), nullptr);
  EXPECT_EQ(ECSampling_Configure(nullptr), nullptr);
}

// A tree with the basic information and one histogram with area pixel counts.
void BufferTree(ECParamNode* root, uint32_t w, uint32_t h, uint32_t sw, uint32_t sh, uint32_t areas) {
  // A sampling size of 0 leaves the choice to ECSampling_PrepareBuffer, which works it out from
  // the image size.
  ECParam_SetUInt(root, ".BasicInfo.ImageWidth", w);
  ECParam_SetUInt(root, ".BasicInfo.ImageHeight", h);
  ECParam_SetUInt(root, ".BasicInfo.SamplingWidth", sw);
  ECParam_SetUInt(root, ".BasicInfo.SamplingHeight", sh);
  // The table ends at the entry with a null key. The cast is needed because the entry's data
  // pointer is not const, while a string literal is.
  const ECParamEntry text[] = {{".BasicInfo.PixelFormat", EC_NODE_TEXT, {const_cast<char*>("RGB24")}},
                               {nullptr, 0, {nullptr}}};
  ECParam_WriteTable(ECParam_Zone(root), root, text);
  if (areas) {
    ECParam_SetUInt(root, ".Sampling.Histogram.0.AreaNumX", areas);
    ECParam_SetUInt(root, ".Sampling.Histogram.0.AreaNumY", areas);
    // An empty node is a request: the measurement fills in the statistics whose nodes exist, here
    // one PixelNum list for each channel.
    ECParam_FindOrCreate(root, ".Sampling.Histogram.0.PixelNum");
  }
}

TEST(SamplingSteps, SamplingBufferSizes) {
  // Without a given size, a large image is reduced to 320 x 240 or 240 x 320, and a small one such
  // as 200 x 150 keeps its size instead of being enlarged. A given size larger than the image
  // fails with -3.
  struct Case {
    uint32_t w, h, sw, sh;
    int rc;
    uint32_t bw, bh;
  } cases[] = {
      {3000, 2000, 0, 0, 0, 320, 240}, {2000, 3000, 0, 0, 0, 240, 320}, {200, 150, 0, 0, 0, 200, 150},
      {320, 240, 400, 300, -3, 0, 0},  {640, 480, 320, 240, 0, 320, 240},
  };
  for (const Case& c : cases) {
    Tree t;
    BufferTree(t.root, c.w, c.h, c.sw, c.sh, 0);
    ECSmpContext object{};
    EXPECT_EQ(ECSampling_PrepareBuffer(t.root, &object), c.rc) << c.w << " x " << c.h;
    if (c.rc == 0) {
      EXPECT_EQ(UInt(t.root, ".Sampling.InSideBuffer.0.Width"), c.bw);
      EXPECT_EQ(UInt(t.root, ".Sampling.InSideBuffer.0.Height"), c.bh);
      // Rows are packed without padding: 320 pixels take 960 bytes.
      EXPECT_EQ(UInt(t.root, ".Sampling.InSideBuffer.0.BytePerLine"), c.bw * 3);
      ECParamNode* pixel = ECParam_Find(t.root, ".Sampling.InSideBuffer.0.Pixcel");
      ASSERT_NE(pixel, nullptr);
      // The node stores the address of the image, not a copy, so the tree and the object share one
      // buffer.
      EXPECT_EQ(*static_cast<uint8_t**>(pixel->data), object.image);
    }
    // End is called after a failed preparation too, so it has to cope with an object that was only
    // partly set up. It also removes the buffer node, so no pointer to the released image stays in
    // the tree.
    ECSampling_End(&object);
    EXPECT_EQ(ECParam_Find(t.root, ".Sampling.InSideBuffer"), nullptr);
  }
  Tree t;
  ECParam_SetUInt(t.root, ".BasicInfo.ImageWidth", 320);
  ECSmpContext object{};
  EXPECT_EQ(ECSampling_PrepareBuffer(t.root, &object), -3) << "no pixel format";
  ECSampling_End(&object);
}

TEST(SamplingSteps, AreaGridsAndCompletion) {
  // The areas split the image evenly, and the last column and row take what is left. Five areas
  // give 320 / 5 = 64 by 240 / 5 = 48. Three give columns of 106, 106 and 108, since 320 = 3 * 106
  // + 2, and rows of 80. The counts run along each row of areas in turn.
  struct Case {
    uint32_t areas;
    std::vector<int32_t> pixels;
  } cases[] = {
      {5, std::vector<int32_t>(25, 64 * 48)},
      {3, {106 * 80, 106 * 80, 108 * 80, 106 * 80, 106 * 80, 108 * 80, 106 * 80, 106 * 80, 108 * 80}},
  };
  for (const Case& c : cases) {
    Tree t;
    // The image is as large as the sampling buffer, so every row is taken one to one and the pixel
    // counts are exact.
    BufferTree(t.root, 320, 240, 0, 0, c.areas);
    ECSmpContext object{};
    ASSERT_EQ(ECSampling_PrepareBuffer(t.root, &object), 0);
    EXPECT_EQ(UInt(t.root, ".Sampling.Status.CalcCompletion"), 0u);
    const Rgb img = smptest::Photo(320, 240);
    const ECParamBlock params{nullptr, t.root, {}};
    ECSamplingHolder holder{};
    // The holder borrows an object that lives on the stack, so this test calls only End and never
    // frees the object.
    holder.object = &object;
    // Rows go in from top to bottom, 960 bytes apart, and the holder counts them.
    for (int y = 0; y < 240; ++y) {
      ECImageInfo band{};
      band.width = 320;
      ASSERT_EQ(ECInfo_SampleLine(&band, &params, &holder, img.data.data() + y * 960, y), 0);
    }
    EXPECT_EQ(holder.rows, 240);
    // Having all the rows is not completion. The mark changes only once ECSampling_Measure has
    // run.
    EXPECT_EQ(UInt(t.root, ".Sampling.Status.CalcCompletion"), 0u);
    ASSERT_EQ(ECSampling_Measure(&object, t.root), 0);
    EXPECT_EQ(UInt(t.root, ".Sampling.Status.CalcCompletion"), 1u);
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_EQ(Ints(t.root, ".Sampling.Histogram.0.PixelNum." + std::to_string(ch)), c.pixels) << c.areas;
    EXPECT_EQ(object.items, nullptr) << "the statistics list is freed";
    ECSampling_End(&object);
  }
  ECImageInfo band{};
  const ECParamBlock params{nullptr, nullptr, {}};
  ECSamplingHolder holder{};
  const uint8_t row[3] = {};
  EXPECT_EQ(ECInfo_SampleLine(nullptr, &params, &holder, row, 0), 1002);
  EXPECT_EQ(ECInfo_SampleLine(&band, nullptr, &holder, row, 0), 1003);
  EXPECT_EQ(ECInfo_SampleLine(&band, &params, nullptr, row, 0), 1004);
  // The holder has no sampling object either, yet the missing row is what gets reported, so the
  // pointer arguments are checked before the object. With a row given, the missing object leads to
  // 1006.
  EXPECT_EQ(ECInfo_SampleLine(&band, &params, &holder, nullptr, 0), 1001);
  EXPECT_EQ(ECInfo_SampleLine(&band, &params, &holder, row, 0), 1006);
}

// Face nodes as the analysis writes them (confidence only).
void Faces(ECParamNode* root, uint32_t num, const std::vector<int32_t>& confidences) {
  // The count is written separately from the nodes, so a test can claim more faces than exist.
  ECParam_SetUInt(root, ".Sampling.FaceInfo.Num", num);
  for (size_t i = 0; i < confidences.size(); ++i) {
    const std::string base = ".Sampling.FaceInfo." + std::to_string(i);
    ECParam_SetUInt(root, (base + ".Confidence").c_str(), static_cast<uint32_t>(confidences[i]));
    // The width holds the face's number in the tree, which lets a test follow each face through
    // the sorting.
    ECParam_SetSInt(root, (base + ".Width").c_str(), static_cast<int32_t>(i));
    // Ten values are more than the eight that make up four corner points, so an unlimited copy
    // would run past the field.
    ECParam_SetIntArrayByKey(root, (base + ".OrgPosition").c_str(),
                             smptest::Block(root, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  }
}

TEST(SamplingSteps, FacesReadBackSortedAndCounted) {
  // Multiplying by 37 scatters the values and keeps all forty different. They stay below 900, the
  // point where a face counts as confident.
  std::vector<int32_t> forty;
  for (int i = 0; i < 40; ++i) forty.push_back(100 + (i * 37) % 800);  // none confident
  // 900 counts as confident and 899 does not. Faces come out by falling confidence, and equal ones
  // keep their order, as the two with 700 show. At most 35 are returned.
  struct Case {
    uint32_t num;
    std::vector<int32_t> confidences;
    int32_t count, confident;
    std::vector<int32_t> order;  // widths (face numbers) in the results
  } cases[] = {
      {2, {500, 800}, 2, 0, {1, 0}},
      {2, {950, 899}, 2, 1, {0, 1}},
      {3, {700, 900, 700}, 3, 1, {1, 0, 2}},
      {40, forty, 35, 0, {}},
      {0x40000000u, {300, 400}, 2, 0, {1, 0}},  // a count past the nodes stops at the first missing
      {0, {}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    Tree t;
    Faces(t.root, c.num, c.confidences);
    const ECImageInfo info{};
    const ECParamBlock params{nullptr, t.root, {}};
    ECSamplingHolder holder{};
    ECSamplingResults r{};
    ASSERT_EQ(ECInfo_ReadFaces(&info, &params, &holder, &r), 0) << c.num;
    EXPECT_EQ(r.face_count, c.count) << c.num;
    EXPECT_EQ(r.confident_faces, c.confident) << c.num;
    for (size_t i = 0; i < c.order.size(); ++i) EXPECT_EQ(r.faces[i].width, c.order[i]) << c.num << " " << i;
    if (c.num == 40) {
      // The limit applies before sorting: the first 35 nodes are read and the rest dropped,
      // whatever their confidence. Face 39 has 743 and is left out, while face 0 with only 100
      // stays.
      std::vector<int32_t> kept(forty.begin(), forty.begin() + 35);
      // Sorting through reverse iterators puts the largest value first.
      std::sort(kept.rbegin(), kept.rend());
      for (int i = 0; i < 35; ++i) {
        EXPECT_EQ(r.faces[i].confidence, kept[static_cast<size_t>(i)]);
        EXPECT_LT(r.faces[i].width, 35);
      }
    }
    if (c.count > 0) {
      // Arrays are copied up to their fields, however long the node.
      EXPECT_EQ(r.faces[0].org_position[7], 8);
      // The tree has no Color node for these faces, so the field keeps its zero and the read still
      // succeeds.
      EXPECT_EQ(r.faces[0].color[0], 0);
    }
  }
  Tree t;
  const ECImageInfo info{};
  const ECParamBlock params{nullptr, t.root, {}};
  ECSamplingHolder holder{};
  ECSamplingResults r{};
  // A missing count is an error, while a stored count of 0 above is a valid result with no faces.
  EXPECT_NE(ECInfo_ReadFaces(&info, &params, &holder, &r), 0) << "no face count";
  EXPECT_EQ(ECInfo_ReadFaces(nullptr, &params, &holder, &r), 1006);
}

TEST(SamplingSteps, AstronautFaceInImageCoordinates) {
  Rgb img;
  ASSERT_TRUE(smptest::ReadPng(std::string(ZEL_SKIMAGE_DATA) + "/astronaut.png", &img));
  Engine e;
  ASSERT_EQ(e.Start(img.width, img.height), 0);
  ASSERT_EQ(e.Sample(img), 0);
  ECParamNode* root = e.Root();
  EXPECT_EQ(UInt(root, ".BasicInfo.SamplingWidth"), 240u);
  ASSERT_GE(UInt(root, ".Sampling.FaceInfo.Num"), 1u);
  // The first face by confidence lies on the hand-drawn box (172, 75, 100 x 100).
  const auto org = Ints(root, ".Sampling.FaceInfo.0.OrgPosition");
  ASSERT_EQ(org.size(), 8u);
  // The eight values are four x, y corners, so averaging each coordinate gives the centre of the
  // face. The limits are wide, because the detector only has to hit the box, not match it exactly.
  const int cx = (org[0] + org[2] + org[4] + org[6]) / 4, cy = (org[1] + org[3] + org[5] + org[7]) / 4;
  EXPECT_GE(cx, 172);
  EXPECT_LE(cx, 272);
  EXPECT_GE(cy, 75);
  EXPECT_LE(cy, 175);
  EXPECT_EQ(org, Ints(root, ".Sampling.FaceInfo.0.OrgOldPosition"));
  // The distance in x between the first two corners serves as the side length, which suits an
  // upright face. Half to twice the drawn size is accepted.
  const int side = org[2] - org[0];
  EXPECT_GE(side, 50);
  EXPECT_LE(side, 200);
  const uint32_t first = UInt(root, ".Sampling.FaceInfo.0.Confidence");
  // Comparing each face with the first is enough to show that the most confident one leads.
  for (uint32_t i = 1; i < UInt(root, ".Sampling.FaceInfo.Num"); ++i)
    EXPECT_LE(UInt(root, ".Sampling.FaceInfo." + std::to_string(i) + ".Confidence"), first);
  EXPECT_EQ(Ints(root, ".Sampling.FaceInfo.0.Color").size(), 4u);
  ASSERT_GE(UInt(root, ".Sampling.FaceInfo.Raw.Num"), 1u);
  const auto organs = Ints(root, ".Sampling.FaceInfo.Raw.0.OrgOrganPosition");
  // 24 values make 12 x, y points, and -1 marks a point that was not found. Index 16 is the x of
  // the ninth point.
  ASSERT_EQ(organs.size(), 24u);
  EXPECT_NE(organs[0], -1) << "an eye";
  EXPECT_EQ(organs[16], -1);
  EXPECT_EQ(Ints(root, ".Sampling.FaceInfo.Raw.0.OrgPosition").size(), 8u);
}

TEST(SamplingSteps, SamplingStatusOfImagesThePhotoCheckRefuses) {
  // Builds a 400 x 300 image for each kind, all computed from the pixel position, so the results
  // can be repeated.
  const auto make = [](int kind) {
    Rgb img{400, 300, std::vector<uint8_t>(400 * 300 * 3)};
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) {
        uint8_t* p = &img.data[(static_cast<size_t>(y) * 400 + x) * 3];
        switch (kind) {
          case 0: p[0] = p[1] = p[2] = 128; break;                              // flat grey
          // Stripes 50 pixels wide switch between 5 and 250, which leaves only two colours in the
          // image.
          case 1: p[0] = p[1] = p[2] = (x / 50) % 2 ? 250 : 5; break;            // two tones
          // x * 60 / 400 runs from 0 to 59, so blue takes the 60 values from 100 to 159.
          case 2: p[0] = p[1] = 0, p[2] = static_cast<uint8_t>(100 + x * 60 / 400); break;  // 60 blues
          case 3: p[0] = p[1] = p[2] = 0; break;                                // black
          default:  // a grey ramp over a strip of colours
            // Rows 0 to 254 are grey and only the 45 rows from 255 on are coloured, so most of the
            // image is flat although it has many different colours.
            if (y < 255) {
              p[0] = p[1] = p[2] = static_cast<uint8_t>(x * 255 / 399);
            } else {
              p[0] = static_cast<uint8_t>(x * 255 / 399);
              p[1] = static_cast<uint8_t>(255 - p[0]);
              p[2] = static_cast<uint8_t>((y * 37) % 256);
            }
        }
      }
    return img;
  };
  // Flat grey, two tones and sixty blues are no photo; a black frame has no
  // pixels in range; a grey ramp with few colours is flat.
  const uint32_t expected[5] = {1012, 1012, 1012, 1011, 1013};
  for (int kind = 0; kind < 5; ++kind) {
    Engine e;
    ASSERT_EQ(e.Start(400, 300), 0);
    // A refused photo check is not a failed call: sampling returns 0, and the reason is found only
    // in the status node.
    EXPECT_EQ(e.Sample(make(kind)), 0);
    const uint32_t status = UInt(e.Root(), ".Sampling.Status.YPFSamplingStatus");
    EXPECT_EQ(status, expected[kind]) << kind;
    // The finish failed and "ColorInfo" is 0: correction goes off.
    EXPECT_EQ(e.Handle()->correction_on, 0) << kind;
    // Stage 3 is also what a good photo reaches, so the job goes on in the same way, just without
    // correction.
    EXPECT_EQ(e.Handle()->stage, 3) << "the image is still printed";
  }
}

TEST(SamplingSteps, BandsOutsideTheImageOrShorterThanTheirRowsAreRefused) {
  Engine e;
  ASSERT_EQ(e.Start(400, 300), 0);
  const Rgb img = smptest::Photo(400, 300);
  // Each case breaks one limit. A row of 400 pixels needs 1200 bytes, so 1199 is too short. Rows
  // 280 to 343 run past 300, and columns 1 to 400 run past 399. The others use a negative position
  // or width.
  struct Case {
    int32_t x, y, w, h, bytes_per_line;
  } cases[] = {
      {0, 0, 400, 64, 400 * 3 - 1}, {0, 280, 400, 64, 1200}, {1, 0, 400, 64, 1200},
      {-1, 0, 10, 64, 1200},       {0, -1, 400, 1, 1200},    {0, 0, -4, 1, 1200},
  };
  for (const Case& c : cases) {
    const ECImageDesc band{c.w, c.h, 24, 1, c.bytes_per_line, {0, 0, 0}};
    // Sampling does not clip as the band reader does: a band that overhangs the image at all is
    // refused whole, with 11.
    EXPECT_EQ(ECApi_Sample(e.Handle(), c.x, c.y, &band, img.data.data(), 0), 11) << c.x << " " << c.y;
  }
  // The refused bands must leave no trace in the sampling state, so a complete pass on the same
  // handle still works.
  EXPECT_EQ(e.Sample(img), 0) << "the image still samples";
}

}  // namespace

namespace {

// The astronaut photo reduced and measured by the engine's sampling steps:
// per-area mean, median and deviation against a plain computation over the
// same sampling image.
TEST(SamplingSteps, PhotoFiguresAgreeWithAPlainReference) {
  Rgb img;
  ASSERT_TRUE(smptest::ReadPng(std::string(ZEL_SKIMAGE_DATA) + "/astronaut.png", &img));
  Tree t;
  // Passing 0 areas skips the helper's square grid, so a 5 x 3 one can be set here. Different
  // counts reveal rows and columns that have been swapped.
  BufferTree(t.root, static_cast<uint32_t>(img.width), static_cast<uint32_t>(img.height), 0, 0, 0);
  ECParam_SetUInt(t.root, ".Sampling.Histogram.0.AreaNumX", 5);
  ECParam_SetUInt(t.root, ".Sampling.Histogram.0.AreaNumY", 3);
  // The three empty nodes ask for mean, median and deviation, and ECSampling_Measure fills them
  // in.
  for (const char* k : {"Ave", "Med", "Std"})
    ECParam_FindOrCreate(t.root, (std::string(".Sampling.Histogram.0.") + k).c_str());
  ECSmpContext object{};
  ASSERT_EQ(ECSampling_PrepareBuffer(t.root, &object), 0);
  const ECParamBlock params{nullptr, t.root, {}};
  ECSamplingHolder holder{};
  holder.object = &object;
  ECImageInfo band{};
  band.width = img.width;
  for (int y = 0; y < img.height; ++y)
    ASSERT_EQ(ECInfo_SampleLine(&band, &params, &holder, img.data.data() + static_cast<size_t>(y) * img.width * 3, y), 0);
  // The reduced image is copied before measuring, so the reference works on the same bytes
  // whatever the measurement does with its buffer. Differences from the reduction itself therefore
  // cannot affect the comparison.
  const std::vector<uint8_t> sampled(object.image, object.image + object.bytes_per_line * object.sampling_height);
  const int w = static_cast<int>(object.sampling_width), h = static_cast<int>(object.sampling_height);
  ASSERT_EQ(ECSampling_Measure(&object, t.root), 0);
  for (int ch = 0; ch < 3; ++ch) {
    const auto ave = Ints(t.root, ".Sampling.Histogram.0.Ave." + std::to_string(ch));
    const auto med = Ints(t.root, ".Sampling.Histogram.0.Med." + std::to_string(ch));
    const auto dev = Ints(t.root, ".Sampling.Histogram.0.Std." + std::to_string(ch));
    ASSERT_EQ(ave.size(), 15u);
    for (int a = 0; a < 15; ++a) {
      // Areas are numbered along the rows: area 7 is column 2 of row 1.
      const int col = a % 5, row = a / 5;
      const int x0 = col * (w / 5), y0 = row * (h / 3);
      // The last column and row take the remainder of the division, the same split the area pixel
      // counts follow.
      const int aw = w / 5 + (col == 4 ? w % 5 : 0), ah = h / 3 + (row == 2 ? h % 3 : 0);
      uint64_t hist[256] = {}, n = 0, sum = 0;
      for (int y = y0; y < y0 + ah; ++y)
        for (int x = x0; x < x0 + aw; ++x) {
          const uint8_t v = sampled[static_cast<size_t>(y) * w * 3 + x * 3 + ch];
          ++hist[v];
          ++n;
          sum += v;
        }
      // The mean is cut to a whole number, and the deviation below is taken around that cut value.
      // Rounding here would change both figures.
      const uint64_t mean = sum / n;
      uint64_t var = 0, run = 0;
      int median = 0;
      // v - mean is unsigned and wraps when v is below the mean, but the square comes out right
      // modulo 2^64: 3 - 5 wraps to 2^64 - 2, whose square is 4.
      for (int v = 0; v < 256; ++v) var += hist[v] * (v - mean) * (v - mean);
      // The median is the first value whose running count passes half the pixels. For the four
      // values 1, 2, 3, 4 the count must exceed 2, so the result is 3, the upper of the two middle
      // ones.
      for (int v = 0; v < 256; ++v)
        if ((run += hist[v]) > n / 2) {
          median = v;
          break;
        }
      EXPECT_EQ(ave[static_cast<size_t>(a)], static_cast<int32_t>(mean)) << ch << "/" << a;
      EXPECT_EQ(med[static_cast<size_t>(a)], median) << ch << "/" << a;
      // The variance is divided as a whole number first and the root is then cut, so a variance of
      // 10 gives 3.
      EXPECT_EQ(dev[static_cast<size_t>(a)], static_cast<int32_t>(std::sqrt(static_cast<double>(var / n))))
          << ch << "/" << a;
    }
  }
  ECSampling_End(&object);
}

}  // namespace

namespace {

// The same configuration as the engine leaves it after sampling a photo in
// 64-row bands (the image's colour space is the context's sRGB record).
TEST(SamplingSteps, ConfigurationThroughTheEngine) {
  Engine e;
  ASSERT_EQ(e.Start(640, 480), 0);
  ASSERT_EQ(e.Sample(smptest::Photo(640, 480)), 0);
  ECParamNode* root = e.Root();
  // The colour space is read back from the tree, so the expected hues follow what the engine
  // really stored rather than a matrix set up by the test.
  ECParamNode* m = ECParam_Find(root, ".BasicInfo.ColorSpace.Matrix.value");
  ECParamNode* g = ECParam_Find(root, ".BasicInfo.ColorSpace.Gamma");
  ASSERT_NE(m, nullptr);
  ASSERT_NE(g, nullptr);
  // The descriptor points straight at the node's data, so the tree has to stay unchanged until the
  // converter exists. The matrix is reached through a pointer, while the gamma value sits in the
  // node itself.
  const ECMatrixDesc desc{3, 3, static_cast<const double*>(m->data)};
  ECColorConverter* to_hue = ECColor_CreateInverse(&desc, g->value.d);
  ASSERT_NE(to_hue, nullptr);
  int32_t h0, s0, b0, h1, s1, b1;
  // These are the same two reference colours as in the direct test, so both ways of configuring
  // must give the same hue range.
  ASSERT_EQ(ECColor_ConvertTriple16(to_hue, 145, 108, 161, &h0, &s0, &b0), 0);
  ASSERT_EQ(ECColor_ConvertTriple16(to_hue, 136, 86, 141, &h1, &s1, &b1), 0);
  ECColor_Destroy(to_hue);
  const std::string c = ".Sampling.ConditionHistogram.";
  EXPECT_EQ(Ints(root, c + "1.ColorRange.Hue"),
            (std::vector<int32_t>{static_cast<int32_t>(static_cast<uint32_t>(h0) * 255 / 359),
                                  static_cast<int32_t>(static_cast<uint32_t>(h1) * 255 / 359)}));
  EXPECT_EQ(Ints(root, c + "5.ColorRange.Saturation")[1], 255);
  EXPECT_EQ(Ints(root, c + "6.ColorRange.Saturation")[1], 255);
  EXPECT_EQ(Ints(root, c + "12.ColorRange.Hue"), (std::vector<int32_t>{0, 6}));
  EXPECT_EQ(Ints(root, c + "13.ColorRange.Hue"), (std::vector<int32_t>{248, 255}));
  EXPECT_EQ(ECParam_GetSInt(root, ".Sampling.FaceInfo.Okao.1.Pose", nullptr), 3);
}

}  // namespace
