// The monochrome engine's table record and band call on a whole page: gray
// rows in, packed planes out, with the authored dot-size model.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "printdata/dotscreen/block/dither_generator.h"
#include "printdata/dotscreen/mono/mono_band.h"
#include "printdata/dotscreen/mono/mono_level_tables.h"
#include "printdata/dotscreen/mono/mono_tables.h"
#include "printdata/dotscreen/mono/tests/mono_test_support.h"
#include "printdata/screentables/dot_size_tables.h"

namespace zel::dotscreen::mono {
namespace {

// Used as page width and height. Being a multiple of 16, it lets the ordered matrix tile the page
// in whole repeats, so each threshold covers an equal share of the pixels.
constexpr int kWidth = 512;

// 16 x 16 ordered matrix with thresholds spread evenly over 0 to 4080.
testing::Matrix EvenMatrix() {
  std::vector<std::uint32_t> grid(256);
  for (std::uint32_t y = 0; y < 16; ++y)
    for (std::uint32_t x = 0; x < 16; ++x) {
      // The lowest coordinate bits land in the highest rank bits, which puts neighbouring pixels
      // far apart in threshold. x = 1, y = 0 gives rank 128 and threshold 2056; x = 1, y = 1 gives
      // rank 64 and threshold 1032.
      std::uint32_t rank = 0;
      for (int bit = 0; bit < 4; ++bit) {
        const std::uint32_t xb = (x >> bit) & 1, yb = (y >> bit) & 1;
        rank |= ((xb ^ yb) << (2 * (3 - bit) + 1)) | (yb << (2 * (3 - bit)));
      }
      grid[y * 16 + x] = rank * 16 + 8;
    }
  return testing::CellLayout(grid, 16, 16);
}

// Builds a complete engine from authored tables and screens flat pages with it. The engine, its
// table record and the generator live in memory_ and end with it, while the input tables belong to
// the job itself and stay alive as long as the engine may read them. The unique_ptr members rule
// out copying, so memory_ is destroyed once.
class MonoJob {
 public:
  MonoJob(int planes, int method, int ink_set, int output_kind) {
    int status = 0;
    memory_ = CreateWorkMemory(&status);
    // Dot-size record: one table of the authored model, 256 rows expanded to 511.
    dot_rows_.resize(kMonoDotRows);
    const auto model = screentables::DotSizeRows({0.25, 0.5, 1.0, 1.0});
    for (int i = 0; i < 256; ++i) {
      if (output_kind == 2) {
        dot_rows_[i] = DotRow{{model[i][0], model[i][1], model[i][2]}};
      } else {
        // One-bit output uses a single value per row, rising linearly to 16 x 255 = 4080, the full
        // scale that the table declares below.
        dot_rows_[i] = DotRow{{16u * static_cast<std::uint32_t>(i)}};
      }
    }
    ExpandTo511(dot_rows_.data(), output_kind == 2 ? 3 : 1);
    dots_ = std::make_unique<DotSizeRecord>();
    dots_->table_count = 1;
    dots_->plane_count = static_cast<std::uint32_t>(planes);
    // The table keeps a raw pointer into dot_rows_, so that vector must not be resized after this
    // line.
    dots_->tables[0] = DotTable{4080, output_kind == 2 ? 3u : 1u, dot_rows_.data(), {}};
    for (int k = 0; k < planes; ++k) {
      dots_->planes[k].dot_table = 0;
      // An identity curve: 256 x i falls on row 2i of the 511 with fraction 0, so no interpolation
      // enters the expected shares.
      for (std::uint32_t i = 0; i < 256; ++i) dots_->planes[k].curve[i] = 256 * i;
    }
    // Gray-to-ink: ink column c lays (255 - g) x (c + 2) / 12 levels.
    ink_ = std::make_unique<MonoInkRecord>();
    ink_->ink_count = static_cast<std::uint32_t>(planes);
    ink_->level_count = 256;
    // Each column gets its own strength, so swapped planes would show up in the shares. Gray 40 in
    // column 0 gives 215 x 2 / 12 = 35 levels, stored as 35 x 256 = 8960 on the 16-bit curve
    // scale; gray 255 gives no ink.
    for (std::uint32_t g = 0; g < 256; ++g)
      for (int c = 0; c < planes; ++c) ink_->table[g][c] = ((255 - g) * static_cast<std::uint32_t>(c + 2) / 12) << 8;
    for (int k = 0; k < planes; ++k) matrices_[k] = PlaneMatrix{matrix_.view, 0, 0, 3 * k, 5 * k};

    engine_ = WorkNew<MonoEngine>(memory_, &status);
    engine_->page_width = kWidth;
    engine_->colour_count = planes;
    EXPECT_EQ(CreateMonoBuffers(engine_, 0, 0, memory_), 0);
    // Method 1 needs a kernel set that fits the output depth: 7 for one bit, 1 for two bits, the
    // codes KernelSetCode returns for 720 x 720. The other method is passed 0.
    const int kernel_set = method == 1 ? (output_kind == 1 ? 7 : 1) : 0;
    output_.outputBits = output_kind;
    const MonoTableInputs inputs{planes, ink_set,  method,      kernel_set, 0, output_kind, kWidth, &output_,
                                 dots_.get(), ink_.get(), matrices_};
    // The status is stored instead of checked here because the refusal test expects it to be
    // nonzero. Callers look at create_status() before they use table() or Page().
    create_status_ = CreateMonoTableRecord(inputs, memory_, &engine_->table_record);
    engine_->dither_generator = CreateGenerator(memory_, &status);
  }
  ~MonoJob() { DestroyWorkMemory(memory_); }

