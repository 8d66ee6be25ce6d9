/*
 * Measures and draws UTF-16 text with the face of the DC's font. Text is decoded to code points,
 * and DrawTextExW also strips '&' prefixes, splits paragraphs, wraps and shortens lines before it
 * places them. Both drawing paths end in DrawLine, which fills the background, renders the glyphs
 * and sends their pixels through Blend. Faces are cached on the font object by FaceOf. The clip is
 * narrowed on the DC itself while drawing, so each path saves it first and puts it back.
 */
#include "platform/ui/gdi/text_draw.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/ui/gdi/dib_section.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/raster.h"

namespace zel::ui {
namespace {

// The underline mark comes from an '&' prefix and travels with its character through wrapping and
// shortening.
struct Ch {
  char32_t c;
  bool underline;
};
using Line = std::vector<Ch>;

std::size_t Length(const char16_t* text, int length) {
  // Any negative length means NUL-terminated here; the scan below gives up after 2^24 units.
  if (length >= 0) return static_cast<std::size_t>(length);
  std::size_t n = 0;
  while (text[n] != 0 && n < (1u << 24)) ++n;
  return n;
}

// UTF-16 to code points; lone surrogates become U+FFFD.
std::vector<char32_t> Decode(const char16_t* text, std::size_t n) {
  std::vector<char32_t> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The low
      // half is then skipped, so a pair counts as one character and one advance.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    out.push_back(c);
  }
  return out;
}

// Stock fonts are shared between threads: their faces are made under a lock.
std::shared_ptr<FontFace> FaceOf(HDC dc) {
  static std::mutex m;
  HFONT font = AsFont(dc->font);
  if (font == nullptr) font = AsFont(GetStockObject(SYSTEM_FONT));
  const bool test = UsingTestFont();
  std::lock_guard<std::mutex> lock(m);
  // The cached face is remade when the test font switch has changed since it was made. Callers
  // hold the returned shared_ptr while they draw, as another call may replace the font's own
  // reference.
  if (!font->face || font->face_is_test != test) {
    font->face = FaceFor(font->log);
    font->face_is_test = test;
  }
  return font->face;
}

bool FontUnderlined(HDC dc) {
  HFONT font = AsFont(dc->font);
  return font != nullptr && font->log.lfUnderline != 0;
}

int Width(FontFace* face, const Line& line) {
  int w = 0;
  for (const Ch& c : line) w += face->Advance(c.c);
  return w;
}

void Blend(HDC dc, int x, int y, std::uint32_t color, std::uint8_t a) {
  Surface* s = dc->target();
  // Pixels off the surface or outside the clip are dropped here, so glyphs and underlines may run
  // over any edge.
  if (s == nullptr || !s->Inside(x, y)) return;
  if (dc->clip && !dc->clip->Contains(x, y)) return;
  std::uint32_t& d = s->Row(y)[x];
  if (s->monochrome()) {
    // One bit pixels cannot be mixed: coverage from 128 up sets the pixel, less leaves it as it
    // was.
    if (a >= 128) d = detail::ToMonoFromBrush(color);
    return;
  }
  if (a == 255) {
    d = color;
    return;
  }
  auto mix = [&](int shift) {
    const std::uint32_t fc = (color >> shift) & 0xFF, bc = (d >> shift) & 0xFF;
    // Adding 127 rounds the division to nearest: 255 over 0 at coverage 128 is 32767 / 255 = 128.
    return ((fc * a + bc * (255 - a) + 127) / 255) << shift;
  };
  d = mix(16) | mix(8) | mix(0);
}

// Draws a line of characters with its cell top left at (x, y).
void DrawLine(HDC dc, FontFace* face, int x, int y, const Line& line, bool underline_all) {
  const TEXTMETRICW& tm = face->Metrics();
  const std::uint32_t color = ResolvePixel(dc, dc->text_color);
  // The cell background goes down before any glyph, or it would wipe them out. The fill uses the
  // target unchecked, so callers return early when the DC has none.
  if (dc->bk_mode == OPAQUE) {
    const std::uint32_t bk = ResolvePixel(dc, dc->bk_color);
    const int w = Width(face, line);
    detail::ForEachSpan(dc, RECT{x, y, x + w, y + tm.tmHeight}, [&](int yy, int a, int b) {
      std::uint32_t* row = dc->target()->Row(yy);
      for (int xx = a; xx < b; ++xx) row[xx] = dc->monochrome() ? detail::ToMonoFromBrush(bk) : bk;
    });
  }
  int pen = x;
  for (const Ch& c : line) {
    face->Render(c.c, [&](int dx, int dy, std::uint8_t a) { Blend(dc, pen + dx, y + dy, color, a); });
    const int adv = face->Advance(c.c);
    if (c.underline || underline_all) {
      // Spans the whole advance, so the underlines of neighbouring characters join and blanks are
      // underlined too.
      for (int t = 0; t < face->UnderlineThickness(); ++t)
        for (int ux = pen; ux < pen + adv; ++ux) Blend(dc, ux, y + face->UnderlineRow() + t, color, 255);
    }
    pen += adv;
  }
}

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

// Cuts characters from the end until the line and "..." fit.
void Ellipsize(FontFace* face, Line& line, int avail) {
  // With 8 pixel characters and 50 available, eight characters (64) are cut to three, as 24 + 24
  // for the dots fits. When not even the dots fit, the line becomes just the dots and stays too
  // wide.
  if (Width(face, line) <= avail) return;
  const Line dots = {{U'.', false}, {U'.', false}, {U'.', false}};
  const int dots_w = Width(face, dots);
  while (!line.empty() && Width(face, line) + dots_w > avail) line.pop_back();
  line.insert(line.end(), dots.begin(), dots.end());
}

// Greedy word wrap of one paragraph: lines break after blanks, never inside
// a word; blanks at a break are dropped.
void Wrap(FontFace* face, const Line& para, int avail, std::vector<Line>& out) {
  std::size_t i = 0;
  const std::size_t n = para.size();
  // An empty paragraph still yields a line, so blank lines keep their height.
  if (n == 0) {
    out.emplace_back();
    return;
  }
  while (i < n) {
    Line line;
    int width = 0;
    while (i < n) {
      // The next word and the blanks behind it.
      std::size_t j = i;
      while (j < n && !IsBlank(para[j].c)) ++j;
      int word_w = 0;
      for (std::size_t k = i; k < j; ++k) word_w += face->Advance(para[k].c);
      // An empty line takes its first word whatever the width, so an overlong word sticks out and
      // the loop still moves on.
      if (!line.empty() && width + word_w > avail) break;
      for (std::size_t k = i; k < j; ++k) line.push_back(para[k]);
      width += word_w;
      std::size_t b = j;
      while (b < n && IsBlank(para[b].c)) ++b;
      int blank_w = 0;
      for (std::size_t k = j; k < b; ++k) blank_w += face->Advance(para[k].c);
      i = b;
      if (i < n) {
        // Blanks stay only when the next word fits behind them.
        std::size_t e = i;
        int next_w = 0;
        while (e < n && !IsBlank(para[e].c)) next_w += face->Advance(para[e++].c);
        // The index is already past the blanks, so breaking here drops them and the next line
        // starts with the word. At 8 pixels each and 56 available, "AAA BB CC" has 48 used after
        // BB; 8 + 16 more is too much, and CC starts a new line.
        if (width + blank_w + next_w > avail) break;
        for (std::size_t k = j; k < b; ++k) line.push_back(para[k]);
        width += blank_w;
      }
    }
    out.push_back(std::move(line));
  }
}

}  // namespace

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* out) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr || out == nullptr) return 0;
  *out = FaceOf(dc)->Metrics();
  return 1;
}

