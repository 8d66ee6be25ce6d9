// Job data, user-interface data, pre-print status and profile paths from
// one settings object. Lengths are 1/360 inch or device pixels; every
// conversion is a 32-bit product and a division truncating toward 0.
#include "driver/support/job_data.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "driver/settings/data.h"
#include "driver/support/nv_res.h"
#include "driver/support/safe_text.h"
#include "platform/color/color_profile.h"
#include "platform/text.h"

namespace zel::drv {

namespace {

// This id has no width of its own: it comes from the custom width in the settings. The margin
// lookup also falls back to the entry of this id when a paper is in neither table.
constexpr std::int32_t kCustomPaper = 256;
constexpr std::int32_t kFirstUserPaper = 768;
constexpr std::uint32_t kRollSource = 0x80000;
// 42/360 inch, about 3 mm. Besides the width comparison it serves as the smallest bottom margin
// for papers of kind 3 and as the overspill of a non-standard width.
constexpr std::int32_t kWidthTolerance = 42;

struct Sides {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The product is formed in unsigned arithmetic because signed overflow is undefined. It wraps
// modulo 2^32: 2000000 * 2160 gives 25032704, not 4320000000.
std::int32_t Mul32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// A zero divisor yields 0 instead of trapping. The divisor -1 is handled apart because INT_MIN /
// -1 overflows; the unsigned negation returns INT_MIN again.
std::int32_t Div32(std::int32_t a, std::int32_t b) {
  if (b == 0) return 0;
  if (b == -1) return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a));
  return a / b;
}

// Multiplying before dividing keeps the fraction until the end. At 600 dpi, 42 units of 1/360 inch
// give 25200 / 360 = 70 pixels, and -7 units give -11, not -12.
std::int32_t Scale(std::int32_t a, std::int32_t b, std::int32_t d) { return Div32(Mul32(a, b), d); }

bool Bit(std::uint32_t word, std::uint32_t mask) { return (word & mask) != 0; }

// The settings that the page geometry reads.
struct Geometry {
  std::int32_t orientation = 0, doc_paper = 0, source_id = 0, duplex = 0, source_index = 0;
  std::uint32_t layout = 0, edge = 0, edge2 = 0, edge3 = 0, mirror = 0, margin_choice = 0, fit = 0, feed = 0;
  std::int32_t out_paper = 0, custom_width = 0;
  std::uint32_t unit = 0;
  std::int32_t rx = 0, ry = 0;
  std::int32_t extent_x = 0, extent_y = 0;
  std::int32_t margin_rect[4] = {}, extension[4] = {};
  std::int32_t rotated_feed = 0;
  Sides e;  // the output paper's extra amounts
  std::uint32_t source_flags = 0;
  std::int32_t source_width = 0;  // the current source's widest printable width
  // All in 1/360 inch. pw and pl are the full page extents; w and l have the margin rectangle
  // taken off and the extension added. ReadGeometry leaves them 0, so FillJobGeometry must set
  // them before the edgeless and roll helpers run.
  std::int32_t w = 0, l = 0, pw = 0, pl = 0;