  int create_status() const { return create_status_; }
  MonoTableRecord& table() { return *engine_->table_record; }

  // A flat gray page of kWidth x kWidth pixels; output planes of one row
  // pair, kWidth / 4 + 8 bytes per plane row.
  std::vector<std::vector<std::uint8_t>> Page(std::uint8_t gray, int planes, int output_kind) {
    std::vector<std::uint8_t> row(3 * kWidth, gray);
    // 136 bytes at two bits per dot, 72 at one bit. Shares computes the same stride to find a
    // plane, so both must change together.
    const int stride = kWidth * output_kind / 8 + 8;
    std::vector<std::vector<std::uint8_t>> page;
    std::vector<std::uint8_t> top(static_cast<std::size_t>(stride) * planes), bottom(top.size());
    // Bands are two rows high and must run from the top down, since diffused planes carry their
    // error from one band to the next. top and bottom are reused, so push_back stores a copy of
    // each row.
    for (int y = 0; y < kWidth; y += 2) {
      HalftoneRowsIn in{{row.data(), row.data()}, {nullptr, nullptr}};
      HalftoneRowsOut out{{top.data(), bottom.data()}};
      HalftoneBand band{&in, &out, stride, 0, kWidth, 0, 2, y};
      EXPECT_EQ(RunMonoBand(engine_, band), 0);
      page.push_back(top);
      page.push_back(bottom);
    }
    // The page end as HalftonePageEnd makes it.
    ReseedGenerator(engine_->dither_generator);
    return page;
  }

