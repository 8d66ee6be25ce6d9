// The engine driven under the despooler's names, as a page's picture
// correction drives it: settings, passes, handle, sampling, regions fed,
// corrected regions written, close.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "spoolrenderer/imagecorrection/ec_despool_api.h"
#include "spoolrenderer/imagecorrection/ec_settings.h"
#include "spoolrenderer/imagecorrection/tests/ec_sampling_test_support.h"

namespace {

// Size of the test photo, zero until Photo() has run once. Call Photo() before using either.
int32_t kW = 0, kH = 0;

// Scene 6 switches the correction on in these tests, -1 together with a switch of -1 leads to the
// direct mode, and 4 is refused.
ECCorrectionParams Params(int32_t scene, int32_t sharp_switch, int32_t strength, int32_t nr_method) {
  ECCorrectionParams p{};
  p.settings = ECSettings{56, 0, scene, sharp_switch, strength, nr_method, {0, 0, 0, 1, 0, 0}};
  return p;
}

// Rows are w * 3 bytes without padding, so a band can point straight into a larger picture of the
// same width.
ECImageDesc Rgb(int32_t w, int32_t h) { return ECImageDesc{w, h, 24, 1, w * 3, {0, 0, 0}}; }

// A test photo at half exposure, with a noisy skin-coloured patch and a
// grey step edge painted in.
const std::vector<uint8_t>& Photo() {
  // The photo is built once and shared. The lambda also sets the size, so both are ready when the
  // first call returns.
  static const std::vector<uint8_t> photo = [] {
    smptest::Rgb img;
    EXPECT_TRUE(smptest::ReadPng(std::string(ZEL_SKIMAGE_DATA) + "/coffee.png", &img));
    kW = img.width, kH = img.height;
    std::vector<uint8_t> px = img.data;
    // The seed is fixed, and this generator gives the same sequence everywhere, so the noise
    // repeats from run to run.
    std::mt19937 rng(3);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        uint8_t* p = px.data() + (static_cast<size_t>(y) * kW + x) * 3;
        // The noise is between -6 and +6. The red base of 249 is the highest that still fits a
        // byte, 249 + 6 = 255.
        if (x >= 100 && x < 200 && y >= 100 && y < 200) {
          p[0] = static_cast<uint8_t>(249 + static_cast<int>(rng() % 13) - 6);
          p[1] = static_cast<uint8_t>(196 + static_cast<int>(rng() % 13) - 6);
          p[2] = static_cast<uint8_t>(179 + static_cast<int>(rng() % 13) - 6);
        }
        // The step lies between x = 329 and 330, grey 60 against 200, or 30 against 100 after the
        // halving below.
        if (x >= 260 && x < 400 && y >= 200 && y < 260) p[0] = p[1] = p[2] = x < 330 ? 60 : 200;
        // Halving comes last so that the painted areas are darkened with the rest; the brightening
        // test needs this headroom.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] / 2);
      }
    return px;
  }();
  return photo;
}

// -99 marks a step that was not reached. In the direct mode sample and feed keep it.
struct Outcome {
  int process = -99, sample = -99, feed = -99, correct = -99;
  std::vector<uint8_t> pixels;
};

