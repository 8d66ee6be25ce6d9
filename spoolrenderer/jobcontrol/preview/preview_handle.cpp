// Preview handles, the index file of the analysed page files and the
// analysis of each page file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/temp_files.h"
#include "spoolrenderer/jobcontrol/job_entry.h"
#include "spoolrenderer/jobcontrol/job_record.h"
#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/preview/preview.h"
#include "spoolrenderer/jobcontrol/preview/preview_internal.h"
#include "spoolrenderer/jobcontrol/records/record_object.h"
#include "spoolrenderer/jobcontrol/ui_records.h"

namespace zel::jc::preview {

namespace {

// 16 characters, exactly the 32 header bytes; the terminator is not written to the file.
constexpr char16_t kIndexHeader[] = u"NorvoPrintDriver";

using GetJobDataEx2Fn = int (*)(void*, UiJobData*, const char16_t*);
using GetJobDataExFn = int (*)(void*, UiJobData*);
using GetJobDataFn = int (*)(void*, std::uint8_t*);
using ExFunc1Fn = std::uint32_t (*)(std::int32_t, std::int32_t, void*, void*);

struct OpenRequest {
  void* devmode;
  const char16_t* printer_name;
};

// Returns max when no terminator is found within max characters, which callers with a limit take
// as too long.
std::size_t WideLength(const char16_t* s, std::size_t max) {
  std::size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

// Loops because pwrite may write less than asked. A return of 0 counts as failure, since retrying
// it could go on forever.
bool WriteAll(int fd, const void* data, std::size_t size, off_t at) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = pwrite(fd, p, size, at);
    if (n <= 0) return false;
    p += n, size -= static_cast<std::size_t>(n), at += n;
  }
  return true;
}

// Prefers the folder of the page files and falls back to the user's temporary folder when that one
// is missing or refuses the file. The open has no O_CREAT, so it relies on MakeTempFileName having
// created the file.
bool CreateIndex(SharedState& s) {
  std::filesystem::path path;
  std::error_code ec;
  std::filesystem::path folder = s.folder;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) folder = UserTempFolder();
  if (!MakeTempFileName(folder, u"JCP", 0, &path)) {
    if (!MakeTempFileName(UserTempFolder(), u"JCP", 0, &path)) return false;
  }
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  s.index_fd = fd;
  s.index_path = path;
  return true;
}