  bool Landscape() const { return orientation == 2; }
  // Two half turns cancel out, so the page counts as turned only when exactly one of the two bits
  // is set.
  bool Turned180() const { return Bit(edge, 0x100) != Bit(edge, 0x800); }
  bool Edgeless() const { return Bit(layout, 0x8) || Bit(edge, 0x4); }
};

Geometry ReadGeometry(CData& d) {
  Geometry g;
  g.orientation = d.GetDmOrientation();
  g.doc_paper = d.GetDmPaperSize();
  g.source_id = d.GetDmDefaultSource();
  g.duplex = d.GetDmDuplex();
  g.source_index = d.GetDmSourceIndex();
  g.layout = d.Get468();
  g.edge = d.Get456();
  g.edge2 = d.Get460();
  g.edge3 = d.Get472();
  g.mirror = d.Get428();
  g.margin_choice = d.Get884();
  g.fit = d.GetDmScalingFlags();
  g.feed = d.GetDmDuplexFlags();
  g.out_paper = static_cast<std::int32_t>(d.GetDmOutputPaper());
  g.custom_width = d.GetDmUserPaperWidth();
  g.unit = d.GetDmUserPaperUnit();
  std::uint32_t rx = 0, ry = 0;
  d.GetDmResolution(&rx, &ry);
  g.rx = static_cast<std::int32_t>(rx);
  g.ry = static_cast<std::int32_t>(ry);
  g.extent_x = static_cast<std::int32_t>(d.Get808());
  g.extent_y = static_cast<std::int32_t>(d.Get812());
  d.GetGeometry816(g.margin_rect);
  d.GetGeometry832(g.extension);
  g.rotated_feed = d.GetDmLayout();
  std::int32_t e[4] = {};
  d.GetOutputPaperMargins(e);
  g.e = {e[0], e[1], e[2], e[3]};
  // The range check precedes the narrowing, since 65536 would otherwise become entry 0. Outside
  // the range the flags and width stay 0, and the source is then not treated as a roll.
  if (g.source_index >= 0 && g.source_index <= 0xFFFF) {
    const auto index = static_cast<std::uint16_t>(g.source_index);
    std::uint32_t width = 0;
    d.GetTable72Dword8(index, &g.source_flags);
    if (d.GetTable72Dword48(index, &width)) g.source_width = static_cast<std::int32_t>(width);
  }
  return g;
}

// An index of -1, the callers' starting value, or a failed copy leaves all four margins 0.
void MarginSet(CData& d, std::int32_t index, Sides* out) {
  *out = {};
  std::int32_t m[4] = {};
  if (index >= 0 && index <= 0xFFFF && d.CopyTable16Block0(static_cast<std::uint16_t>(index), m, sizeof m))
    *out = {m[0], m[1], m[2], m[3]};
}

// The caller names the bit that marks hundredths of an inch; without it the width is in tenths of
// a millimetre. So 850 becomes 3060 in the first case, and 2100 becomes 2976 in the second.
std::int32_t CustomWidth(const Geometry& g, std::uint32_t hundredths_bit) {
  return Bit(g.unit, hundredths_bit) ? Scale(g.custom_width, 360, 100) : Scale(g.custom_width, 360, 254);
}

// The test is the reverse of CustomWidth: bit 0x1 selects tenths of a millimetre, and a unit
// without it counts as hundredths of an inch.
std::int32_t UserPaperWidth(CData& d, std::uint16_t index) {
  std::int32_t size[2] = {}, unit = 0;
  d.CUcf::GetPaperSize(index, size, sizeof size);
  d.CUcf::GetPaperUnit(index, &unit);
  return Bit(static_cast<std::uint32_t>(unit), 0x1) ? Scale(size[0], 360, 254) : Scale(size[0], 360, 100);
}

// The table width is used unscaled, as it is compared directly with widths already converted to
// 1/360 inch.
std::int32_t TablePaperWidth(CData& d, std::uint16_t index) {
  std::int32_t size[2] = {};
  d.CopyPaper56Block8(index, size, sizeof size);
  return size[0];
}

// Margin sets A and B of the current paper.
void MarginSets(CData& d, const Geometry& g, Sides* a, Sides* b) {
  *a = {};
  *b = {};
  const std::int32_t paper = Bit(g.fit, 0x1) ? g.out_paper : g.doc_paper;

  // The source entry of dmDefaultSource.
  std::uint32_t sources = 0;
  d.CCfgDat::GetSourceCount(&sources);
  std::uint32_t i = 0;
  // The position i is kept after the loop because it also selects the source's bit pair in the
  // paper's mask. Reaching the count means that no entry matched, which leaves limit 0 and roll
  // false.
  for (; i < sources && i <= 0xFFFF; ++i) {
    std::int32_t id = 0;
    if (d.GetTable72Word0(static_cast<std::uint16_t>(i), &id) && id == g.source_id) break;
  }
  std::int32_t limit = 0;
  bool roll = false;
  if (i < sources) {
    std::uint32_t width = 0, flags = 0;
    d.GetTable72Dword48(static_cast<std::uint16_t>(i), &width);
    d.GetTable72Dword8(static_cast<std::uint16_t>(i), &flags);
    limit = static_cast<std::int32_t>(width);
    if (Bit(g.layout, 0x8)) limit += g.e.left + g.e.right;
    roll = Bit(flags, kRollSource);
  }

  std::uint16_t index = 0;
  std::int32_t first = -1, second = -1, width = 0;
  std::uint32_t mask = 0, kind = 0;
  bool found = true;
  // Shared by the ordinary model entry and the custom entry. Only the width differs, coming from
  // the table or from the settings.
  const auto model_entry = [&](std::uint16_t at, bool custom) {
    d.GetPaper56Word28(at, &first);
    d.GetPaper56Word30(at, &second);
    d.GetPaper56Dword16(at, &mask);
    d.GetPaper56Word6(at, &kind);
    width = custom ? CustomWidth(g, 0x2) : TablePaperWidth(d, at);
  };
  // Model papers take precedence over user papers with the same id. The custom id skips both
  // searches, and an id found in neither ends at the custom entry as well.
  if (paper != kCustomPaper && d.FindModelPaper(0, paper, &index)) {
    model_entry(index, false);
  } else if (paper != kCustomPaper && d.FindUserPaper(0, paper, &index)) {
    d.CUcf::GetPaperWord28(index, &first);
    d.CUcf::GetPaperWord30(index, &second);
    d.CUcf::GetPaperSources(index, &mask);
    d.CUcf::GetPaperOrientation(index, &kind);
    width = UserPaperWidth(d, index);
  } else if (d.FindModelPaper(0, kCustomPaper, &index)) {
    model_entry(index, true);
  } else {
    found = false;
  }
  if (!found) return;
  MarginSet(d, first, a);
  MarginSet(d, second, b);

  // The clearing comes before the source limit below, so a paper too wide for its source can still
  // get a right margin on an edgeless page.
  if (Bit(g.layout, 0x1) || Bit(g.edge, 0x4)) a->top = a->bottom = b->top = b->bottom = 0;
  if (Bit(g.layout, 0x8) || Bit(g.edge, 0x4)) a->left = a->right = b->left = b->right = 0;

  // The mask has two bits for each source and the lower one is tested. The bound of 16 keeps the
  // shift within 32 bits.
  if (i < 16 && Bit(mask, 1u << (2 * i))) {
    for (Sides* s : {a, b}) {
      // Only the right margin grows. With width 3060, margins of 60 and 60 and a limit of 2880,
      // the printable 2940 is too wide, so right becomes 3060 - 60 - 2880 = 120.
      if (width - s->left - s->right > limit) s->right = width - s->left - limit;
    }
  }
  if (roll) *a = *b;

  if (Bit(g.margin_choice, 0x1) || ((g.duplex == 2 || g.duplex == 3) && Bit(g.feed, 0x1))) {
    const auto equalize = [kind](Sides* s, bool vertical) {
      s->left = s->right = std::max(s->left, s->right);
      if (!vertical) return;
      // Kind 3 does not make the two ends equal. A bottom of 30 is raised to 42 and top stays,
      // while a bottom of 100 stays and adds 58 to top.
      if (kind == 3) {
        if (s->bottom < kWidthTolerance)
          s->bottom = kWidthTolerance;
        else
          s->top += s->bottom - kWidthTolerance;
      } else {
        s->top = s->bottom = std::max(s->top, s->bottom);
      }
    };
    equalize(a, !Bit(g.margin_choice, 0x2));
    equalize(b, true);
  }
}

// Whether the output paper's width, less the extra amounts, lies within
// 42/360 inch of a standard paper that the current source takes.
bool StandardWidth(CData& d, const Geometry& g) {
  std::int32_t width = 0;
  std::uint16_t index = 0;
  if (g.out_paper == kCustomPaper) {
    // A custom page fitted to custom paper is measured from its image width plus the side margins
    // of model entry 0, so g.w must already be set. These margins are read afresh, without the
    // adjustments of MarginSets.
    if (Bit(g.fit, 0x1) && g.doc_paper == kCustomPaper) {
      Sides a, b;
      std::int32_t first = -1, second = -1;
      d.GetPaper56Word28(0, &first);
      d.GetPaper56Word30(0, &second);
      MarginSet(d, first, &a);
      MarginSet(d, second, &b);
      const Sides& r = Bit(g.margin_choice, 0x2) ? b : a;
      width = r.left + r.right + g.w;
    } else {
      width = Bit(g.unit, 0x1) ? Scale(g.custom_width, 360, 254) : Scale(g.custom_width, 360, 100);
    }
  } else if (d.FindModelPaper(0, g.out_paper, &index)) {
    width = TablePaperWidth(d, index);
  } else if (d.FindUserPaper(0, g.out_paper, &index)) {
    width = UserPaperWidth(d, index);
  }
  if (Bit(g.layout, 0x8)) width += g.e.left + g.e.right;
  // With layout bit 0x8 alone the extra amounts just added are taken off again, giving the bare
  // paper width. With edge bit 0x4 they remain in the compared width.
  const std::int32_t b = Bit(g.edge, 0x4) ? width : width - (g.e.left + g.e.right);

  std::uint32_t papers = 0;
  d.CCfgDat::GetPaperCount(&papers);
  const std::int32_t source = g.source_index;
  for (std::uint32_t i = 0; i < papers && i <= 0xFFFF; ++i) {
    const auto at = static_cast<std::uint16_t>(i);
    std::int32_t id = 0;
    std::uint32_t mask = 0;
    if (!d.GetPaper56Word0(at, &id) || id == kCustomPaper || !d.GetPaper56Dword16(at, &mask)) continue;
    if (source < 0 || source >= 16 || !Bit(mask, 1u << (2 * source))) continue;
    // The subtraction is done in 64 bits so that neither it nor the absolute value can overflow.
    // Against a table width of 3060, 3018 still matches and 3017 does not.
    if (std::abs(static_cast<std::int64_t>(TablePaperWidth(d, at)) - b) <= kWidthTolerance) return true;
  }
  return false;
}

// Step 8: the extra amounts of an edgeless page.
void EdgelessExtras(CData& d, const Geometry& g, DrvUiJobData* r) {
  std::uint32_t user_papers = 0;
  d.CUcf::GetPaperCount(&user_papers);
  // Only custom and user-defined document papers are measured; other papers count as standard
  // without a search.
  const bool checked = g.doc_paper == kCustomPaper ||
                       (g.doc_paper >= kFirstUserPaper &&
                        g.doc_paper <= kFirstUserPaper + static_cast<std::int32_t>(user_papers));
  const bool standard = checked ? StandardWidth(d, g) : true;
  const std::int32_t hx = -((g.e.left + g.e.right) / 2);
  // The pair of extras taken from E.top and E.bottom, or E.left twice.
  std::int32_t first = Scale(g.e.top, g.ry, -360), second = Scale(g.e.bottom, g.ry, -360);
  if (!Bit(g.edge, 0x4) && Bit(g.layout, 0x100)) first = second = Bit(g.edge3, 0x2) ? Scale(g.e.left, g.ry, -360) : 0;
  // A standard width gets half of the side extras as a negative amount. Any other width gets a
  // positive 42/360 inch, which is 70 pixels at 600 dpi.
  const std::int32_t wide = standard ? Scale(g.rx, hx, 360) : Scale(g.rx, kWidthTolerance, 360);
  // The side amounts go to left and right in portrait and to top and bottom otherwise. Both
  // branches add to page_extent, so the caller must have stored the image extent first.
  if (g.orientation == 1) {
    r->page_extent += Scale(g.e.left + g.e.right, g.rx, -360);
    r->extra[2] = wide;
    r->extra[1] = first;
    r->extra[3] = second;
    r->extra[0] = Scale(hx, g.rx, 360);
  } else {
    if (!(Bit(g.layout, 0x1) && Bit(g.layout, 0x100))) r->page_extent += Scale(g.e.top + g.e.bottom, g.rx, -360);
    r->extra[0] = first;
    r->extra[2] = second;
    r->extra[1] = wide;
    r->extra[3] = Scale(hx, g.rx, 360);
  }
}

void RollExtents(const Geometry& g, std::uint32_t fit, DrvUiJobData* r) {
  const std::int32_t v = g.source_width;
  std::int32_t x = 0, y = 0;
  // With either fit bit the size is the image plus its margins, which must already be in pixels in
  // r; otherwise it is the full page.
  if (Bit(fit, 0x2 | 0x8)) {
    x = Scale(g.w + r->margin[2] + r->margin[0], g.rx, 360);
    y = Scale(g.l + r->margin[3] + r->margin[1], g.ry, 360);
  } else {
    x = Scale(g.rx, g.pw, 360);
    y = Scale(g.ry, g.pl, 360);
  }
  std::int32_t* extra = r->extra;  // left, top, right, bottom
  const bool turned = g.Turned180();
  // The bit decides which page dimension is measured against the source width v: y when set, x
  // when clear. The remainder goes to one side only, and a half turn moves it to the opposite
  // side. For v 5100 and x 4800 in unturned portrait with the bit clear, the right side gets 300.
  if (Bit(g.edge2, 0x200)) {
    if (g.Landscape()) {
      r->page_extent = v;
      extra[turned ? 2 : 0] = v - y;
      if (Bit(g.mirror, 0x8)) std::swap(extra[0], extra[2]);
    } else {
      r->page_extent = x;
      extra[turned ? 3 : 1] = v - y;
    }
  } else {
    if (g.Landscape()) {
      r->page_extent = y;
      extra[turned ? 3 : 1] = v - x;
      if (Bit(g.mirror, 0x8)) std::swap(extra[1], extra[3]);
    } else {
      r->page_extent = v;
      extra[turned ? 0 : 2] = v - x;
    }
  }
}

}  // namespace

