#pragma once
// The band render device: the output device record of the job controller,
// whose entry table turns the page records into calls of the rasterising
// module (bound by ordinal), with the band loop of a page and the drawing
// state that keeps only changes going to the module.
//
// The device lives in output slot 1 of the job context (the preview puts
// it in slots 0 to 2). Every entry takes the context first and the device
// last; the entries read the device from slot 1, not from the argument.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/module_loader.h"
#include "spoolrenderer/jobcontrol/job_context.h"
#include "spoolrenderer/outside/raster_module.h"

namespace zel::dspl {

using jc::JobConContext;
struct DsplDevice;

// The 23 entries, in slot order. Records are the page records of the job
// controller (byte 0 kind, byte 1 flags); results 1 success, 0 failure.
struct DsplEntries {
  int (*start_doc)(JobConContext*, DsplDevice*);                                                     // 0
  int (*end_doc)(JobConContext*, DsplDevice*);                                                       // 1
  int (*abort_doc)(JobConContext*, DsplDevice*);                                                     // 2
  int (*start_page)(JobConContext*, std::uint32_t* band_unit, std::uint32_t* units_per_band, DsplDevice*);  // 3
  int (*end_page)(JobConContext*, int cancelled, DsplDevice*);                                      // 4
  // 0 failure, 1 more bands follow, 2 last band.
  int (*next_band)(JobConContext*, std::int32_t band[4], std::uint32_t units, DsplDevice*);  // 5
  int (*begin_path)(JobConContext*, const std::uint8_t* record, DsplDevice*);                // 6
  int (*end_path)(JobConContext*, const std::uint8_t* record, DsplDevice*);                  // 7
  int (*fill_rect16)(JobConContext*, const std::uint8_t* record, const std::uint8_t* block1,
                     const std::uint8_t* block2, const std::uint8_t* block3, DsplDevice*);  // 8
  int (*fill_rect32)(JobConContext*, const std::uint8_t* record, const std::uint8_t* block1,
                     const std::uint8_t* block2, const std::uint8_t* block3, DsplDevice*);  // 9
  int (*glyph16)(JobConContext*, const std::uint8_t* record, const std::uint8_t* glyph, DsplDevice*);  // 10
  int (*glyph32)(JobConContext*, const std::uint8_t* record, const std::uint8_t* glyph, DsplDevice*);  // 11
  // Told the number of a glyph that left the output object cache.
  int (*no_op)(JobConContext*, std::uint32_t glyph_number, DsplDevice*);                              // 12
  int (*graphic_object)(JobConContext*, const std::uint8_t* record, const std::uint8_t* points, DsplDevice*);  // 13
  // Source rectangle: four int16 (slot 14) or int32 (slot 15) left, top,
  // right, bottom in the picture's rows counted from its top; null = the
  // whole picture. The mask is not drawn.
  int (*image16)(JobConContext*, const std::uint8_t* record, const std::uint8_t* picture, const void* source,
                 const std::uint8_t* mask, DsplDevice*);  // 14
  int (*image32)(JobConContext*, const std::uint8_t* record, const std::uint8_t* picture, const void* source,
                 const std::uint8_t* mask, DsplDevice*);                                 // 15
  int (*move_origin)(JobConContext*, std::int32_t x, std::int32_t y, DsplDevice*);      // 16
  int (*clip_rect)(JobConContext*, const std::uint8_t* record, DsplDevice*);            // 17
  int (*set_pen)(JobConContext*, const std::uint8_t* record, DsplDevice*);              // 18
  int (*set_brush)(JobConContext*, const std::uint8_t* record, DsplDevice*);            // 19
  int (*set_text_color)(JobConContext*, const std::uint8_t* record, DsplDevice*);       // 20
  int (*set_raster_ops)(JobConContext*, const std::uint8_t* record, DsplDevice*);       // 21
  int (*page_area)(JobConContext*, const std::int32_t* point, int phase, DsplDevice*);  // 22
};
inline constexpr int kEntryCount = 23;
static_assert(sizeof(DsplEntries) == kEntryCount * sizeof(void*));

// The rasterising module's 65 functions, in binding order.
inline constexpr std::array<unsigned, 65> kRasterOrdinals = {
    1000, 1001, 1100, 1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1200, 1201, 1202, 1203, 1204, 1205,
    1206, 1207, 1208, 1209, 1210, 1211, 1212, 1213, 1214, 1215, 1216, 1217, 1218, 1300, 1301, 1302, 1303,
    1304, 1305, 1306, 1307, 1308, 1309, 1310, 1311, 1312, 1313, 1400, 1401, 1402, 1500, 1501, 1502, 1503,
    1504, 1600, 1601, 1602, 1700, 1701, 1702, 1703, 1704, 1800, 1801, 1802, 1803, 1804};

struct RasterTable {
  std::array<void*, 65> fn{};
  template <typename F>
  F Get(unsigned ordinal) const {
    for (std::size_t i = 0; i < kRasterOrdinals.size(); ++i)
      if (kRasterOrdinals[i] == ordinal) return reinterpret_cast<F>(fn[i]);
    return nullptr;
  }
  // Typed slots of the ordinals the device calls.
  RasterCreate create = nullptr;            // 1000
  RasterEndDoc end_doc = nullptr;           // 1001
  RasterStartPage start_page = nullptr;     // 1100
  RasterEndPage end_page = nullptr;         // 1101
  RasterAbortPage abort_page = nullptr;     // 1102
  RasterNextBand next_band = nullptr;       // 1103
  RasterPageOption page_option = nullptr;   // 1104
  RasterDiscardPath discard = nullptr;      // 1200
  RasterMoveTo move_to = nullptr;           // 1201
  RasterMoveTo16 move_to16 = nullptr;       // 1202
  RasterLineTo line_to = nullptr;           // 1203
  RasterLineTo16 line_to16 = nullptr;       // 1204
  RasterBezierTo bezier_to = nullptr;       // 1207
  RasterBezierTo16 bezier_to16 = nullptr;   // 1208
  RasterShape arc = nullptr;                // 1209
  RasterCloseFigure close = nullptr;        // 1210
  RasterRectangle rectangle = nullptr;      // 1211
  RasterRoundRect round_rect = nullptr;     // 1212
  RasterShape ellipse = nullptr;            // 1213
  RasterShape chord = nullptr;              // 1214
  RasterShape pie = nullptr;                // 1215
  RasterPolyDraw poly_draw = nullptr;       // 1216
  RasterPolyDraw16 poly_draw16 = nullptr;   // 1217
  RasterKeepPath keep_path = nullptr;       // 1218
  RasterPenWidth pen_width = nullptr;       // 1300
  RasterDashes dashes = nullptr;            // 1301
  RasterCap cap = nullptr;                  // 1302
  RasterJoin join = nullptr;                // 1303
  RasterMiterLimit miter_limit = nullptr;   // 1304
  RasterColor color = nullptr;              // 1305
  RasterBrush brush = nullptr;              // 1306
  RasterRop rop = nullptr;                  // 1308
  RasterSetTransform transform = nullptr;   // 1400
  RasterMoveOrigin move_origin = nullptr;   // 1401
  RasterSetScale scale = nullptr;           // 1402
  RasterClipPath clip_path = nullptr;       // 1500
  RasterSaveState save = nullptr;           // 1502
  RasterRestoreState restore = nullptr;     // 1503
  RasterStrokePath stroke = nullptr;        // 1600
  RasterFillPath fill = nullptr;            // 1601
  RasterPlot plot = nullptr;                // 1602
  RasterImage image = nullptr;              // 1700
  RasterGlyph glyph = nullptr;              // 1701
  RasterPalette palette = nullptr;          // 1702
};

// Binds all 65 ordinals of a loaded module; false (table cleared) when one
// is missing.
bool BindRasterModule(ModuleHandle module, RasterTable& table);

// Pen style word bits.
inline constexpr std::uint16_t kPenStyleMask = 0x000F, kPenDeviceDashes = 0x0070, kPenCapMask = 0x0F00,
                               kPenJoinMask = 0xF000, kPenCapSquare = 0x0100, kPenCapFlat = 0x0200,
                               kPenJoinBevel = 0x1000, kPenJoinMiter = 0x2000, kPenAddZeros = 0x8000;

struct PenState {
  std::uint16_t style = 0;
  std::uint16_t miter_limit = 10;
  std::uint16_t width = 1;
  std::uint32_t color = 0;
  std::uint32_t background = 0xFFFFFF;
  std::vector<std::int32_t> dashes;  // user dash values, already in device pixels
};

struct BrushState {
  std::uint8_t style = 0;  // 0 solid, 1 hollow, 2 hatched, 3 pattern
  std::uint8_t hatch = 0;
  std::uint32_t color = 0;
  std::uint32_t background = 0xFFFFFF;
  std::vector<std::uint8_t> pattern;  // picture: header, palette, pixels
};

// What the rasterising module holds; -1 unknown.
struct RasterCache {
  std::int64_t color = -1, background = -1, pen_width = -1, pen_style = -1, cap = -1, join = -1,
               miter_limit = -1, brush_kind = -1, hatch = -1, rop = -1, brush_solid = -1;
};

struct DrawState {
  PenState pen;
  BrushState brush;
  std::uint32_t text_color = 0;
  std::uint16_t raster_word = 0x0D0D;
  std::uint8_t fg_rop = 0xF0;
  std::uint8_t bg_rop = 0xF0;
  int path_depth = 0;
  int saved_depth = 0;
  int clip_kind = 3;  // 1 rectangle, 2 path, 3 none
  std::int64_t clip_cache = -1;  // clip kind the module holds, -1 unknown
  std::int32_t clip_rect[4] = {0, 0, 0, 0};
  bool have_point = false;
  std::int32_t point[2] = {0, 0};
  int last_kind = 0;
  int group_flags = 0;
  bool group_drew = false;
  RasterCache cache;
};

// The hatch and dash pattern generator's request.
struct PatternRequest {
  int x_resolution = 0;
  int y_resolution = 0;
  int pen_width = 0;
  int kind = 0;   // 1 hatch, 2 dashes
  int index = 0;  // hatch index, or pen line style
  void* out = nullptr;  // hatch: rows of (width + 7) / 8 bytes; dashes: int32 values; null asks for the size
};
// Hatch: width << 16 | height; dashes: the count (0 for other styles).
std::uint32_t GeneratePattern(const PatternRequest& request);
// Ternary code of a binary raster code (1..16), 0xF0 for any other.
std::uint8_t TernaryOfBinary(unsigned code);

inline constexpr std::uint32_t kOptionWord = 0x203F, kOptionWordFast = 0x243F, kPreviewOptionWord = 0x4203F;

struct DsplDevice : jc::OutputDevice {
  DsplEntries entries{};
  // Values read by the job controller.
  std::uint32_t cache_entries = 500;
  std::uint32_t cache_bytes = 0x500000;
  std::uint32_t reserved = 0;
  std::uint32_t max_object_width = 248;
  std::uint32_t max_object_height = 248;
  std::uint32_t further_count = 500;
  // Page geometry.
  bool rotated = false;
  std::int32_t width = 0;   // device page, in pixels
  std::int32_t height = 0;
  std::int32_t margin = 0;  // 0 printing, 1 preview
  std::int32_t x_resolution = 0;
  std::int32_t y_resolution = 0;
  int orientation = 1;
  bool mirror = false;
  std::int32_t band_unit = 64;
  std::int32_t band_count = 0;
  int direction = 1;
  int band_state = 1;
  std::int32_t band[4] = {0, 0, 0, 0};
  std::int32_t lines_per_band = 0;
  bool trim = false;
  // Modules.
  LoadedModule raster_module;        // printing: owned here
  ModuleHandle raster_handle = nullptr;
  ModuleHandle ui_module = nullptr;  // printing only; the despool output's
  RasterTable raster;
  // Render state.
  std::uint32_t option_word = kOptionWord;
  int page_mode = 3;
  RasterInstance instance = nullptr;
  std::uint32_t page_open = 0;
  RasterTransform transform{1, 0, 0, 1, 0, 0};
  std::int32_t origin[2] = {0, 0};
  std::int32_t sheet_origin[2] = {0, 0};  // the last origin moved to, in sheet pixels
  RasterBandCallback callback = nullptr;
  DrawState draw;
  bool preview = false;
  // Preview only: the render target (packed bitmap address, size) and scale.
  std::uint8_t* target = nullptr;
  std::uint32_t target_size = 0;
  float scale = 1.0f;
  bool scale_set = false;
  // Printing only: the despool output's file state.
  void* output_files = nullptr;
  std::shared_ptr<void> output_files_owner;  // keeps output_files

