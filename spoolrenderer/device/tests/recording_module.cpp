// A rasterising module that draws nothing: it exports the 65 ordinals and
// logs every call with its arguments, one line a call, for the tests of
// the band device. RecFailAt makes one ordinal answer 1.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/module_loader.h"
#include "spoolrenderer/outside/raster_module.h"

namespace {

// One log for the whole loaded module: calls on different instances and devices run together here
// in the order they were made, until RecClear empties it.
std::string g_log;
// The ordinal that answers with failure. 0 fails nothing, since the table's ordinals start at
// 1000.
unsigned g_fail = 0;
// The last data block handed to each ordinal that takes pixels or entries. RecClear leaves these
// alone, so a block stays readable until the same ordinal is called again.
std::map<unsigned, std::vector<std::uint8_t>> g_bytes;
// Only the address matters: it is the non-null handle every successful RecCreate returns, so
// instances cannot be told apart by it.
int g_instance_tag = 0;
// A copy, so RecDeliver still works after the caller's block is gone. Each RecCreate overwrites
// it.
RasterCallbackBlock g_callbacks{};

// Writes the line before deciding the answer, so a call made to fail still shows up in the log.
// Without arguments the line is the bare ordinal: "1101", with no trailing space.
std::uint16_t Log(unsigned ordinal, const std::string& args = {}) {
  g_log += std::to_string(ordinal);
  if (!args.empty()) g_log += ' ' + args;
  g_log += '\n';
  return ordinal == g_fail ? 1 : 0;
}

// Six digits are the minimum, not a limit: 0x4203F gives "04203F", and a value above 0xFFFFFF
// takes up to eight.
std::string Hex(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%06X", v);
  return b;
}

// The count is in points, so 2 x count numbers are read: 1, 2, 3, 4 with count 2 gives "1,2 3,4".
// Serves the 32-bit and 16-bit path calls alike, so both log the same text for the same points.
template <typename T>
std::string Pairs(const T* xy, std::int32_t count) {
  std::string s;
  for (std::int32_t i = 0; i < count; ++i) {
    if (i) s += ' ';
    s += std::to_string(xy[2 * i]) + ',' + std::to_string(xy[2 * i + 1]);
  }
  return s;
}

// Here the count is in single numbers, unlike Pairs. A count of 0 gives an empty string and reads
// nothing.
std::string Values(const std::int32_t* v, std::int32_t count) {
  std::string s;
  for (std::int32_t i = 0; i < count; ++i) s += (i ? " " : "") + std::to_string(v[i]);
  return s;
}

// %g drops trailing zeros, which the expected lines rely on: 1.0f is "1" and 0.5f is "0.5". It
// keeps six significant digits, so finer differences do not show.
std::string Float(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
  return b;
}

// Copies the block, since the pointer is only borrowed for the call. Null data replaces the
// previous block with an empty one instead of leaving old bytes to be read.
void Keep(unsigned ordinal, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (p == nullptr) size = 0;
  g_bytes[ordinal].assign(p, p + size);
}

// One instantiation per ordinal, so that the log names the one called. It takes no parameters, so
// a spare call is logged without arguments.
template <unsigned N>
std::uint16_t Spare() {
  return Log(N);
}

}  // namespace