 private:
  WorkMemory* memory_ = nullptr;
  std::vector<DotRow> dot_rows_;
  std::unique_ptr<DotSizeRecord> dots_;
  std::unique_ptr<MonoInkRecord> ink_;
  testing::Matrix matrix_ = EvenMatrix();
  PlaneMatrix matrices_[10];
  OutputDescription output_{};
  MonoEngine* engine_ = nullptr;
  // Starts as a failure value, so a job whose table record was not created cannot pass for a good
  // one.
  int create_status_ = -1;
};

// Share of the pixels of plane k per code, leaving the first 32 lines out.
std::array<double, 4> Shares(const std::vector<std::vector<std::uint8_t>>& page, int k, int output_kind) {
  const int stride = kWidth * output_kind / 8 + 8;
  std::array<double, 4> counts{};
  // The 480 lines left are 30 whole matrix heights, so the shares of ordered planes are not skewed
  // by a cut tile.
  for (std::size_t line = 32; line < page.size(); ++line) {
    const std::uint8_t* row = page[line].data() + static_cast<std::size_t>(k) * stride;
    for (int x = 0; x < kWidth; ++x) {
      const std::uint8_t byte = row[x * output_kind / 8];
      // The leftmost dot sits in the highest bits. Pixel 10 at one bit is byte 1, shift 5; pixel 5
      // at two bits is byte 1, shift 4.
      const int code = output_kind == 1 ? (byte >> (7 - x % 8)) & 1 : (byte >> (6 - 2 * (x % 4))) & 3;
      counts[code] += 1;
    }
  }
  for (double& c : counts) c /= static_cast<double>(kWidth) * (page.size() - 32);
  return counts;
}

struct JobCase {
  int planes;
  int method;
  int ink_set;
  int output_kind;
};

TEST(MonoEngine, GrayJobsMatchTheirLevelRows) {
  const JobCase cases[] = {{8, 1, 9, 2}, {10, 1, 16, 2}, {8, 1, 9, 1}, {10, 3, 16, 2}};
  for (const JobCase& c : cases) {
    MonoJob job(c.planes, c.method, c.ink_set, c.output_kind);
    ASSERT_EQ(job.create_status(), 0);
    for (std::uint8_t gray : {250, 200, 128, 40}) {
      auto page = job.Page(gray, c.planes, c.output_kind);
      for (int k = 0; k < std::min(c.planes, 8); ++k) {
        // The row is indexed by the gray value itself, not by an ink amount: gray-to-ink and the
        // curve are already folded into level_rows.
        const DotValue& row = job.table().level_rows[k][gray];
        const auto got = Shares(page, k, c.output_kind);
        const std::string where = "planes " + std::to_string(c.planes) + " method " + std::to_string(c.method) +
                                  " gray " + std::to_string(gray) + " plane " + std::to_string(k);
        if (c.output_kind == 1) {
          EXPECT_NEAR(got[1], row.v[0] / 4080.0, 0.01) << where;
        } else {
          // The row holds running sums, so each code's share is the difference of neighbours. A
          // row of 2000, 1000, 300 means 300 / 4080 of code 3, 700 / 4080 of code 2 and 1000 /
          // 4080 of code 1. The tolerance of 0.01 leaves room for the matrix step of 1/256, about
          // 0.004.
          EXPECT_NEAR(got[3], row.v[2] / 4080.0, 0.01) << where;
          EXPECT_NEAR(got[2], (row.v[1] - row.v[2]) / 4080.0, 0.01) << where;
          EXPECT_NEAR(got[1], (row.v[0] - row.v[1]) / 4080.0, 0.01) << where;
        }
      }
      for (int k = 8; k < c.planes; ++k) {
        const auto got = Shares(page, k, c.output_kind);
        // An exact comparison holds here: with no dots the count equals the divisor, 512 x 480,
        // and the quotient is exactly 1.
        EXPECT_EQ(got[0], 1.0) << "plane " << k << " carries no dots";
      }
    }
  }
}

TEST(MonoEngine, SamePageSameDotsAfterAPageEnd) {
  MonoJob job(8, 1, 9, 2);
  ASSERT_EQ(job.create_status(), 0);
  // Planes 4 to 6 are diffused and draw random numbers, so the pages match only because Page
  // reseeds the generator at its end and nothing else carries over from the first page.
  const auto first = job.Page(128, 8, 2);
  const auto second = job.Page(128, 8, 2);
  EXPECT_EQ(first, second);
}

TEST(MonoEngine, TableRecordRefusals) {
  struct Case {
    const char* name;
    int planes;
    int ink_set;
    int method;
    int want;
  };
  const Case cases[] = {
      {"screening method 1 with ink set 12", 8, 12, 1, kKernelRefused},
      {"nine planes", 9, 9, 3, kBandMissing},
  };
  for (const Case& c : cases) {
    MonoJob job(c.planes, c.method, c.ink_set, 2);
    EXPECT_EQ(job.create_status(), c.want) << c.name;
  }
}

TEST(MonoEngine, GrayToInkMustFitThePlanes) {
  auto ink = std::make_unique<MonoInkRecord>();
  ink->ink_count = 9;
  ink->level_count = 256;
  // The column count must equal the plane count, but equality alone is not enough: nine columns
  // for nine planes is still refused, with a different code. A table must also have exactly 256
  // levels, as the 255 case shows.
  EXPECT_EQ(CheckGrayToInk(8, *ink), 18);  // nine columns for eight planes
  EXPECT_EQ(CheckGrayToInk(9, *ink), kBandMissing);
  ink->ink_count = 10;
  EXPECT_EQ(CheckGrayToInk(10, *ink), 0);
  ink->level_count = 255;
  EXPECT_EQ(CheckGrayToInk(10, *ink), kBandMissing);
}

}  // namespace
}  // namespace zel::dotscreen::mono