std::int32_t ScaleTruncated(std::int32_t a, std::int32_t b, std::int32_t divisor) { return Scale(a, b, divisor); }

void FillJobGeometry(CData& d, DrvUiJobData* r) {
  Geometry g = ReadGeometry(d);
  // Without a positive resolution in both directions nothing is written, so r keeps what the
  // caller put there.
  if (g.rx <= 0 || g.ry <= 0) return;
  std::uint32_t fit = g.fit;
  if (g.Edgeless()) fit |= 0x42;

  // Pixels become 1/360 inch here. At 600 dpi an extent of 5100 gives pw 3060, and with 100 pixels
  // of margin on each side and no extension w is 2940.
  g.pw = Scale(g.extent_x, 360, g.rx);
  g.pl = Scale(g.extent_y, 360, g.ry);
  g.w = Scale(g.extent_x - g.margin_rect[0] - g.margin_rect[2] + g.extension[0] + g.extension[2], 360, g.rx);
  g.l = Scale(g.extent_y - g.margin_rect[1] - g.margin_rect[3] + g.extension[1] + g.extension[3], 360, g.ry);

  Sides a, b;
  MarginSets(d, g, &a, &b);
  const Sides& m = Bit(g.margin_choice, 0x2) ? b : a;

  const bool feed_bit = Bit(g.feed, 0x1);
  // The condition for other orientations is the exact opposite of the portrait one, so the same
  // feed settings turn the margins in one orientation and leave them in the other.
  const bool turned = g.orientation == 1 ? (g.rotated_feed == 2 || feed_bit) : (g.rotated_feed != 2 && !feed_bit);
  // A quarter turn moves each margin one place: left, top, right, bottom of 1, 2, 3, 4 become 2,
  // 3, 4, 1. It must precede the mirroring, which refers to left and right of the turned page. A
  // half turn together with mirroring exchanges only top and bottom in the end.
  Sides s = turned ? Sides{m.top, m.right, m.bottom, m.left} : m;
  if (g.Turned180()) {
    std::swap(s.left, s.right);
    std::swap(s.top, s.bottom);
  }
  if (Bit(g.mirror, 0x8)) std::swap(s.left, s.right);

  r->margin[0] = Scale(g.rx, s.left, 360);
  r->margin[1] = Scale(g.ry, s.top, 360);
  r->margin[2] = Scale(g.rx, s.right, 360);
  r->margin[3] = Scale(g.ry, s.bottom, 360);
  // Cleared first because not every page enters a branch below, and the branches that do run set
  // only some of the extras.
  r->page_extent = 0;
  std::fill(std::begin(r->extra), std::end(r->extra), 0);

  const auto image_extent = [&] {
    return g.Landscape() ? Scale(g.ry, g.l, 360) + r->margin[3] + r->margin[1]
                         : Scale(g.rx, g.w, 360) + r->margin[0] + r->margin[2];
  };
  const bool roll = Bit(g.source_flags, kRollSource);
  // Edgeless settings win over layout bit 0x1, which in turn wins over a roll source, so
  // RollExtents runs only when neither applies.
  if (g.Edgeless()) {
    r->page_extent = image_extent();
    EdgelessExtras(d, g, r);
  } else if (Bit(g.layout, 0x1)) {
    if (Bit(fit, 0x2 | 0x8))
      r->page_extent = image_extent();
    else
      r->page_extent = g.Landscape() ? Scale(g.ry, g.pl, 360) : Scale(g.rx, g.pw, 360);
  } else if (roll) {
    RollExtents(g, fit, r);
  }

  // The result is 0, 2 or 3. A roll source raises 0 to 2 and leaves 2 and 3 as they are.
  std::uint32_t mode = 0;
  if (Bit(g.layout, 0x1)) mode = Bit(g.layout, 0x100) ? 3 : 2;
  if (roll) mode |= 2;
  r->edge_mode = mode;

  const bool special = d.TestModelFeature(1, 0x80) || Bit(g.layout, 0x1 | 0x8) || Bit(g.edge, 0x4) ||
                       Bit(g.source_flags, 0x10000) ||
                       (d.TestModelFeature(3, 0x4 | 0x8) && (g.duplex == 2 || g.duplex == 3) && Bit(g.feed, 0x20));
  r->special_feed = special ? 1 : 0;
  r->paper_id = static_cast<std::uint16_t>(g.out_paper);
}

