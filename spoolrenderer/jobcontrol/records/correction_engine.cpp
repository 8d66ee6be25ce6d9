/*
 * Checks the parameters and state of the engine calls, logs them and hands pixels through
 * unchanged. Settings hold default parameters, and a Handle made from them carries one correction.
 * ECApi_Process must succeed first: it allocates the handle's canvas and marks it started, which
 * sampling, feeding and correcting all require. ECApi_FeedRegion then writes into the canvas and
 * ECApi_CorrectRegion reads the same positions back. The call log and the forced results are
 * shared by the whole process, not kept per handle.
 */
#include "spoolrenderer/jobcontrol/records/correction_engine.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace zel::jc::engine {

struct Settings {
  CorrectionParams params;
  char path[260] = {};
  std::int32_t colour_class = 1;
  std::int32_t tenth = 22;
};

// The settings pointer is borrowed: ECApi_Close deletes the handle alone, and the settings go
// through ECApi_FreeSettings.
struct Handle {
  Settings* settings = nullptr;
  CorrectionParams params;
  bool started = false, sampling = false, analysed = false;
  std::int32_t unit[2] = {0, 0}, region[2] = {0, 0};
  std::vector<std::uint8_t> canvas;  // the fed pixels, 24 bits, analysis size
};

namespace {

std::mutex g_mutex;
std::vector<std::string> g_log;
std::map<std::string, int> g_fail;

// Logs the call, then passes the result through unless a code is waiting under this name. That
// code replaces even a failure found by the caller and is erased on use: after FailNext("Create",
// 7) the next ECApi_Create returns 7 and the one after it is judged normally.
int Record(const std::string& name, const std::string& arguments, int result) {
  std::lock_guard lock(g_mutex);
  g_log.push_back(name + (arguments.empty() ? "" : " ") + arguments);
  if (const auto f = g_fail.find(name); f != g_fail.end()) {
    result = f->second;
    g_fail.erase(f);
  }
  return result;
}
std::string S(long v) { return std::to_string(v); }

// The level counts only with type 0: type 0 with level 7 is refused, type -1 with level 7 is
// accepted.
bool Accepted(const CorrectionParams& p) {
  const bool mode = p.mode == 3 || (p.mode >= 6 && p.mode <= 12) || p.mode == -1;
  const bool type = p.type == -1 || (p.type == 0 && (p.level == 0 || p.level == 5 || p.level == 10));
  return mode && type && p.option >= 0 && p.option <= 2;
}

// The mask drops flag bits above the depth: 0x80018 gives 24 bits, so 3 bytes.
std::uint32_t PixelBytes(std::uint32_t bits) { return (bits & 0xFFFF) / 8; }

}  // namespace

std::vector<std::string>& CallLog() { return g_log; }
// The key is the logged name without the ECApi_ prefix. One code is held per name, so a second
// call before use replaces the first.
void FailNext(const std::string& function, int code) {
  std::lock_guard lock(g_mutex);
  g_fail[function] = code;
}

int ECApi_CreateSettings(int pass, int control_ok, const CorrectionParams* p, const YpfResourceParams* ypf,
                         Settings** out) {
  int r = 0;
  if (!p || !out || !Accepted(*p) || (ypf && ypf->one != 1)) r = 11;
  // Recording comes before the allocation, so a forced code returns with nothing to free.
  r = Record("CreateSettings", S(pass) + " " + S(control_ok) + (p ? " mode " + S(p->mode) + " type " + S(p->type) +
                                                                      " level " + S(p->level) + " option " + S(p->option)
                                                                : ""),
             r);
  if (r) return r;
  auto* s = new (std::nothrow) Settings;
  if (!s) return 7;
  s->params = *p;
  if (ypf) {
    // The path starts zeroed and at most 259 characters are copied, so it stays terminated.
    if (ypf->module_path) std::strncpy(s->path, ypf->module_path, sizeof s->path - 1);
    s->colour_class = ypf->colour_class;
    s->tenth = ypf->tenth ? ypf->tenth : 22;
  }
  *out = s;
  return 0;
}