// Reads the job record and the settings record of the first page file and
// asks the driver user interface for the sheet's margins and length.
bool ReadJob(JCPHandle& h, PageData& data) {
  JobConContext& job = *h.job;
  std::uint64_t available = 0;
  const std::uint8_t* stream = data.StreamLength() > 0 ? data.Record(0, &available) : nullptr;
  SettingsRecordView view;
  // Only the bytes of the first part are searched, so the settings record must lie wholly in the
  // first file of the chain.
  if (!stream || !FindSettingsRecord(stream, std::min<std::uint64_t>(available, data.StreamLength()), &view))
    return false;
  // The flags are held over the copy so that the preview mode chosen in Init stays in force.
  const std::uint32_t flags = job.job_flags;
  job.record.fill(0);
  std::memcpy(job.record.data(), view.job_record, std::min(view.job_bytes, job.record.size()));
  job.job_flags = flags;
  // A copy is needed because the view points into a mapping that AnalyzePage releases.
  h.shared->devmode.assign(view.settings, view.settings + view.settings_bytes);
  // Readers of the settings record go by its own size words (68, 70): the
  // copy is zero-padded to what they claim, so no reader runs past it.
  if (!h.shared->devmode.empty()) {
    const std::uint16_t size = view.settings_bytes >= 70 ? Field<std::uint16_t>(view.settings, 68) : 0;
    const std::uint16_t extra = view.settings_bytes >= 72 ? Field<std::uint16_t>(view.settings, 70) : 0;
    // With 100 bytes present and size words of 220 and 50, the copy grows to 270. The minimum of
    // 72 makes sure both words can be read.
    h.shared->devmode.resize(std::max<std::size_t>({view.settings_bytes, 72, std::size_t{size} + extra}), 0);
  }
  job.devmode = h.shared->devmode.empty() ? nullptr : h.shared->devmode.data();
  // Kept in the shared state, so duplicates and the later geometry query use the same loaded
  // module.
  h.shared->ui_module = LoadedModule(PathFromU16Path(h.ui_path.c_str()));
  const LoadedModule& ui = h.shared->ui_module;
  void* devmode = h.shared->devmode.empty() ? nullptr : h.shared->devmode.data();
  const auto* printer = reinterpret_cast<const char16_t*>(job.record.data() + jr::kPrinterName);
  bool margins = false;
  if (ui.Loaded()) {
    auto record = std::make_unique<UiJobData>();
    std::memset(record.get(), 0, sizeof *record);
    record->kind = 1;
    // One character less than the field holds; the record was zeroed, so the copied path stays
    // terminated.
    const std::size_t n = WideLength(job.IniPath(), jr::kIniPathChars - 1);
    std::copy(job.IniPath(), job.IniPath() + n, record->caller_path);
    int result = 0;
    bool asked = false;
    // The richest entry point is tried first: Ex2 also takes the printer name, Ex does not. The
    // plain form below serves when neither exists, and also when the one asked answers 0.
    if (const auto ex2 = ui.Function<GetJobDataEx2Fn>("DRVUIGetJobDataEx2")) {
      result = ex2(devmode, record.get(), printer), asked = true;
    } else if (const auto ex = ui.Function<GetJobDataExFn>("DRVUIGetJobDataEx")) {
      result = ex(devmode, record.get()), asked = true;
    }
    if (asked && result) {
      for (int i = 0; i < 4; ++i)
        h.sheet_margins[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(record->margin[i]) +
                                                       static_cast<std::uint32_t>(record->extra[i]));
      h.sheet_length = record->page_extent;
      margins = true;
    } else if (const auto plain = ui.Function<GetJobDataFn>("DRVUIGetJobData")) {
      std::array<std::uint8_t, 536> r{};
      // The path starts at byte 16 and takes at most 518 bytes, so the last two of the 536 stay
      // zero and end it. On success the first 16 bytes carry the four margins.
      std::memcpy(r.data() + 16, job.IniPath(), std::min<std::size_t>(2 * n, r.size() - 18));
      if (plain(devmode, r.data())) {
        std::memcpy(h.sheet_margins, r.data(), 16);
        margins = true;
      }
    }
  }
  // A missing module or a refusal is no error: the job goes on with zero margins.
  if (!margins) std::fill(std::begin(h.sheet_margins), std::end(h.sheet_margins), 0);
  const auto nup = job.Get<std::int16_t>(jr::kNupKind);
  // Kinds 1 and 2 put two pages on a sheet, kind 3 four and any other value one. This count is
  // also what tells AnalyzePage that a job has been read.
  h.pages_per_sheet = (nup == 1 || nup == 2) ? 2 : nup == 3 ? 4 : 1;
  job.poster_tiles = PosterTiles(job);
  if (h.pages_per_sheet == 2) ExchangeSheetSize(job);
  // Swaps 1 and 2 and leaves other values alone. The turns below add up, so two of them cancel:
  // orientation 1 with layout bits 0x48 and kind 1 goes to 2 and back to 1.
  auto turn = [](int o) { return o == 1 ? 2 : o == 2 ? 1 : o; };
  const auto layout = job.Get<std::uint16_t>(jr::kLayoutFlags);
  h.sheet_orientation = job.Get<std::int16_t>(jr::kOrientation) == 2 ? 2 : 1;
  if ((layout & 0x8) && nup != 3) h.sheet_orientation = turn(h.sheet_orientation);
  if (layout & 0x40) h.sheet_orientation = turn(h.sheet_orientation);
  if (job.poster_tiles == 2) {
    h.sheet_orientation = turn(h.sheet_orientation);
    if (job.Get<std::uint32_t>(jr::kFeatureFlags) & 0x1000)
      job.Set<std::int16_t>(jr::kOrientation, static_cast<std::int16_t>(turn(job.Get<std::int16_t>(jr::kOrientation))));
    // All four are saved first because each assignment overwrites a value another one needs: 10,
    // 20, 30, 40 becomes 40, 10, 20, 30.
    const std::int32_t m[4] = {h.sheet_margins[0], h.sheet_margins[1], h.sheet_margins[2], h.sheet_margins[3]};
    // A quarter turn: the left margin becomes the top one.
    h.sheet_margins[0] = m[3], h.sheet_margins[1] = m[0], h.sheet_margins[2] = m[1], h.sheet_margins[3] = m[2];
    // If the job also has two pages per sheet, this second exchange restores the width and height
    // swapped above.
    ExchangeSheetSize(job);
  }
  return true;
}

