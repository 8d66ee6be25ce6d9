// The device record, the rasterising module's binding, the band count, the
// page start and the band loop of a printed page.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "spoolrenderer/device/draw_internal.h"
#include "spoolrenderer/jobcontrol/job_entry.h"
#include "spoolrenderer/jobcontrol/module_table.h"

namespace zel::dspl {

using jc::jr::kFeatureFlags;
using jc::jr::kJobSwitches;
using jc::jr::kLayoutFlags;
using jc::jr::kOrientation;
using jc::jr::kOutputOptions;
using jc::jr::kResolutionX;
using jc::jr::kResolutionY;
using jc::jr::kSheetHeight;
using jc::jr::kSheetRotation;
using jc::jr::kSheetWidth;

namespace {

// The table's function of an ordinal, its slot found when compiled.
template <typename F, unsigned Ordinal>
F Slot(const RasterTable& t) {
  constexpr auto at = std::find(kRasterOrdinals.begin(), kRasterOrdinals.end(), Ordinal) - kRasterOrdinals.begin();
  static_assert(at < static_cast<std::ptrdiff_t>(kRasterOrdinals.size()));
  return reinterpret_cast<F>(t.fn[static_cast<std::size_t>(at)]);
}

// Binds the 65 ordinals by look-ups in the module.
bool BindTable(ModuleHandle module, RasterTable& t) {
  t = RasterTable{};
  if (module == nullptr) return false;
  for (std::size_t i = 0; i < kRasterOrdinals.size(); ++i) {
    t.fn[i] = GetModuleSymbolByOrdinal(module, kRasterOrdinals[i]);
    if (t.fn[i] == nullptr) {
      t = RasterTable{};
      return false;
    }
  }
  t.create = Slot<RasterCreate, 1000>(t);
  t.end_doc = Slot<RasterEndDoc, 1001>(t);
  t.start_page = Slot<RasterStartPage, 1100>(t);
  t.end_page = Slot<RasterEndPage, 1101>(t);
  t.abort_page = Slot<RasterAbortPage, 1102>(t);
  t.next_band = Slot<RasterNextBand, 1103>(t);
  t.page_option = Slot<RasterPageOption, 1104>(t);
  t.discard = Slot<RasterDiscardPath, 1200>(t);
  t.move_to = Slot<RasterMoveTo, 1201>(t);
  t.move_to16 = Slot<RasterMoveTo16, 1202>(t);
  t.line_to = Slot<RasterLineTo, 1203>(t);
  t.line_to16 = Slot<RasterLineTo16, 1204>(t);
  t.bezier_to = Slot<RasterBezierTo, 1207>(t);
  t.bezier_to16 = Slot<RasterBezierTo16, 1208>(t);
  t.arc = Slot<RasterShape, 1209>(t);
  t.close = Slot<RasterCloseFigure, 1210>(t);
  t.rectangle = Slot<RasterRectangle, 1211>(t);
  t.round_rect = Slot<RasterRoundRect, 1212>(t);
  t.ellipse = Slot<RasterShape, 1213>(t);
  t.chord = Slot<RasterShape, 1214>(t);
  t.pie = Slot<RasterShape, 1215>(t);
  t.poly_draw = Slot<RasterPolyDraw, 1216>(t);
  t.poly_draw16 = Slot<RasterPolyDraw16, 1217>(t);
  t.keep_path = Slot<RasterKeepPath, 1218>(t);
  t.pen_width = Slot<RasterPenWidth, 1300>(t);
  t.dashes = Slot<RasterDashes, 1301>(t);
  t.cap = Slot<RasterCap, 1302>(t);
  t.join = Slot<RasterJoin, 1303>(t);
  t.miter_limit = Slot<RasterMiterLimit, 1304>(t);
  t.color = Slot<RasterColor, 1305>(t);
  t.brush = Slot<RasterBrush, 1306>(t);
  t.rop = Slot<RasterRop, 1308>(t);
  t.transform = Slot<RasterSetTransform, 1400>(t);
  t.move_origin = Slot<RasterMoveOrigin, 1401>(t);
  t.scale = Slot<RasterSetScale, 1402>(t);
  t.clip_path = Slot<RasterClipPath, 1500>(t);
  t.save = Slot<RasterSaveState, 1502>(t);
  t.restore = Slot<RasterRestoreState, 1503>(t);
  t.stroke = Slot<RasterStrokePath, 1600>(t);
  t.fill = Slot<RasterFillPath, 1601>(t);
  t.plot = Slot<RasterPlot, 1602>(t);
  t.image = Slot<RasterImage, 1700>(t);
  t.glyph = Slot<RasterGlyph, 1701>(t);
  t.palette = Slot<RasterPalette, 1702>(t);
  return true;
}

// A loaded module stays resident until the process ends (LoadModule), so
// its handle binds to the same functions every time: the last module bound
// keeps its table.
std::mutex g_bound_lock;
ModuleHandle g_bound_module = nullptr;
RasterTable g_bound_table;

}  // namespace

bool BindRasterModule(ModuleHandle module, RasterTable& t) {
  if (module != nullptr) {
    std::lock_guard<std::mutex> lock(g_bound_lock);
    if (module == g_bound_module) {
      t = g_bound_table;
      return true;
    }
  }
  if (!BindTable(module, t)) return false;
  std::lock_guard<std::mutex> lock(g_bound_lock);
  g_bound_module = module;
  g_bound_table = t;
  return true;
}

LoadedModule LoadRasterModule(const JobConContext& job) {
  char16_t path[260] = {};
  if (!jc::GetDriverModulePath(27, path, job.IniPath()) || !path[0]) return {};
  return LoadedModule(jc::PathFromU16Path(path));
}

std::int32_t BandCount(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  std::int32_t l = 1398101 / width;
  l = l > 64 ? l / 64 * 64 : 64;
  return static_cast<std::int32_t>((static_cast<std::int64_t>(height) + l) / l);
}

DsplDevice* DeviceOf(JobConContext* job) {
  if (job == nullptr) return nullptr;
  return dynamic_cast<DsplDevice*>(job->outputs[1].get());
}

// The job controller's calls go through the entry table.
int DsplDevice::StartPage(JobConContext& job, std::uint32_t* unit, std::uint32_t* units) {
  return entries.start_page ? entries.start_page(&job, unit, units, this) : 0;
}
int DsplDevice::NextBand(JobConContext& job, std::int32_t rect[4], std::uint32_t size) {
  return entries.next_band ? entries.next_band(&job, rect, size, this) : 0;
}
int DsplDevice::MoveOrigin(JobConContext& job, std::int32_t x, std::int32_t y) {
  return entries.move_origin ? entries.move_origin(&job, x, y, this) : 0;
}
int DsplDevice::EndPage(JobConContext& job, bool cancelled) {
  return entries.end_page ? entries.end_page(&job, cancelled ? 1 : 0, this) : 0;
}
int DsplDevice::EndDoc(JobConContext& job) {
  return entries.end_doc ? entries.end_doc(&job, this) : 1;
}
int DsplDevice::AbortDoc(JobConContext& job) {
  return entries.abort_doc ? entries.abort_doc(&job, this) : 1;
}
DsplDevice::~DsplDevice() {
  if (instance != nullptr && raster.end_doc != nullptr) {
    if (page_open & 1) raster.abort_page(instance);
    raster.end_doc(instance);
  }
}

namespace {

int StartPageEntry(JobConContext* job, std::uint32_t* unit, std::uint32_t* units, DsplDevice*) {
  DsplDevice* d = DeviceOf(job);
  return d ? BeginBandPage(*job, *d, unit, units) : 0;
}
int EndPageEntry(JobConContext* job, int, DsplDevice*) {
  DsplDevice* d = DeviceOf(job);
  return d ? FinishBandPage(*job, *d) : 0;
}
int EndDocEntry(JobConContext* job, DsplDevice*) {
  DsplDevice* d = DeviceOf(job);
  return d ? EndBandDocument(*d) : 0;
}
int AbortDocEntry(JobConContext* job, DsplDevice*) {
  DsplDevice* d = DeviceOf(job);
  return d ? AbortBandDocument(*d) : 0;
}

// Pops every state the device saved.
bool PopStates(DsplDevice& d) {
  while (d.draw.saved_depth > 0) {
    if (d.raster.restore(d.instance) != 0) return false;
    --d.draw.saved_depth;
  }
  return true;
}

std::uint32_t UnitsOf(std::int64_t lines) { return static_cast<std::uint32_t>((lines + 63) / 64); }

int NextBandEntry(JobConContext* job, std::int32_t out[4], std::uint32_t units, DsplDevice*) {
  DsplDevice* d = DeviceOf(job);
  if (d == nullptr || out == nullptr || d->instance == nullptr) return 0;
  const std::int64_t size = units != 0 ? static_cast<std::int64_t>(units) * 64 : d->lines_per_band;
  if (!PopStates(*d)) return 0;
  const std::int64_t wj = job->Get<std::uint32_t>(kSheetWidth), hj = job->Get<std::uint32_t>(kSheetHeight);
  const std::int64_t m = d->margin;
  std::int64_t r[4] = {d->band[0], d->band[1], d->band[2], d->band[3]};
  bool last = false;
  std::uint32_t pass_units = 0;
  // A band that reaches the page's edge is the last one, so that no band
  // of nothing follows it.
  switch (d->band_state) {
    case 1:
      switch (d->direction) {
        case 1:
          r[0] = 0, r[1] = 0, r[2] = wj, r[3] = size - m;
          if (hj <= r[3]) last = true, r[3] = hj;
          break;
        case 2:
          r[0] = 0, r[1] = hj + m - size, r[2] = wj, r[3] = hj;
          if (r[1] <= 0) last = true, r[1] = 0;
          break;
        case 3:
          r[0] = 0, r[1] = 0, r[2] = size - m, r[3] = hj;
          if (wj <= r[2]) last = true, r[2] = wj;
          break;
        case 4:
          r[0] = wj + m - size, r[1] = 0, r[2] = wj, r[3] = hj;
          if (r[0] <= 0) last = true, r[0] = 0;
          break;
        default: return 0;
      }
      pass_units = UnitsOf(size);
      break;
    case 2:
      switch (d->direction) {
        case 1:
          r[1] = r[3], r[3] = r[1] + size;
          if (hj <= r[3]) last = true, r[3] = hj;
          pass_units = UnitsOf(r[3] - r[1]);
          break;
        case 2:
          r[3] = r[1], r[1] = r[3] - size;
          if (r[1] <= 0) last = true, r[1] = 0;
          pass_units = UnitsOf(r[3] - r[1]);
          break;
        case 3:
          r[0] = r[2], r[2] = r[0] + size;
          if (wj <= r[2]) last = true, r[2] = wj;
          pass_units = UnitsOf(r[2] - r[0]);
          break;
        case 4:
          r[2] = r[0], r[0] = r[2] - size;
          if (r[0] <= 0) last = true, r[0] = 0;
          pass_units = UnitsOf(r[2] - r[0]);
          break;
        default: return 0;
      }
      break;
    case 3:
      out[0] = out[1] = out[2] = out[3] = 0;
      return 1;
    default:
      return 0;
  }
  for (int i = 0; i < 4; ++i) d->band[i] = static_cast<std::int32_t>(r[i]), out[i] = d->band[i];
  if (d->raster.next_band(static_cast<std::int32_t>(pass_units), d->instance) != 0) return 0;
  d->band_state = last ? 3 : 2;
  ResetCaches(*d);
  return last ? 2 : 1;
}

}  // namespace

void FillDrawingEntries(DsplEntries& e) {
  e.next_band = &Guarded<&NextBandEntry>::Call;
  FillDrawEntries(e);
}

namespace {

DsplDevice* MakeBandDevice(JobConContext& job, LoadedModule raster, RasterBandCallback callback) {
  auto d = std::make_unique<DsplDevice>();
  if (!BindRasterModule(raster.Handle(), d->raster)) return nullptr;
  d->raster_handle = raster.Handle();
  d->raster_module = std::move(raster);
  FillDrawingEntries(d->entries);
  d->entries.start_page = &Guarded<&StartPageEntry>::Call;
  d->entries.end_page = &Guarded<&EndPageEntry>::Call;
  d->entries.end_doc = &Guarded<&EndDocEntry>::Call;
  d->entries.abort_doc = &Guarded<&AbortDocEntry>::Call;
  d->callback = callback;
  d->rotated = job.Get<std::uint16_t>(kSheetRotation) != 0;
  d->orientation = job.Get<std::int16_t>(kOrientation) == 2 ? 2 : 1;
  std::int64_t w = job.Get<std::uint32_t>(kSheetWidth), h = job.Get<std::uint32_t>(kSheetHeight);
  if (d->orientation == 2) std::swap(w, h);
  if (d->rotated) std::swap(w, h);
  if (w <= 0 || h <= 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return nullptr;
  d->width = static_cast<std::int32_t>(w);
  d->height = static_cast<std::int32_t>(h);
  d->margin = 0;
  d->x_resolution = job.Get<std::uint16_t>(kResolutionX);
  d->y_resolution = job.Get<std::uint16_t>(kResolutionY);
  d->mirror = (job.Get<std::uint16_t>(kLayoutFlags) & 0x10) != 0;
  d->trim = (job.Get<std::uint32_t>(kFeatureFlags) & 0x400000) && !(job.job_flags & jc::kJfPreview);
  d->band_count = BandCount(d->width, d->height);
  if (d->band_count == 0) return nullptr;
  d->option_word = (job.Get<std::uint32_t>(kJobSwitches) & 0x4) ? kOptionWordFast : kOptionWord;
  d->page_mode = (job.job_flags & jc::kJfBanded) ? 2 : 3;
  DsplDevice* out = d.get();
  job.outputs[1] = std::move(d);
  return out;
}

}  // namespace

DsplDevice* CreateBandDevice(JobConContext& job, LoadedModule raster, RasterBandCallback callback) {
  try {
    return MakeBandDevice(job, std::move(raster), callback);
  } catch (...) {
    return nullptr;
  }
}

namespace {

bool CreateInstance(DsplDevice& d, void* context, std::int32_t width, std::int32_t height) {
  RasterCallbackBlock cb;
  std::memset(&cb, 0, sizeof cb);
  cb.callback = d.callback;
  cb.context = context;
  cb.bytes_per_pixel = 4;
  cb.options = d.option_word | 0x40000;
  cb.x_resolution = static_cast<std::uint16_t>(d.x_resolution);
  const RasterPageBlock page{width, height, 64};
  d.instance = d.raster.create(&cb, &page);
  return d.instance != nullptr;
}

}  // namespace

bool CreateRenderInstance(DsplDevice& d, void* context, std::int32_t width, std::int32_t height) {
  return CreateInstance(d, context, width, height);
}

int BeginBandPage(JobConContext& job, DsplDevice& d, std::uint32_t* band_unit, std::uint32_t* units_per_band) {
  if (d.raster.create == nullptr) return 0;
  if (job.Get<std::uint16_t>(kOutputOptions) & 0x4000) d.band_count = BandCount(d.width, d.height);
  if (d.band_count == 0) return 0;
  if (d.instance == nullptr &&
      !CreateInstance(d, &d, d.width + 2 * d.margin, d.height + 2 * d.margin))
    return 0;
  d.page_mode = (job.job_flags & jc::kJfBanded) ? 2 : 3;
  if (d.raster.start_page(d.page_mode, d.instance) != 0) return 0;
  d.page_open |= 1;
  if (d.raster.page_option(0, d.instance) != 0) return 0;
  // Mirror and direction.
  bool mirror = (job.Get<std::uint16_t>(kLayoutFlags) & 0x10) != 0;
  if (((job.Get<std::uint32_t>(kFeatureFlags) & 0x800000) || (job.Get<std::uint32_t>(kJobSwitches) & 0x1000)) &&
      (job.job_options & 0x8000))
    mirror = !mirror;
  d.mirror = mirror;
  const bool portrait = d.orientation == 1;
  const float m = static_cast<float>(d.margin), w = static_cast<float>(d.width), h = static_cast<float>(d.height);
  if (portrait != d.rotated) {
    d.direction = mirror ? 2 : 1;
  } else if (d.rotated) {
    d.direction = mirror ? 4 : 3;
  } else {
    d.direction = mirror ? 3 : 4;
  }
  RasterTransform t{};
  switch (d.direction) {
    case 1: t = {1, 0, 0, 1, m, m}; break;
    case 2: t = {-1, 0, 0, -1, m + w - 1, m + h - 1}; break;
    case 3: t = {0, 1, -1, 0, m + w - 1, m}; break;
    default: t = {0, -1, 1, 0, m, m + h - 1}; break;
  }
  if (d.raster.transform(&t, d.instance) != 0) return 0;
  d.transform = t;
  ResetDrawState(d);
  d.band_state = 1;
  d.band[0] = d.band[1] = d.band[2] = d.band[3] = 0;
  const std::int64_t along =
      d.direction <= 2 ? job.Get<std::uint32_t>(kSheetHeight) : job.Get<std::uint32_t>(kSheetWidth);
  std::int64_t lines = (along + d.margin) / d.band_count;
  lines = lines < 64 ? 64 : (lines + 63) / 64 * 64;
  d.lines_per_band = static_cast<std::int32_t>(lines);
  if (band_unit) *band_unit = 64;
  if (units_per_band) *units_per_band = static_cast<std::uint32_t>(lines / 64);
  return d.band_count;
}

int FinishBandPage(JobConContext&, DsplDevice& d) {
  if (d.instance == nullptr) return 0;
  if (!PopStates(d)) return 0;
  if (d.raster.end_page(d.instance) != 0) return 0;
  d.page_open &= ~1u;
  d.draw.pen = PenState{};
  d.draw.brush = BrushState{};
  return 1;
}

int EndBandDocument(DsplDevice& d) {
  if (d.instance != nullptr) {
    if (d.raster.end_doc(d.instance) != 0) return 0;
    d.instance = nullptr;
  }
  return 1;
}

int AbortBandDocument(DsplDevice& d) {
  if (d.instance == nullptr) return 1;
  if (d.page_open & 1) {
    if (d.raster.abort_page(d.instance) != 0) return 0;
    d.page_open &= ~1u;
  }
  if (d.raster.end_doc(d.instance) != 0) return 0;
  d.instance = nullptr;
  return 1;
}

}  // namespace zel::dspl
