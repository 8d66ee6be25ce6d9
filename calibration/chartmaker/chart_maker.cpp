/*
 * Checks a chart request, reads its gradation and settings, composes the page and has it rendered
 * to the output path. QueryChartNum only counts pages and never touches the TIFF library. The two
 * chart calls check their arguments first and do the rest inside WithTiffLibrary, so rendering in
 * one thread waits for another. Readings of texts in memory are shared between calls through two
 * static LastRead caches, each with its own lock. Exceptions end as result codes at the outer
 * calls.
 */
#include "calibration/chartmaker/chart_maker.h"

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "calibration/chartmaker/chart_id.h"
#include "calibration/chartmaker/chart_layout.h"
#include "calibration/chartmaker/make_tiff.h"
#include "calibration/chartmaker/tiff_binding.h"
#include "calibration/datafiles/grad_file.h"
#include "calibration/datafiles/printer_base_info.h"
#include "calibration/datafiles/tiff_settings.h"

namespace zel::chart {
namespace {

constexpr int kUnexpected = -1;
constexpr int kResultNoMemory = -2;
constexpr int kBad = -3;
constexpr int kBadValues = -5;
constexpr int kBadSettings = -8;
constexpr int kNoLibrary = -10;
constexpr size_t kMaxPath = 1023;

size_t Length(const char16_t* s, size_t cap) {
  size_t n = 0;
  while (n < cap && s[n] != 0) ++n;
  return n;
}

// Kind 0 is a block of bytes with a length, which must be positive as a signed 32-bit number; for
// any other kind data is read as a terminated path that may not be empty.
bool ValidRef(const NCBDataRef* ref) {
  if (ref == nullptr || ref->data == nullptr) return false;
  if (ref->kind == 0) return static_cast<int32_t>(ref->length) > 0;
  return static_cast<const char16_t*>(ref->data)[0] != 0;
}

// PathOf casts without looking at the kind, so references used as paths have to pass this check
// first.
bool ValidPathRef(const NCBDataRef* ref) { return ValidRef(ref) && ref->kind != 0; }

const char16_t* PathOf(const NCBDataRef& ref) { return static_cast<const char16_t*>(ref.data); }

// The request fields both chart calls check.
bool FieldsOk(const NCBChartRequest& r, const char16_t* output_path) {
  // InfoText may be empty but not null. output_path is dereferenced here, so callers test it for
  // null beforehand.
  return r.PrinterSerial[0] != 0 && r.PresetId[0] != 0 && r.InfoText != nullptr && r.ChartInfo.DeviceName[0] != 0 &&
         output_path[0] != 0;
}

// A settings file with everything a page needs read completely.
bool PageSettingsOk(const ChartSettings& s) {
  // The test of patch.Num also protects the page count, which divides by it.
  return s.Complete(CTiffSettings::kPatch) && s.Complete(CTiffSettings::kIDPatch) &&
         s.Complete(CTiffSettings::kText) && s.Complete(CTiffSettings::kIDText) && s.patch.Num > 0;
}

// The gradation file's sets in the ink order of the chart type.
struct Gradation {
  int32_t sets = 0;
  int32_t inks = 0;
  std::vector<int32_t> values;
  // Points into values, one pointer per set. A copied Gradation would still point into the block
  // of its source, so it is filled in place and shared by pointer.
  std::vector<int32_t*> rows;
};

// Without want_values it stops at the two counts and leaves values and rows empty, which is enough
// for counting pages.
int LoadGradation(const NCBDataRef* ref, const CPrinterBaseInfo& info, uint16_t chart_type, Gradation* out,
                  bool want_values) {
  char16_t names[CPrinterBaseInfo::kInkNameChars] = {};
  int code = info.GetInkNames(names, CPrinterBaseInfo::kInkNameChars, chart_type);
  if (code != 0) return code;
  CGradFile grad;
  if (grad.Read(ref, names) != 0) return kBadValues;
  GradHeader header{};
  if (grad.GetHeader(&header) != 0 || header.sets <= 0 || header.ink_number <= 0) return kBadValues;
  // The page arithmetic counts in 16 bits.
  if (header.sets > 65535) return kBadValues;
  out->sets = header.sets;
  out->inks = header.ink_number;
  if (!want_values) return 0;
  // The rows are laid out with the file's ink count, so it has to agree with the printer's count
  // for this chart type before any value is read.
  if (out->inks != info.GetInkCount(chart_type)) return kBad;
  out->values.assign(size_t(out->sets) * out->inks, 0);
  out->rows.resize(size_t(out->sets));
  for (int32_t r = 0; r < out->sets; ++r) out->rows[r] = out->values.data() + size_t(r) * out->inks;
  if (grad.GetDataInt(out->rows.data()) != 0) return kBadValues;
  return 0;
}

// What was last read from texts in memory, kept by each text's bytes and a
// key of the reading: the page count and every page of a chart read the
// same gradation and settings texts. Texts in files are read every time.
template <typename T>
class LastRead {
 public:
  // Returns a shared pointer, so a caller keeps its reading even if another thread replaces the
  // entry meanwhile. If read throws, nothing is stored.
  std::shared_ptr<const T> Get(const NCBDataRef* ref, std::uint32_t key,
                               const std::function<std::shared_ptr<const T>()>& read) {
    if (ref == nullptr || ref->kind != 0 || ref->data == nullptr) return read();
    const std::string_view bytes(static_cast<const char*>(ref->data), ref->length);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const Entry& e : entries_)
        if (e.value && e.key == key && e.bytes == bytes) return e.value;
    }
    // Reading happens outside the lock, so a slow text does not hold up other callers. Two threads
    // that miss on the same text both read it, and each fills an entry.
    std::shared_ptr<const T> value = read();
    std::lock_guard<std::mutex> lock(mutex_);
    // The entry read longest ago makes way.
    Entry& e = entries_[next_];
    // The entries are used in a ring: the fifth reading stored replaces the first. A hit does not
    // move an entry back in the order.
    next_ = (next_ + 1) % kEntries;
    // The bytes are copied because the caller's buffer need not outlive the call.
    e.bytes.assign(bytes);
    e.key = key;
    e.value = value;
    return value;
  }