// Leaves five words in the job's registration field, all zero unless each step succeeds. It needs
// the module loaded by ReadJob; without the entry point the zeros stand.
void QueryDiscGeometry(JCPHandle& h) {
  JobConContext& job = *h.job;
  std::uint32_t geometry[5] = {0, 0, 0, 0, 0};
  bool ok = false;
  if (const auto ex = h.shared->ui_module.Function<ExFunc1Fn>("DRVUIExFunc1")) {
    OpenRequest request{h.shared->devmode.empty() ? nullptr : h.shared->devmode.data(),
                        reinterpret_cast<const char16_t*>(job.record.data() + jr::kPrinterName)};
    void* settings = nullptr;
    if (ex(3, 0, &request, &settings) == 1 && settings) {
      ok = ex(7, 0, settings, geometry) == 1;
      // Made whatever the query answered, because the settings pointer obtained by the first call
      // has to be handed back. A failure here also discards the geometry.
      if (ex(4, 0, settings, nullptr) != 1) ok = false;
    }
  }
  // The query may have written some words before failing, so they are cleared again.
  if (!ok) std::fill(std::begin(geometry), std::end(geometry), 0);
  std::memcpy(job.registration.data(), geometry, sizeof geometry);
}

bool AppendEntries(JCPHandle& h, std::uint32_t page, std::uint32_t blank, const std::u16string& name,
                   std::uint32_t tiles) {
  SharedState& s = *h.shared;
  // Up to 31 characters fit, leaving a zero at the end of the entry's 64 name bytes.
  if (name.size() >= kIndexNameChars) return false;
  if (s.index_fd < 0 && !CreateIndex(s)) return false;
  struct stat st {};
  if (fstat(s.index_fd, &st) != 0) return false;
  // The write position is taken from the file's size, so the caller must hold the file lock or two
  // appends could land on the same place.
  off_t at = st.st_size;
  if (at == 0) {
    if (!WriteAll(s.index_fd, kIndexHeader, kIndexHeaderSize, 0)) return false;
    at = kIndexHeaderSize;
  }
  // One entry per poster tile, with consecutive numbers and the same name: page 5 with four tiles
  // is stored as 5, 6, 7 and 8. EntriesOf relies on such a run to find a tile's index.
  for (std::uint32_t t = 0; t < tiles; ++t) {
    std::uint8_t entry[kIndexEntrySize] = {};
    const std::uint32_t number = page + t;
    std::memcpy(entry, &number, 4);
    std::memcpy(entry + 4, &blank, 4);
    std::memcpy(entry + 8, name.data(), 2 * name.size());
    if (!WriteAll(s.index_fd, entry, sizeof entry, at)) return false;
    at += kIndexEntrySize;
  }
  return true;
}

// Answers 0 until a sheet is complete, then the number of the last page analysed. With four pages
// per sheet, three calls give 0 and the fourth gives the number. A count of 0 means that no job
// has been read yet.
std::uint32_t CountCall(JCPHandle& h) {
  if (h.pages_per_sheet == 0) return 0;
  if (++h.analysis_count < h.pages_per_sheet) return 0;
  h.analysis_count = 0;
  return h.last_page;
}

}  // namespace

// Closes a descriptor that is still open; removing the index file is the work of Free on the
// primary handle.
SharedState::~SharedState() {
  if (index_fd >= 0) close(index_fd);
}