BOOL GetTextExtentPoint32W(HDC hdc, const char16_t* text, int length, SIZE* out) {
  HDC dc = AsDC(hdc);
  // Negative lengths fail here, unlike in DrawTextExW. A null text is accepted with length 0,
  // since Decode then reads nothing.
  if (dc == nullptr || out == nullptr || length < 0 || (text == nullptr && length > 0)) return 0;
  const std::shared_ptr<FontFace> face_ref = FaceOf(dc);
  FontFace* face = face_ref.get();
  int w = 0;
  for (char32_t c : Decode(text, static_cast<std::size_t>(length))) w += face->Advance(c);
  *out = SIZE{w, face->Metrics().tmHeight};
  return 1;
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, const char16_t* text, UINT length,
                 const int*) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr || (text == nullptr && length > 0)) return 0;
  // Without a surface there is nothing to draw on, and the call still reports success.
  if (dc->target() == nullptr) return 1;
  DibSync sync(dc);
  // IntersectClipRect changes the DC's own clip; a return added before the restore below would
  // leave it narrowed.
  std::optional<RegionData> saved = dc->clip;
  if (rect != nullptr && (options & ETO_OPAQUE)) {
    const std::uint32_t bk = ResolvePixel(dc, dc->bk_color);
    detail::ForEachSpan(dc, *rect, [&](int yy, int a, int b) {
      std::uint32_t* row = dc->target()->Row(yy);
      for (int xx = a; xx < b; ++xx) row[xx] = dc->monochrome() ? detail::ToMonoFromBrush(bk) : bk;
    });
  }
  if (rect != nullptr && (options & ETO_CLIPPED)) IntersectClipRect(dc, rect->left, rect->top, rect->right, rect->bottom);
  const std::shared_ptr<FontFace> face_ref = FaceOf(dc);
  FontFace* face = face_ref.get();
  Line line;
  // No character is special here: '&' and line ends go to the face like the rest.
  for (char32_t c : Decode(text, length)) line.push_back({c, false});
  DrawLine(dc, face, x, y, line, FontUnderlined(dc));
  dc->clip = std::move(saved);
  return 1;
}

