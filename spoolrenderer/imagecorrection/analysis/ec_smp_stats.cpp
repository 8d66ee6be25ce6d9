// Work images of the statistic families and the figures of one area.
#include <algorithm>
#include <cstring>
#include <optional>

#include "spoolrenderer/imagecorrection/analysis/ec_sampling.h"
#include "spoolrenderer/imagecorrection/ec_histogram.h"
#include "spoolrenderer/imagecorrection/ec_math.h"

namespace {

// The weights add up to 128, so the shift by 7 brings the sum back to a byte: white gives 255 and
// pure green 76 * 255 >> 7 = 151. The result can therefore index a 256-entry table without a
// check.
inline uint32_t Luma(uint32_t r, uint32_t g, uint32_t b) { return (38 * r + 76 * g + 14 * b) >> 7; }

// Acceptance of each byte value per range, so that a pixel's test is a
// handful of table reads: R, G, B, Y, hue, saturation, brightness.
struct RangeTables {
  uint8_t ok[EC_RANGE_COUNT][256];
  bool hue_set;
  explicit RangeTables(const ECSmpItem* item) : hue_set(item->ranges[EC_RANGE_HUE].set != 0) {
    for (int k = 0; k < EC_RANGE_COUNT; ++k) {
      const ECSmpRange& r = item->ranges[k];
      // Hue is a circle, so a set range whose min is not below its max runs through 255 back to 0:
      // min 240 and max 10 accept 240..255 and 0..10, and equal bounds accept every hue. In the
      // other ranges a min above the max accepts nothing. Those are tested by min and max whether
      // or not they are set.
      const bool wraps = k == EC_RANGE_HUE && r.set && r.min >= r.max;
      for (int v = 0; v < 256; ++v) {
        bool in = v >= r.min && v <= r.max;
        if (wraps) in = v <= r.max || v >= r.min;
        ok[k][v] = in ? 1 : 0;
      }
    }
  }
  // hsb is the same pixel in the work image and must be laid out as ECSmp_MakeHSB writes it.
  bool Counted(const uint8_t* rgb, const uint8_t* hsb, bool chroma) const {
    const uint32_t y = Luma(rgb[0], rgb[1], rgb[2]);
    const int pass = ok[EC_RANGE_R][rgb[0]] & ok[EC_RANGE_G][rgb[1]] & ok[EC_RANGE_B][rgb[2]] &
                     ok[EC_RANGE_Y][y] & ok[EC_RANGE_SAT][hsb[1]] & ok[EC_RANGE_BRI][hsb[2]];
    if (!pass) return false;
    // A grey pixel carries hue byte 0, which would pass as red, so a set hue range also demands
    // the chroma bit. Without a mask, a set hue range counts nothing.
    return !hue_set || (chroma && ok[EC_RANGE_HUE][hsb[0]]);
  }
};

// Fills area index's histogram of each item (items that share a pass, see
// ECSmp_SharePass) over the view: a pixel is read and tested once for all.
void CountArea(const ECSmpAreaView* v, ECSmpItem* items, int32_t count, int32_t index) {
  // The arrays are fixed, so count must not exceed EC_SMP_GROUP_MAX; ECSmp_GroupStats checks this
  // before it calls.
  uint32_t* hist[EC_SMP_GROUP_MAX];
  size_t ch[EC_SMP_GROUP_MAX];
  for (int32_t i = 0; i < count; ++i) {
    ECSmpArea& a = items[i].areas[index];
    std::memset(a.histogram, 0, sizeof a.histogram);
    a.pixel_num = a.area_pixel_num = 0;
    hist[i] = a.histogram;
    ch[i] = static_cast<size_t>(items[i].channel);
  }
  // The first item speaks for the whole group in type, ranges and data type; the items differ here
  // only in the channel they tally.
  const ECSmpItem& item = items[0];
  std::optional<RangeTables> tables;
  if (item.type == EC_ITEM_CONDITION) tables.emplace(&item);
  const size_t bpp = static_cast<size_t>(v->bytes_per_pixel);
  uint32_t pixels = 0, counted = 0;
  for (int32_t y = 0; y < v->height; ++y) {
    const uint8_t* w = v->work + static_cast<size_t>(y) * v->bytes_per_line;
    const uint8_t* p = v->pixels + static_cast<size_t>(y) * v->bytes_per_line;
    // This is a bit number, not a byte offset: the mask rows follow each other without padding, so
    // a row may start in the middle of a byte.
    uint32_t bit = v->mask_index + static_cast<uint32_t>(y) * v->mask_stride;
    pixels += static_cast<uint32_t>(v->width);
    if (item.type != EC_ITEM_CONDITION) {
      // Without conditions each pixel counts, so both pixel totals come out equal, and the tones
      // are read from the work image whatever data_type says.
      for (int32_t x = 0; x < v->width; ++x, w += bpp)
        for (int32_t i = 0; i < count; ++i) ++hist[i][w[ch[i]]];
      counted += static_cast<uint32_t>(v->width);
      continue;
    }
    // Counts stay local so that the compiler need not store them per pixel.
    uint32_t row_counted = 0;
    // The ranges are tested on both images, but the tones come from one: the work image for
    // data_type 1, else the original pixels.
    const uint8_t* const from = item.data_type == 1 ? w : p;
    for (int32_t x = 0; x < v->width; ++x, ++bit) {
      const size_t at = static_cast<size_t>(x) * bpp;
      const bool chroma = v->mask && ((v->mask[bit >> 3] >> (bit & 7)) & 1);
      if (!tables->Counted(p + at, w + at, chroma)) continue;
      for (int32_t i = 0; i < count; ++i) ++hist[i][from[at + ch[i]]];
      ++row_counted;
    }
    counted += row_counted;
  }
  for (int32_t i = 0; i < count; ++i) {
    items[i].areas[index].pixel_num = pixels;
    items[i].areas[index].area_pixel_num = counted;
  }
}

// The figures of area index of the item from its filled histogram.
int AreaFigures(ECSmpItem* item, int32_t index) {
  ECSmpArea& a = item->areas[index];
  const uint32_t n = a.area_pixel_num;
  const uint32_t* h = a.histogram;
  uint64_t weighted = 0;
  uint32_t bars = 0;
  uint32_t mode = 0;
  for (uint32_t i = 0; i < 256; ++i) {
    weighted += static_cast<uint64_t>(i) * h[i];
    if (h[i] > 0) ++bars;
    // The strict comparison lets the lowest tone win a tie, and leaves 0 for an empty histogram.
    if (h[i] > h[mode]) mode = i;
  }
  a.bar_count = bars;
  a.mode = mode;
  for (uint32_t t = 0; t < a.max_count; ++t) {
    ECSmpTail& tail = a.max_tails[t];
    // A zero denominator means that the numerator is already a percentage. 1/200 gives 0.5
    // percent; with 1000 counted pixels the limit is 5, so the tone found is that of the sixth
    // brightest pixel.
    const double frac = tail.denominator == 0 ? tail.numerator
                                              : (tail.numerator * 100.0) / tail.denominator;
    const auto limit = static_cast<int64_t>(frac * n / 100.0);
    int64_t sum = 0;
    // Stays when the sum never passes the limit, as in an area with no counted pixels; the min
    // tails keep 0 in that case.
    tail.tone = 255;
    for (int i = 255; i >= 0; --i) {
      sum += h[i];
      if (sum > limit) {
        tail.tone = static_cast<uint32_t>(i);
        break;
      }
    }
  }
  for (uint32_t t = 0; t < a.min_count; ++t) {
    ECSmpTail& tail = a.min_tails[t];
    const double x = tail.denominator == 0 ? tail.numerator : tail.numerator * 100.0 / tail.denominator;
    const auto limit = static_cast<int64_t>(n * x / 100.0);
    int64_t sum = 0;
    tail.tone = 0;
    for (int i = 0; i < 256; ++i) {
      sum += h[i];
      if (sum > limit) {
        tail.tone = static_cast<uint32_t>(i);
        break;
      }
    }
  }
  a.ave = n ? static_cast<uint32_t>(weighted / n) : 0;
  uint64_t spread = 0;
  // Deviations are taken from the truncated average. The mean square is at most 255 * 255 = 65025,
  // so the narrowing before the root loses nothing.
  for (int64_t i = 0; i < 256; ++i) spread += static_cast<uint64_t>((i - a.ave) * (i - a.ave)) * h[i];
  a.std = n ? static_cast<uint32_t>(EC_ISqrt(static_cast<int32_t>(spread / n))) : 0;
  a.med = 0;
  uint64_t sum = 0;
  for (uint32_t i = 0; i < 256; ++i) {
    sum += h[i];
    // For an even count this picks the upper middle value: tones 10, 20, 30, 40 give 30, where the
    // sum 3 first exceeds 2.
    if (sum > n / 2) {
      a.med = i;
      break;
    }
  }
  // The extrema are stored in the item rather than the area, so the calls for its areas share one
  // set of output arrays. A max_num of 0 leaves them untouched.
  if (item->max_num != 0) {
    if (EC_HistExtrema(h, a.pixel_num, item->smt_level, item->amp_thres, item->max_num, &item->maxima,
                       item->maxima_tones, item->maxima_counts, &item->minima, item->minima_tones,
                       item->minima_counts) != 0)
      return EC_SMP_STAT_FAILED;
  }
  return 0;
}

}  // namespace

