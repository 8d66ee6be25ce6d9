#include "printdata/screentables/printer_profiles.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <memory>

#include "printdata/printmodel/print_model.h"
#include "printdata/screentables/colour_tables.h"
#include "printdata/screentables/parameter_rows.h"
#include "printdata/screentables/screen_tables.h"

namespace zel::screentables {
namespace {

namespace pm = zel::printmodel;
using Vec = std::array<double, 3>;

// Output profiles look colours up on a 33-node Lab grid; the device side
// keeps the colour tables' 17 nodes, the sRGB rendering 33.
constexpr int kLabNodes = 33;
constexpr int kSrgbNodes = 33;

struct ProfileCloser {
  void operator()(void* h) const { cmsCloseProfile(static_cast<cmsHPROFILE>(h)); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;
struct PipelineFree {
  void operator()(cmsPipeline* p) const { cmsPipelineFree(p); }
};
using Pipeline = std::unique_ptr<cmsPipeline, PipelineFree>;

const cmsCIEXYZ& D65() {
  static const cmsCIEXYZ white = [] {
    const Vec w = pm::LinearSrgbToXyz({1, 1, 1});
    return cmsCIEXYZ{w[0], w[1], w[2]};
  }();
  return white;
}

// Media-relative XYZ (D65, paper Y = 1) to PCS Lab (D50), Bradford.
cmsCIELab PcsLab(const Vec& xyz65) {
  const cmsCIEXYZ in{xyz65[0], xyz65[1], xyz65[2]};
  cmsCIEXYZ d50;
  cmsAdaptToIlluminant(&d50, &D65(), cmsD50_XYZ(), &in);
  cmsCIELab lab;
  cmsXYZ2Lab(cmsD50_XYZ(), &lab, &d50);
  return lab;
}

Vec Xyz65OfPcs(const cmsCIELab& lab) {
  cmsCIEXYZ d50;
  cmsLab2XYZ(cmsD50_XYZ(), &d50, &lab);
  cmsCIEXYZ out;
  cmsAdaptToIlluminant(&out, cmsD50_XYZ(), &D65(), &d50);
  return {out.X, out.Y, out.Z};
}

// sRGB values (0 to 1) of a PCS colour, clipped per channel.
Vec SrgbOfPcs(const cmsCIELab& lab) {
  const Vec linear = pm::XyzToLinearSrgb(Xyz65OfPcs(lab));
  Vec out;
  for (std::size_t c = 0; c < 3; ++c) out[c] = pm::LinearToSrgb(std::clamp(linear[c], 0.0, 1.0));
  return out;
}

// Lab in the 16-bit PCS encoding of version 2 profiles.
void EncodeLab(const cmsCIELab& lab, cmsUInt16Number out[3]) { cmsFloat2LabEncodedV2(out, &lab); }
cmsCIELab DecodeLab(const cmsUInt16Number in[3]) {
  cmsCIELab lab;
  cmsLabEncoded2FloatV2(&lab, in);
  return lab;
}

cmsUInt16Number Word(double v) { return static_cast<cmsUInt16Number>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

// A pipeline of one table; `fill` gives the outputs of each node (node
// indices, most significant first).
template <typename Fill>
Pipeline TablePipeline(int nodes, Fill fill) {
  Pipeline p(cmsPipelineAlloc(nullptr, 3, 3));
  if (!p) return nullptr;
  const std::size_t n = static_cast<std::size_t>(nodes);
  std::vector<cmsUInt16Number> table(n * n * n * 3);
  std::size_t at = 0;
  for (int i = 0; i < nodes; ++i)
    for (int j = 0; j < nodes; ++j)
      for (int k = 0; k < nodes; ++k, at += 3) fill(i, j, k, &table[at]);
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, static_cast<cmsUInt32Number>(nodes), 3, 3, table.data());
  if (!clut || !cmsPipelineInsertStage(p.get(), cmsAT_END, clut)) {
    if (clut) cmsStageFree(clut);
    return nullptr;
  }
  return p;
}

// Device RGB to the printed colour: at each of the colour tables' nodes
// (0, 16, ..., 240, 255, taken as the profile's evenly spaced nodes) the
// tables' inks, rounded to the table's 8 bits as the printer reads them,
// through the model.
Pipeline PrintedColours(const PaperInkModel& paper) {
  const pm::PrintModel model(*paper.paper);
  return TablePipeline(kGridNodes, [&](int r, int g, int b, cmsUInt16Number* out) {
    double inks[kInkCount];
    InkAmounts(paper, kNodeValues[r], kNodeValues[g], kNodeValues[b], inks);
    for (double& v : inks) v = std::lround(std::clamp(v, 0.0, 1.0) * 255) / 255.0;
    EncodeLab(PcsLab(model.Xyz(InkDots(paper, inks))), out);
  });
}

// A stage of one tabulated curve per channel.
template <typename F>
bool AppendCurves(cmsPipeline* p, F f) {
  constexpr int kEntries = 4096;
  std::vector<cmsUInt16Number> table(kEntries);
  for (int i = 0; i < kEntries; ++i) table[static_cast<std::size_t>(i)] = Word(f(i / (kEntries - 1.0)));
  cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, kEntries, table.data());
  if (!curve) return false;
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsStage* stage = cmsStageAllocToneCurves(nullptr, 3, curves);
  cmsFreeToneCurve(curve);
  if (!stage) return false;
  if (!cmsPipelineInsertStage(p, cmsAT_END, stage)) {
    cmsStageFree(stage);
    return false;
  }
  return true;
}

// Linear sRGB between -0.5 and 1.5 in a table's 0 to 1, so that the table
// holds a smooth function and the clipping happens in the curves after it.
double ToWide(double linear) { return (std::clamp(linear, -0.5, 1.5) + 0.5) / 2; }
double FromWide(double v) { return 2 * v - 0.5; }

// Device RGB read as sRGB, and back: the printer's rendering of sRGB. The
// sRGB curves and the clipping are exact (tabulated curves), the tables
// hold the smooth step between linear sRGB and CIELAB.
Pipeline SrgbColours() {
  Pipeline p(cmsPipelineAlloc(nullptr, 3, 3));
  if (!p || !AppendCurves(p.get(), [](double v) { return pm::SrgbToLinear(v); })) return nullptr;
  const double last = kSrgbNodes - 1;
  Pipeline table = TablePipeline(kSrgbNodes, [&](int r, int g, int b, cmsUInt16Number* out) {
    EncodeLab(PcsLab(pm::LinearSrgbToXyz({r / last, g / last, b / last})), out);
  });
  if (!table || !cmsPipelineCat(p.get(), table.get())) return nullptr;
  return p;
}

cmsCIELab LabOfNode(int i, int j, int k) {
  const double last = kLabNodes - 1;
  const cmsUInt16Number w[3] = {Word(i / last), Word(j / last), Word(k / last)};
  return DecodeLab(w);
}

Pipeline SrgbValues() {
  Pipeline p = TablePipeline(kLabNodes, [](int i, int j, int k, cmsUInt16Number* out) {
    const Vec linear = pm::XyzToLinearSrgb(Xyz65OfPcs(LabOfNode(i, j, k)));
    for (std::size_t c = 0; c < 3; ++c) out[c] = Word(ToWide(linear[c]));
  });
  if (!p || !AppendCurves(p.get(), [](double v) { return pm::LinearToSrgb(std::clamp(FromWide(v), 0.0, 1.0)); }))
    return nullptr;
  return p;
}

// The inverse of the printed colours: per Lab node the device value whose
// print is nearest (CIE 1976 distance), found by damped Gauss-Newton inside
// the device cube from the colour's sRGB value.
Pipeline NearestDeviceValues(const cmsPipeline* printed) {
  auto colour = [&](const Vec& d) {
    const cmsFloat32Number in[3] = {static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])};
    cmsFloat32Number out[3];
    cmsPipelineEvalFloat(in, out, printed);
    cmsUInt16Number w[3];
    for (int c = 0; c < 3; ++c) w[c] = Word(out[c]);
    const cmsCIELab lab = DecodeLab(w);
    return Vec{lab.L, lab.a, lab.b};
  };
  // The colours of a coarse device grid: the nearest of them, or the
  // colour's sRGB value, starts the search (whichever is nearer).
  constexpr int kStarts = 17;
  std::vector<std::pair<Vec, Vec>> starts;
  for (int r = 0; r < kStarts; ++r)
    for (int g = 0; g < kStarts; ++g)
      for (int b = 0; b < kStarts; ++b) {
        const Vec d{r / (kStarts - 1.0), g / (kStarts - 1.0), b / (kStarts - 1.0)};
        starts.emplace_back(d, colour(d));
      }
  return TablePipeline(kLabNodes, [&](int i, int j, int k, cmsUInt16Number* out) {
    const cmsCIELab t = LabOfNode(i, j, k);
    const Vec target{t.L, t.a, t.b};
    auto residual = [&](const Vec& v) {
      const Vec c = colour(v);
      return Vec{c[0] - target[0], c[1] - target[1], c[2] - target[2]};
    };
    auto cost = [](const Vec& r) { return r[0] * r[0] + r[1] * r[1] + r[2] * r[2]; };
    // Damped Gauss-Newton from d inside the device cube; the squared distance left.
    auto solve = [&](Vec& d) {
      Vec r = residual(d);
      double e = cost(r), lambda = 1e-3;
      for (int iteration = 0; iteration < 40 && e > 1e-4; ++iteration) {
        double jac[3][3];
        for (std::size_t c = 0; c < 3; ++c) {
          Vec v = d;
          const double h = v[c] > 0.99 ? -1.0 / 255 : 1.0 / 255;
          v[c] += h;
          const Vec rv = residual(v);
          for (std::size_t q = 0; q < 3; ++q) jac[q][c] = (rv[q] - r[q]) / h;
        }
        double jtj[3][3] = {}, jtr[3] = {};
        for (std::size_t q = 0; q < 3; ++q)
          for (std::size_t a = 0; a < 3; ++a) {
            jtr[a] += jac[q][a] * r[q];
            for (std::size_t b = 0; b < 3; ++b) jtj[a][b] += jac[q][a] * jac[q][b];
          }
        bool improved = false;
        for (int attempt = 0; attempt < 10 && !improved; ++attempt) {
          double m[3][4];
          for (std::size_t a = 0; a < 3; ++a) {
            for (std::size_t b = 0; b < 3; ++b) m[a][b] = jtj[a][b] + (a == b ? lambda * (jtj[a][a] + 1e-9) : 0);
            m[a][3] = -jtr[a];
          }
          for (std::size_t c = 0; c < 3; ++c) {
            std::size_t p = c;
            for (std::size_t q = c + 1; q < 3; ++q)
              if (std::fabs(m[q][c]) > std::fabs(m[p][c])) p = q;
            for (std::size_t x = 0; x < 4; ++x) std::swap(m[c][x], m[p][x]);
            if (std::fabs(m[c][c]) < 1e-12) m[c][c] = 1e-12;
            for (std::size_t q = c + 1; q < 3; ++q) {
              const double f = m[q][c] / m[c][c];
              for (std::size_t x = c; x < 4; ++x) m[q][x] -= f * m[c][x];
            }
          }
          double step[3];
          for (std::size_t c = 3; c-- > 0;) {
            double s = m[c][3];
            for (std::size_t x = c + 1; x < 3; ++x) s -= m[c][x] * step[x];
            step[c] = s / m[c][c];
          }
          Vec v;
          for (std::size_t c = 0; c < 3; ++c) v[c] = std::clamp(d[c] + step[c], 0.0, 1.0);
          const Vec rv = residual(v);
          const double ev = cost(rv);
          if (ev < e) {
            improved = true;
            d = v, r = rv, e = ev;
            lambda = std::max(1e-7, lambda / 3);
          } else {
            lambda *= 4;
          }
        }
        if (!improved) break;
      }
      return e;
    };
    // From the colour's sRGB value first: where the printer lays more than
    // one device value on a colour, that keeps the nodes on one of them.
    Vec d = SrgbOfPcs(t);
    const double e = solve(d);
    if (e > 0.25) {
      Vec best = starts.front().first;
      double nearest = 1e300;
      for (const auto& [device, c] : starts) {
        const double ec = cost(Vec{c[0] - target[0], c[1] - target[1], c[2] - target[2]});
        if (ec < nearest) best = device, nearest = ec;
      }
      if (solve(best) < 0.5 * e) d = best;
    }
    for (std::size_t c = 0; c < 3; ++c) out[c] = Word(d[c]);
  });
}

bool SetText(cmsHPROFILE h, cmsTagSignature sig, const std::string& text) {
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  if (!mlu) return false;
  const bool ok = cmsMLUsetASCII(mlu, "en", "US", text.c_str()) && cmsWriteTag(h, sig, mlu);
  cmsMLUfree(mlu);
  return ok;
}

// The profile's bytes with its header date set: LittleCMS stamps the time
// of creation, the shipped files carry the date of the data they hold.
std::vector<std::uint8_t> Bytes(cmsHPROFILE h, const std::array<unsigned, 6>& date) {
  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(h, nullptr, &size) || size < 128) return {};
  std::vector<std::uint8_t> bytes(size);
  if (!cmsSaveProfileToMem(h, bytes.data(), &size)) return {};
  for (std::size_t i = 0; i < 6; ++i) {
    bytes[24 + 2 * i] = static_cast<std::uint8_t>(date[i] >> 8);
    bytes[25 + 2 * i] = static_cast<std::uint8_t>(date[i]);
  }
  return bytes;
}

