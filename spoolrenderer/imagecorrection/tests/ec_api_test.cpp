/*
 * Drives the engine's public calls from opening a context to closing it, with doubles standing in
 * for the sampling, noise, chain and release steps. The fixture installs the doubles before each
 * test and puts the previous steps back afterwards; they count their calls in one global record
 * and answer with the codes a test planted there. A test normally opens a context, creates a
 * handle, starts it with Process and may then sample and set regions. The handle's stage shows the
 * progress: 0 before sampling, 1 while rows arrive, 2 when sampling ended before the start, 3 once
 * the chain exists.
 */
#include "spoolrenderer/imagecorrection/ec_api.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Resolutions are 16.16 fixed point: 300 becomes 0x12C0000.
constexpr int32_t Dpi(int32_t d) { return d << 16; }

// Varies the four fields the tests depend on and keeps the others constant.
ECSettings Settings(int32_t scene, int32_t sharp_switch, int32_t strength, int32_t nr_method) {
  return ECSettings{56, 0, scene, sharp_switch, strength, nr_method, {0, 0, 0, 1, 0, 0}};
}

// Rows carry no padding: four pixels of kind 1 take 12 bytes. The mask drops the row-order flag,
// so a bottom-up kind keeps its pixel size.
ECImageDesc Desc(int32_t w, int32_t h, uint32_t kind) {
  const int32_t bits = (kind & EC_KIND_MASK) >= 4 ? 32 : 24;
  return ECImageDesc{w, h, bits, kind, w * bits / 8, {0, 0, 0}};
}

// What the doubles of the engine's other layers saw and answer.
struct Record {
  int basic_info = 0, finish = 0, finish_object = 0, chains = 0, stage_releases = 0, color_work = 0,
      param_data_released = 0, released_bands = 0;
  // Codes the doubles return; a test sets them before the call that should meet them.
  int basic_info_rc = 0, finish_rc = 0, finish_object_rc = 0, chain_rc = 0, line_rc = 0, stage_release_rc = 0;
  int32_t level1 = 0, level2 = 0;
  std::vector<int> rows;          // first byte of each sampled row
  std::vector<int> row_numbers;
  // Starts at -1 so that a release at 0 can be told from no release at all.
  int32_t region_x = -1, region_y = -1;
};
// The doubles are plain functions and lambdas without captures, so what they see and answer has to
// live in a global.
Record g;

int StageRelease(void*) {
  ++g.stage_releases;
  return g.stage_release_rc;
}

// A planted failure returns before anything is allocated and leaves the output pointer untouched.
int BuildChainDouble(ECHandle* handle, ECChain** chain, void**) {
  ++g.chains;
  if (g.chain_rc) return g.chain_rc;
  // Taken from the engine's allocator because the chain is handed over to the handle; no test
  // frees it.
  auto* c = static_cast<ECChain*>(ECMem_GlobalAlloc(sizeof(ECChain), 1));
  c->handle = handle;
  // StageRelease ignores its argument, so any non-null address can stand for the stage.
  c->first_stage = &g;
  c->first_ops.release = StageRelease;
  *chain = c;
  return 0;
}