  // The job controller's calls, through the entry table.
  int StartPage(JobConContext& job, std::uint32_t* band_unit, std::uint32_t* units_per_band) override;
  int NextBand(JobConContext& job, std::int32_t band[4], std::uint32_t size) override;
  int MoveOrigin(JobConContext& job, std::int32_t x, std::int32_t y) override;
  int EndPage(JobConContext& job, bool cancelled) override;
  int EndDoc(JobConContext& job) override;
  int AbortDoc(JobConContext& job) override;
  // The record objects' drawing calls, through the entry table (slots 6
  // to 22), and the device values of the job controller's object cache.
  int BeginPath(JobConContext& job, Bytes record) override;
  int EndPath(JobConContext& job, Bytes record) override;
  int FillRect16(JobConContext& job, Bytes record, Bytes block1, Bytes block2, Bytes block3) override;
  int FillRect32(JobConContext& job, Bytes record, Bytes block1, Bytes block2, Bytes block3) override;
  int Glyph16(JobConContext& job, Bytes record, Bytes glyph) override;
  int Glyph32(JobConContext& job, Bytes record, Bytes glyph) override;
  int ReleaseObject(JobConContext& job, std::uint32_t number) override;
  int Graphic(JobConContext& job, Bytes record, Bytes points) override;
  int Image16(JobConContext& job, Bytes record, const Image& image) override;
  int Image32(JobConContext& job, Bytes record, const Image& image) override;
  int Clip(JobConContext& job, Bytes record) override;
  int Pen(JobConContext& job, Bytes record) override;
  int Brush(JobConContext& job, Bytes record) override;
  int TextColour(JobConContext& job, Bytes record) override;
  int RasterOps(JobConContext& job, Bytes record) override;
  int PageArea(JobConContext& job, std::int32_t x, std::int32_t y, int phase) override;
  std::uint32_t CacheEntries() const override { return cache_entries; }
  std::uint32_t CacheBytes() const override { return cache_bytes; }
  std::uint32_t MaxObjectWidth() const override { return max_object_width; }
  std::uint32_t MaxObjectHeight() const override { return max_object_height; }
  ~DsplDevice() override;
};

// The rasterising module of the job's driver (module 27, "IMMDModule64"
// of the driver data file); not loaded when the key is missing.
LoadedModule LoadRasterModule(const JobConContext& job);

// The device of output slot 1, or null.
DsplDevice* DeviceOf(JobConContext* job);

// Band count of a page: L = 1398101 / width, multiples of 64 above 64,
// else 64; (height + L) / L. 0 for a width or height of 0.
std::int32_t BandCount(std::int32_t width, std::int32_t height);

// The printing device's drawing side: entry table slots 5 to 22 (slots 0
// to 4 belong to the despool output, which fills them), device values,
// page geometry from the job record, the rasterising module (taken over
// and bound), band count and option word; stored in output slot 1.
// Null (slot left as it was) when the module cannot be bound or the page
// is empty.
DsplDevice* CreateBandDevice(JobConContext& job, LoadedModule raster, RasterBandCallback callback);
// The entries of slots 5 to 22.
void FillDrawingEntries(DsplEntries& entries);

// The drawing half of a page start: instance (at the first page), page
// start, mirror, direction and transform, drawing state, lines per band.
// The band count, 0 on failure.
int BeginBandPage(JobConContext& job, DsplDevice& device, std::uint32_t* band_unit, std::uint32_t* units_per_band);
// Pops the saved states and ends the page in the module; resets pen and
// brush. 1/0.
int FinishBandPage(JobConContext& job, DsplDevice& device);
// Aborts an open page and ends the document in the module. 1/0.
int AbortBandDocument(DsplDevice& device);
int EndBandDocument(DsplDevice& device);

// Drawing state at page start (caches unknown).
void ResetDrawState(DsplDevice& device);
// Caches unknown, as after a band.
void ResetCaches(DsplDevice& device);

// Preview: the device in output slots 0 to 2 (slot 1 owns it) over the
// job context's rasterising module; the target is the packed bitmap
// (52-byte header, width at byte 4) of the given size.
DsplDevice* CreatePreviewDevice(JobConContext& job, ModuleHandle raster_module, std::uint8_t* target,
                                std::uint32_t target_size, float scale);
// Instance with the preview band copy, page start, transform with the
// render origin, scale and drawing state. 1/0.
int BeginPreviewPage(JobConContext& job, DsplDevice& device, std::int32_t origin_x, std::int32_t origin_y);
// The preview band callback; the context is the job context.
int PreviewBandCopy(std::uint16_t, std::uint16_t unit, std::uint8_t* pixels, std::uintptr_t, void* context,
                    const RasterArea* area);
// Frees the preview device and clears its slots.
void FreePreviewDevice(JobConContext& job);

}  // namespace zel::dspl