extern "C" {

// Points into the log's own buffer: copy the text before the next logged call or RecClear.
ZEL_EXPORT const char* RecLog() { return g_log.c_str(); }
ZEL_EXPORT void RecClear() { g_log.clear(); }
// Stays in force until set again, over RecClear too, which is why tests call it with 0 before they
// start.
ZEL_EXPORT void RecFailAt(unsigned ordinal) { g_fail = ordinal; }
ZEL_EXPORT const std::uint8_t* RecBytes(unsigned ordinal, std::size_t* size) {
  // An ordinal that kept nothing gets an empty entry here, so the caller sees size 0. The pointer
  // holds until that ordinal keeps its next block.
  auto& v = g_bytes[ordinal];
  *size = v.size();
  return v.data();
}
// Hands a unit to the band callback of the last instance made.
ZEL_EXPORT int RecDeliver(std::uint16_t unit, std::uint8_t* pixels) {
  const RasterArea area{0, 0, 0, 63};
  // Passes back the callback's own answer, or 0 when no instance was made or it came without a
  // callback.
  return g_callbacks.callback ? g_callbacks.callback(0, unit, pixels, 0, g_callbacks.context, &area) : 0;
}

// Both blocks are read unchecked and must not be null.
RasterInstance RecCreate(const RasterCallbackBlock* cb, const RasterPageBlock* page) {
  g_callbacks = *cb;
  Log(1000, "opt=" + Hex(cb->options) + " bpp=" + std::to_string(cb->bytes_per_pixel) +
                " res=" + std::to_string(cb->x_resolution) + " page=" + std::to_string(page->width) + 'x' +
                std::to_string(page->height) + '/' + std::to_string(page->unit_lines));
  // Creation answers with a handle, not a status, so failure is null here and the value Log
  // returns is ignored.
  return g_fail == 1000 ? nullptr : &g_instance_tag;
}
std::uint16_t RecEndDoc(RasterInstance) { return Log(1001); }
std::uint16_t RecStartPage(std::int32_t mode, RasterInstance) { return Log(1100, std::to_string(mode)); }
std::uint16_t RecEndPage(RasterInstance) { return Log(1101); }
std::uint16_t RecAbortPage(RasterInstance) { return Log(1102); }
// The tests read the band split from this: 700 lines in units of 64 make 11 units, logged as five
// times "1103 2" and then "1103 1".
std::uint16_t RecNextBand(std::int32_t units, RasterInstance) { return Log(1103, std::to_string(units)); }
std::uint16_t RecPageOption(std::int32_t v, RasterInstance) { return Log(1104, std::to_string(v)); }
std::uint16_t RecDiscard(RasterInstance) { return Log(1200); }
std::uint16_t RecMoveTo(std::int32_t x, std::int32_t y, RasterInstance) {
  return Log(1201, std::to_string(x) + ' ' + std::to_string(y));
}
// Same text as RecMoveTo under another ordinal, so the log shows which coordinate width the caller
// chose.
std::uint16_t RecMoveTo16(std::int16_t x, std::int16_t y, RasterInstance) {
  return Log(1202, std::to_string(x) + ' ' + std::to_string(y));
}
std::uint16_t RecLineTo(const std::int32_t* xy, std::int32_t n, RasterInstance) { return Log(1203, Pairs(xy, n)); }
std::uint16_t RecLineTo16(const std::int16_t* xy, std::int32_t n, RasterInstance) { return Log(1204, Pairs(xy, n)); }
std::uint16_t RecBezierTo(const std::int32_t* xy, std::int32_t n, RasterInstance) { return Log(1207, Pairs(xy, n)); }
std::uint16_t RecBezierTo16(const std::int16_t* xy, std::int32_t n, RasterInstance) {
  return Log(1208, Pairs(xy, n));
}
std::uint16_t RecArc(const std::int32_t* v, std::int32_t n, RasterInstance) { return Log(1209, Values(v, n)); }
std::uint16_t RecClose(RasterInstance) { return Log(1210); }
std::uint16_t RecRectangle(std::int32_t l, std::int32_t t, std::int32_t w, std::int32_t h, RasterInstance) {
  return Log(1211, std::to_string(l) + ' ' + std::to_string(t) + ' ' + std::to_string(w) + ' ' + std::to_string(h));
}
std::uint16_t RecRoundRect(std::int32_t l, std::int32_t t, std::int32_t w, std::int32_t h, std::int32_t rx,
                           std::int32_t ry, RasterInstance) {
  return Log(1212, std::to_string(l) + ' ' + std::to_string(t) + ' ' + std::to_string(w) + ' ' + std::to_string(h) +
                       ' ' + std::to_string(rx) + ' ' + std::to_string(ry));
}
std::uint16_t RecEllipse(const std::int32_t* v, std::int32_t n, RasterInstance) { return Log(1213, Values(v, n)); }
std::uint16_t RecChord(const std::int32_t* v, std::int32_t n, RasterInstance) { return Log(1214, Values(v, n)); }
std::uint16_t RecPie(const std::int32_t* v, std::int32_t n, RasterInstance) { return Log(1215, Values(v, n)); }
// All points come first, then one type number per point: two points give "x,y x,y t t".
std::uint16_t RecPolyDraw(const std::int32_t* xy, const std::uint8_t* t, std::int32_t n, RasterInstance) {
  std::string s = Pairs(xy, n);
  for (std::int32_t i = 0; i < n; ++i) s += ' ' + std::to_string(t[i]);
  return Log(1216, s);
}
std::uint16_t RecPolyDraw16(const std::int16_t* xy, const std::uint8_t* t, std::int32_t n, RasterInstance) {
  std::string s = Pairs(xy, n);
  for (std::int32_t i = 0; i < n; ++i) s += ' ' + std::to_string(t[i]);
  return Log(1217, s);
}
std::uint16_t RecKeepPath(RasterInstance) { return Log(1218); }
std::uint16_t RecPenWidth(std::int32_t w, RasterInstance) { return Log(1300, std::to_string(w)); }
std::uint16_t RecDashes(const std::int32_t* v, std::int32_t n, std::int32_t offset, RasterInstance) {
  // The brackets keep an empty dash list visible and the offset apart from the lengths: "[] 0",
  // "[4 2] 0".
  return Log(1301, '[' + Values(v, n) + "] " + std::to_string(offset));
}
std::uint16_t RecCap(std::int32_t c, RasterInstance) { return Log(1302, std::to_string(c)); }
std::uint16_t RecJoin(std::int32_t j, RasterInstance) { return Log(1303, std::to_string(j)); }
std::uint16_t RecMiterLimit(std::int32_t l, RasterInstance) { return Log(1304, std::to_string(l)); }
std::uint16_t RecColor(std::uint32_t c, std::int32_t which, RasterInstance) {
  return Log(1305, Hex(c) + ' ' + std::to_string(which));
}
std::uint16_t RecBrush(const RasterPattern* p, std::int32_t solid, RasterInstance) {
  // A missing pattern and a pattern without bits log the same, and the bytes kept from an earlier
  // brush are dropped.
  if (p == nullptr || p->bits == nullptr) {
    Keep(1306, nullptr, 0);
    return Log(1306, "none " + std::to_string(solid));
  }
  // Unlike RecImage, this takes the height as it is, so it must not be negative.
  Keep(1306, p->bits, static_cast<std::size_t>(p->row_bytes) * static_cast<std::size_t>(p->height));
  return Log(1306, std::to_string(p->width) + 'x' + std::to_string(p->height) + 'x' +
                       std::to_string(p->bits_per_pixel) + " rb=" + std::to_string(p->row_bytes) + ' ' +
                       std::to_string(solid));
}
std::uint16_t RecRop(std::int32_t code, RasterInstance) {
  char b[8];
  std::snprintf(b, sizeof b, "%02X", code);
  return Log(1308, b);
}
// With a render origin of (10, 20) the preview page logs "1 0 0 1 -10 -20" at scale 1 and -5 -10
// for the last two at 0.5.
std::uint16_t RecTransform(const RasterTransform* t, RasterInstance) {
  return Log(1400, Float(t->a) + ' ' + Float(t->b) + ' ' + Float(t->c) + ' ' + Float(t->d) + ' ' + Float(t->x0) +
                       ' ' + Float(t->y0));
}
std::uint16_t RecMoveOrigin(std::int32_t dx, std::int32_t dy, RasterInstance) {
  return Log(1401, std::to_string(dx) + ' ' + std::to_string(dy));
}
std::uint16_t RecScale(float s, RasterInstance) { return Log(1402, Float(s)); }
std::uint16_t RecClipPath(std::int32_t mode, RasterInstance) { return Log(1500, std::to_string(mode)); }
std::uint16_t RecSave(RasterInstance) { return Log(1502); }
std::uint16_t RecRestore(RasterInstance) { return Log(1503); }
std::uint16_t RecStroke(RasterInstance) { return Log(1600); }
std::uint16_t RecFill(std::int32_t mode, RasterInstance) { return Log(1601, std::to_string(mode)); }
std::uint16_t RecPlot(std::int32_t x, std::int32_t y, RasterInstance) {
  return Log(1602, std::to_string(x) + ' ' + std::to_string(y));
}
std::uint16_t RecImage(const void* bits, std::int32_t w, std::int32_t h, std::int32_t rb, std::int32_t bpp,
                       std::int32_t l, std::int32_t t, std::int32_t dw, std::int32_t dh, RasterInstance) {
  // A negative height marks rows stored top down, so the block size needs its absolute value:
  // height -4 with 16 bytes a row keeps 64 bytes. Widening first keeps the negation from
  // overflowing at the lowest 32-bit value. The log line keeps the sign.
  const std::int64_t rows = h < 0 ? -static_cast<std::int64_t>(h) : h;
  Keep(1700, bits, static_cast<std::size_t>(rb * rows));
  return Log(1700, std::to_string(w) + ' ' + std::to_string(h) + ' ' + std::to_string(rb) + ' ' + std::to_string(bpp) +
                       ' ' + std::to_string(l) + ' ' + std::to_string(t) + ' ' + std::to_string(dw) + ' ' +
                       std::to_string(dh));
}
std::uint16_t RecGlyph(const std::uint8_t* bits, std::int32_t w, std::int32_t h, std::int32_t rb, std::int32_t x,
                       std::int32_t y, RasterInstance) {
  Keep(1701, bits, static_cast<std::size_t>(rb) * static_cast<std::size_t>(h));
  return Log(1701, std::to_string(w) + ' ' + std::to_string(h) + ' ' + std::to_string(rb) + ' ' + std::to_string(x) +
                       ' ' + std::to_string(y));
}
std::uint16_t RecPalette(const std::uint32_t* e, std::int32_t n, RasterInstance) {
  // Four bytes an entry, in the machine's byte order. The log has only the count, so entries are
  // checked through RecBytes.
  Keep(1702, e, static_cast<std::size_t>(n) * 4);
  return Log(1702, std::to_string(n));
}

}  // extern "C"