BOOL TextOutW(HDC dc, int x, int y, const char16_t* text, int length) {
  // Must come before the cast, which would turn -1 into a huge unsigned count.
  if (length < 0) return 0;
  return ExtTextOutW(dc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

int DrawTextW(HDC dc, const char16_t* text, int length, RECT* rect, UINT format) {
  return DrawTextExW(dc, text, length, rect, format, nullptr);
}

int DrawTextExW(HDC hdc, const char16_t* text, int length, RECT* rect, UINT format, DRAWTEXTPARAMS* params) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr || rect == nullptr || (text == nullptr && length != 0)) return 0;
  DibSync sync(dc);
  const int left_margin = params != nullptr ? params->iLeftMargin : 0;
  const int right_margin = params != nullptr ? params->iRightMargin : 0;
  const std::shared_ptr<FontFace> face_ref = FaceOf(dc);
  FontFace* face = face_ref.get();
  const int lh = face->Metrics().tmHeight;
  const std::size_t n = text != nullptr ? Length(text, length) : 0;
  const std::vector<char32_t> chars = Decode(text, n);

  // Prefixes, then paragraphs.
  std::vector<Line> paras(1);
  const bool prefix = !(format & DT_NOPREFIX);
  const bool single = (format & DT_SINGLELINE) != 0;
  bool next_underlined = false;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i];
    // "R&&D &File" becomes "R&D File" with the F underlined. A lone '&' at the end of the text
    // vanishes.
    if (prefix && c == U'&') {
      if (i + 1 < chars.size() && chars[i + 1] == U'&') {
        ++i;
      } else {
        next_underlined = true;
        continue;
      }
    }
    if (c == U'\r' || c == U'\n') {
      next_underlined = false;
      // On a single line, line ends are dropped without a blank in their place. Otherwise CR, LF
      // and CR LF each start one new paragraph.
      if (single) continue;
      if (c == U'\r' && i + 1 < chars.size() && chars[i + 1] == U'\n') ++i;
      paras.emplace_back();
      continue;
    }
    paras.back().push_back({c, next_underlined});
    next_underlined = false;
  }

  // Margins wider than the rectangle make this negative; wrapping then puts each word on its own
  // line.
  const int avail = rect->right - rect->left - left_margin - right_margin;
  std::vector<Line> lines;
  for (const Line& p : paras) {
    if ((format & DT_WORDBREAK) && !single) {
      Wrap(face, p, avail, lines);
    } else {
      lines.push_back(p);
    }
  }
  if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) {
    // Runs after wrapping, so each wrapped line is shortened by itself and the widths measured
    // below include the dots.
    for (Line& l : lines) Ellipsize(face, l, avail);
  }
  int widest = 0;
  for (const Line& l : lines) widest = std::max(widest, Width(face, l));
  const int total = lh * static_cast<int>(lines.size());
  // Counts all UTF-16 units of the input, even those cut off or clipped away.
  if (params != nullptr) params->uiLengthDrawn = static_cast<UINT>(n);

  // Only the right and bottom edges change, and nothing is drawn. The right edge can move either
  // way, as it follows the widest line.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest + left_margin + right_margin;
    rect->bottom = rect->top + total;
    return total;
  }

  int y = rect->top;
  int answer = total;
  if (single && (format & DT_VCENTER)) {
    // In a rectangle 40 high, a line of 16 starts 12 below the top and the answer is 28. A line
    // taller than the rectangle starts above its top.
    y = rect->top + (rect->bottom - rect->top - lh) / 2;
    answer = y - rect->top + lh;
  } else if (single && (format & DT_BOTTOM)) {
    y = rect->bottom - lh;
    answer = y - rect->top + lh;
  }
  // Checked after the layout, so a DC without a surface still gets the measured height.
  if (dc->target() == nullptr) return answer;
  std::optional<RegionData> saved = dc->clip;
  // Lines are not tested against the bottom edge; this clip is what cuts them off there.
  if (!(format & DT_NOCLIP)) IntersectClipRect(dc, rect->left, rect->top, rect->right, rect->bottom);
  const bool underline_all = FontUnderlined(dc);
  for (const Line& l : lines) {
    const int w = Width(face, l);
    int x = rect->left + left_margin;
    if (format & DT_CENTER) {
      // With 100 available, a line of 40 is moved in by 30; one wider than the area sticks out on
      // both sides.
      x = rect->left + left_margin + (avail - w) / 2;
    } else if (format & DT_RIGHT) {
      x = rect->right - right_margin - w;
    }
    DrawLine(dc, face, x, y, l, underline_all);
    y += lh;
  }
  dc->clip = std::move(saved);
  return answer;
}

}  // namespace zel::ui