 private:
  static constexpr std::size_t kEntries = 4;
  struct Entry {
    std::string bytes;
    std::uint32_t key = 0;
    std::shared_ptr<const T> value;
  };
  std::mutex mutex_;
  Entry entries_[kEntries];
  std::size_t next_ = 0;
};

// The code is kept with the data, so a text in memory that failed once gives the same code again
// without being parsed.
struct ReadGradation {
  int code = 0;
  Gradation grad;
};

// LoadGradation on the ink names of CHeronPBInfo, once for the same text.
std::shared_ptr<const ReadGradation> HeronGradation(const NCBDataRef* ref, const CPrinterBaseInfo& info,
                                                    uint16_t chart_type, bool want_values) {
  static LastRead<ReadGradation> last;
  // The flag is part of the key because a reading for the counts alone has no rows: chart type 3
  // uses key 6 without values and 7 with them. info is not in the key, so each caller has to pass
  // the same printer data.
  return last.Get(ref, chart_type * 2u + (want_values ? 1 : 0), [&] {
    auto r = std::make_shared<ReadGradation>();
    r->code = LoadGradation(ref, info, chart_type, &r->grad, want_values);
    return r;
  });
}

struct ReadSettings {
  int code = 0;
  ChartSettings settings;
};

// CTiffSettings::Load, once for the same text and chart type; what is kept
// holds none of the text.
std::shared_ptr<const ReadSettings> LoadSettings(const NCBDataRef* ref, uint16_t chart_type) {
  static LastRead<ReadSettings> last;
  return last.Get(ref, chart_type, [&] {
    CTiffSettings s(chart_type);
    const int code = s.Load(ref);
    // The settings are copied even when Load fails; callers have to look at the code before using
    // them.
    return std::make_shared<const ReadSettings>(ReadSettings{code, ChartSettings(s)});
  });
}

