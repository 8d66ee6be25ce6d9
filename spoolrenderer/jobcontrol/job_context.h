#pragma once
// The job context shared by the job controller's entries: a copy of the job
// record followed by the controller's own state.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/color/color_transform.h"
#include "platform/module_loader.h"
#include "spoolrenderer/jobcontrol/job_heap.h"
#include "spoolrenderer/jobcontrol/job_record.h"

namespace zel::jc {

struct JobConContext;
class PageData;
struct ObjectList;
struct DrawState;
class OutputObjectCache;

// Job flags.
inline constexpr std::uint32_t kJfFrame = 0x100, kJfWatermark = 0x200, kJfWatermarkBehind = 0x400,
                               kJfOrderOverride = 0x800, kJfCorrection = 0x1000, kJfMonoTest = 0x2000,
                               kJfBoundLayout = 0x10000, kJfBanded = 0x20000, kJfPoster = 0x100000,
                               kJfPosterBorders = 0x200000, kJfPreview = 0x400000, kJfRollCut = 0x800000,
                               kJfRedEyeReady = 0x40000000;
// Error bits.
inline constexpr std::uint32_t kErrSheetFailed = 0x4, kErrFileOpen = 0x8, kErrRecorded = 0x80000000;

// One spooled page waiting in a cell of the sheet.
struct CorrectionProcessor;

struct SpoolPage {
  SpoolPage();
  ~SpoolPage();
  std::vector<std::uint8_t> data;  // memory page, when given
  std::u16string path;             // first page file, when given
  bool last_page = false;
  int rotation = 1;                // 1..4; 3 and 4 exchange width and height
  std::int32_t origin[2] = {0, 0};
  std::uint32_t tile = 0;          // poster tile being printed
  int output_mode = 3;
  std::uint64_t stream_length = 0;  // record stream bytes, once opened
  std::unique_ptr<PageData> page_data;
  std::int32_t band[4] = {0, 0, 0, 0};
  std::uint32_t serial = 0;  // counts the job's page objects from 1
  // Placement on the sheet and composition state.
  std::uint32_t page_flags = 0;  // bit 0 origin fixed, 2 outside the band, 3 list not owned, 4 list built
  std::int32_t margin[2] = {0, 0};
  std::int32_t clip[4] = {0, 0, 0, 0};
  std::int32_t page_rect[4] = {0, 0, 0, 0};
  std::int32_t tile_offset[2] = {0, 0};
  std::uint32_t object_flags = 0;          // OR of the record objects' flags
  std::shared_ptr<ObjectList> objects;     // record objects in stream order, once built
  std::shared_ptr<CorrectionProcessor> correction;  // the page's picture correction, while composed
};

// An output device of an output slot; the recording device of the tests and
// the despool output answer the same entries.
class OutputDevice {
 public:
  virtual ~OutputDevice() = default;
  // The page's band count, 0 on failure.
  virtual int StartPage(JobConContext& job, std::uint32_t* band_unit, std::uint32_t* units_per_band) = 0;
  // 0 failure, 2 last band, other values: more bands follow.
  virtual int NextBand(JobConContext& job, std::int32_t band[4], std::uint32_t size) = 0;
  virtual int MoveOrigin(JobConContext& job, std::int32_t x, std::int32_t y) = 0;
  virtual int EndPage(JobConContext& job, bool cancelled) = 0;
  // 1, or 0 when the document could not be ended (or aborted) well.
  virtual int EndDoc(JobConContext& job) = 0;
  virtual int AbortDoc(JobConContext& job) = 0;