void FillJobNames(CData& d, DrvUiJobData* r) {
  CNVRes* res = new (std::nothrow) CNVRes(d.GetPrinterName(), d.GetDmModelName(), d.GetPrinterHandle());
  if (res == nullptr) return;
  if (res->HasLanguageAndCommon()) {
    const std::int32_t source = d.GetDmSourceIndex();
    std::int32_t name_index = 0;
    // A source outside the table range keeps index 0, so string 1530 itself is loaded.
    if (source >= 0 && source <= 0xFFFF) d.GetTable72Word2(static_cast<std::uint16_t>(source), &name_index);
    res->LoadLanguageString(static_cast<std::uint32_t>(1530 + name_index), r->source_name, 260);

    std::int32_t media_index = 0;
    const std::uint32_t media = d.Get336();
    if (d.HasPaperKind(media)) d.GetPaperKindWord16(d.PaperKindIndexOf(media), &media_index);
    res->LoadLanguageString(static_cast<std::uint32_t>(1100 + media_index), r->media_name, 260);

    const std::int32_t paper = static_cast<std::int32_t>(d.GetDmOutputPaper());
    // Below 768 the paper id is itself the string number. User papers have no such string, so
    // their name is looked up by id in the user paper list.
    if (paper < kFirstUserPaper) {
      res->LoadLanguageString(static_cast<std::uint32_t>(paper), r->paper_name, 260);
    } else {
      std::uint32_t count = 0;
      d.CUcf::GetPaperCount(&count);
      // Emptied before the search so that an id missing from the list does not leave an earlier
      // name behind.
      r->paper_name[0] = 0;
      for (std::uint32_t i = 0; i < count; ++i) {
        std::int32_t id = 0;
        if (d.CUcf::GetPaperId(i, &id) && id == paper) {
          d.CUcf::GetPaperName(i, r->paper_name, 260);
          break;
        }
      }
    }
  }
  delete res;
}