void ECApi_FreeSettings(Settings* settings) { delete settings; }

int ECApi_SetPasses(std::uint32_t* pass, std::int32_t* request, int* a, int* b, int* c, int preview, int sampling,
                    const CorrectionParams* p, int order) {
  if (!request) return Record("SetPasses", "no request", 13);
  // An order of 1, 2, 4 or 8 is kept and others become 0: order 2 gives 0x80002, order 3 gives
  // 0x80000.
  if (pass) *pass = ((order == 1 || order == 2 || order == 4 || order == 8) ? static_cast<std::uint32_t>(order) : 0) | 0x80000;
  *request = 1;
  int fa = 1, fb = 1, fc = 1;
  // The third flag survives only when sampling without preview.
  if (!sampling || (sampling && preview)) fc = 0;
  // Parameters that ask for no correction clear the first two flags; preview also lets type 0
  // through here, whatever its option. Null parameters leave both at 1.
  if (p && ((p->mode == -1 && p->type == -1 && p->option == 0) || (preview && p->mode == -1 && (p->type == 0 || p->type == -1))))
    fa = fb = 0;
  if (a) *a = fa;
  if (b) *b = fb;
  if (c) *c = fc;
  return Record("SetPasses", "preview " + S(preview) + " sampling " + S(sampling) + " order " + S(order) + " -> " + S(fa) +
                                 S(fb) + S(fc),
                0);
}

int ECApi_Create(Settings* settings, const CorrectionParams* p, Handle** out) {
  int r = (!settings || !out || (p && !Accepted(*p))) ? 11 : 0;
  r = Record("Create", p ? "mode " + S(p->mode) + " type " + S(p->type) + " option " + S(p->option) : "defaults", r);
  if (r) return r;
  auto* h = new (std::nothrow) Handle;
  if (!h) return 7;
  h->settings = settings;
  // Without own parameters the handle takes a copy of the settings' ones.
  h->params = p ? *p : settings->params;
  *out = h;
  return 0;
}

int ECApi_Process(Handle* h, int type, std::int32_t aw, std::int32_t ah, std::int32_t uw, std::int32_t uh,
                  std::uint32_t bits, int order, std::uint32_t resolution, const std::int32_t rect[4]) {
  // The resolution sits in the upper 16 bits: 0x02580000 is 600 dpi.
  const std::uint32_t dpi = resolution >> 16;
  int r = 0;
  // The first failing test decides the code. A started handle is refused with 14, so a handle is
  // processed successfully only once.
  if (!h) r = 12;
  else if (h->started) r = 14;
  else if (dpi != 120 && dpi != 180 && dpi != 240 && dpi != 300 && dpi != 360 && dpi != 600 && dpi != 720) r = 15;
  else if (type < 0 || type > 2 || (order != 1 && order != 2) || uw <= 0 || uh <= 0) r = 11;
  // The rectangle is read for the log even when the call is refused, so it must not be null.
  r = Record("Process", "type " + S(type) + " analysis " + S(aw) + "x" + S(ah) + " unit " + S(uw) + "x" + S(uh) + " bits " +
                            S(bits) + " order " + S(order) + " dpi " + S(dpi) + " rect " + S(rect[0]) + "," + S(rect[1]),
             r);
  if (r) return r;
  try {
    // Three zeroed bytes per analysis pixel, with sizes below 1 raised to 1: 10x4 takes 120 bytes.
    h->canvas.assign(static_cast<std::size_t>(std::max(aw, 1)) * static_cast<std::size_t>(std::max(ah, 1)) * 3, 0);
  } catch (const std::bad_alloc&) {
    return 7;
  }
  // Set only once the canvas exists, so a handle that ran out of memory can be processed again.
  h->started = true;
  // Regions are placed in analysis pixels.
  h->unit[0] = std::max(aw, 1), h->unit[1] = std::max(ah, 1);
  h->region[0] = uw, h->region[1] = uh;
  return 0;
}