// Entries are positional and must keep the order of the fields in ECEngineSteps. In the comma
// expressions the call is counted first, then the planted code is returned.
const ECEngineSteps kDoubles = {
    nullptr,
    [](ECContext*) { ++g.param_data_released; },
    [](ECHandle*) { return ++g.basic_info, g.basic_info_rc; },
    [](ECHandle*, const ECImageInfo*, const uint8_t* row, int32_t n) {
      // Just the first byte is kept, so a test marks each row there to follow the order of
      // delivery.
      g.rows.push_back(row[0]);
      g.row_numbers.push_back(n);
      return g.line_rc;
    },
    [](ECHandle*) { return ++g.finish, g.finish_rc; },
    [](ECHandle*) { return ++g.finish_object, g.finish_object_rc; },
    [](const ECHandle*, int32_t* l1, int32_t* l2) {
      *l1 = g.level1;
      *l2 = g.level2;
      return 0;
    },
    BuildChainDouble,
    [](ECHandle*) { ++g.color_work; },
    [](ECHandle*, int32_t x, int32_t y) {
      ++g.released_bands;
      g.region_x = x;
      g.region_y = y;
      return 0;
    },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

class EcApi : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counts and planted codes are global and would otherwise leak from one test into the next.
    g = Record{};
    before_ = ECApi_SetEngineSteps(&kDoubles);
  }
  // Handles close before their context, and the previous steps return last, because closing still
  // calls the doubles.
  void TearDown() override {
    for (ECHandle* h : handles_) ECApi_Close(h);
    if (context_) ECApi_CloseContext(context_);
    ECApi_SetEngineSteps(&before_);
  }
  // Remembers one context for TearDown. A test that opens another through here must close the
  // first itself, as SamplingFailures does.
  ECContext* Open(const ECSettings& s, const ECDataOptions* options = nullptr, int enlarge = 1) {
    EXPECT_EQ(ECApi_OpenContext(0, enlarge, &s, options, &context_), 0);
    return context_;
  }
  // Handles made here are closed by TearDown. Null settings select those the context was opened
  // with.
  ECHandle* Create(const ECSettings* s) {
    ECHandle* h = nullptr;
    EXPECT_EQ(ECApi_Create(context_, s, &h), 0);
    if (h) handles_.push_back(h);
    return h;
  }
  // Needed after a test closes a handle itself, or TearDown would close it a second time.
  void Forget(ECHandle* h) { std::erase(handles_, h); }
  struct Started {
    int rc;
    ECImageDesc target;
    int32_t resolution, margins[4], factor;
  };
  // The target and resolution are changed by the call, so it works on copies in the result and the
  // caller's values can serve again. Margins and factor start at -9, which shows whether the call
  // wrote them.
  Started Process(ECHandle* h, int type, ECImageDesc source, ECImageDesc target, int32_t resolution,
                  int no_enlarge = 0) {
    Started s{0, target, resolution, {-9, -9, -9, -9}, -9};
    s.rc = ECApi_Process(h, type, &source, &s.target, &s.resolution, 0, &s.margins[0], &s.margins[1],
                         &s.margins[2], &s.margins[3], &s.factor, 0, no_enlarge);
    return s;
  }
  ECEngineSteps before_{};
  ECContext* context_ = nullptr;
  std::vector<ECHandle*> handles_;
};

// Without options the output keeps the first matrix and no conversion is wanted. With options,
// selector 1 gives the same, while 0 and 2 choose the other matrix and ask for conversion. A gamma
// of 0 leaves 22 in place; 18 replaces it.
TEST_F(EcApi, OpenedContextHoldsTreeSpacesAndLuminance) {
  struct Case {
    bool with_options;
    int32_t selector;
    int16_t gamma;
    int32_t out_gamma, out_first, convert;
  } cases[] = {
      {false, 0, 0, 22, 4361, 0}, {true, 1, 0, 22, 4361, 0}, {true, 2, 18, 18, 6098, 1}, {true, 0, 0, 22, 6098, 1},
  };
  for (const Case& c : cases) {
    const ECDataOptions options{1, 0, 0, "/no/such/file", c.selector, c.gamma, 7};
    const ECSettings s = Settings(6, 0, 0, 0);
    ECContext* ctx = nullptr;
    ASSERT_EQ(ECApi_OpenContext(0, 1, &s, c.with_options ? &options : nullptr, &ctx), 0);
    EXPECT_EQ(ctx->correction_allowed, 1);
    EXPECT_EQ(ctx->convert_wanted, c.convert);
    EXPECT_EQ(ctx->info_template.input_space->gamma10, 22);
    EXPECT_EQ(ctx->info_template.input_space->matrix[8], 7141);
    EXPECT_EQ(ctx->info_template.output_space->gamma10, c.out_gamma);
    EXPECT_EQ(ctx->info_template.output_space->matrix[0], c.out_first);
    EXPECT_STREQ(ECParam_Name(ctx->params.root), "Root");
    // The last entries of the three channel tables add up to 255 << 7 = 32640, so white keeps its
    // full luminance at seven fraction bits.
    EXPECT_EQ(ctx->luma_tables[255] + ctx->luma_tables[256 + 255] + ctx->luma_tables[512 + 255], 255 << 7);
    if (c.with_options) { EXPECT_STREQ(ctx->data_path_ptr, "/no/such/file"); }
    EXPECT_EQ(ctx->options.custom_scene, 1);
    EXPECT_EQ(ECApi_CloseContext(ctx), 0);
  }
}

