/*
 * Turns page layout, margin sets and layout code into pixel extents, a top offset and a paper id.
 * ComputeGeometry works in one pass: it picks a margin set, derives the lead pair, corrects two
 * image extents from a common base, caps their widths, chooses the paper id and last swaps the
 * axes if asked. The steps build on each other, so their order matters. The InL lists decide which
 * corrections a layout code gets.
 */
#include "driver/support/render_job_geometry.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <limits>

namespace zel::drv {

namespace {

bool In(std::int32_t code, std::initializer_list<std::int32_t> list) {
  return std::find(list.begin(), list.end(), code) != list.end();
}

constexpr std::int32_t kCustomPaper = 256, kFirstUserPaper = 768;

}  // namespace

// Adding 180 rounds non-negative values to the nearest pixel: 85 at 600 dpi gives 51180 / 360 =
// 142. Negative values are not rounded the same way: -100 at 600 dpi gives -166, though the exact
// value is -166.67.
std::int32_t Px(std::int64_t value, std::int64_t resolution) {
  return static_cast<std::int32_t>((value * resolution + 180) / 360);
}

// InL4 is a subset of InL2, and InL2 of this list; InL1w shares no code with it.
bool InL1(std::int32_t c) {
  return In(c, {64, 65, 72, 640, 896, 897, 1664, 1920, 1921, 2688, 2944, 2945, 8272, 16448});
}
bool InL1w(std::int32_t c) { return In(c, {4736, 4992, 4993, 17280, 18304, 19328, 21376}); }
bool InL2(std::int32_t c) { return In(c, {64, 65, 72, 896, 897, 1920, 1921, 8272, 16448}); }
bool InL4(std::int32_t c) { return In(c, {64, 65, 72, 8272, 16448}); }
bool InL5(std::int32_t c) { return In(c, {896, 897, 1920, 1921, 2944, 2945, 4992, 4993}); }

Geometry ComputeGeometry(const GeometryInput& in) {
  Geometry g;
  const std::int32_t code = in.layout_code;
  const std::int64_t rx = in.resolution[0], ry = in.resolution[1];
  const MarginSet* set = in.sets;  // set[k - 1] is margin set k
  int r_index = 2;
  // Variants 0 to 3 select margin sets 3 to 6; other values keep set 3. Code 16448 without w7
  // overrides the variant with set 6.
  if (in.source_variant >= 0 && in.source_variant <= 3) r_index = 2 + in.source_variant;
  if (!in.w7 && code == 16448) r_index = 5;
  const MarginSet& r = set[r_index];
  g.r = r;

  // Lead pair.
  if (InL1(code) || (InL1w(code) && in.w7)) g.lead[0] = Px(std::int64_t{r.left} + r.right, rx);
  // This test must come first, since 16448 is also in InL2 and would get the margin sum there.
  if (in.w7 && code == 16448) {
    g.lead[1] = 0;
  } else if (InL2(code) || (in.w7 && In(code, {2944, 2945, 4992, 4993}))) {
    g.lead[1] = Px(std::int64_t{r.top} + r.bottom, ry);
  } else if (!in.w7 && (code == 2944 || code == 19328)) {
    // The divisor makes this lead negative: at 600 dpi it is 85380 / -360 = -237, so subtracting
    // it below lengthens the paper and image extents by 237 pixels.
    g.lead[1] = static_cast<std::int32_t>((ry * 142 + 180) / -360);
  }
  g.paper_extent[0] = in.extent[0] - g.lead[0];
  g.paper_extent[1] = in.extent[1] - g.lead[1];

  // Base extent and the two image extents.
  const std::int32_t base[2] = {in.extent[0] + in.edge[0] + in.edge[2] - in.margin[0] - in.margin[2],
                                in.extent[1] + in.edge[1] + in.edge[3] - in.margin[1] - in.margin[3]};
  g.first_image[0] = g.second_image[0] = base[0];
  g.first_image[1] = g.second_image[1] = base[1];
  const bool plain_w7 = in.w7 && In(code, {64, 65, 16448});
  // The three codes skipped here are the ones that get the W7 length correction further down.
  if (!plain_w7) {
    if ((in.margin_choice & 0x2) && !(in.source_flags & 0x20000)) {
      const std::int32_t d = set[0].bottom - set[1].bottom;
      if (d > 0) g.first_image[1] -= static_cast<std::int16_t>(Px(d, ry));
    }
    g.first_image[1] -= g.lead[1];
    if (in.feature1_40000 && InL4(code)) g.first_image[1] += Px(std::int64_t{set[2].top} - set[3].bottom, rx);
    if (InL5(code)) g.second_image[1] -= g.lead[1];
  }

  // Nearest-width correction (user sizes) or the W7 length correction.
  if (!in.w7) {
    const bool user = in.paper_size == kCustomPaper ||
                      (in.paper_size >= kFirstUserPaper && in.paper_size <= kFirstUserPaper + in.user_papers);
    if (((in.layout_flags & 0x8) || (in.edge_flags & 0x4)) && user) {
      // c / 360 is the tolerance in pixels (70 at 600 dpi) and a / 360 the left and right margins
      // together. One available paper within the tolerance is enough to leave the widths alone.
      const std::int64_t c = rx * 42 + 180;
      const std::int64_t a = rx * (std::int64_t{r.left} + r.right) + 180;
      bool matched = false;
      for (const GeometryPaper& p : in.papers) {
        if (!p.available || p.id == kCustomPaper) continue;
        const std::int64_t e = Px(p.width, rx) + a / 360 - g.first_image[0];
        if (std::llabs(e) <= c / 360) {
          matched = true;
          break;
        }
      }
      if (!matched) {
        // a / 720 is half the margin pair. At 600 dpi with left + right = 60, the cut is 70 + 50 =
        // 120 pixels.
        const auto cut = static_cast<std::int32_t>(c / 360 + a / 720);
        g.first_image[0] -= cut;
        g.second_image[0] -= cut;
      }
    }
  } else {
    std::int32_t l = 0;
    if (code == 64 || code == 65) {
      l = Px(std::int64_t{r.top} + r.bottom + set[2].top + set[2].bottom + (in.media_200000 ? 156 : 0), ry);
    } else if (code == 16448) {
      l = in.media_200000 && (in.margin_choice & 0x2) ? Px(156, ry) : 0;
    }
    g.first_image[1] -= l;
    g.second_image[1] -= l;
  }

  // The source's printable width; a source that names none sets no limit.
  if (in.max_width > 0) {
    // Applied after the width corrections, so the limit holds for the final widths.
    const std::int32_t limit = Px(in.max_width, rx);
    g.first_image[0] = std::min(g.first_image[0], limit);
    g.second_image[0] = std::min(g.second_image[0], limit);
  }

  // Paper id.
  std::int32_t id = in.output_paper;
  if (id >= kFirstUserPaper && id <= kFirstUserPaper + in.user_papers) id = kCustomPaper;
  if (id == kCustomPaper) {
    if (in.w7 || !(in.layout_flags & 0x1)) {
      // Length in tenths of a millimetre: 3300 pixels at 600 dpi give 1397 and id 768, 3600 give
      // 1524 and id 256. A zero resolution counts as length 0.
      const std::int64_t length = ry > 0 ? std::int64_t{in.extent[1]} * 254 / ry : 0;
      id = length <= 1500 ? kFirstUserPaper : kCustomPaper;
    } else {
      std::int64_t c = in.paper_width;
      if (In(code, {640, 1664, 2688, 4736})) c -= ((std::int64_t{r.left} + r.right) * 254 + 180) / 360;
      std::int64_t best = std::numeric_limits<std::int64_t>::max();
      id = kCustomPaper;
      for (const GeometryPaper& p : in.papers) {
        if (!p.available || p.id == kCustomPaper) continue;
        // Widths are compared in tenths of a millimetre, so 2976 becomes 2100. On a tie the
        // earlier table entry wins; with no available paper the id stays 256.
        const std::int64_t distance = std::llabs((std::int64_t{p.width} * 254 + 180) / 360 - c);
        if (distance < best) {
          best = distance;
          id = p.id;
        }
      }
    }
  }
  g.paper_id = static_cast<std::uint32_t>(id);

  // Swapping comes last because the steps above take index 0 as the width.
  if (in.exchange) {
    std::swap(g.paper_extent[0], g.paper_extent[1]);
    std::swap(g.first_image[0], g.first_image[1]);
    std::swap(g.second_image[0], g.second_image[1]);
  }

  g.value52 = static_cast<std::int32_t>(in.value780);
  std::int32_t h = 0;
  if (InL4(code)) {
    h = Px(in.feature2_4 ? set[4].top : set[2].top, rx);
  } else {
    // Exactly one of the two flags selects the bottom margin; both or neither select the top one.
    const bool turned = ((in.edge_flags & 0x100) != 0) != ((in.edge_flags & 0x800) != 0);
    h = turned ? in.margin[3] : in.margin[1];
  }
  g.top_offset = h - in.edge[1];
  if (InL1(code) || InL1w(code))
    g.left120 = static_cast<std::uint32_t>(in.feature2_4 ? set[4].left : set[2].left);
  return g;
}

}  // namespace zel::drv