  // Drawing entries, called by the page's record objects with the record
  // as it is to be drawn (its bytes may be a rewritten copy). Each answers
  // 1 or 0 (failure); a device that draws nothing keeps these.
  using Bytes = const std::uint8_t*;
  virtual int BeginPath(JobConContext&, Bytes /*record*/) { return 1; }                          // 6
  virtual int EndPath(JobConContext&, Bytes /*record*/) { return 1; }                            // 7
  // Filled rectangle with its optional blocks (null when absent).
  virtual int FillRect16(JobConContext&, Bytes, Bytes, Bytes, Bytes) { return 1; }               // 8
  virtual int FillRect32(JobConContext&, Bytes, Bytes, Bytes, Bytes) { return 1; }               // 9
  // Glyph record and its glyph bitmap (head and bits).
  virtual int Glyph16(JobConContext&, Bytes /*record*/, Bytes /*glyph*/) { return 1; }           // 10
  virtual int Glyph32(JobConContext&, Bytes, Bytes) { return 1; }                                // 11
  // Glyph number (cache index + 1) that the device may forget.
  virtual int ReleaseObject(JobConContext&, std::uint32_t /*number*/) { return 1; }              // 12
  // Graphic object head (8 bytes) and its points.
  virtual int Graphic(JobConContext&, Bytes /*record*/, Bytes /*points*/) { return 1; }          // 13
  // Image: destination record, picture (null none) with its byte size, source
  // rectangle, mask picture (null none).
  struct Image {
    Bytes picture = nullptr;
    std::uint64_t picture_size = 0;
    std::int32_t source[4] = {0, 0, 0, 0};
    Bytes mask = nullptr;
    std::uint64_t mask_size = 0;
  };
  virtual int Image16(JobConContext&, Bytes /*record*/, const Image&) { return 1; }              // 14
  virtual int Image32(JobConContext&, Bytes, const Image&) { return 1; }                         // 15
  virtual int Clip(JobConContext&, Bytes /*record*/) { return 1; }                               // 17
  virtual int Pen(JobConContext&, Bytes /*record*/) { return 1; }                                // 18
  virtual int Brush(JobConContext&, Bytes /*record*/) { return 1; }                              // 19
  virtual int TextColour(JobConContext&, Bytes /*record*/) { return 1; }                         // 20
  virtual int RasterOps(JobConContext&, Bytes /*record*/) { return 1; }                          // 21
  virtual int PageArea(JobConContext&, std::int32_t /*x*/, std::int32_t /*y*/, int /*phase*/) { return 1; }  // 22
  // Device values: object cache entries and bytes, largest cached object.
  virtual std::uint32_t CacheEntries() const { return 500; }
  virtual std::uint32_t CacheBytes() const { return 0x500000; }
  virtual std::uint32_t MaxObjectWidth() const { return 248; }
  virtual std::uint32_t MaxObjectHeight() const { return 248; }
  // The device's output object cache, made on first selection.
  std::shared_ptr<OutputObjectCache> object_cache;
};

// Makes the device of an output slot on first use; null leaves the slot empty.
using OutputFactory = std::unique_ptr<OutputDevice> (*)(JobConContext& job, int index);
void SetOutputFactory(OutputFactory factory);
OutputFactory CurrentOutputFactory();

// Registry operations bound from the registry access module by ordinal.
struct DriverRegistryOps {
  using OpenKeyFn = std::int32_t (*)(std::uintptr_t, const char16_t*, std::uint32_t, std::uint32_t,
                                     std::uintptr_t*);
  using QueryValueFn = std::int32_t (*)(std::uintptr_t, const char16_t*, std::uint32_t*, std::uint32_t*,
                                        std::uint8_t*, std::uint32_t*);
  using CloseKeyFn = std::int32_t (*)(std::uintptr_t);
  LoadedModule module;
  OpenKeyFn open_key = nullptr;      // 4
  CloseKeyFn close_key = nullptr;    // 7
  QueryValueFn query_value = nullptr;  // 11
};

// The job's binding to the red-eye module.
struct RedEyeBinding {
  LoadedModule module;
  std::int16_t mode = 0;
  // Bit 0 the module's data loaded, bit 1 its job initialised, bit 2 the
  // per-picture fallback switched off for the sheet.
  std::uint32_t flags = 0;
};

struct JobConContext {
  std::array<std::uint8_t, kJobCopyArea> record{};
  void* printer_stream = nullptr;
  std::uint32_t pages_received = 0;
  std::array<std::unique_ptr<OutputDevice>, 4> outputs;
  std::uint32_t job_flags = 0;
  std::uint32_t job_options = 0;
  const void* devmode = nullptr;
  const void* job_info = nullptr;
  std::uint32_t skip_handshake = 0;
  void* output_user_data = nullptr;
  std::int32_t active_output = -1;
  std::uint32_t current_cell = 0;
  std::array<std::unique_ptr<SpoolPage>, 4> pages;
  std::uint32_t error_bits = 0;
  JobControlBlock* control = nullptr;
  std::array<std::int32_t, 6> ui_margins{};  // left, top, right, bottom, second x, second y
  std::uint32_t poster_tiles = 1;
  // Image, text, graphic; each may be absent.
  std::array<std::unique_ptr<color::ColorTransform>, 3> transforms;
  DriverRegistryOps registry;
  std::array<std::uint8_t, 32> registration{};
  std::uint32_t band_count = 0;
  std::uint32_t image_class = 0;  // sticky bits; bit 1 asks for double bands
  // Sheet replay and red-eye state.
  std::uint32_t page_objects_made = 0;
  // Private heaps: page objects, the sheet's records (made per sheet), small nodes.
  std::unique_ptr<JobHeap> page_heap, sheet_heap, node_heap;
  std::int32_t record_state = 0;
  std::unique_ptr<RedEyeBinding> red_eye;
  // Record objects' walk state, job object table and the largest cached
  // object of the selected output.
  std::shared_ptr<DrawState> draw;
  std::uint32_t max_object[2] = {248, 248};
  // The page (its serial) that had the job's first-page-only watermark; 0 none yet.
  std::uint32_t first_watermark_page = 0;
  // Set while records made in memory play: their pens' user dash values are
  // device pixels, not 1/72 inch.
  bool device_pixel_dashes = false;

  template <typename T>
  T Get(std::size_t offset) const { return Field<T>(record.data(), offset); }
  template <typename T>
  void Set(std::size_t offset, T v) { SetField<T>(record.data(), offset, v); }
  const char16_t* IniPath() const {
    return reinterpret_cast<const char16_t*>(record.data() + jr::kDriverIniPath);
  }
};

// The cell of an arrival position within a sheet.
unsigned CellOfPosition(const JobConContext& job, unsigned position, unsigned cells_per_sheet);
// The rotation code of a page made now.
int RotationCode(const JobConContext& job);
// Banding decision of the job start ("PMFlag" of the driver's key).
bool BandingWanted(const JobConContext& job);

// Job start steps over the driver user interface and colour management:
// the UI margins (and the sheet length they set), the colour transforms and
// their trace line.
void FetchUiMargins(JobConContext& job);
void CreateTransforms(JobConContext& job);
std::unique_ptr<color::ColorProfile> OpenJobProfile(const JobConContext& job, std::u16string_view name);

// Prints the pages of the sheet's cells (or one poster tile) on the selected
// output; 1 on success, 0 when printing failed.
int ReplayJob(JobConContext& job, unsigned cell_count, unsigned tile);

}  // namespace zel::jc
