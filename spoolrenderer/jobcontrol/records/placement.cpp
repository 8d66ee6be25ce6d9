/*
 * Works out where a page lands on its sheet and leaves the result in the page as origin, margin,
 * clip and page rectangle. A sheet replay computes one poster tile offset, writes it to the
 * sheet's pages and then places those whose origin flag is still clear. Placement runs as numbered
 * steps over a local copy of the job settings, each step starting from the x and y the steps
 * before it left. Storing a position also sets the origin flag, so a placed page keeps its place
 * on later replays. The order matters: margins, cell sizes and binding offset feed the centring
 * that follows them. Arithmetic is done in 64 bits and cut to 32 when stored.
 */
#include "spoolrenderer/jobcontrol/records/placement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/records/record_object.h"

namespace zel::jc {
namespace {

using I = std::int64_t;

struct Rect {
  I l = 0, t = 0, r = 0, b = 0;
};
Rect Inter(Rect a, Rect k) { return {std::max(a.l, k.l), std::max(a.t, k.t), std::min(a.r, k.r), std::min(a.b, k.b)}; }
void Store(const Rect& r, std::int32_t out[4]) {
  out[0] = static_cast<std::int32_t>(r.l), out[1] = static_cast<std::int32_t>(r.t);
  out[2] = static_cast<std::int32_t>(r.r), out[3] = static_cast<std::int32_t>(r.b);
}
Rect Load(const std::int32_t in[4]) { return {in[0], in[1], in[2], in[3]}; }

// Gives the shift that centres content c in length L when the position already includes a margin
// g. Centre(1000, 50, 600) is 150: with the margin of 50, the content starts at 200 and ends at
// 800.
I Centre(I L, I g, I c) {
  I a = (L - 2 * g - c) / 2;
  const I rest = L - g - c - a;
  if (rest < g + a - 1 || rest > g + a + 1) a = (L - c) / 2;
  return a;
}

// Cell (column, row) for four pages per sheet by placement type.
void CellOf(int type, unsigned cell, I* col, I* row) {
  // Indexed by type, then cell; each entry is column, row. Type 1 runs right to left along the
  // rows, type 2 goes down the left column first, type 3 down the right column first. StripCentre
  // repeats these positions as conditions, so both must change together.
  static constexpr int kTables[4][4][2] = {
      {{0, 0}, {1, 0}, {0, 1}, {1, 1}},  // any other type
      {{1, 0}, {0, 0}, {1, 1}, {0, 1}},  // 1
      {{0, 0}, {0, 1}, {1, 0}, {1, 1}},  // 2
      {{1, 0}, {1, 1}, {0, 0}, {0, 1}},  // 3
  };
  const int t = (type >= 1 && type <= 3) ? type : 0;
  const auto& c = kTables[t][cell & 3];
  *col = c[0];
  *row = c[1];
}

// The job settings one placement needs, read once. W and H may lose the strip in step 1, while W0
// and H0 keep the full sheet.
struct Layout {
  I W, H, W0, H0, pw, ph, X, Y;
  int orient, kind, nup_kind;
  std::uint32_t lf, feat, pflags, sw;
  bool nup;
  I side_a, side_b, bm, strip;
  // True when the binding margin is taken from the height, false when from the width. The layout
  // kind decides which of the two side settings counts; BindingOffset makes the same choice.
  bool BindingSide() const { return nup_kind == 2 ? side_a == 3 : side_b == 1; }
};

// Strip centring of steps 8a and 8b.
void StripCentre(const Layout& L, const Rect& P, I u, I v, unsigned i, int T, I* x, I* y) {
  // Half of 42/360 of the resolution, the gap wanted at the sheet's middle: 35 pixels at a
  // resolution of 600.
  const I gx = L.X * 42 / 360 / 2, gy = L.Y * 42 / 360 / 2;
  // Centres a page in its half of the sheet but keeps it g away from the middle. With len 2000, m
  // 0 and extent 960, w and q are both 20; for g 35 the first page moves by 20 + 20 - 35 = 5 and
  // ends at 965. The second moves by 35, and the cap at len - extent - 1 keeps its end on the
  // sheet.
  auto rule = [](I len, I m, I extent, I g, bool first, I* pos) {
    const I w = (len / 2 - 2 * m - extent) / 2;
    const I q = len / 2 - m - extent - w;
    if (first) {
      if (q < g) *pos = std::max<I>(0, *pos + q + w - g);
      else *pos += w;
    } else {
      if (m + w < g) *pos = std::min<I>(*pos + g - m, len - extent - 1);
      else *pos += w;
    }
  };
  if (L.nup_kind == 1 || L.nup_kind == 2) {
    // Two pages share the longer side, and on a square sheet the orientation decides. The other
    // direction is centred over the whole sheet. Type 5 fills from the right, so there cell 1 is
    // the left page.
    if (static_cast<std::uint64_t>(L.H) < static_cast<std::uint64_t>(L.W) || (L.W == L.H && L.orient == 2)) {
      rule(L.W, u, P.r, gx, (T == 4 && i == 0) || (T == 5 && i == 1), x);
      *y += Centre(L.H, v, P.b);
    } else {
      rule(L.H, v, P.b, gy, i == 0, y);
      *x += Centre(L.W, u, P.r);
    }
  } else {
    // True for the cells CellOf puts in the left column; fy below is the same for the top row.
    const bool fx = (T == 0 && (i == 0 || i == 2)) || (T == 1 && (i == 1 || i == 3)) ||
                    (T == 2 && (i == 0 || i == 1)) || (T == 3 && (i == 2 || i == 3));
    rule(L.W, u, P.r, gx, fx, x);
    const bool fy = ((T == 0 || T == 1) && (i == 0 || i == 1)) || ((T == 2 || T == 3) && (i == 0 || i == 2));
    rule(L.H, v, P.b, gy, fy, y);
  }
}

}  // namespace

// Kind 2 with 50 percent turns (70, 140) into (70, 35), kind 4 into (35, 70). PlacePage passes
// kind 1 for a single page on purpose of the zero result: such a page gets no margin.
void MarginScale(const std::int32_t m[2], int kind, std::int32_t K, std::int32_t out[2]) {
  I u = 0, v = 0;
  if (kind == 2) u = I{m[1]} * K / 100, v = I{m[0]} * K / 100;
  else if (kind == 4) u = I{m[0]} * K / 100, v = I{m[1]} * K / 100;
  out[0] = static_cast<std::int16_t>(u);
  out[1] = static_cast<std::int16_t>(v);
}

// The offset applies when layout flag bit 2 and feature bit 6 are both set; otherwise it is 0, 0
// and the call still succeeds, as it does when the page data cannot be opened. A result of 0 makes
// PlacePage stop before it stores an origin.
int BindingOffset(JobConContext& job, SpoolPage& page, std::int32_t* x, std::int32_t* y) {
  *x = *y = 0;
  if (!OpenPageData(job, page)) return 1;
  const std::uint16_t lf = job.Get<std::uint16_t>(jr::kLayoutFlags);
  if (!(lf & 0x4) || !(job.Get<std::uint32_t>(jr::kFeatureFlags) & 0x40)) return 1;
  const std::uint8_t* head = page.page_data->Head();
  if (!head) return 0;
  const std::int32_t offset = Field<std::int32_t>(head, 740);
  const bool side = job.Get<std::uint16_t>(jr::kNupKind) == 2 ? job.Get<std::int16_t>(jr::kBindingSideA) == 3
                                                              : job.Get<std::int16_t>(jr::kBindingSideB) == 1;
  (side ? *y : *x) = offset;
  return 1;
}

// Expects the page's rotation to be known. When the binding offset fails, clip and page rectangle
// are already set but the origin flag is not, so a later PlaceSheet tries the page again.
void PlacePage(JobConContext& job, unsigned i, SpoolPage& page, int T) {
  Layout L{};
  L.W0 = L.W = job.Get<std::uint32_t>(jr::kSheetWidth);
  L.H0 = L.H = job.Get<std::uint32_t>(jr::kSheetHeight);
  L.pw = job.Get<std::uint32_t>(jr::kPageWidth);
  L.ph = job.Get<std::uint32_t>(jr::kPageHeight);
  // Rotations 3 and 4 lay the page across, so all later steps see width and height exchanged.
  if (page.rotation == 3 || page.rotation == 4) std::swap(L.pw, L.ph);
  L.X = job.Get<std::uint16_t>(jr::kResolutionX);
  L.Y = job.Get<std::uint16_t>(jr::kResolutionY);
  L.orient = job.Get<std::int16_t>(jr::kOrientation);
  L.kind = job.Get<std::int16_t>(jr::kLayoutKind);
  L.lf = job.Get<std::uint16_t>(jr::kLayoutFlags);
  L.nup = L.lf & 0x8;
  L.nup_kind = job.Get<std::uint16_t>(jr::kNupKind);
  L.side_a = job.Get<std::int16_t>(jr::kBindingSideA);
  L.side_b = job.Get<std::int16_t>(jr::kBindingSideB);
  L.bm = job.Get<std::int16_t>(1274);
  L.feat = job.Get<std::uint32_t>(jr::kFeatureFlags);
  L.pflags = job.Get<std::uint32_t>(jr::kPosterFlags);
  L.sw = job.Get<std::uint32_t>(jr::kJobSwitches);
  L.strip = job.Get<std::int32_t>(2384);
  const bool preview = job.job_flags & kJfPreview;
  auto lf = [&](int bit) { return (L.lf >> bit) & 1; };
  auto feat = [&](int bit) { return (L.feat >> bit) & 1; };

  // 1.
  if ((L.sw & 0x4000) && !preview) (L.orient == 1 ? L.H : L.W) -= L.strip;
  // Taken after the strip has come off. Step 4 may narrow hw and hh by half the binding margin,
  // and hw1 and hh1 keep the plain halves for the centring in step 8.
  I hw = static_cast<I>(static_cast<std::uint64_t>(L.W) / 2), hh = static_cast<I>(static_cast<std::uint64_t>(L.H) / 2);
  const I hw1 = hw, hh1 = hh;
  // 2.
  Rect R{0, 0, L.pw, L.ph};
  Store(R, page.clip);
  Store(R, page.page_rect);
  // 3.
  std::int32_t bx = 0, by = 0;
  if (!BindingOffset(job, page, &bx, &by)) return;
  // 4.
  if (L.kind == 3 && lf(2)) {
    // The page is shrunk to the half sheet less the binding margin with its proportions kept. With
    // hh 3000 and bm 200 the limit is 2800, and a page of 2450 x 3500 becomes 1960 x 2800.
    if (L.nup_kind == 2) {
      if (L.side_a == 3) {
        const I limit = hh - L.bm;
        if (L.ph > limit) R.b = limit, R.r = L.ph ? limit * L.pw / L.ph : 0;
      } else {
        const I limit = hw - L.bm;
        if (L.pw > limit) R.r = limit, R.b = L.pw ? L.ph * limit / L.pw : 0;
      }
      Store(R, page.clip);
      Store(R, page.page_rect);
    } else {
      // The cells shrink here, before step 5 multiplies them into cell origins.
      if ((L.nup_kind == 1 || L.nup_kind == 3) && lf(0) && !lf(1)) (L.side_b == 1 ? hh : hw) -= L.bm / 2;
      if (!L.nup && lf(1)) Store(Inter({0, 0, L.W, L.H}, {0, 0, L.pw, L.ph}), page.clip);
    }
  }
  // 5.
  I x = 0, y = 0;
  // Called after each step that moves x or y. The flag is what keeps PlaceSheet from placing the
  // page again.
  auto store = [&]() {
    page.origin[0] = static_cast<std::int32_t>(x);
    page.origin[1] = static_cast<std::int32_t>(y);
    page.page_flags |= kPfOrigin;
  };
  if (L.nup) {
    if (L.nup_kind == 1 || L.nup_kind == 2) {
      if (T == 6) y = I{i} * hh;
      else x = T == 5 ? hw * (1 - I{i}) : hw * I{i};
    } else if (L.nup_kind == 3) {
      I col, row;
      CellOf(T, i, &col, &row);
      x = hw * col, y = hh * row;
    }
  } else if (L.kind != 3) {
    // A plain page is centred along one direction, the one where page and full sheet differ more.
    // Differences of 200 across and 100 down give x = 100 and y = 0. Such a page is done here and
    // skips the steps below.
    if (lf(0) && lf(12)) {
      const I ex = std::llabs(L.pw - L.W0), ey = std::llabs(L.ph - L.H0);
      if (ey < ex) x = ex / 2;
      else y = ey / 2;
    }
    store();
    return;
  }
  const I dx = x, dy = y;
  // 6.
  std::int32_t m[2] = {0, 0};
  // 42/360 of the resolution in each direction, 70 pixels at 600, and zero for layout kind 2.
  if (L.kind == 3) {
    const I mm = L.nup_kind == 2 ? 0 : 42;
    m[0] = static_cast<std::int32_t>(L.X * mm / 360);
    m[1] = static_cast<std::int32_t>(L.Y * mm / 360);
  }
  std::int32_t uv[2];
  const bool four = L.nup_kind == 3;
  if (L.kind == 3 && !L.nup) {
    MarginScale(m, 1, static_cast<std::int32_t>(L.W ? L.pw * 100 / L.W : 0), uv);
  } else {
    // A whole percentage by which the margin shrinks with the page. With hw 3500, m[0] 70 and H
    // 4900 it is 343000 / 4900 = 70, and a margin of 70 becomes 49.
    const I num = L.kind == 3 ? (hw - m[0]) * 100 : L.pw * 100;
    const I den = four ? L.W : L.H;
    MarginScale(m, four ? 4 : 2, static_cast<std::int32_t>(den ? num / den : 0), uv);
  }
  const I u = uv[0], v = uv[1];
  page.margin[0] = uv[0];
  page.margin[1] = uv[1];
  x = dx + u, y = dy + v;
  store();
  // 7.
  if (L.nup && lf(0) && L.nup_kind != 2 && (L.nup_kind == 3 || L.nup_kind == 1)) {
    // The cell without its margins on both sides. With layout bit 1 it becomes the page rectangle
    // and the clip is its overlap with the page; without it both are the page's own size.
    Rect cell;
    if (L.nup_kind == 3) cell = {0, 0, hw - 2 * u, hh - 2 * v};
    else cell = L.W < L.H ? Rect{0, 0, L.W - 2 * u, hh - 2 * v} : Rect{0, 0, hw - 2 * u, L.H - 2 * v};
    if (lf(1)) {
      Store(cell, page.page_rect);
      Store(Inter(cell, {0, 0, L.pw, L.ph}), page.clip);
    } else {
      Store({0, 0, L.pw, L.ph}, page.page_rect);
      Store({0, 0, L.pw, L.ph}, page.clip);
    }
  }
  // 8.
  const Rect P = Load(page.page_rect);
  const Rect K = Load(page.clip);
  // Needs feature bit 0 clear, while step 9 needs it set, so a page is moved by one of the two at
  // most.
  const bool centre_sheet = lf(0) && lf(12) && !feat(0);
  if (!centre_sheet && L.kind == 3 && L.nup) {
    if (L.sw & 0x4000) {
      StripCentre(L, P, u, v, i, T, &x, &y);
      store();
    } else if (L.nup_kind == 1 || L.nup_kind == 2) {
      // At most one of M and G is not zero: M takes the binding margin from the height, G from the
      // width.
      const I M = lf(2) && L.BindingSide() ? L.bm : 0;
      const I G = lf(2) && !L.BindingSide() ? L.bm : 0;
      const I n = -2 * v - P.b - M;
      I e = n + L.H, f;
      if (L.W == L.H) {
        if (L.orient == 2) f = -2 * u + hw1 - G - P.r;
        else f = -2 * u + L.W - G - P.r, e = n + hh1;
      } else if (L.W > L.H) {
        f = -2 * u + hw1 - G / 2 - P.r;
      } else {
        f = -2 * u + L.W - G - P.r;
        e = -M / 2 + hh1 - P.b - 2 * v;
      }
      I nx = x, ny = y;
      // Half the free space is added in the direction that has more of it. With e 400 and f 100, y
      // moves by 200 and x stays.
      if (std::llabs(e) / 2 < std::llabs(f) / 2) nx += std::llabs(f) / 2;
      else ny += std::llabs(e) / 2;
      // With a binding margin and layout kind 1, the move counts just for the flag pair that made
      // step 4 narrow the cells.
      if (!(lf(2) && L.nup_kind == 1 && (!lf(0) || lf(1)))) {
        x = nx, y = ny;
        store();
      }
    }
  }
  if (centre_sheet) {
    I fx, fy;
    if (L.nup) {
      fx = hw - 2 * u, fy = hh - 2 * v;
      if (L.nup_kind == 1) {
        I E = L.W, D = L.H;
        if (lf(2)) (L.side_b == 1 ? D : E) -= L.bm;
        if (E < D) fx = E - 2 * u;
        else fy = D - 2 * v;
      } else if (L.nup_kind == 2) {
        if (L.side_a == 3) fx = L.W, fy = hh1 - L.bm;
        else fx = hw1 - L.bm, fy = L.H;
      }
    } else {
      fx = L.W - 2 * u, fy = L.H - 2 * v;
      if (L.kind == 3 && lf(2)) (L.side_b == 1 ? fy : fx) -= L.bm;
    }
    // Up to here fx and fy are the room for the page; less the clip they are the free space.
    // Feature bits 22 or 25 keep a negative value for a page larger than its room, otherwise the
    // size alone counts.
    fy -= K.b;
    fx -= K.r;
    const bool signed_free = feat(22) || feat(25);
    if (!signed_free) fx = std::llabs(fx), fy = std::llabs(fy);
    if (!(L.kind == 3 && job.devmode && feat(17) && lf(10))) {
      if (feat(12)) {
        if (signed_free) x += fx / 2, y += fy / 2;
        else x -= fx / 2, y -= fy / 2;
      } else if ((L.sw & 0x4000) && L.nup) {
        StripCentre(L, P, u, v, i, T, &x, &y);
      } else if (std::llabs(fy) >= std::llabs(fx)) {
        y += fy / 2;
      } else {
        x += fx / 2;
      }
    } else if (feat(16)) {
      if (L.orient == 2) y -= fy / 2;
      else if (L.orient == 1) x -= fx / 2;
    } else {
      // A top margin of 0 stands for not fetched yet. The left and top that the fetch brings are
      // kept, while the other margins and the sheet size in the job record are put back as they
      // were.
      if (job.ui_margins[1] == 0) {
        const auto saved = job.ui_margins;
        const auto sw = job.Get<std::uint32_t>(jr::kSheetWidth), sh = job.Get<std::uint32_t>(jr::kSheetHeight);
        FetchUiMargins(job);
        const std::int32_t left = job.ui_margins[0], top = job.ui_margins[1];
        job.ui_margins = saved;
        job.ui_margins[0] = left, job.ui_margins[1] = top;
        job.Set<std::uint32_t>(jr::kSheetWidth, sw);
        job.Set<std::uint32_t>(jr::kSheetHeight, sh);
      }
      const I top = job.ui_margins[1];
      if (L.orient == 2) {
        y -= fy / 2;
        if (!preview) x -= top;
      } else if (L.orient == 1) {
        x -= fx / 2;
        if (!preview) y -= top;
      }
    }
    store();
  }
  // 9.
  if (feat(0) && !(lf(0) && lf(1))) {
    // a is lost once between neighbouring tiles, b once for each tile. At a resolution of 600 flag
    // 0x2 gives a = 166, and flag 0x4 with it a = 236 and b = 326.
    I a = 0, b = 0;
    if (L.pflags & 0x2) {
      if (L.pflags & 0x4) a = L.X * 142 / 360, b = L.X * 196 / 360;
      else a = L.X * 100 / 360;
    }
    I sx = L.W, sy = L.H, dW = 0, dH = 0;
    const I tw = job.Get<std::uint32_t>(2072), th = job.Get<std::uint32_t>(2076);
    if (feat(12)) {
      if (L.orient == 1) sx = L.X * tw / 360, sy = L.Y * th / 360;
      else sx = L.Y * th / 360, sy = L.X * tw / 360;
      dW = L.W - sx, dH = L.H - sy;
    }
    I ex = 0, ey = 0;
    // The size of the joined poster: n tiles give n * (s - b) - (n - 1) * a. For -1, with sx 4000,
    // a 166 and b 0, that is 7834. Division -4 doubles the shorter side of the tile and leaves the
    // other single.
    switch (job.Get<std::int16_t>(jr::kPosterDivision)) {
      case -1: ex = dW + 2 * sx - 2 * b - a, ey = dH + 2 * sy - 2 * b - a; break;
      case -2: ex = dW + 3 * sx - 3 * b - 2 * a, ey = dH + 3 * sy - 3 * b - 2 * a; break;
      case -3: ex = dW + 4 * (sx - b) - 3 * a, ey = dH + 4 * (sy - b) - 3 * a; break;
      case -4:
        if (static_cast<std::uint64_t>(sy) < static_cast<std::uint64_t>(sx)) ex = dW + sx - b, ey = dH + 2 * sy - 2 * b - a;
        else ex = dW + 2 * sx - 2 * b - a, ey = dH + sy - b;
        break;
      default: break;
    }
    const I fx = std::llabs(ex - K.r), fy = std::llabs(ey - K.b);
    if (feat(12)) x -= fx / 2, y -= fy / 2;
    else if (fy < fx) x += fx / 2;
    else y += fy / 2;
    store();
  }
  // 10.
  if (L.kind == 3 && lf(2)) {
    // The binding offset read in step 3 comes in after all centring, which would otherwise take it
    // back. A preview drops it when either part is positive, except for layout kind 2.
    I ox = bx, oy = by;
    if (preview && L.nup_kind != 2 && (ox > 0 || (ox <= 0 && oy > 0))) ox = oy = 0;
    x += ox, y += oy;
    store();
  }
  // 11.
  if ((L.sw & 0x4000) && !preview && (job.job_options & 0x200000) && !(job.job_options & 0x8000)) {
    (L.orient == 1 ? y : x) += L.strip;
    store();
  }
  // 12.
  if (L.pflags & 0x4) {
    x += L.X * 98 / 360, y += L.Y * 98 / 360;
    store();
  }
}

// The offset is the tile's column and row times the usable tile size. At a resolution of 600 with
// flags 0x1 and 0x2, and without job option 0x40, a is 166 + 10 = 176, so a sheet 4800 wide steps
// by 4624.
void PosterTileOffset(const JobConContext& job, unsigned tile, std::int32_t out[2]) {
  out[0] = out[1] = 0;
  if (!(job.job_flags & kJfPoster)) return;
  const I X = job.Get<std::uint16_t>(jr::kResolutionX), Y = job.Get<std::uint16_t>(jr::kResolutionY);
  const std::uint32_t pflags = job.Get<std::uint32_t>(jr::kPosterFlags);
  I a = 0, b = 0;
  if (pflags & 0x2) {
    if (job.job_options & 0x40) a = X * 142 / 360, b = X * 196 / 360;
    else a = X * 100 / 360;
  }
  if (pflags & 0x1) a += X * 6 / 360;
  const std::uint32_t W = job.Get<std::uint32_t>(jr::kSheetWidth), H = job.Get<std::uint32_t>(jr::kSheetHeight);
  I sx = I{W} - b - a, sy = I{H} - b - a;
  // With this feature the tile size comes from the job record, scaled by resolution / 360, and a
  // and b no longer count.
  if (job.Get<std::uint32_t>(jr::kFeatureFlags) & 0x1000) {
    const I tw = job.Get<std::uint32_t>(2072), th = job.Get<std::uint32_t>(2076);
    if (job.Get<std::int16_t>(jr::kOrientation) == 1) sx = X * tw / 360, sy = Y * th / 360;
    else sx = Y * th / 360, sy = X * tw / 360;
  }
  const unsigned count = job.poster_tiles ? job.poster_tiles : 1;
  // Two tiles split the poster along the sheet's shorter side: stacked when the sheet is wider
  // than high, otherwise side by side. CutToTile numbers the tiles the same way and must agree
  // with this.
  if (count == 2) {
    if (W > H) out[1] = static_cast<std::int32_t>((tile & 1) * sy);
    else out[0] = static_cast<std::int32_t>((tile & 1) * sx);
    return;
  }
  // Other counts form a square grid: with 9 tiles t is 3, and tile 5 is column 2, row 1.
  const unsigned t = static_cast<unsigned>(std::sqrt(static_cast<double>(count)));
  out[0] = static_cast<std::int32_t>(sx * (tile % t));
  out[1] = static_cast<std::int32_t>(sy * (tile / t));
}

void PlaceSheet(JobConContext& job, unsigned n, unsigned tile) {
  const std::uint16_t lf = job.Get<std::uint16_t>(jr::kLayoutFlags);
  const bool four = (lf & 0x8) && job.Get<std::uint16_t>(jr::kNupKind) == 3;
  const int type = four ? 2 : job.Get<std::int16_t>(jr::kNupOrder) == 6 ? 6 : 4;
  std::int32_t offset[2];
  PosterTileOffset(job, tile, offset);
  const std::uint32_t cell = job.current_cell;  // the band loop moves it again
  for (unsigned i = 0; i < n && i < job.pages.size(); ++i) {
    auto& page = job.pages[i];
    if (!page) continue;
    // Tile and offset are written even to pages already placed, since the records read them at
    // play for each tile.
    page->tile = tile;
    page->tile_offset[0] = offset[0];
    page->tile_offset[1] = offset[1];
    job.current_cell = i;
    if (!(page->page_flags & kPfOrigin)) PlacePage(job, i, *page, type);
  }
  job.current_cell = cell;
  // Path nesting counted by an earlier pass must not carry over into the replay.
  if (job.draw) job.draw->path_depth = 0;
}

}  // namespace zel::jc