// Any other kind leaves the record untouched.
void FillJobData(CData& d, DrvUiJobData* r) {
  if (r->kind == kJobDataGeometry)
    FillJobGeometry(d, r);
  else if (r->kind == kJobDataNames)
    FillJobNames(d, r);
}

void FillUiData(CData& d, DrvUiData* r) {
  std::int32_t e[4] = {};
  d.GetOutputPaperMargins(e);
  const std::uint32_t layout = d.Get468();
  const std::uint32_t edge3 = d.Get472();
  // Clears the whole record, so every field other than top and bottom is 0, and those two as well
  // when the condition below fails.
  std::memset(r, 0, sizeof *r);
  if (Bit(layout, 0x1) && Bit(layout, 0x8) && !Bit(edge3, 0x2) && !Bit(layout, 0x100)) {
    r->top = e[1];
    r->bottom = e[3];
  }
}

// Stored value 464 carries the result: the checks change it through d, it is read back, and the
// earlier value is restored so that the settings do not keep the outcome. With no checks the
// stored value itself is returned.
std::uint32_t PrePrintStatus(CData& d, zel::spooler::PrinterHandle printer, const PrePrintChecks& checks) {
  const std::uint32_t kept = d.Get464();
  if (checks) checks(d, printer);
  const std::uint32_t result = d.Get464();
  d.Set464(kept);
  return result;
}