// The cast drops the signature, so the compiler cannot notice a function whose parameters differ
// from what callers of that ordinal pass.
#define ROW(n, f) zel::OrdinalExport { n, #f, reinterpret_cast<void*>(&f) }
#define SPARE(n) zel::OrdinalExport { n, "Spare", reinterpret_cast<void*>(&Spare<n>) }

// A new ordinal needs its row here, above the closing entry of zeros that marks the end. The
// extern is needed because a const at namespace scope is otherwise local to its source file and
// could not be exported.
ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {
    ROW(1000, RecCreate), ROW(1001, RecEndDoc), ROW(1100, RecStartPage), ROW(1101, RecEndPage),
    ROW(1102, RecAbortPage), ROW(1103, RecNextBand), ROW(1104, RecPageOption), SPARE(1105), SPARE(1106),
    SPARE(1107), SPARE(1108), ROW(1200, RecDiscard), ROW(1201, RecMoveTo), ROW(1202, RecMoveTo16),
    ROW(1203, RecLineTo), ROW(1204, RecLineTo16), SPARE(1205), SPARE(1206), ROW(1207, RecBezierTo),
    ROW(1208, RecBezierTo16), ROW(1209, RecArc), ROW(1210, RecClose), ROW(1211, RecRectangle),
    ROW(1212, RecRoundRect), ROW(1213, RecEllipse), ROW(1214, RecChord), ROW(1215, RecPie),
    ROW(1216, RecPolyDraw), ROW(1217, RecPolyDraw16), ROW(1218, RecKeepPath), ROW(1300, RecPenWidth),
    ROW(1301, RecDashes), ROW(1302, RecCap), ROW(1303, RecJoin), ROW(1304, RecMiterLimit), ROW(1305, RecColor),
    ROW(1306, RecBrush), SPARE(1307), ROW(1308, RecRop), SPARE(1309), SPARE(1310), SPARE(1311), SPARE(1312),
    SPARE(1313), ROW(1400, RecTransform), ROW(1401, RecMoveOrigin), ROW(1402, RecScale), ROW(1500, RecClipPath),
    SPARE(1501), ROW(1502, RecSave), ROW(1503, RecRestore), SPARE(1504), ROW(1600, RecStroke), ROW(1601, RecFill),
    ROW(1602, RecPlot), ROW(1700, RecImage), ROW(1701, RecGlyph), ROW(1702, RecPalette), SPARE(1703),
    SPARE(1704), SPARE(1800), SPARE(1801), SPARE(1802), SPARE(1803), SPARE(1804),
    zel::OrdinalExport{0, nullptr, nullptr},
};