// Only -1 to -4 divide a page; every other value means a single tile. The result is also the
// number of index entries written for each page file.
std::uint32_t PosterTiles(const JobConContext& job) {
  switch (job.Get<std::int32_t>(jr::kPosterDivision)) {
    case -1:
      return 4;
    case -2:
      return 9;
    case -3:
      return 16;
    case -4:
      return 2;
    default:
      return 1;
  }
}

// Its own inverse, so a second call restores the sheet.
void ExchangeSheetSize(JobConContext& job) {
  const auto w = job.Get<std::uint32_t>(jr::kSheetWidth), hgt = job.Get<std::uint32_t>(jr::kSheetHeight);
  job.Set<std::uint32_t>(jr::kSheetWidth, hgt);
  job.Set<std::uint32_t>(jr::kSheetHeight, w);
}

// The layout is a 4-byte head, the fixed job part, an extension and the settings bytes. The
// pointers in out lead into the caller's bytes and are valid only as long as those are; out is
// untouched on failure.
bool ParseSettingsRecord(const std::uint8_t* bytes, std::uint64_t available, SettingsRecordView* out) {
  if (!bytes || !out || available < 4 + kJobRecordFixed + 2) return false;
  if (bytes[0] != 17 && bytes[0] != 18) return false;
  const std::uint16_t settings = Field<std::uint16_t>(bytes, 2);
  const std::uint16_t extension = Field<std::uint16_t>(bytes, 4 + kJobRecordFixed);
  // The extension's length word counts its own two bytes, hence the minimum of 2.
  if (extension < 2 || extension > kJobExtensionMax) return false;
  const std::uint64_t job_bytes = kJobRecordFixed + extension;
  // Rounded up to a multiple of 4: 1001 becomes 1004, while 1004 stays. The padding must also lie
  // within the available bytes.
  const std::uint64_t length = (4 + job_bytes + settings + 3) & ~std::uint64_t{3};
  if (length > available) return false;
  out->kind = bytes[0];
  out->job_record = bytes + 4;
  out->job_bytes = static_cast<std::size_t>(job_bytes);
  out->settings = bytes + 4 + job_bytes;
  out->settings_bytes = settings;
  out->length = static_cast<std::size_t>(length);
  return true;
}

bool FindSettingsRecord(const std::uint8_t* stream, std::uint64_t available, SettingsRecordView* out) {
  std::uint64_t at = 0;
  while (at + 4 <= available) {
    const std::uint8_t kind = stream[at];
    if (kind == 17 || kind == 18) return ParseSettingsRecord(stream + at, available - at, out);
    // Kinds 19 to 22 are four-byte markers that may stand before the settings record. Another kind
    // ends the search, as its length is not known here.
    if (kind < 19 || kind > 22) return false;
    at += 4;
  }
  return false;
}

// The record must be readable up to the end of the path, which starts at byte 1560. The module at
// that path is not loaded until the first page file is analysed.
JCPHandle* Init(const std::uint8_t* init_record) {
  if (!init_record) return nullptr;
  std::unique_ptr<JCPHandle> h(new (std::nothrow) JCPHandle);
  if (!h) return nullptr;
  h->shared = std::make_shared<SharedState>();
  const auto* path = reinterpret_cast<const char16_t*>(init_record + kInitPathOffset);
  const std::size_t n = WideLength(path, kPathChars);
  // No terminator within 260 characters: the path is refused, not cut.
  if (n >= kPathChars) return nullptr;
  h->ui_path.assign(path, n);
  h->job = std::make_unique<JobConContext>();
  JobConContext& job = *h->job;
  job.page_heap = JobHeap::Create(680);
  job.node_heap = JobHeap::Create(4088);
  if (!job.page_heap || !job.node_heap) return nullptr;
  job.active_output = -1;
  // This flag makes PageData open files read-only with private views, and fixes RotationCode at 1.
  job.job_flags = kJfPreview;
  return h.release();
}