TEST_F(EcApi, OpenRefusals) {
  const ECSettings good = Settings(6, 0, 0, 0);
  const ECSettings bad = Settings(4, 0, 0, 0);
  const ECDataOptions kind2{2, 0, 0, nullptr, 1, 0, 0};
  // Starts as a non-null address so that the check below proves a refused open clears the output.
  ECContext* ctx = reinterpret_cast<ECContext*>(&g);
  EXPECT_EQ(ECApi_OpenContext(0, 1, &bad, nullptr, &ctx), 11);
  EXPECT_EQ(ctx, nullptr);
  EXPECT_EQ(ECApi_OpenContext(0, 1, &good, &kind2, &ctx), 11);
  EXPECT_EQ(ECApi_OpenContext(0, 1, &good, nullptr, nullptr), 13);
}

TEST_F(EcApi, CreateChecksSettings) {
  Open(Settings(6, 0, 0, 0));
  struct Case {
    ECSettings s;
    int rc;
  } cases[] = {{Settings(4, 0, 0, 0), 11}, {Settings(5, 0, 0, 0), 11}, {Settings(3, 1, 0, 0), 11},
               {Settings(9, -1, 0, 2), 0}};
  for (const Case& c : cases) {
    ECHandle* h = nullptr;
    EXPECT_EQ(ECApi_Create(context_, &c.s, &h), c.rc) << c.s.scene;
    EXPECT_EQ(h != nullptr, c.rc == 0);
    // These handles bypass the fixture's Create, so they are closed on the spot.
    if (h) ECApi_Close(h);
  }
  // Scene 6 from the context shows up as custom_scene 1.
  ECHandle* h = Create(nullptr);  // the job's settings
  EXPECT_EQ(h->options.custom_scene, 1);
  EXPECT_EQ(h->sharp_switch, 0);
  EXPECT_EQ(h->correction_on, 1);
  EXPECT_EQ(h->stage, 0);
}

// The resolution must be a whole, non-zero number of dots per inch: 0x12C0001 has a fraction bit
// set and gives 15, as does 0. Kind 3 is refused with 4 as a source and 6 as a target, and
// differing kinds give 17, but a difference in row order alone is accepted.
TEST_F(EcApi, ProcessResolutionKindsAndBusy) {
  Open(Settings(6, 0, 0, 0));
  struct Case {
    int32_t resolution;
    uint32_t source_kind, target_kind;
    int rc;
  } cases[] = {
      {0x12C0000, 1, 1, 0},  {0x12C0001, 1, 1, 15}, {0, 1, 1, 15},       {Dpi(720), 2, 2, 0},
      {Dpi(120), 8, 8, 0},   {Dpi(300), 1, 2, 17},  {Dpi(300), 3, 3, 4},  {Dpi(300), 1, 3, 6},
      {Dpi(300), 4 | EC_KIND_BOTTOM_UP, 4, 0},
  };
  for (const Case& c : cases) {
    ECHandle* h = Create(nullptr);
    const Started s = Process(h, 0, Desc(640, 480, c.source_kind), Desc(640, 480, c.target_kind), c.resolution);
    EXPECT_EQ(s.rc, c.rc) << std::hex << c.resolution << " " << c.source_kind << " " << c.target_kind;
    EXPECT_EQ(h->started, c.rc == 0 ? 1 : 0);
  }
  ECHandle* h = Create(nullptr);
  // A started handle answers 14 even when the resolution or type is invalid. The same type 5 on a
  // fresh handle gets as far as the argument check and returns 11.
  ASSERT_EQ(Process(h, 0, Desc(640, 480, 1), Desc(640, 480, 1), Dpi(300)).rc, 0);
  // Busy comes before the resolution is looked at.
  EXPECT_EQ(Process(h, 0, Desc(640, 480, 1), Desc(640, 480, 1), 12345).rc, 14);
  EXPECT_EQ(Process(h, 5, Desc(640, 480, 1), Desc(640, 480, 1), Dpi(300)).rc, 14);
  ECHandle* other = Create(nullptr);
  EXPECT_EQ(Process(other, 5, Desc(640, 480, 1), Desc(640, 480, 1), Dpi(300)).rc, 11);
}

