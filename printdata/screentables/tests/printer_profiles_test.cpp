// The colour profiles the build writes for the driver, read back with
// LittleCMS as any colour-managed application reads them: they describe the
// printer as its model prints through the colour tables, and they are the
// same bytes on every build.
#include "printdata/screentables/printer_profiles.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdio>
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/color/color_profile.h"
#include "platform/color/color_transform.h"
#include "printdata/printmodel/print_model.h"
#include "printdata/screentables/colour_tables.h"
#include "printdata/screentables/parameter_rows.h"
#include "printdata/screentables/screen_tables.h"
#include "testsupport/build_folder.h"

namespace zel::screentables {
namespace {

namespace fs = std::filesystem;
namespace pm = zel::printmodel;

const fs::path kShipped = zel::test::BuildDir() / ZEL_SHIPPED_PROFILES;

struct Closer {
  void operator()(void* h) const {
    if (h) cmsCloseProfile(h);
  }
};
using ProfileHandle = std::unique_ptr<void, Closer>;

ProfileHandle Open(const std::string& name) { return ProfileHandle(cmsOpenProfileFromFile((kShipped / name).c_str(), "r")); }

// Media-relative D50 PCS Lab to the model's D65 CIELAB (Bradford).
pm::Lab ToD65(const cmsCIELab& lab) {
  cmsCIEXYZ d50, d65;
  cmsLab2XYZ(cmsD50_XYZ(), &d50, &lab);
  const auto w = pm::LinearSrgbToXyz({1, 1, 1});
  const cmsCIEXYZ white{w[0], w[1], w[2]};
  cmsAdaptToIlluminant(&d65, cmsD50_XYZ(), &white, &d50);
  return pm::XyzToLab({d65.X, d65.Y, d65.Z});
}

pm::Lab SrgbLab(const double rgb[3]) {
  return pm::XyzToLab(
      pm::LinearSrgbToXyz({pm::SrgbToLinear(rgb[0] / 255), pm::SrgbToLinear(rgb[1] / 255), pm::SrgbToLinear(rgb[2] / 255)}));
}

struct PaperCase {
  const char* file;
  std::uint32_t table;
};
const PaperCase kPapers[] = {
    {"QM8200_Glossy.icc", kColourGlossy},
    {"QM8200_Luster.icc", kColourLuster},
    {"QM8200_Matte.icc", kColourMatte},
    {"QM8200_Standard.icc", kColourGlossy},
};

TEST(PrinterProfiles, EveryShippedProfileOpensAsItsKind) {
  for (const auto& [file, space, cls] :
       std::vector<std::tuple<std::string, cmsColorSpaceSignature, cmsProfileClassSignature>>{
           {"sRGB.icc", cmsSigRgbData, cmsSigDisplayClass},
           {"sRGB Color Space Profile.icm", cmsSigRgbData, cmsSigDisplayClass},
           {"AdobeRGB1998.icc", cmsSigRgbData, cmsSigDisplayClass},
           {"QM8200_Glossy.icc", cmsSigRgbData, cmsSigOutputClass},
           {"QM8200_Luster.icc", cmsSigRgbData, cmsSigOutputClass},
           {"QM8200_Matte.icc", cmsSigRgbData, cmsSigOutputClass},
           {"QM8200_Standard.icc", cmsSigRgbData, cmsSigOutputClass}}) {
    SCOPED_TRACE(file);
    const ProfileHandle h = Open(file);
    ASSERT_TRUE(h);
    EXPECT_EQ(cmsGetColorSpace(h.get()), space);
    EXPECT_EQ(cmsGetDeviceClass(h.get()), cls);
    if (cls == cmsSigOutputClass) {
      EXPECT_EQ(cmsGetPCS(h.get()), cmsSigLabData);
      for (int intent : {INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC, INTENT_SATURATION}) {
        EXPECT_TRUE(cmsIsIntentSupported(h.get(), intent, LCMS_USED_AS_INPUT)) << intent;
        EXPECT_TRUE(cmsIsIntentSupported(h.get(), intent, LCMS_USED_AS_OUTPUT)) << intent;
      }
    }
  }
  // Adobe RGB (1998): its green primary lies outside sRGB.
  const ProfileHandle adobe = Open("AdobeRGB1998.icc");
  const ProfileHandle lab = ProfileHandle(cmsCreateLab4Profile(nullptr));
  cmsHTRANSFORM t = cmsCreateTransform(adobe.get(), TYPE_RGB_DBL, lab.get(), TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  ASSERT_NE(t, nullptr);
  const double green[3] = {0, 1, 0};
  cmsCIELab g;
  cmsDoTransform(t, green, &g, 1);
  cmsDeleteTransform(t);
  EXPECT_NEAR(g.L, 83.2, 1.0);
  EXPECT_NEAR(g.a, -129.0, 3.0);
}

// The colorimetric tables hold what the model prints through the colour
// tables: at the grid's nodes and between them.
TEST(PrinterProfiles, ColorimetricColoursAreThePrintedColoursOfTheModel) {
  const ProfileHandle lab = ProfileHandle(cmsCreateLab4Profile(nullptr));
  std::mt19937 random(7);
  for (const auto& paper_case : kPapers) {
    SCOPED_TRACE(paper_case.file);
    const ProfileHandle h = Open(paper_case.file);
    ASSERT_TRUE(h);
    const PaperInkModel paper = ColourModel(paper_case.table);
    const pm::PrintModel model(*paper.paper);
    cmsHTRANSFORM t = cmsCreateTransform(h.get(), TYPE_RGB_DBL, lab.get(), TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(t, nullptr);
    double worst_node = 0, sum = 0;
    int n = 0;
    for (int i = 0; i < 60; ++i) {
      // Every fourth colour at a node of the tables, the others anywhere.
      int rgb[3];
      for (int& c : rgb) c = i % 4 == 0 ? kNodeValues[random() % kGridNodes] : static_cast<int>(random() % 256);
      double inks[kInkCount];
      InkAmounts(paper, rgb[0], rgb[1], rgb[2], inks);
      const pm::Lab printed = model.PrintedLab(InkDots(paper, inks));
      const double device[3] = {rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0};
      cmsCIELab out;
      cmsDoTransform(t, device, &out, 1);
      const double de = pm::DeltaE2000(ToD65(out), printed);
      sum += de, ++n;
      if (i % 4 == 0) worst_node = std::max(worst_node, de);
    }
    cmsDeleteTransform(t);
    EXPECT_LT(worst_node, 1.5);
    EXPECT_LT(sum / n, 2.0);
    // The paper is the white: device white prints the bare paper.
    EXPECT_TRUE(cmsIsTag(h.get(), cmsSigMediaWhitePointTag));
  }
}

// Colorimetric: a colour the printer prints comes back as itself (device
// value to colour and back to a device value that prints it); perceptual and
// saturation: an sRGB colour keeps its value, so a colour-managed sRGB photo
// prints as it prints without colour management.
TEST(PrinterProfiles, ColoursGoThroughTheProfileAsThePrinterPrintsThem) {
  const ProfileHandle srgb = Open("sRGB.icc");
  ASSERT_TRUE(srgb);
  for (const auto& paper_case : kPapers) {
    SCOPED_TRACE(paper_case.file);
    const ProfileHandle h = Open(paper_case.file);
    ASSERT_TRUE(h);
    cmsHTRANSFORM proof = cmsCreateTransform(h.get(), TYPE_RGB_DBL, h.get(), TYPE_RGB_DBL,
                                             INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    cmsHTRANSFORM to_lab = cmsCreateTransform(h.get(), TYPE_RGB_DBL, srgb.get(), TYPE_RGB_DBL,
                                              INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    ASSERT_NE(proof, nullptr);
    ASSERT_NE(to_lab, nullptr);
    for (cmsUInt32Number intent : {INTENT_PERCEPTUAL, INTENT_SATURATION}) {
      cmsHTRANSFORM t = cmsCreateTransform(srgb.get(), TYPE_RGB_8, h.get(), TYPE_RGB_8, intent, cmsFLAGS_HIGHRESPRECALC);
      ASSERT_NE(t, nullptr);
      double worst = 0, sum = 0;
      int n = 0;
      for (int r = 0; r <= 255; r += 17)
        for (int g = 0; g <= 255; g += 17)
          for (int b = 0; b <= 255; b += 17) {
            const std::uint8_t in[3] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                        static_cast<std::uint8_t>(b)};
            std::uint8_t out[3];
            cmsDoTransform(t, in, out, 1);
            const double a[3] = {double(r), double(g), double(b)}, o[3] = {double(out[0]), double(out[1]), double(out[2])};
            const double de = pm::DeltaE2000(SrgbLab(a), SrgbLab(o));
            worst = std::max(worst, de), sum += de, ++n;
          }
      cmsDeleteTransform(t);
      EXPECT_LT(sum / n, 0.5) << "intent " << intent;
      EXPECT_LT(worst, 3.0) << "intent " << intent;
    }
    // Round trip through the colorimetric tables of colours well inside the
    // gamut (the gamut's edge, where the tables clip, lays many device
    // values on one colour).
    double worst = 0, sum = 0;
    int n = 0;
    for (int r = 56; r <= 200; r += 48)
      for (int g = 56; g <= 200; g += 48)
        for (int b = 56; b <= 200; b += 48) {
          const double d[3] = {r / 255.0, g / 255.0, b / 255.0};
          double back[3], printed[3], again[3];
          cmsDoTransform(proof, d, back, 1);
          cmsDoTransform(to_lab, d, printed, 1);
          cmsDoTransform(to_lab, back, again, 1);
          for (int c = 0; c < 3; ++c) printed[c] *= 255, again[c] *= 255;
          const double de = pm::DeltaE2000(SrgbLab(printed), SrgbLab(again));
          worst = std::max(worst, de), sum += de, ++n;
          EXPECT_LT(de, 3.0) << r << " " << g << " " << b;
        }
    EXPECT_LT(sum / n, 0.5);
    std::printf("%s: round trip mean %.2f, worst %.2f\n", paper_case.file, sum / n, worst);
    cmsDeleteTransform(proof);
    cmsDeleteTransform(to_lab);
  }
}

// An sRGB patch chart printed with colour management (the despooler's
// transform through the shipped sRGB input profile and the paper's output
// profile, with the intents a photo application asks) and without it (as
// the SDK hands the photo's values to the print server) prints the same
// colours through the colour tables and the model.
TEST(PrinterProfiles, AColourManagedPatchChartPrintsAsTheUnmanagedOne) {
  const auto srgb = zel::color::ColorProfile::Open(kShipped / "sRGB.icc");
  ASSERT_TRUE(srgb && srgb->Valid());
  for (const auto& paper_case : kPapers) {
    SCOPED_TRACE(paper_case.file);
    const auto out = zel::color::ColorProfile::Open(kShipped / paper_case.file);
    ASSERT_TRUE(out && out->Valid());
    const PaperInkModel paper = ColourModel(paper_case.table);
    const pm::PrintModel model(*paper.paper);
    // The printer's inks of a colour: the table's nodes (their 8-bit ink
    // values) interpolated in the tetrahedron round the colour.
    std::map<int, std::array<double, kInkCount>> nodes;
    auto node = [&](int i, int j, int k) -> const std::array<double, kInkCount>& {
      const int key = (i * kGridNodes + j) * kGridNodes + k;
      auto found = nodes.find(key);
      if (found != nodes.end()) return found->second;
      double inks[kInkCount];
      InkAmounts(paper, kNodeValues[i], kNodeValues[j], kNodeValues[k], inks);
      auto& n = nodes[key];
      for (int c = 0; c < kInkCount; ++c) n[static_cast<std::size_t>(c)] = std::lround(inks[c] * 255) / 255.0;
      return n;
    };
    auto printed = [&](int r, int g, int b) {
      int cell[3], rgb[3] = {r, g, b};
      double f[3];
      for (int a = 0; a < 3; ++a) {
        int i = 0;
        while (i < kGridNodes - 2 && kNodeValues[i + 1] <= rgb[a]) ++i;
        cell[a] = i;
        f[a] = double(rgb[a] - kNodeValues[i]) / (kNodeValues[i + 1] - kNodeValues[i]);
      }
      int order[3] = {0, 1, 2};
      std::sort(order, order + 3, [&](int x, int y) { return f[x] > f[y]; });
      double inks[kInkCount] = {};
      int at[3] = {cell[0], cell[1], cell[2]};
      double previous = 1;
      for (int step = 0; step <= 3; ++step) {
        const double weight = previous - (step < 3 ? f[order[step]] : 0);
        const auto& n = node(at[0], at[1], at[2]);
        for (int c = 0; c < kInkCount; ++c) inks[c] += weight * n[static_cast<std::size_t>(c)];
        if (step < 3) previous = f[order[step]], ++at[order[step]];
      }
      return model.PrintedLab(InkDots(paper, inks));
    };
    for (std::uint32_t intent : {zel::color::kIntentPerceptual, zel::color::kIntentSaturation}) {
      const auto t = zel::color::ColorTransform::Create({srgb.get(), out.get()}, {intent, intent},
                                                        zel::color::kBestMode | zel::color::kEnableGamutChecking);
      ASSERT_TRUE(t);
      double worst = 0, sum = 0;
      int n = 0;
      // 5 x 5 x 5 patches and a gray ramp.
      std::vector<std::array<int, 3>> patches;
      for (int r = 0; r <= 255; r += 51)
        for (int g = 0; g <= 255; g += 51)
          for (int b = 0; b <= 255; b += 51) patches.push_back({r, g, b});
      for (int v = 8; v < 255; v += 16) patches.push_back({v, v, v});
      for (const auto& p : patches) {
        std::uint8_t bgr[3] = {static_cast<std::uint8_t>(p[2]), static_cast<std::uint8_t>(p[1]),
                               static_cast<std::uint8_t>(p[0])};
        ASSERT_TRUE(t->TranslatePixel(bgr));
        const double de = pm::DeltaE2000(printed(p[0], p[1], p[2]), printed(bgr[2], bgr[1], bgr[0]));
        EXPECT_LE(de, 2.0) << p[0] << " " << p[1] << " " << p[2] << " became " << int(bgr[2]) << " " << int(bgr[1])
                           << " " << int(bgr[0]) << ", intent " << intent;
        worst = std::max(worst, de), sum += de, ++n;
      }
      std::printf("%s intent %u: chart mean CIEDE2000 %.2f, worst %.2f\n", paper_case.file, intent, sum / n, worst);
    }
  }
}

TEST(PrinterProfiles, TheShippedFilesAreWhatTheModelMakes) {
  for (const ShippedProfile& p : ShippedProfiles()) {
    SCOPED_TRACE(p.file);
    std::ifstream in(kShipped / p.file, std::ios::binary);
    ASSERT_TRUE(in);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, p.bytes);
  }
}

}  // namespace
}  // namespace zel::screentables