// The duplicate shares the index, locks, settings and modules but gets its own job context and
// heaps, and its render progress starts at zero. out is written only on success.
int Duplicate(JCPHandle* handle, JCPHandle** out) {
  if (!handle || !out || !handle->job) return 0;
  std::unique_ptr<JCPHandle> c(new (std::nothrow) JCPHandle);
  if (!c) return 0;
  c->settings_copy = handle->settings_copy;
  c->shared = handle->shared;
  // Bit 0 keeps Free on a duplicate from deleting the index that the primary handle still uses.
  c->flags = handle->flags | 1;
  c->analysis_count = handle->analysis_count;
  c->pages_per_sheet = handle->pages_per_sheet;
  c->last_page = handle->last_page;
  c->job_read = handle->job_read;
  c->ui_path = handle->ui_path;
  c->sheet_orientation = handle->sheet_orientation;
  std::copy(std::begin(handle->sheet_margins), std::end(handle->sheet_margins), c->sheet_margins);
  c->sheet_length = handle->sheet_length;
  c->job = std::make_unique<JobConContext>();
  JobConContext& from = *handle->job;
  JobConContext& job = *c->job;
  {
    // A measurement or render on the source handle may have its sheet size changed for the moment,
    // so the record is copied under the lock.
    std::lock_guard layout(handle->shared->layout_lock);
    job.record = from.record;
  }
  // A cancelled render on the source must not stop the duplicate's first one.
  job.job_flags = from.job_flags & ~kJfCancelled;
  job.job_options = from.job_options;
  // Points into the shared settings vector, which the duplicate keeps alive through its own
  // reference to the shared state.
  job.devmode = from.devmode;
  job.ui_margins = from.ui_margins;
  job.poster_tiles = from.poster_tiles;
  job.registration = from.registration;
  job.active_output = -1;
  job.page_heap = JobHeap::Create(680);
  job.node_heap = JobHeap::Create(4088);
  if (!job.page_heap || !job.node_heap) return 0;
  *out = c.release();
  return 1;
}

void Free(JCPHandle* handle) {
  if (!handle) return;
  std::unique_ptr<JCPHandle> h(handle);
  if (h->job) {
    for (auto& o : h->job->outputs) o.reset();
    for (auto& p : h->job->pages) p.reset();
  }
  // Only the primary removes the index. Duplicates may outlive it: they then see a descriptor of
  // -1, and ReadIndex gives them an empty list.
  if (!(h->flags & 1) && h->shared) {
    // The guard's scope must end before h is destroyed, since h may hold the last reference to the
    // state that contains the mutex.
    std::lock_guard lock(h->shared->file_lock);
    if (h->shared->index_fd >= 0) {
      close(h->shared->index_fd);
      h->shared->index_fd = -1;
      std::error_code ec;
      std::filesystem::remove(h->shared->index_path, ec);
    }
  }
}