int ECApi_SampleImage(Handle* h, std::int32_t x, std::int32_t y, const ImageDesc* d, const std::uint8_t* pixels, int last) {
  int r = 0;
  if (last != 0 && last != 1) r = 11;
  else if (!h || !h->started) r = 24;
  r = Record("SampleImage", last ? "last" : S(x) + "," + S(y) + " " + (d ? S(d->width) + "x" + S(d->height) : ""), r);
  if (r) return r;
  (void)pixels;
  // Sampling changes state flags only; the pixels are not read.
  if (last) h->analysed = true;
  else h->sampling = true;
  return 0;
}

int ECApi_SetRegion(Handle* h, int, int, std::int32_t width, std::int32_t height) {
  int r = !h ? 12 : !h->started ? 10 : 0;
  r = Record("SetRegion", S(width) + "x" + S(height), r);
  if (r) return r;
  h->region[0] = width, h->region[1] = height;
  return 0;
}

int ECApi_FeedRegion(Handle* h, std::int32_t x, std::int32_t y, const ImageDesc* d, const std::uint8_t* pixels) {
  int r = (!h || !h->started || !d || !pixels) ? 19 : 0;
  r = Record("FeedRegion", S(x) + "," + S(y) + " " + (d ? S(d->width) + "x" + S(d->height) : ""), r);
  if (r) return r;
  const std::uint32_t bpp = PixelBytes(d->bits);
  // Depths under 24 bits are accepted but leave the canvas as it was.
  if (bpp < 3) return 0;
  for (std::int32_t row = 0; row < d->height; ++row) {
    // The 64-bit sum keeps a large offset from overflowing before the bounds test.
    const std::int64_t ty = std::int64_t{y} + row;
    if (ty < 0 || ty >= h->unit[1]) continue;
    for (std::int32_t col = 0; col < d->width; ++col) {
      const std::int64_t tx = std::int64_t{x} + col;
      if (tx < 0 || tx >= h->unit[0]) continue;
      const std::uint8_t* s = pixels + static_cast<std::size_t>(row) * d->stride + static_cast<std::size_t>(col) * bpp;
      // Copies the first three bytes of a pixel and drops a fourth. On a canvas 10 wide, pixel
      // (2,3) lands at (3 * 10 + 2) * 3 = 96.
      std::memcpy(h->canvas.data() + (static_cast<std::size_t>(ty) * static_cast<std::size_t>(h->unit[0]) +
                                      static_cast<std::size_t>(tx)) * 3,
                  s, 3);
    }
  }
  return 0;
}

int ECApi_CorrectRegion(Handle* h, const ImageDesc* t, std::uint8_t* pixels, std::int32_t x, std::int32_t y) {
  int r = (!h || !h->started || !t || !pixels) ? 19 : 0;
  r = Record("CorrectRegion", S(x) + "," + S(y) + " " + (t ? S(t->width) + "x" + S(t->height) : ""), r);
  if (r) return r;
  for (std::int32_t row = 0; row < t->height; ++row)
    for (std::int32_t col = 0; col < t->width; ++col) {
      const std::int64_t sx = std::int64_t{x} + col, sy = std::int64_t{y} + row;
      // The target is addressed at three bytes per pixel, with rows a stride apart.
      std::uint8_t* d = pixels + static_cast<std::size_t>(row) * t->stride + static_cast<std::size_t>(col) * 3;
      // Target pixels outside the canvas keep their content; pixels inside that were never fed
      // come out as zero.
      if (sx < 0 || sy < 0 || sx >= h->unit[0] || sy >= h->unit[1]) continue;
      std::memcpy(d, h->canvas.data() + (static_cast<std::size_t>(sy) * static_cast<std::size_t>(h->unit[0]) +
                                         static_cast<std::size_t>(sx)) * 3,
                  3);
    }
  return 0;
}

int ECApi_Close(Handle* h) {
  // The result is ignored, so a code forced for Close is used up without effect.
  Record("Close", "", 0);
  delete h;
  return 0;
}

}  // namespace zel::jc::engine
