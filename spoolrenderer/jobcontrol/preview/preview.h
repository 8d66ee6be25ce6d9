#pragma once
// The preview functions: an index of a spooled job's page files, each
// sheet's geometry, page-print and watermark switches written into the page
// files, and rendering of any rectangle of a sheet into a 32-bit bitmap
// through the preview device and the rasterising module.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/module_loader.h"
#include "spoolrenderer/jobcontrol/job_context.h"

namespace zel::jc::preview {

// Page settings block fields the preview reads and changes.
inline constexpr std::size_t kHeadWatermarkFlag = 100, kHeadWatermark = 104, kWatermarkRecordSize = 546,
                             kSettingsCopyOffset = 104, kSettingsCopySize = 548, kHeadBindingOffset = 740,
                             kHeadPageNumber = 744, kHeadPrintMask = 748, kHeadPrintedCount = 752;
inline constexpr std::size_t kIndexHeaderSize = 32, kIndexEntrySize = 72, kIndexNameChars = 32;
inline constexpr std::size_t kSheetRecordSize = 176, kBindingRecordSize = 16, kPathChars = 260;
inline constexpr std::size_t kInitPathOffset = 1560;
inline constexpr std::uint32_t kPreviewJobFlags = 0x420000;

struct IndexEntry {
  std::uint32_t page = 0;
  std::uint32_t blank = 0;
  std::u16string name;
};

// What a primary handle and its duplicates share: the index file, the two
// locks, the job's settings record and the modules loaded for the job.
struct SharedState {
  std::mutex file_lock;    // index file, page files, watermark and page-print changes, renders
  std::mutex layout_lock;  // the job's sheet size while a sheet is measured or rendered
  int index_fd = -1;
  std::filesystem::path index_path;
  std::filesystem::path folder;  // of the first page file analysed
  std::vector<std::uint8_t> devmode;
  LoadedModule ui_module;
  LoadedModule raster_module;
  ~SharedState();
};

struct JCPHandle {
  std::array<std::uint8_t, kSettingsCopySize> settings_copy{};
  std::shared_ptr<SharedState> shared;
  std::uint32_t flags = 0;  // bit 0 duplicate, bit 1 settings copy taken
  std::uint32_t analysis_count = 0;
  std::uint32_t pages_per_sheet = 0;
  std::uint32_t last_page = 0;
  bool job_read = false;
  std::unique_ptr<JobConContext> job;
  std::u16string ui_path;
  int sheet_orientation = 1;
  std::int32_t sheet_margins[4] = {0, 0, 0, 0};  // left, top, right, bottom
  std::int32_t sheet_length = 0;
  std::array<std::u16string, 4> cell_names;
  // Render progress: cells done and cells of the sheet; the last pair reported.
  std::atomic<std::uint32_t> cells_done{0}, cells_total{0};
  std::atomic<bool> rendering{false};
  std::atomic<std::shared_ptr<DrawState>> walk;  // record walk of the render running
  std::mutex progress_lock;
  std::uint32_t reported[2] = {0, 0};
};

// Sheet geometry (176 bytes) as JCPGetPageData fills it.
struct SheetRecord {
  std::int32_t width, height;
  std::int32_t margin[4];
  std::int32_t cell_box[4][4];
  std::int32_t image_place[4][4];
  std::int32_t print_flag;
  std::int32_t zero[2];
  std::int32_t binding_margin[2];
  std::int32_t orientation_bits;
};
static_assert(sizeof(SheetRecord) == kSheetRecordSize);
static_assert(offsetof(SheetRecord, print_flag) == 152 && offsetof(SheetRecord, binding_margin) == 164);

// A page file's leading settings record (kind 17 or 18): the job record
// (fixed part and extension) and the settings record behind it.
struct SettingsRecordView {
  std::uint8_t kind = 0;
  const std::uint8_t* job_record = nullptr;
  std::size_t job_bytes = 0;
  const std::uint8_t* settings = nullptr;
  std::size_t settings_bytes = 0;
  std::size_t length = 0;  // the whole record, padded to 4
};
// Reads one settings record from bytes of which `available` may be read;
// false when the kind is not 17/18 or the lengths do not fit.
bool ParseSettingsRecord(const std::uint8_t* bytes, std::uint64_t available, SettingsRecordView* out);
// The first settings record among a stream's leading records (settings
// records and markers); false when none is found within the bytes.
bool FindSettingsRecord(const std::uint8_t* stream, std::uint64_t available, SettingsRecordView* out);

JCPHandle* Init(const std::uint8_t* init_record);
int Duplicate(JCPHandle* handle, JCPHandle** out);
void Free(JCPHandle* handle);
std::uint32_t AnalyzePage(JCPHandle* handle, const char16_t* path);
int GetPageData(JCPHandle* handle, std::uint32_t page, SheetRecord* out, std::int32_t* binding);
int GetWatermark(JCPHandle* handle, std::uint8_t* record);
int SetWatermark(JCPHandle* handle, const std::uint8_t* record);
int GetPagePrint(JCPHandle* handle, std::uint32_t page, std::int32_t* flag);
int SetPagePrint(JCPHandle* handle, std::uint32_t page, std::int32_t flag);
int RenderRect(JCPHandle* handle, std::uint32_t page, const std::uint8_t* target, std::int32_t x, std::int32_t y,
               float scale);
int RenderRectEx(JCPHandle* handle, std::uint32_t page, const std::uint8_t* target, std::int32_t* rect, float scale,
                 std::int32_t fit);
void CancelRender(JCPHandle* handle);
int GetRenderProgress(JCPHandle* handle, std::uint32_t* progress);

// Index file access under the file lock.
std::vector<IndexEntry> ReadIndex(const SharedState& shared);
std::vector<IndexEntry> EntriesOf(const SharedState& shared, std::uint32_t page, std::uint32_t* tile_of_first);

}  // namespace zel::jc::preview