// A null path adds no index entry but counts as a cell, an empty path adds a blank entry, and any
// other path is analysed as a page file. The result is that of CountCall, or 0 on failure, so a
// refused file does not advance the sheet's count.
std::uint32_t AnalyzePage(JCPHandle* handle, const char16_t* path) {
  if (!handle || !handle->job) return 0;
  JCPHandle& h = *handle;
  JobConContext& job = *h.job;
  if (path) {
    std::lock_guard lock(h.shared->file_lock);
    if (path[0] == 0) {
      // A blank entry is filed under the last page's number, so a real page must have come first.
      if (h.pages_per_sheet == 0) return 0;
      if (!AppendEntries(h, h.last_page, 1, u"", 1)) return 0;
    } else {
      const std::size_t n = WideLength(path, kPathChars);
      if (n >= kPathChars) return 0;
      const std::filesystem::path file = PathFromU16Path(path);
      std::error_code ec;
      const auto size = std::filesystem::file_size(file, ec);
      // The file must hold at least a whole head and be smaller than 4 GiB.
      if (ec || size >= (std::uint64_t{1} << 32) || size < kPageHeadSize) return 0;
      auto data = PageData::FromFiles(job, std::u16string(path, n));
      if (!data) return 0;
      const std::uint8_t* head = data->Head();
      if (!head) return 0;
      // The index names files of the first file's folder only.
      if ((h.flags & 2) && file.parent_path() != h.shared->folder) return 0;
      if (!(h.flags & 2)) {
        const std::filesystem::path folder = file.parent_path();
        if (folder.native().size() >= kPathChars) return 0;
        // Recorded before the first AppendEntries, because CreateIndex places the index file in
        // this folder.
        h.shared->folder = folder;
        std::memcpy(h.settings_copy.data(), head + kSettingsCopyOffset, kSettingsCopySize);
        h.flags |= 2;
      }
      const std::uint32_t page = Field<std::uint32_t>(head, kHeadPageNumber);
      // The job record comes from the first file that provides one; later files add only their
      // page numbers and names.
      if (!h.job_read) {
        if (!ReadJob(h, *data)) return 0;
        h.job_read = true;
      }
      h.last_page = page;
      // A page counts as blank when its file is nothing but a head and the job has layout bit 0x4.
      const bool blank = size == kPageHeadSize && (job.Get<std::uint16_t>(jr::kLayoutFlags) & 0x4);
      const std::u16string name = ToU16(file.filename().string());
      // Releases the views and descriptors. head points into them, so everything needed from it
      // has been taken by now.
      data.reset();
      if (!AppendEntries(h, page, blank ? 1 : 0, name, job.poster_tiles)) return 0;
    }
  } else if (h.pages_per_sheet == 0) {
    // A null path before any page file has nothing to count towards.
    return 0;
  }
  const std::uint32_t result = CountCall(h);
  const auto features = job.Get<std::uint32_t>(jr::kFeatureFlags);
  if ((features & 0x400000) || (features & 0x2000000) || (job.Get<std::uint32_t>(jr::kJobSwitches) & 0x1))
    FetchUiMargins(job);
  QueryDiscGeometry(h);
  return result;
}

// The caller holds the file lock. A missing index, a short header or an incomplete read gives an
// empty list, never a partial one.
std::vector<IndexEntry> ReadIndex(const SharedState& s) {
  std::vector<IndexEntry> entries;
  if (s.index_fd < 0) return entries;
  struct stat st {};
  if (fstat(s.index_fd, &st) != 0 || st.st_size < static_cast<off_t>(kIndexHeaderSize)) return entries;
  // The division drops an unfinished entry at the end: 32 + 72 + 10 bytes count as one entry.
  const std::size_t count = (static_cast<std::size_t>(st.st_size) - kIndexHeaderSize) / kIndexEntrySize;
  std::vector<std::uint8_t> bytes(count * kIndexEntrySize);
  if (!bytes.empty() &&
      pread(s.index_fd, bytes.data(), bytes.size(), kIndexHeaderSize) != static_cast<ssize_t>(bytes.size()))
    return entries;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* e = bytes.data() + i * kIndexEntrySize;
    IndexEntry entry;
    entry.page = Field<std::uint32_t>(e, 0);
    entry.blank = Field<std::uint32_t>(e, 4);
    char16_t name[kIndexNameChars];
    std::memcpy(name, e + 8, sizeof name);
    // The bound of 32 characters also covers a stored name without a terminator.
    entry.name.assign(name, WideLength(name, kIndexNameChars));
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Several entries may carry one page number, such as a page and the blank cells filed after it;
// they come back in file order. An unknown page gives an empty list and tile 0.
std::vector<IndexEntry> EntriesOf(const SharedState& s, std::uint32_t page, std::uint32_t* tile_of_first) {
  const std::vector<IndexEntry> all = ReadIndex(s);
  std::vector<IndexEntry> found;
  if (tile_of_first) *tile_of_first = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].page != page) continue;
    if (found.empty() && tile_of_first) {
      // Walks back while the name stays the same and the numbers fall by one. For entries 5, 6 and
      // 7 of one file, asking for page 7 steps back twice, so its tile is 2. Blank entries have no
      // name and never form a run.
      std::uint32_t t = 0;
      for (std::size_t k = i;
           k > 0 && !all[k - 1].name.empty() && all[k - 1].name == all[i].name && all[k - 1].page + 1 == all[k].page;
           --k)
        ++t;
      *tile_of_first = t;
    }
    found.push_back(all[i]);
  }
  return found;
}

}  // namespace zel::jc::preview
