// The image geometry of the render module's job description, by layout
// code and model flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/support/render_job_geometry.h"

namespace {

using zel::drv::ComputeGeometry;
using zel::drv::Geometry;
using zel::drv::GeometryInput;

// 360 dpi (a pixel is 1/360 inch); Z 2000 x 3000, M {10, 20, 30, 40}, G
// {1, 2, 3, 4}: base extent 1964 x 2946. Margin sets: 1 bottom 50, 2 bottom
// 20, 3 {5, 6, 7, 8}, 4 {1, 2, 3, 3}, 5 {11, 12, 13, 14}, 6 {21, 22, 23, 24}.
GeometryInput Base(std::int32_t code) {
  GeometryInput in;
  in.layout_code = code;
  in.resolution[0] = in.resolution[1] = 360;
  in.extent[0] = 2000;
  in.extent[1] = 3000;
  const std::int32_t m[4] = {10, 20, 30, 40}, e[4] = {1, 2, 3, 4};
  for (int i = 0; i < 4; ++i) {
    in.margin[i] = m[i];
    in.edge[i] = e[i];
  }
  in.sets[0].bottom = 50;
  in.sets[1].bottom = 20;
  in.sets[2] = {5, 6, 7, 8};
  in.sets[3] = {1, 2, 3, 3};
  in.sets[4] = {11, 12, 13, 14};
  in.sets[5] = {21, 22, 23, 24};
  in.max_width = 100000;
  in.output_paper = 9;
  in.value780 = 77;
  return in;
}

std::string Text(const Geometry& g) {
  return std::to_string(g.paper_extent[0]) + "x" + std::to_string(g.paper_extent[1]) + " " +
         std::to_string(g.first_image[0]) + "x" + std::to_string(g.first_image[1]) + " " +
         std::to_string(g.second_image[0]) + "x" + std::to_string(g.second_image[1]) + " top " +
         std::to_string(g.top_offset) + " left " + std::to_string(g.left120);
}

struct Case {
  const char* name;
  std::int32_t code;
  bool w7;
  void (*tweak)(GeometryInput&);
  const char* want;
};

TEST(RenderJobGeometry, ByLayoutCodeAndModelFlag) {
  const Case cases[] = {
      {"64: L1, L2, L4", 64, false, nullptr, "1988x2986 1964x2932 1964x2946 top 4 left 5"},
      {"64 with W7: no lead in the image, the length correction", 64, true, nullptr,
       "1988x2986 1964x2918 1964x2918 top 4 left 5"},
      {"16448 without W7: margin set 6", 16448, false, nullptr, "1956x2954 1964x2900 1964x2946 top 4 left 5"},
      {"16448 with W7 and media flag 0x200000", 16448, true,
       [](GeometryInput& in) {
         in.media_200000 = true;
         in.margin_choice = 0x2;
       },
       "1988x3000 1964x2790 1964x2790 top 4 left 5"},
      {"16448 with W7, margin choice clear", 16448, true, [](GeometryInput& in) { in.media_200000 = true; },
       "1988x3000 1964x2946 1964x2946 top 4 left 5"},
      {"896: L5 loses the lead too", 896, false, nullptr, "1988x2986 1964x2932 1964x2932 top 18 left 5"},
      {"2944 without W7: the fixed negative lead", 2944, false, nullptr,
       "1988x3142 1964x3088 1964x3088 top 18 left 5"},
      {"2944 with W7", 2944, true, nullptr, "1988x2986 1964x2932 1964x2932 top 18 left 5"},
      {"4736 (L1w) without W7", 4736, false, nullptr, "2000x3000 1964x2946 1964x2946 top 18 left 5"},
      {"4736 (L1w) with W7", 4736, true, nullptr, "1988x3000 1964x2946 1964x2946 top 18 left 5"},
      {"19328 without W7", 19328, false, nullptr, "2000x3142 1964x3088 1964x2946 top 18 left 5"},
      {"an unlisted code", 12345, false, nullptr, "2000x3000 1964x2946 1964x2946 top 18 left 0"},
      {"source variant 1: margin set 4", 64, false, [](GeometryInput& in) { in.source_variant = 1; },
       "1996x2995 1964x2941 1964x2946 top 4 left 5"},
      {"margin choice 0x2: the margin-set difference", 64, false,
       [](GeometryInput& in) { in.margin_choice = 0x2; }, "1988x2986 1964x2902 1964x2946 top 4 left 5"},
      {"margin choice 0x2, source flag 0x20000", 64, false,
       [](GeometryInput& in) {
         in.margin_choice = 0x2;
         in.source_flags = 0x20000;
       },
       "1988x2986 1964x2932 1964x2946 top 4 left 5"},
      {"feature 1 bit 0x40000 with an L4 code", 72, false, [](GeometryInput& in) { in.feature1_40000 = true; },
       "1988x2986 1964x2935 1964x2946 top 4 left 5"},
      {"feature 2 bit 0x4: margin set 5 for top and left", 64, false,
       [](GeometryInput& in) { in.feature2_4 = true; }, "1988x2986 1964x2932 1964x2946 top 10 left 11"},
      {"printable width", 64, false, [](GeometryInput& in) { in.max_width = 1000; },
       "1988x2986 1000x2932 1000x2946 top 4 left 5"},
      {"a source without a printable width: no limit", 64, false, [](GeometryInput& in) { in.max_width = 0; },
       "1988x2986 1964x2932 1964x2946 top 4 left 5"},
      {"turned page: the bottom margin", 896, false, [](GeometryInput& in) { in.edge_flags = 0x100; },
       "1988x2986 1964x2932 1964x2932 top 38 left 5"},
      {"both turn bits: not turned", 896, false, [](GeometryInput& in) { in.edge_flags = 0x900; },
       "1988x2986 1964x2932 1964x2932 top 18 left 5"},
      {"x and y exchanged", 64, false, [](GeometryInput& in) { in.exchange = true; },
       "2986x1988 2932x1964 2946x1964 top 4 left 5"},
  };
  for (const Case& c : cases) {
    GeometryInput in = Base(c.code);
    in.w7 = c.w7;
    if (c.tweak) c.tweak(in);
    const Geometry g = ComputeGeometry(in);
    EXPECT_EQ(Text(g), c.want) << c.name;
    EXPECT_EQ(g.value52, 77) << c.name;
  }
}

TEST(RenderJobGeometry, PixelsRoundAsTheRenderModuleDoes) {
  EXPECT_EQ(zel::drv::Px(100, 300), 83);
  EXPECT_EQ(zel::drv::Px(1, 180), 1);
  EXPECT_EQ(zel::drv::Px(-100, 300), -82) << "toward 0";
  GeometryInput in = Base(64);
  in.resolution[0] = 720;
  in.resolution[1] = 300;
  const Geometry g = ComputeGeometry(in);
  EXPECT_EQ(g.lead[0], 24);
  EXPECT_EQ(g.lead[1], 12);
}

std::vector<zel::drv::GeometryPaper> Papers() {
  return {{300, 1440, true}, {301, 1800, true}, {256, 0, true}, {302, 2160, false}, {303, 1950, false}};
}

TEST(RenderJobGeometry, UserSizesTakeTheNearestPaper) {
  struct PaperCase {
    const char* name;
    std::int32_t output;
    std::uint32_t layout_flags;
    bool w7;
    std::int32_t width;
    std::int32_t code;
    std::int32_t length;
    std::uint32_t want;
  };
  const PaperCase cases[] = {
      {"a model paper stays", 9, 0x1, false, 0, 64, 3000, 9},
      {"nearest width", 256, 0x1, false, 1200, 64, 3000, 301},
      {"equal distance: the first in table order", 256, 0x1, false, 1143, 64, 3000, 300},
      {"code 640 takes the margin off the width", 256, 0x1, false, 1147, 640, 3000, 300},
      {"the same width with code 64", 256, 0x1, false, 1147, 64, 3000, 301},
      {"user paper 770 of three", 770, 0x1, false, 1000, 64, 3000, 300},
      {"an id past the user papers stays", 775, 0x1, false, 1000, 64, 3000, 775},
      {"layout bit 0x1 clear, long", 256, 0, false, 1200, 64, 3000, 256},
      {"layout bit 0x1 clear, short", 256, 0, false, 1200, 64, 2000, 768},
      {"W7, short", 256, 0x1, true, 1200, 64, 2000, 768},
  };
  for (const PaperCase& c : cases) {
    GeometryInput in = Base(c.code);
    in.papers = Papers();
    in.user_papers = 3;
    in.output_paper = c.output;
    in.layout_flags = c.layout_flags;
    in.w7 = c.w7;
    in.paper_width = c.width;
    in.extent[1] = c.length;
    EXPECT_EQ(ComputeGeometry(in).paper_id, c.want) << c.name;
  }
  GeometryInput none = Base(64);
  none.output_paper = 256;
  none.layout_flags = 0x1;
  none.papers = {{256, 0, true}, {302, 2160, false}};
  EXPECT_EQ(ComputeGeometry(none).paper_id, 256u) << "no paper from the source";
}

TEST(RenderJobGeometry, UserSizesNarrowTheImageUnlessAPaperFits) {
  GeometryInput in = Base(64);
  in.papers = Papers();
  in.paper_size = 256;
  in.layout_flags = 0x8;
  Geometry g = ComputeGeometry(in);
  EXPECT_EQ(g.first_image[0], 1964 - 48);
  EXPECT_EQ(g.second_image[0], 1964 - 48);
  in.papers[1].width = 1950;  // within 42 pixels of the image
  EXPECT_EQ(ComputeGeometry(in).first_image[0], 1964);
  in.papers = Papers();
  in.layout_flags = 0;
  in.edge_flags = 0x4;
  in.paper_size = 770;
  in.user_papers = 3;
  EXPECT_EQ(ComputeGeometry(in).first_image[0], 1916) << "edge flag 0x4 and a user paper";
  in.paper_size = 9;
  EXPECT_EQ(ComputeGeometry(in).first_image[0], 1964) << "a model paper";
  in.paper_size = 256;
  in.w7 = true;
  EXPECT_EQ(ComputeGeometry(in).first_image[0], 1964) << "not with W7";
}

}  // namespace