extern "C" {

// The work image uses the line size of the source, which lets ECSmp_GroupStats apply one offset to
// both; padding at the line ends is not copied.
int ECSmp_CopyRGB(const ECSmpContext* c, uint8_t* work) {
  if (!c || !c->image || !work) return EC_SMP_BAD_CONFIG;
  for (uint32_t y = 0; y < c->sampling_height; ++y) {
    const uint8_t* s = c->image + static_cast<size_t>(y) * c->bytes_per_line;
    uint8_t* d = work + static_cast<size_t>(y) * c->bytes_per_line;
    std::memcpy(d, s, static_cast<size_t>(c->sampling_width) * 3);
  }
  return 0;
}

// All three bytes get the same luma, so an item reads the same tones through any channel.
int ECSmp_MakeY(const ECSmpContext* c, uint8_t* work) {
  if (!c || !c->image || !work) return EC_SMP_BAD_CONFIG;
  for (uint32_t y = 0; y < c->sampling_height; ++y) {
    const uint8_t* s = c->image + static_cast<size_t>(y) * c->bytes_per_line;
    uint8_t* d = work + static_cast<size_t>(y) * c->bytes_per_line;
    for (uint32_t x = 0; x < c->sampling_width; ++x, s += 3, d += 3)
      d[0] = d[1] = d[2] = static_cast<uint8_t>(Luma(s[0], s[1], s[2]));
  }
  return 0;
}

// Bits of the mask are only ever set here, so the caller must pass it zeroed, with at least one
// bit per sampled pixel.
int ECSmp_MakeHSB(const ECSmpContext* c, uint8_t* work, uint8_t* mask) {
  if (!c || !c->image || !work || !mask) return EC_SMP_BAD_CONFIG;
  ECZone* zone = ECParam_Zone(c->root);
  auto* hue_table = static_cast<uint16_t*>(ECMem_ZoneAlloc(zone, 1024 * 2, 0));
  auto* sat_table = static_cast<uint16_t*>(ECMem_ZoneAlloc(zone, 1024 * 2, 0));
  if (!hue_table || !sat_table) {
    if (hue_table) ECMem_Free(hue_table);
    if (sat_table) ECMem_Free(sat_table);
    return EC_SMP_NO_MEMORY;
  }
  // Entry 0 serves grey and black pixels, whose range or maximum is 0, and yields 0 without a
  // division.
  hue_table[0] = sat_table[0] = 0;
  for (int32_t i = 1; i < 1024; ++i) {
    // Rounded reciprocals in 8-bit fixed point: 61440 is 240 * 256 and 65280 is 255 * 256. The
    // index is at most 4 * 255 = 1020.
    hue_table[i] = static_cast<uint16_t>((i / 2 + 61440) / i);
    sat_table[i] = static_cast<uint16_t>((i / 2 + 65280) / i);
  }
  const uint32_t w = c->sampling_width;
  for (uint32_t y = 0; y < c->sampling_height; ++y) {
    const uint8_t* s = c->image + static_cast<size_t>(y) * c->bytes_per_line;
    uint8_t* d = work + static_cast<size_t>(y) * c->bytes_per_line;
    for (uint32_t x = 0; x < w; ++x, s += 3, d += 3) {
      const int32_t r = 4 * s[0];
      const int32_t g = 4 * s[1];
      const int32_t b = 4 * s[2];
      const int32_t mx = std::max({r, g, b});
      int32_t range = mx - std::min({r, g, b});
      int32_t hue;
      // Hue is in quarter degrees, 240 per sixth of the circle, with red at 0, green at 480 and
      // blue at 960. The branches sort out which channel is largest.
      if (r < g && g < b) {
        hue = 960 - ((hue_table[range] * (g - r)) >> 8);
      } else if (r < g && b <= g && r < b) {
        hue = 480 + ((hue_table[range] * (b - r)) >> 8);
      } else if (r < g && b <= g && b <= r) {
        hue = 480 - ((hue_table[range] * (r - b)) >> 8);
      } else if (g <= r && r < b) {
        hue = 960 + ((hue_table[range] * (r - g)) >> 8);
      } else {
        range = b < g ? r - b : r - g;
        hue = (hue_table[range] * (g - b)) >> 8;
      }
      if (hue < 0) hue += 1440;
      if (hue >= 1440) hue -= 1440;
      d[0] = static_cast<uint8_t>(std::min(255, (hue / 4) * 255 / 359));
      const int32_t sat = sat_table[mx] * range;
      // The rounded reciprocal can overshoot: a maximum byte of 253 gives 65 * 1012 = 65780, which
      // shifted would be 256 and wrap to 0.
      d[1] = static_cast<uint8_t>(sat > 65535 ? 255 : sat >> 8);
      const size_t bit = static_cast<size_t>(y) * w + x;
      if (s[0] == s[1] && s[1] == s[2]) {
        d[2] = 0;
      } else {
        d[2] = static_cast<uint8_t>(std::min(255, mx / 4));
        mask[bit >> 3] = static_cast<uint8_t>(mask[bit >> 3] | (1u << (bit & 7)));
      }
    }
  }
  ECMem_Free(hue_table);
  ECMem_Free(sat_table);
  return 0;
}

// The upper end of index is not checked, so it must lie within the area grid. total_pixel_num is
// left alone here.
int ECSmp_AreaStats(const ECSmpAreaView* v, ECSmpItem* item, int32_t index) {
  if (!v || !item || !item->areas || index < 0) return EC_SMP_STAT_FAILED;
  CountArea(v, item, 1, index);
  return AreaFigures(item, index);
}

int ECSmp_ItemStats(const ECSmpContext* c, ECSmpItem* item, const uint8_t* work, const uint8_t* mask) {
  return ECSmp_GroupStats(c, item, 1, work, mask);
}

// Channel, tails and extrema settings may differ, as they do not affect which pixels are counted.
// Ranges and data type matter only for condition items.
int ECSmp_SharePass(const ECSmpItem* a, const ECSmpItem* b) {
  if (!a || !b || a->type != b->type || a->area_x != b->area_x || a->area_y != b->area_y || !a->areas != !b->areas)
    return 0;
  if (a->type != EC_ITEM_CONDITION) return 1;
  if (a->data_type != b->data_type) return 0;
  for (int k = 0; k < EC_RANGE_COUNT; ++k)
    if (a->ranges[k].set != b->ranges[k].set || a->ranges[k].min != b->ranges[k].min ||
        a->ranges[k].max != b->ranges[k].max)
      return 0;
  return 1;
}

int ECSmp_GroupStats(const ECSmpContext* c, ECSmpItem* items, int32_t count, const uint8_t* work,
                     const uint8_t* mask) {
  if (!c || !items || !work || count < 1 || count > EC_SMP_GROUP_MAX) return EC_SMP_STAT_FAILED;
  for (int32_t i = 1; i < count; ++i)
    if (!ECSmp_SharePass(&items[0], &items[i])) return EC_SMP_STAT_FAILED;
  const ECSmpItem& first = items[0];
  // An item without a grid or areas is a success with nothing to do.
  if (first.area_x <= 0 || first.area_y <= 0 || !first.areas) return 0;
  const uint32_t w = c->sampling_width;
  const uint32_t h = c->sampling_height;
  const uint32_t aw = w / static_cast<uint32_t>(first.area_x);
  const uint32_t ah = h / static_cast<uint32_t>(first.area_y);
  for (int32_t row = 0; row < first.area_y; ++row) {
    for (int32_t col = 0; col < first.area_x; ++col) {
      const uint32_t x0 = static_cast<uint32_t>(col) * aw;
      const uint32_t y0 = static_cast<uint32_t>(row) * ah;
      ECSmpAreaView v{};
      // The last column and row take the remainder: 100 pixels over 3 columns give 33, 33 and 34.
      // With fewer pixels than columns, all but the last are empty.
      v.width = static_cast<int32_t>(aw + (col == first.area_x - 1 ? w % static_cast<uint32_t>(first.area_x) : 0));
      v.height = static_cast<int32_t>(ah + (row == first.area_y - 1 ? h % static_cast<uint32_t>(first.area_y) : 0));
      const size_t offset = static_cast<size_t>(y0) * c->bytes_per_line + static_cast<size_t>(x0) * 3;
      v.work = work + offset;
      v.pixels = c->image + offset;
      v.bytes_per_line = static_cast<int32_t>(c->bytes_per_line);
      v.bytes_per_pixel = 3;
      v.mask = mask;
      v.mask_index = y0 * w + x0;
      v.mask_stride = w;
      const int32_t index = col + row * first.area_x;
      CountArea(&v, items, count, index);
      for (int32_t i = 0; i < count; ++i) {
        const int rc = AreaFigures(&items[i], index);
        if (rc != 0) return rc;
        // The total is added to and not reset here, so it must be 0 before the first call.
        items[i].total_pixel_num += items[i].areas[index].area_pixel_num;
      }
    }
  }
  return 0;
}

}  // extern "C"