// One unit corrected through the adapters, fed and written in bands of
// `band` rows.
Outcome Correct(const ECCorrectionParams& params, const ECResourceParams* resources, int32_t band) {
  Outcome o;
  const std::vector<uint8_t>& photo = Photo();
  if (band <= 0) band = kH;  // 0: the whole picture at once
  void* settings = nullptr;
  EXPECT_EQ(0, ECApi_CreateSettings(1, 1, &params, resources, &settings));
  EXPECT_NE(nullptr, settings);
  int32_t kind = 0, request = 0, a = 0, b = 0, c = 0;
  EXPECT_EQ(0, ECApi_SetPasses(&kind, &request, &a, &b, &c, 0, 1, &params.settings, 1));
  ECHandle* handle = nullptr;
  // The handle is made from the context and must exist before processing starts; sampling, feeding
  // and writing then follow in this order.
  EXPECT_EQ(0, ECApi_Create(static_cast<ECContext*>(settings), &params.settings, &handle));
  ECImageDesc source = Rgb(kW, kH), target = source;
  // The resolution is fixed point with 16 fraction bits, so 300 << 16 is 300 dpi.
  int32_t res = 300 << 16, l = 0, t = 0, r = 0, bm = 0, factor = 0;
  o.process = ECApi_Process(handle, 0, &source, &target, &res, 0, &l, &t, &r, &bm, &factor, 0, 0);
  o.pixels = photo;
  // The direct mode needs no analysis: the whole picture is converted in one call without sampling
  // or feeding.
  if (o.process == EC_FAST_PATH) {
    o.correct = ECApi_ConvertDirect(handle->chain, &source, photo.data(), &target, o.pixels.data());
  } else if (o.process == 0) {
    // Sampling has to see the whole picture before anything is fed, because the analysis decides
    // on the correction at its end.
    for (int32_t y = 0; y < kH; y += band) {
      const ECImageDesc piece = Rgb(kW, std::min(band, kH - y));
      o.sample = ECApi_SampleImage(handle, 0, y, &piece, photo.data() + static_cast<size_t>(y) * kW * 3, 0);
    }
    // An empty call with the last flag set ends the sampling. o.sample keeps the result of this
    // closing call.
    o.sample = ECApi_SampleImage(handle, 0, 0, nullptr, nullptr, 1);
    // The picture is fed in one piece whatever the band height; only sampling and writing are
    // banded here.
    o.feed = ECApi_FeedRegion(handle, 0, 0, &source, photo.data());
    o.correct = 0;
    // Writing stops at the first error, so o.correct holds the code of the band that failed.
    for (int32_t y = 0; y < kH && o.correct == 0; y += band) {
      const ECImageDesc piece = Rgb(kW, std::min(band, kH - y));
      o.correct = ECApi_CorrectRegion(handle->chain, &piece, o.pixels.data() + static_cast<size_t>(y) * kW * 3, 0, y);
    }
  }
  // The context may be let go before the handle, since the handle still holds it. Other tests
  // close in the opposite order, and both must work.
  EXPECT_EQ(0, ECApi_FreeContext(settings));  // released with the last handle
  EXPECT_EQ(0, ECApi_Close(handle));
  return o;
}

double Mean(const std::vector<uint8_t>& px) {
  double s = 0;
  for (uint8_t v : px) s += v;
  return s / static_cast<double>(px.size());
}

// Spread of a channel in the middle of the noisy patch, in a picture
// `scale` times the photo's size.
double PatchStd(const std::vector<uint8_t>& px, int ch, int32_t scale = 1) {
  // Standard deviation from the mean of the squares less the square of the mean. The area keeps 20
  // pixels away from the patch border, so filtering across the border does not count.
  double s = 0, q = 0;
  int n = 0;
  for (int32_t y = 120 * scale; y < 180 * scale; ++y)
    for (int32_t x = 120 * scale; x < 180 * scale; ++x) {
      // A row is kW * scale pixels wide. With a wrong scale the index would land in other rows.
      const double v = px[(static_cast<size_t>(y) * kW * scale + x) * 3 + ch];
      s += v, q += v * v, ++n;
    }
  return std::sqrt(q / n - (s / n) * (s / n));
}

TEST(EcDespoolApi, CorrectionOnBrightensSmoothsAndSharpens) {
  const ECCorrectionParams params = Params(6, 0, 10, 2);
  const Outcome on = Correct(params, nullptr, 64);
  ASSERT_EQ(0, on.process);
  ASSERT_EQ(0, on.sample);
  ASSERT_EQ(0, on.feed);
  ASSERT_EQ(0, on.correct);
  const std::vector<uint8_t>& photo = Photo();
  EXPECT_NE(photo, on.pixels);
  // The photo was halved, so the correction has to raise the mean of all channels by at least 10
  // levels.
  EXPECT_GE(Mean(on.pixels), Mean(photo) + 10);
  for (int ch = 0; ch < 3; ++ch) EXPECT_LT(PatchStd(on.pixels, ch), PatchStd(photo, ch)) << ch;
  // The step edge gains contrast.
  auto at = [&](const std::vector<uint8_t>& px, int32_t x) { return px[(static_cast<size_t>(230) * kW + x) * 3 + 1]; };
  // 328 and 331 are the second pixels on either side of the step, and row 230 is the middle of the
  // painted area.
  EXPECT_GT(at(on.pixels, 331) - at(on.pixels, 328), at(photo, 331) - at(photo, 328));
}