// Code 18 means the call found neither correction nor enlargement to do. The last case still has
// correction, so it starts and takes the fast path.
TEST_F(EcApi, NothingToDoWithoutCorrectionOrEnlargement) {
  Open(Settings(6, 0, 0, 0));
  struct Case {
    int type, no_enlarge;
    ECSettings s;
    bool correction_off;
    int rc;
  } cases[] = {
      {0, 0, Settings(6, 0, 0, 0), true, 18},
      {1, 0, Settings(6, 0, 0, 0), true, 18},    // factor 1 at this size
      {0, 1, Settings(-1, 0, 0, 0), false, 18},  // the flag turns correction off
      {0, 1, Settings(-1, -1, 0, 0), false, 18},
      {0, 1, Settings(6, 0, 0, 0), false, EC_FAST_PATH},  // the flag drops sharpening
  };
  for (const Case& c : cases) {
    ECHandle* h = Create(&c.s);
    // Switched off on the handle itself, since scene 6 turns correction on.
    if (c.correction_off) h->correction_on = 0;
    EXPECT_EQ(Process(h, c.type, Desc(640, 480, 1), Desc(640, 480, 1), Dpi(300), c.no_enlarge).rc, c.rc)
        << c.type << " " << c.no_enlarge << " " << c.s.scene;
  }
}

// An enlarged picture has 2n - 1 lines: 500 rows become 999, and for type 1 the 400 columns become
// 799, while type 2 keeps the requested 960. Without enlargement the target takes the source width
// and the resolution stays unchanged.
TEST_F(EcApi, EnlargementTypesShapeTargetAndResolution) {
  Open(Settings(6, 0, 0, 0));
  // 500 rows placed on 1200 rows at 240 dpi: factor 2.
  const ECImageDesc source = Desc(400, 500, 1);
  const ECImageDesc target = Desc(960, 1200, 1);
  struct Case {
    int type, enlarge_allowed_ctx, no_enlarge;
    int32_t factor, enlarged, target_w, resolution;
  } cases[] = {
      {1, 1, 0, 2, 1, 799, (Dpi(240) / 1200) * 999},
      {2, 1, 0, 2, 1, 960, (Dpi(240) / 1200) * 999},
      {0, 1, 0, 1, 0, 400, Dpi(240)},
      {1, 1, 1, 1, 0, 400, Dpi(240)},
      {2, 0, 0, 1, 0, 400, Dpi(240)},
  };
  for (const Case& c : cases) {
    // Set directly on the context so that one context serves all cases.
    context_->enlargement_allowed = c.enlarge_allowed_ctx;
    ECHandle* h = Create(nullptr);
    const Started s = Process(h, c.type, source, target, Dpi(240), c.no_enlarge);
    EXPECT_TRUE(s.rc == 0 || s.rc == EC_FAST_PATH) << s.rc;
    EXPECT_EQ(s.factor, c.factor) << c.type;
    EXPECT_EQ(h->enlarged, c.enlarged) << c.type;
    EXPECT_EQ(s.target.width, c.target_w) << c.type;
    // The division by the requested rows truncates before the product: 15728640 / 1200 = 13107,
    // times 999 gives 13093893. Multiplying first would give a different number.
    EXPECT_EQ(s.resolution, c.resolution) << c.type;
    EXPECT_EQ(h->source.bytes_per_line, 400 * 3);
    EXPECT_EQ(h->info.width2, 400);
    EXPECT_EQ(h->info.format, 0);
  }
}