// Returns 1 only after a path has been written to out. A resolver result other than 1 is passed on
// unchanged, and the other failures give 0 with out untouched.
int ResolveIccName(CData& d, const char16_t* profile, char16_t* out, std::uint32_t capacity) {
  if (profile == nullptr) return 0;
  char16_t work[260] = {};
  // At most 259 characters are taken, so the zero-filled buffer keeps its terminator. The copy is
  // needed because the resolver works on a writable name.
  const std::size_t n = zel::U16Len(profile, 259);
  std::memcpy(work, profile, n * sizeof(char16_t));
  const int resolved = d.ResolveProfileName(work);
  if (resolved != 1) return resolved;
  // The resolver answers plain file names only; the path joins them to the
  // colour directory.
  const std::u16string name(work, zel::U16Len(work, 260));
  if (!zel::color::IsPlainProfileName(name)) return 0;
  if (out == nullptr || capacity == 0) return 0;
  std::u16string path;
  try {
    path = zel::ToUtf16((zel::color::ColorDirectory() / zel::ToUtf8(name)).string());
  } catch (...) {
    // A failed conversion or allocation becomes the ordinary 0 result, so these exceptions do not
    // reach the caller.
    return 0;
  }
  // Capacity counts characters and includes the terminator; it is not 0 here, so the subtraction
  // cannot wrap. A longer path is cut and still reported as 1: with capacity 10, a path of 12
  // characters leaves 9 and the 0.
  const std::size_t copied = std::min<std::size_t>(path.size(), capacity - 1);
  std::memcpy(out, path.data(), copied * sizeof(char16_t));
  out[copied] = 0;
  return 1;
}

}  // namespace zel::drv