constexpr std::array<unsigned, 6> kModelDate = {2026, 12, 1, 0, 0, 0};
constexpr const char* kCopyright = "Copyright Norvo. Made from the QM-8200 printer model.";

}  // namespace

std::vector<std::uint8_t> PrinterProfile(std::uint32_t colour_table, const std::string& description) {
  const PaperInkModel paper = ColourModel(colour_table);
  Profile h(cmsCreateProfilePlaceholder(nullptr));
  if (!h) return {};
  cmsHPROFILE p = h.get();
  cmsSetProfileVersion(p, 2.4);
  cmsSetDeviceClass(p, cmsSigOutputClass);
  cmsSetColorSpace(p, cmsSigRgbData);
  cmsSetPCS(p, cmsSigLabData);
  cmsSetHeaderRenderingIntent(p, INTENT_PERCEPTUAL);
  const Pipeline printed = PrintedColours(paper);
  const Pipeline srgb = SrgbColours();
  const Pipeline to_srgb = SrgbValues();
  if (!printed || !srgb || !to_srgb) return {};
  const Pipeline nearest = NearestDeviceValues(printed.get());
  if (!nearest) return {};
  cmsCIEXYZ white;
  const cmsCIELab paper_white{paper.paper->white.L, paper.paper->white.a, paper.paper->white.b};
  cmsLab2XYZ(cmsD50_XYZ(), &white, &paper_white);
  const bool ok = SetText(p, cmsSigProfileDescriptionTag, description) && SetText(p, cmsSigCopyrightTag, kCopyright) &&
                  cmsWriteTag(p, cmsSigMediaWhitePointTag, &white) &&
                  cmsWriteTag(p, cmsSigAToB0Tag, srgb.get()) && cmsWriteTag(p, cmsSigAToB1Tag, printed.get()) &&
                  cmsLinkTag(p, cmsSigAToB2Tag, cmsSigAToB0Tag) && cmsWriteTag(p, cmsSigBToA0Tag, to_srgb.get()) &&
                  cmsWriteTag(p, cmsSigBToA1Tag, nearest.get()) && cmsLinkTag(p, cmsSigBToA2Tag, cmsSigBToA0Tag);
  if (!ok) return {};
  return Bytes(p, kModelDate);
}