int FillJob(const NCBChartRequest& request, const char16_t* output_path, ChartImageJob& job) {
  const char16_t* in = PathOf(request.BaseChartRef);
  // Counting stops at 1024, so a longer path is recognised without reading on. 1023 characters are
  // the most that fit the job's buffers with their terminator.
  const size_t in_len = Length(in, kMaxPath + 1);
  const size_t out_len = Length(output_path, kMaxPath + 1);
  if (in_len > kMaxPath || out_len > kMaxPath) return kBad;
  std::copy(in, in + in_len, job.input_path);
  job.input_path[in_len] = 0;
  std::copy(output_path, output_path + out_len, job.output_path);
  job.output_path[out_len] = 0;
  job.enlarge_x = job.enlarge_y = 1;
  job.canvas_growth = 0;
  return 0;
}

// Binds the TIFF library, runs the rendering part and releases the library,
// all under the binding lock.
template <typename F>
int WithTiffLibrary(const NCBChartRequest& request, F&& render) {
  // Held from binding to release, so no other chart call can rebind or release the library while
  // this one draws.
  std::lock_guard<std::mutex> lock(TiffBindingLock());
  const size_t len = Length(PathOf(request.TiffLibraryRef), kMaxPath + 1);
  int code;
  if (len > kMaxPath) {
    code = kBad;
  } else if (!BindTiffLibrary(PathOf(request.TiffLibraryRef))) {
    code = kNoLibrary;
  } else {
    // Exceptions are caught here rather than in the callers so that the release below still runs.
    try {
      code = render();
    } catch (const std::bad_alloc&) {
      code = kResultNoMemory;
    } catch (...) {
      code = kUnexpected;
    }
  }
  // Reached in every case, also after a binding that failed or was not tried.
  ReleaseTiffLibrary();
  return code;
}

int RenderJob(ChartImageJob& job) {
  CNCBMakeTiff maker;
  return ResultOfRenderCode(maker.Render(job));
}

}  // namespace

// Folds the renderer's codes into the result codes of the chart calls; a code without a rule of
// its own becomes -1. kNoMemory is the renderer's constant, kResultNoMemory the one callers see.
int ResultOfRenderCode(int code) {
  if (code == 0) return 0;
  if (code == 1 || code == 27) return kBad;
  if (code == 2) return -7;
  if (code >= 3 && code <= 20) return -6;
  if (code == kNoMemory) return kResultNoMemory;
  return kUnexpected;
}

int QueryChartNum(const NCBDataRef* gradation, const NCBDataRef* settings_ref, int* pages) {
  try {
    if (gradation == nullptr || settings_ref == nullptr || pages == nullptr) return kBad;
    if (!ValidRef(gradation) || !ValidRef(settings_ref)) return kBad;
    auto info = std::make_unique<CHeronPBInfo>();
    const auto read = HeronGradation(gradation, *info, 0, false);
    if (read->code != 0) return read->code;
    const Gradation& grad = read->grad;
    const auto loaded = LoadSettings(settings_ref, 0);
    const ChartSettings& settings = loaded->settings;
    // Bad settings give -5 here, whereas the chart calls report them as -8.
    if (loaded->code != 0 || !PageSettingsOk(settings)) return kBadValues;
    // A started page counts as a whole one: 250 sets at 96 a page make 2 full pages and a third
    // with 58. The output is written only on success.
    const int32_t per_page = settings.patch.Num;
    *pages = grad.sets / per_page + (grad.sets % per_page != 0 ? 1 : 0);
    return 0;
  } catch (const std::bad_alloc&) {
    return kResultNoMemory;
  } catch (...) {
    return kUnexpected;
  }
}