TEST(EcDespoolApi, APictureTheAnalysisRefusesGoesThroughUnchanged) {
  // A synthetic gradient is no photo to the analysis: correction is switched
  // off at the end of sampling and the chain delivers the pixels as they were.
  const std::vector<uint8_t>& photo = Photo();
  std::vector<uint8_t> flat(photo.size());
  // i / 3 % kW is the column, so the value rises by 1 every 8 pixels and is the same in all three
  // channels and all rows.
  for (size_t i = 0; i < flat.size(); ++i) flat[i] = static_cast<uint8_t>(40 + (i / 3 % kW) / 8);
  void* settings = nullptr;
  const ECCorrectionParams params = Params(6, 0, 10, 2);
  ASSERT_EQ(0, ECApi_CreateSettings(1, 1, &params, nullptr, &settings));
  ECHandle* handle = nullptr;
  ASSERT_EQ(0, ECApi_Create(static_cast<ECContext*>(settings), &params.settings, &handle));
  ECImageDesc source = Rgb(kW, kH), target = source;
  int32_t res = 300 << 16, l, t, r, b, f;
  ASSERT_EQ(0, ECApi_Process(handle, 0, &source, &target, &res, 0, &l, &t, &r, &b, &f, 0, 0));
  // One call can deliver the whole picture and end the sampling.
  ASSERT_EQ(0, ECApi_SampleImage(handle, 0, 0, &source, flat.data(), 1));
  EXPECT_EQ(0, handle->correction_on);
  // Feeding is still required with the correction off, as the chain hands out the pixels it was
  // fed.
  ASSERT_EQ(0, ECApi_FeedRegion(handle, 0, 0, &source, flat.data()));
  std::vector<uint8_t> out(flat.size());
  ASSERT_EQ(0, ECApi_CorrectRegion(handle->chain, &target, out.data(), 0, 0));
  EXPECT_EQ(flat, out);
  EXPECT_EQ(0, ECApi_Close(handle));
  EXPECT_EQ(0, ECApi_FreeContext(settings));
}

TEST(EcDespoolApi, BandedAndUnbandedAgree) {
  const ECCorrectionParams params = Params(6, 0, 10, 2);
  const Outcome whole = Correct(params, nullptr, 0);
  // Filters look at rows beyond a band's edge, so a band of 40 would show seams if the chain did
  // not carry those rows over. The comparison is exact.
  const Outcome banded = Correct(params, nullptr, 40);
  ASSERT_EQ(0, whole.correct);
  ASSERT_EQ(0, banded.correct);
  EXPECT_EQ(whole.pixels, banded.pixels);
}

TEST(EcDespoolApi, CorrectionOffCopiesOrConvertsByColourClass) {
  // Without resources (the preview) and with colour class 1 (sRGB) the
  // direct mode copies; colour classes 0 and 2 convert to Adobe RGB.
  ECResourceParams resources{1, 0, 0, nullptr, 1, 22, 0};
  struct Case {
    const ECResourceParams* resources;
    int32_t selector;
    bool same;
  };
  for (const Case c : {Case{nullptr, 1, true}, Case{&resources, 1, true}, Case{&resources, 0, false},
                       Case{&resources, 2, false}}) {
    // The cases point at this one object, so the class must be set before each run. For the null
    // case it has no effect.
    resources.selector = c.selector;
    const Outcome off = Correct(Params(-1, -1, 0, 0), c.resources, 64);
    EXPECT_EQ(EC_FAST_PATH, off.process);
    EXPECT_EQ(0, off.correct);
    EXPECT_EQ(c.same, Photo() == off.pixels) << c.selector;
  }
}