// Enlargement alone asks for 1, 1, 2, 2 (left, top, right, bottom). The noise level then adds the
// same amount to opposite sides: level 5 of method 2 adds 20 across and 10 down, giving 21, 11,
// 22, 12. At factor 1, sharp_switch 0 asks for 2 on each side and -1 for none.
TEST_F(EcApi, Margins) {
  struct Case {
    ECSettings s;
    bool enlarge;
    int32_t level1, level2;
    int32_t margins[4];
  } cases[] = {
      {Settings(6, -1, 0, 0), true, 0, 0, {1, 1, 2, 2}},
      {Settings(6, -1, 0, 2), true, 0, 5, {21, 11, 22, 12}},
      {Settings(6, -1, 0, 2), true, 0, 1, {3, 3, 4, 4}},
      {Settings(6, -1, 0, 2), true, 0, 3, {7, 7, 8, 8}},
      {Settings(6, -1, 0, 2), true, 0, 4, {11, 11, 12, 12}},
      {Settings(6, -1, 0, 1), true, 3, 0, {9, 9, 10, 10}},
      {Settings(6, -1, 0, 1), true, 2, 0, {3, 3, 4, 4}},
      {Settings(6, 0, 0, 0), false, 0, 0, {2, 2, 2, 2}},
      {Settings(6, -1, 0, 0), false, 0, 0, {0, 0, 0, 0}},
      {Settings(8, -1, 0, 2), true, 0, 5, {1, 1, 2, 2}},  // scene 8 turns noise reduction off
  };
  for (const Case& c : cases) {
    g.level1 = c.level1;
    g.level2 = c.level2;
    ECContext* ctx = nullptr;
    // Each case needs its own context and handle, because the settings under test are fixed when
    // they are opened.
    ASSERT_EQ(ECApi_OpenContext(0, 1, &c.s, nullptr, &ctx), 0);
    ECHandle* h = nullptr;
    ASSERT_EQ(ECApi_Create(ctx, &c.s, &h), 0);
    const ECImageDesc source = Desc(400, 500, 1);
    ECImageDesc target = Desc(960, c.enlarge ? 1200 : 500, 1);
    int32_t res = Dpi(240), m[4], factor = 0;
    const int rc = ECApi_Process(h, 1, &source, &target, &res, 0, &m[0], &m[1], &m[2], &m[3], &factor, 0, 0);
    EXPECT_TRUE(rc == 0 || rc == EC_FAST_PATH) << rc;
    EXPECT_EQ(factor, c.enlarge ? 2 : 1);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(m[i], c.margins[i]) << "method " << c.s.nr_method << " levels " << c.level1 << "/" << c.level2
                                    << " side " << i;
    const int32_t method = c.s.nr_method;
    if (method == 2) { EXPECT_EQ(h->nr_level1, 0); }
    if (method == 1) { EXPECT_EQ(h->nr_level2, 0); }
    ECApi_Close(h);
    ECApi_CloseContext(ctx);
  }
}

// With nothing to sample, Process builds the chain itself and leaves the handle at stage 3.
// Otherwise the chain waits for the end of sampling and the stage stays 0, even where the fast
// path code comes back.
TEST_F(EcApi, FastPathAndChainWithoutSampling) {
  Open(Settings(-1, -1, 0, 0));
  struct Case {
    ECSettings s;
    int rc;
    int chains;
  } cases[] = {
      {Settings(-1, -1, 0, 0), EC_FAST_PATH, 1},  // nothing to sample: chain at once
      {Settings(6, -1, 0, 0), EC_FAST_PATH, 0},   // sampling first
      {Settings(6, 0, 0, 0), 0, 0},
      {Settings(6, -1, 0, 1), 0, 0},
  };
  for (const Case& c : cases) {
    // The count is global, so it restarts for each case.
    g.chains = 0;
    ECHandle* h = Create(&c.s);
    EXPECT_EQ(Process(h, 0, Desc(64, 48, 2), Desc(64, 48, 2), Dpi(300)).rc, c.rc) << c.s.scene;
    EXPECT_EQ(g.chains, c.chains);
    EXPECT_EQ(h->stage, c.chains ? 3 : 0);
    EXPECT_EQ(h->pos_r, 2);
    EXPECT_EQ(h->target_bpp, 3);
  }
  // A failure to build the chain comes back from Process unchanged.
  g.chain_rc = 7;
  ECHandle* h = Create(&cases[0].s);
  EXPECT_EQ(Process(h, 0, Desc(64, 48, 2), Desc(64, 48, 2), Dpi(300)).rc, 7);
}