std::vector<std::uint8_t> SrgbProfile(const std::string& description) {
  Profile h(cmsCreate_sRGBProfile());
  if (!h) return {};
  cmsSetProfileVersion(h.get(), 2.1);
  cmsSetDeviceClass(h.get(), cmsSigDisplayClass);
  if (!SetText(h.get(), cmsSigProfileDescriptionTag, description) || !SetText(h.get(), cmsSigCopyrightTag, kCopyright))
    return {};
  return Bytes(h.get(), kModelDate);
}

std::vector<std::uint8_t> AdobeRgbProfile() {
  // Adobe RGB (1998): D65 white, its primaries, a pure power of 563/256.
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 563.0 / 256.0);
  if (!curve) return {};
  cmsToneCurve* curves[3] = {curve, curve, curve};
  Profile h(cmsCreateRGBProfile(&white, &primaries, curves));
  cmsFreeToneCurve(curve);
  if (!h) return {};
  cmsSetProfileVersion(h.get(), 2.1);
  cmsSetDeviceClass(h.get(), cmsSigDisplayClass);
  if (!SetText(h.get(), cmsSigProfileDescriptionTag, "Adobe RGB (1998)") ||
      !SetText(h.get(), cmsSigCopyrightTag, kCopyright))
    return {};
  return Bytes(h.get(), kModelDate);
}

std::vector<ShippedProfile> ShippedProfiles() {
  // The standard output profile serves the paper kinds without one of their
  // own: the glossy paper the printer's rolls hold.
  // The printer's profiles take seconds each: one thread for each.
  const auto printer = [](std::uint32_t colour_table, const char* description) {
    return std::async(std::launch::async, [=] { return PrinterProfile(colour_table, description); });
  };
  auto glossy = printer(kColourGlossy, "QM-8200 Glossy");
  auto luster = printer(kColourLuster, "QM-8200 Luster");
  auto matte = printer(kColourMatte, "QM-8200 Matte");
  auto standard = printer(kColourGlossy, "QM-8200 Standard");
  return {
      {"sRGB.icc", SrgbProfile("sRGB IEC61966-2.1")},
      {"sRGB Color Space Profile.icm", SrgbProfile("sRGB IEC61966-2.1")},
      {"AdobeRGB1998.icc", AdobeRgbProfile()},
      {"QM8200_Glossy.icc", glossy.get()},
      {"QM8200_Luster.icc", luster.get()},
      {"QM8200_Matte.icc", matte.get()},
      {"QM8200_Standard.icc", standard.get()},
  };
}

}  // namespace zel::screentables