int MakeChart(const NCBChartRequest* request, const char16_t* output_path) {
  try {
    auto info = std::make_unique<CHeronPBInfo>();
    if (request == nullptr || output_path == nullptr) return kBad;
    const NCBChartRequest& r = *request;
    if (!ValidRef(&r.TiffSettingsRef) || !ValidRef(&r.GradationRef) || !ValidPathRef(&r.BaseChartRef) ||
        !ValidPathRef(&r.TiffLibraryRef))
      return kBad;
    if (!FieldsOk(r, output_path) || r.ChartInfo.Copies < 1 || r.ChartInfo.Copies > 10) return kBad;
    char16_t chart_code[kIdChars] = {};
    ChartIdentification id;
    // Runs before the library is bound, so a request without a usable identification fails without
    // taking the lock. The order is fixed, as each step works on the result of the one before.
    if (info->MakeCode(&r.ChartInfo, chart_code, kIdChars) != 0 || ComposeIdentification(chart_code, r, &id) != 0 ||
        PackIdentification(&id) != 0)
      return kBad;
    const uint16_t chart_type = r.ChartInfo.ChartType;
    return WithTiffLibrary(r, [&]() -> int {
      ChartImageJob job;
      const auto read = HeronGradation(&r.GradationRef, *info, chart_type, true);
      int code = read->code;
      if (code != 0) return code;
      const Gradation& grad = read->grad;
      const auto loaded = LoadSettings(&r.TiffSettingsRef, chart_type);
      const ChartSettings& settings = loaded->settings;
      if (loaded->code != 0 || !PageSettingsOk(settings)) return kBadSettings;
      const int32_t per_page = settings.patch.Num;
      const int32_t pages = grad.sets / per_page + (grad.sets % per_page != 0 ? 1 : 0);
      // Multiplied in 64 bits, since the page count of a long gradation times the copies can pass
      // the 16 bits of a page number.
      if (int64_t(pages) * r.ChartInfo.Copies > 65535) return kBadValues;
      if (r.ChartInfo.PageNumber > pages * r.ChartInfo.Copies) return kBadValues;
      // Page numbers run on through the copies. With 3 pages and 2 copies, page 4 has index (4 -
      // 1) % 3 = 0, the first page of the second copy.
      const int32_t index = (r.ChartInfo.PageNumber - 1) % pages;
      int32_t count = per_page;
      if (index == pages - 1 && grad.sets % per_page != 0) count = grad.sets % per_page;
      // Skips the sets of the pages before: with 250 sets at 96 a page, index 2 starts at row 192
      // and takes the remaining 58.
      code = ComposeCalibrationPage(r, grad.rows.data() + size_t(index) * per_page, settings, id,
                                    static_cast<uint16_t>(grad.inks), count, job.items);
      if (code != 0) return code;
      code = FillJob(r, output_path, job);
      if (code != 0) return code;
      return RenderJob(job);
    });
  } catch (const std::bad_alloc&) {
    return kResultNoMemory;
  } catch (...) {
    return kUnexpected;
  }
}

// Needs no gradation, identification or copy count, so those parts of the request are not checked.
int MakeGrayChart(const NCBChartRequest* request, const char16_t* output_path) {
  try {
    auto info = std::make_unique<CHeronPBInfo>();
    if (request == nullptr || output_path == nullptr) return kBad;
    const NCBChartRequest& r = *request;
    if (!ValidRef(&r.TiffSettingsRef) || !ValidPathRef(&r.BaseChartRef) || !ValidPathRef(&r.TiffLibraryRef))
      return kBad;
    if (!FieldsOk(r, output_path)) return kBad;
    return WithTiffLibrary(r, [&]() -> int {
      ChartImageJob job;
      const auto loaded = LoadSettings(&r.TiffSettingsRef, r.ChartInfo.ChartType);
      const ChartSettings& settings = loaded->settings;
      if (loaded->code != 0 || !settings.Complete(CTiffSettings::kText)) return kBadSettings;
      // Only the text section has to be complete. The text is added with three values, whatever
      // the chart type.
      int code = AddText(r.InfoText, &settings.text, settings.chart.Unit, 3, job.items);
      if (code != 0) return code;
      code = FillJob(r, output_path, job);
      if (code != 0) return code;
      return RenderJob(job);
    });
  } catch (const std::bad_alloc&) {
    return kResultNoMemory;
  } catch (...) {
    return kUnexpected;
  }
}

}  // namespace zel::chart