TEST_F(EcApi, SamplingStagesAndArguments) {
  Open(Settings(6, 0, 0, 0));
  ECHandle* h = Create(nullptr);
  ASSERT_EQ(Process(h, 0, Desc(4, 3, 1), Desc(4, 3, 1), Dpi(300)).rc, 0);
  // A region needs a chain, so it is refused with 19 both before sampling and while it is under
  // way.
  EXPECT_EQ(ECApi_SetRegion(h, 0, 0, 4, 3), 19);
  EXPECT_EQ(ECApi_Sample(h, 0, 0, nullptr, nullptr, 2), 11);
  // Three stored rows bottom-up: the top image row is the last stored.
  uint8_t pixels[3][12] = {{30}, {20}, {10}};
  const ECImageDesc band = Desc(4, 3, 1 | EC_KIND_BOTTOM_UP);
  // A row failure of 5 is returned but does not stop the band: all three rows are still delivered,
  // in image order.
  g.line_rc = 5;
  EXPECT_EQ(ECApi_Sample(h, 0, 0, &band, pixels, 0), 5);
  EXPECT_EQ(h->stage, 1);
  EXPECT_EQ(g.rows, (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(g.row_numbers, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(h->band_info.height, 3);
  EXPECT_EQ(ECApi_SetRegion(h, 0, 0, 4, 3), 19);
  g.line_rc = 0;
  // The last call may come without a band. It runs both finish steps and builds the chain, while
  // the basic information, written for the first band, is not written again.
  EXPECT_EQ(ECApi_Sample(h, 0, 0, nullptr, nullptr, 1), 0);
  EXPECT_EQ(g.basic_info, 1);
  EXPECT_EQ(g.finish, 1);
  EXPECT_EQ(g.finish_object, 1);
  EXPECT_EQ(g.chains, 1);
  EXPECT_EQ(h->stage, 3);
  // Once the chain exists, more rows are refused with 14.
  EXPECT_EQ(ECApi_Sample(h, 0, 0, &band, pixels, 0), 14);
  EXPECT_EQ(ECApi_SetRegion(h, 0, 0, 4, 3), 0);
  EXPECT_EQ(g.released_bands, 1);
  EXPECT_EQ(g.region_x, 4);
  EXPECT_EQ(ECApi_Close(h), 0);
  Forget(h);
  EXPECT_EQ(g.stage_releases, 1);
  EXPECT_EQ(g.color_work, 1);

  ECHandle* quiet = Create(nullptr);
  // With correction off, sampling succeeds without doing anything, even for mode 2, which the
  // active handle refuses with 11. The handle was never started, hence 10 for its region.
  quiet->correction_on = 0;  // nothing to sample
  EXPECT_EQ(ECApi_Sample(quiet, 0, 0, nullptr, nullptr, 2), 0);
  EXPECT_EQ(ECApi_Sample(quiet, 0, 0, nullptr, nullptr, 1), 0);
  EXPECT_EQ(ECApi_SetRegion(quiet, 0, 0, 1, 1), 10);
  EXPECT_EQ(ECApi_SetRegion(nullptr, 0, 0, 1, 1), 12);
}

TEST_F(EcApi, SamplingBeforeStartBuildsTheChainInProcess) {
  Open(Settings(6, 0, 0, 0));
  ECHandle* h = Create(nullptr);
  // Set by hand because the handle has not been through Process. Sampling can then end at stage 2,
  // and the chain has to wait until Process supplies the source and target.
  h->sampling_needed = 1;
  EXPECT_EQ(ECApi_Sample(h, 0, 0, nullptr, nullptr, 1), 0);
  EXPECT_EQ(h->stage, 2);
  EXPECT_EQ(g.chains, 0);
  EXPECT_EQ(Process(h, 0, Desc(4, 3, 1), Desc(4, 3, 1), Dpi(300)).rc, 0);
  EXPECT_EQ(g.chains, 1);
  EXPECT_EQ(h->stage, 3);
}

// Planted step codes are translated on the way out: 1002 becomes 24 and 1008 becomes 7 on the
// first band, and a failing object finish becomes -1. A finish code of 1006 is reported as
// success, yet it turns correction off for scene 6 and not for scene 8.
TEST_F(EcApi, SamplingFailures) {
  struct Case {
    ECSettings s;
    int basic_info_rc, finish_rc, finish_object_rc, line_rc;
    int first, last;
    int correction_on;
  } cases[] = {
      {Settings(6, 0, 0, 0), 1002, 0, 0, 0, 24, -99, 1},
      {Settings(6, 0, 0, 0), 1008, 0, 0, 0, 7, -99, 1},
      {Settings(6, 0, 0, 0), 0, 1006, 0, 0, 0, 0, 0},     // ColorInfo 0: correction off
      {Settings(8, 0, 0, 0), 0, 1006, 0, 0, 0, 0, 1},     // ColorInfo 4 keeps it
      {Settings(6, 0, 0, 0), 0, 0, 1, 0, 0, -1, 1},
      {Settings(6, 0, 0, 0), 0, 0, 0, 20, 20, 20, 0},     // not enlarged: 20 comes back
  };
  for (const Case& c : cases) {
    g = Record{};
    g.basic_info_rc = c.basic_info_rc;
    g.finish_rc = c.finish_rc;
    g.finish_object_rc = c.finish_object_rc;
    g.line_rc = c.line_rc;
    Open(c.s);
    ECHandle* h = Create(nullptr);
    ASSERT_EQ(Process(h, 0, Desc(4, 2, 1), Desc(4, 2, 1), Dpi(300)).rc, 0);
    uint8_t row[12] = {};
    const ECImageDesc band = Desc(4, 1, 1);
    EXPECT_EQ(ECApi_Sample(h, 0, 0, &band, row, 0), c.first) << c.basic_info_rc << " " << c.line_rc;
    // The marker -99 means the first call already failed and no second one is made.
    if (c.last != -99) {
      g.line_rc = c.line_rc;
      EXPECT_EQ(ECApi_Sample(h, 0, 1, &band, row, 1), c.last) << c.finish_rc << " " << c.finish_object_rc;
    }
    EXPECT_EQ(h->correction_on, c.correction_on) << c.s.scene << " " << c.finish_rc << " " << c.line_rc;
    ECApi_Close(h);
    Forget(h);
    ECApi_CloseContext(context_);
    // TearDown closes whatever context is still recorded, so the closed one must be forgotten
    // here.
    context_ = nullptr;
  }
}

// The release code of the chain's stage becomes the result of Close. Settings of -1 make Process
// build that chain at once, without sampling.
TEST_F(EcApi, CloseReturnsTheStageRelease) {
  Open(Settings(-1, -1, 0, 0));
  g.stage_release_rc = 3;
  ECHandle* h = Create(nullptr);
  ASSERT_EQ(Process(h, 0, Desc(4, 3, 1), Desc(4, 3, 1), Dpi(300)).rc, EC_FAST_PATH);
  h->sample_temp = ECMem_GlobalAlloc(100, 0);
  EXPECT_EQ(ECApi_Close(h), 3);
  Forget(h);
  EXPECT_EQ(ECApi_Close(nullptr), 12);
}

// The despooler frees a page's context before it closes the page's handles.
TEST_F(EcApi, ContextClosedFirstLivesUntilItsLastHandle) {
  const ECSettings s = Settings(-1, -1, 0, 0);
  ECContext* ctx = nullptr;
  ASSERT_EQ(ECApi_OpenContext(0, 1, &s, nullptr, &ctx), 0);
  ECHandle* a = nullptr;
  ECHandle* b = nullptr;
  ASSERT_EQ(ECApi_Create(ctx, nullptr, &a), 0);
  ASSERT_EQ(ECApi_Create(ctx, nullptr, &b), 0);
  ASSERT_EQ(Process(a, 0, Desc(4, 3, 1), Desc(4, 3, 1), Dpi(300)).rc, EC_FAST_PATH);
  // Closing succeeds but the parameter data stays, because two handles still use the context. From
  // here on the context accepts no new handle and no second close.
  EXPECT_EQ(ECApi_CloseContext(ctx), 0);
  EXPECT_EQ(g.param_data_released, 0);
  ECHandle* late = nullptr;
  EXPECT_EQ(ECApi_Create(ctx, nullptr, &late), 12);
  // Looking at the closed context is valid just because a and b keep it alive, so these checks
  // must come before both handles are closed.
  EXPECT_EQ(ECApi_CloseContext(ctx), -1);
  EXPECT_EQ(ECApi_SetRegion(a, 0, 0, 4, 3), 0);
  EXPECT_EQ(ECApi_Close(a), 0);
  EXPECT_EQ(g.param_data_released, 0);
  // Handle b was never started and answers 10, while a could still take a region after the context
  // was closed.
  EXPECT_EQ(ECApi_SetRegion(b, 0, 0, 4, 3), 10);
  EXPECT_EQ(ECApi_Close(b), 0);
  // Closing the last handle releases the data. A context without handles releases it at once,
  // which brings the count to 2 below.
  EXPECT_EQ(g.param_data_released, 1);

  ASSERT_EQ(ECApi_OpenContext(0, 1, &s, nullptr, &ctx), 0);
  EXPECT_EQ(ECApi_CloseContext(ctx), 0);
  EXPECT_EQ(g.param_data_released, 2);
}

// Each stored row is filled with its image row number. A bottom-up source holds 2, 1, 0 and must
// arrive as 0, 1, 2 in a top-down target; when both sides are bottom-up the stored order stays the
// same.
TEST_F(EcApi, CopyBandHonoursRowOrderOfEachSide) {
  struct Case {
    bool source_up, target_up;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const Case& c : cases) {
    ECChain chain{};
    const ECImageDesc band = Desc(2, 3, 1 | (c.source_up ? EC_KIND_BOTTOM_UP : 0));
    const ECImageDesc target = Desc(2, 3, 1 | (c.target_up ? EC_KIND_BOTTOM_UP : 0));
    uint8_t source[3][6], out[3][6] = {};
    for (int r = 0; r < 3; ++r) std::memset(source[r], c.source_up ? 2 - r : r, 6);  // image row number
    ASSERT_EQ(ECApi_CopyBand(&chain, &band, source, &target, out), 0);
    // Byte 5 is the last of the row, so the check also shows that the full width was copied.
    for (int r = 0; r < 3; ++r) EXPECT_EQ(out[r][5], c.target_up ? 2 - r : r) << c.source_up << c.target_up;
  }
  // A narrower or shorter target is never overrun.
  ECChain chain{};
  const ECImageDesc band = Desc(4, 3, 1);
  const ECImageDesc target = Desc(2, 2, 1);
  // The 2 x 2 target takes 12 bytes and the thirteenth is a guard: byte 11 must receive the source
  // value and byte 12 must stay 0.
  uint8_t source[36] = {}, out[6 * 2 + 1] = {};
  std::memset(source, 9, sizeof source);
  ASSERT_EQ(ECApi_CopyBand(&chain, &band, source, &target, out), 0);
  EXPECT_EQ(out[11], 9);
  EXPECT_EQ(out[12], 0);
  EXPECT_EQ(ECApi_CopyBand(nullptr, &band, source, &target, out), 13);
}

}  // namespace