TEST(EcDespoolApi, AnEnlargedPhotoIsCorrectedWithNoiseReduction) {
  // A 100 dpi photo on a 720 dpi page: enlarged x3, the correction stages
  // working on the photo before the enlargement; fed and written in bands.
  const std::vector<uint8_t>& photo = Photo();
  for (const int32_t method : {1, 2}) {
    SCOPED_TRACE(method);
    const ECCorrectionParams params = Params(6, 0, 10, method);
    void* settings = nullptr;
    ASSERT_EQ(0, ECApi_CreateSettings(1, 1, &params, nullptr, &settings));
    int32_t kind = 0, request = 0, a = 0, b = 0, c = 0;
    ASSERT_EQ(0, ECApi_SetPasses(&kind, &request, &a, &b, &c, 0, 1, &params.settings, 1));
    ECHandle* handle = nullptr;
    ASSERT_EQ(0, ECApi_Create(static_cast<ECContext*>(settings), &params.settings, &handle));
    const ECImageDesc source = Rgb(kW, kH);
    // The page asks for 7.2 times the size, but processing settles on a factor of 3 and rewrites
    // the target, so the output must be sized from the target afterwards.
    ECImageDesc target = Rgb(kW * 72 / 10, kH * 72 / 10);
    int32_t res = 720 << 16, l = 0, t = 0, r = 0, bm = 0, factor = 0;
    ASSERT_EQ(0, ECApi_Process(handle, 1, &source, &target, &res, 0, &l, &t, &r, &bm, &factor, 0, 0));
    ASSERT_EQ(3, factor);
    ASSERT_EQ(3 * kW, target.width);
    ASSERT_EQ(3 * kH, target.height);
    ASSERT_EQ(0, ECApi_SampleImage(handle, 0, 0, &source, photo.data(), 1));
    ASSERT_EQ(1, handle->correction_on);
    // Without a noise level the smoothness check at the end would not test the noise reduction.
    ASSERT_NE(0, handle->options.nr_level);
    for (int32_t y = 0; y < kH; y += 64) {
      const ECImageDesc piece = Rgb(kW, std::min(64, kH - y));
      ASSERT_EQ(0, ECApi_FeedRegion(handle, 0, y, &piece, photo.data() + static_cast<size_t>(y) * kW * 3));
    }
    // An output band of 192 rows matches the 64 source rows of a fed band, three times enlarged.
    const int32_t w = target.width, h = target.height, band = 3 * 64;
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3);
    for (int32_t y = 0; y < h; y += band) {
      const ECImageDesc piece = Rgb(w, std::min(band, h - y));
      ASSERT_EQ(0, ECApi_CorrectRegion(handle->chain, &piece, out.data() + static_cast<size_t>(y) * w * 3, 0, y))
          << "rows from " << y;
    }
    EXPECT_EQ(0, ECApi_FreeContext(settings));
    EXPECT_EQ(0, ECApi_Close(handle));
    EXPECT_GE(Mean(out), Mean(photo) + 10);
    // The noisy patch, at three times its place, is smoother than the photo's.
    for (int ch = 0; ch < 3; ++ch) EXPECT_LT(PatchStd(out, ch, 3), PatchStd(photo, ch)) << ch;
  }
}

TEST(EcDespoolApi, SettingsAreCheckedAndFeedingFollowsTheHandlesState) {
  // The pointer starts out non-null to show that a refused call resets it.
  void* settings = reinterpret_cast<void*>(1);
  const ECCorrectionParams bad = Params(4, 0, 0, 0);
  EXPECT_EQ(EC_ERR_REFUSED, ECApi_CreateSettings(1, 1, &bad, nullptr, &settings));
  EXPECT_EQ(nullptr, settings);
  ECResourceParams resources{2, 0, 0, nullptr, 1, 22, 0};
  const ECCorrectionParams good = Params(6, 0, 10, 2);
  EXPECT_EQ(EC_ERR_REFUSED, ECApi_CreateSettings(1, 1, &good, &resources, &settings));
  // Kind 2 was refused above; the same resources with kind 1 are accepted.
  resources.kind = 1;
  ASSERT_EQ(0, ECApi_CreateSettings(1, 1, &good, &resources, &settings));
  EXPECT_EQ(1, static_cast<ECContext*>(settings)->selector);

  const std::vector<uint8_t>& photo = Photo();
  const ECImageDesc source = Rgb(kW, kH);
  EXPECT_EQ(EC_ERR_NULL_HANDLE, ECApi_FeedRegion(nullptr, 0, 0, &source, photo.data()));
  ECHandle* handle = nullptr;
  ASSERT_EQ(0, ECApi_Create(static_cast<ECContext*>(settings), &good.settings, &handle));
  // The refusal codes follow the handle's state: not started before processing, sampling pending
  // until the last sample, and after that only the arguments are checked.
  EXPECT_EQ(EC_ERR_NOT_STARTED, ECApi_FeedRegion(handle, 0, 0, &source, photo.data()));
  ECImageDesc target = source;
  int32_t res = 300 << 16, l, t, r, b, f;
  ASSERT_EQ(0, ECApi_Process(handle, 0, &source, &target, &res, 0, &l, &t, &r, &b, &f, 0, 0));
  EXPECT_EQ(EC_ERR_SAMPLING_PENDING, ECApi_FeedRegion(handle, 0, 0, &source, photo.data()));
  ASSERT_EQ(0, ECApi_SampleImage(handle, 0, 0, &source, photo.data(), 1));
  // A refused null buffer leaves the handle usable, as the next feed succeeds.
  EXPECT_EQ(EC_ERR_NULL_POINTER, ECApi_FeedRegion(handle, 0, 0, &source, nullptr));
  EXPECT_EQ(0, ECApi_FeedRegion(handle, 0, 0, &source, photo.data()));
  EXPECT_EQ(0, ECApi_Close(handle));
  EXPECT_EQ(0, ECApi_FreeContext(settings));
}

}  // namespace
