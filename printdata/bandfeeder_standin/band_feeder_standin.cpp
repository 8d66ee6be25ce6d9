// A band-output library that stands in for BandFeeder: it keeps the job and
// page records and the bands it is given and writes, per page, a job stream
// the printer reads as one page: a page text that lists the page's record
// fields and its bands, then FF. No halftoning, no raster data.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "printdata/bandfeeder/band_records.h"

namespace {

constexpr std::int32_t kOutputFailed = -15;

struct BandEntry {
  std::uint16_t number;
  BandRect band;
  BandRect clip;
};

// Created by ZEL_QM_InitJob and deleted by ZEL_QM_DestroyJob. It holds copies of the caller's
// records with their pointers cleared, so only the output callback and its parameter still refer
// to the caller's side. ZEL_QM_InitPage resets the band list, line count, digest and numbering
// flag for each page, while pages counts on through the job.
struct StandinJob {
  PRTSTRUCT3 record{};
  ML_INFOSTRUCT info{};
  bool has_info = false;
  BandOutputCallback output = nullptr;
  void* param = nullptr;
  std::uint32_t job_number = 0;
  std::uint32_t pages = 0;
  bool page_open = false;
  HTSTRUCT3 page{};
  ML_PAGEINFOSTRUCT page_info{};
  bool has_page_info = false;
  std::vector<std::string> cvp_lines;
  std::vector<BandEntry> bands;
  std::uint64_t lines = 0;
  std::uint64_t digest = 1469598103934665603ull;  // FNV-1a over the clipped pixels
  bool numbering_ok = true;
  std::uint32_t end_sheet = 1;  // as the page-end record said
};

std::uint32_t g_jobs = 0;  // jobs opened in this process

void Append(std::string* out, const char* format, ...) {
  char buf[256];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  // vsnprintf returns the length it wanted, which can exceed the buffer; the cap keeps the copy to
  // the 255 characters really written.
  if (n > 0) out->append(buf, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1));
}

bool Emit(StandinJob* job, const std::string& bytes) {
  // Without a callback the bytes are dropped and the page still counts as written. With one, a
  // return of 0 means the output was refused.
  if (!job->output) return true;
  return job->output(job->param, bytes.data(), static_cast<std::uint32_t>(bytes.size())) != 0;
}

std::string PageText(const StandinJob& job) {
  const PRTSTRUCT3& r = job.record;
  const HTSTRUCT3& h = job.page;
  std::string t;
  Append(&t, "job=%u page=%u", job.job_number, job.pages);
  Append(&t, " src_format=%d prt_format=%d src_res=%dx%d prt_res=%dx%d", r.src_format, r.prt_format,
         r.src_resolution.x, r.src_resolution.y, r.prt_resolution.x, r.prt_resolution.y);
  Append(&t, " paper=%dx%d area=%dx%d media=%d mw=%u ex_option=0x%x bin=%d out_tray=%d", r.src_paper_size.x,
         r.src_paper_size.y, r.src_print_area.x, r.src_print_area.y, r.media_type, r.mw_type, r.ex_option, r.bin_ID,
         r.out_tray_ID);
  if (job.has_info)
    Append(&t, " cvp_exec=%d cut_length=%d job_sorter=%d", job.info.cvp_exec_flag, job.info.cut_image_length,
           job.info.next_sorter_tray_num);
  Append(&t, " color_correction=%d halftone=%d brightness=%d contrast=%d saturation=%d rgb=%d,%d,%d gamma=%d",
         h.color_correction, h.halftone_type, h.brightness, h.contrast, h.saturation, h.r_strength, h.g_strength,
         h.b_strength, h.gamma);
  if (job.has_page_info)
    Append(&t, " page_length=%d sorter=%d", job.page_info.page_length, job.page_info.next_sorter_tray_num);
  for (std::size_t i = 0; i < job.cvp_lines.size(); ++i) {
    Append(&t, " cvp%zu=", i + 1);
    // Written as hex so that spaces or control bytes in the data cannot be taken for parts of the
    // field list. Appending byte by byte also keeps long lines clear of Append's buffer limit.
    for (unsigned char c : job.cvp_lines[i]) Append(&t, "%02x", c);
  }
  std::int32_t bottom = 0;
  // The lowest line reached, from the band's place on the page plus the clip's height: a band at
  // top 1024 with a clip from 0 to 76 gives 1100.
  for (const BandEntry& b : job.bands) bottom = std::max(bottom, b.band.top + (b.clip.bottom - b.clip.top));
  Append(&t, " end_sheet=%u", job.end_sheet);
  Append(&t, " bands=%zu numbering=%s lines=%llu bottom=%d digest=%016llx", job.bands.size(),
         job.numbering_ok ? "ok" : "broken", static_cast<unsigned long long>(job.lines), bottom,
         static_cast<unsigned long long>(job.digest));
  return t;
}

std::string PageStream(const std::string& text) {
  std::string s = "\x1b(b";
  // The length counts the 01 byte as well as the text and is sent low byte first: 300 characters
  // give 301, sent as 2D 01. Two bytes hold at most 65535, so text beyond 65534 characters is cut.
  // The closing FF is not counted.
  std::size_t len = std::min<std::size_t>(text.size() + 1, 0xFFFF);
  s.push_back(static_cast<char>(len & 0xFF));
  s.push_back(static_cast<char>(len >> 8));
  s.push_back('\x01');
  s.append(text, 0, len - 1);
  s.push_back('\x0c');
  return s;
}

std::int32_t EndPage(StandinJob* job) {
  // Closed before the output is tried, so a refused page is not sent a second time by
  // ZEL_QM_DestroyJob.
  job->page_open = false;
  return Emit(job, PageStream(PageText(*job))) ? 0 : kOutputFailed;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t ZEL_QM_InitJob(void** out, const PRTSTRUCT3* record,
                                                                    const OPTSTRUCT* options) {
  if (!out) return kBandUnreadable;
  *out = nullptr;
  if (!record || record->version == 0 || !options) return kBandUnreadable;
  auto* job = new (std::nothrow) StandinJob;
  if (!job) return kBandNoMemory;
  job->record = *record;
  // The struct copy is shallow and these pointers lead to the caller's memory, so they are
  // cleared. The info record is copied below through the caller's record, which still has its
  // pointer.
  job->record.lpBRSData = nullptr;
  job->record.lpML_InfoStruct = nullptr;
  if (record->lpML_InfoStruct) {
    job->info = *record->lpML_InfoStruct;
    job->has_info = true;
  }
  job->output = options->lpfnOutput;
  job->param = options->hParam;
  job->job_number = ++g_jobs;
  *out = job;
  return 0;
}

__attribute__((visibility("default"))) std::int32_t ZEL_QM_InitPage(void* handle, const HTSTRUCT3* record) {
  // The record is checked before the handle, so a call with both null returns kBandUnreadable
  // rather than kBandNullJob.
  if (!record || record->version == 0) return kBandUnreadable;
  auto* job = static_cast<StandinJob*>(handle);
  if (!job) return kBandNullJob;
  if (job->page_open) return kBandWrongState;
  job->page = *record;
  job->page.lpML_PageInfoStruct = nullptr;
  job->page.lpSMBCalibrate_Tbl = nullptr;
  job->has_page_info = record->lpML_PageInfoStruct != nullptr;
  job->page_info = job->has_page_info ? *record->lpML_PageInfoStruct : ML_PAGEINFOSTRUCT{};
  job->cvp_lines.clear();
  // The strings are copied while the caller's pointers are still at hand; lpCvpData is cleared
  // just after. Lengths come from data_length, so zero bytes inside a string are kept, and a null
  // string becomes an empty line so that later ones keep their numbers.
  if (job->has_page_info && job->page_info.lpCvpData) {
    const CVPDATA& cvp = *job->page_info.lpCvpData;
    for (std::int32_t i = 0; i < cvp.data_num && cvp.data_length && cvp.lpszCvpString; ++i)
      job->cvp_lines.emplace_back(cvp.lpszCvpString[i] ? cvp.lpszCvpString[i] : "",
                                  cvp.lpszCvpString[i] ? cvp.data_length[i] : 0);
  }
  job->page_info.lpCvpData = nullptr;
  job->bands.clear();
  job->lines = 0;
  job->digest = 1469598103934665603ull;
  job->numbering_ok = true;
  job->page_open = true;
  ++job->pages;
  return 0;
}

__attribute__((visibility("default"))) std::int32_t ZEL_QM_BandOut(void* handle, const BandRect* clip,
                                                                    const BandBitmap* bitmap, const BandBitmap*,
                                                                    const BandRect* band, const BandNumber* number) {
  auto* job = static_cast<StandinJob*>(handle);
  if (!job) return kBandNullJob;
  if (!clip || !band || !bitmap || !number) return kBandUnreadable;
  // An empty clip succeeds without being recorded, even when no page is open, and takes no number
  // in the sequence checked below.
  if (clip->right == clip->left || (clip->right == 0 && clip->bottom == 0)) return 0;
  if (!job->page_open) return kBandWrongState;
  // The expected number is the count of bands recorded so far: 0 for the first, then 1, 2 and so
  // on. One mismatch marks the whole page as broken, but its bands are still taken.
  if (number->band != job->bands.size()) job->numbering_ok = false;
  job->bands.push_back({number->band, *band, *clip});
  if (clip->bottom > clip->top && bitmap->bits && bitmap->bytes_per_line > 0) {
    job->lines += static_cast<std::uint64_t>(clip->bottom - clip->top);
    // The clip picks rows only; each row is digested over its full bytes_per_line, with any
    // padding and the columns beside the clip. The digest runs on from band to band, so 600 rows
    // sent as 512 and 88 give the same value as one band of 600 with the same row bytes.
    const std::uint8_t* p = bitmap->bits + static_cast<std::size_t>(clip->top) * bitmap->bytes_per_line;
    std::size_t n = static_cast<std::size_t>(clip->bottom - clip->top) * bitmap->bytes_per_line;
    for (std::size_t i = 0; i < n; ++i) job->digest = (job->digest ^ p[i]) * 1099511628211ull;
  }
  return 0;
}

__attribute__((visibility("default"))) std::int32_t ZEL_QM_TerminatePage(void* handle, const PageEndRecord* end) {
  auto* job = static_cast<StandinJob*>(handle);
  if (!job) return kBandNullJob;
  if (!job->page_open) return kBandWrongState;
  // A missing end record counts as end_sheet 1.
  job->end_sheet = end ? end->bEndSheet : 1;
  return EndPage(job);
}

__attribute__((visibility("default"))) std::int32_t ZEL_QM_DestroyJob(void* handle) {
  auto* job = static_cast<StandinJob*>(handle);
  if (!job) return kBandNullJob;
  // A page still open is written out first. The job is deleted even if that output is refused, so
  // the handle must not be used again whatever this returns.
  std::int32_t rc = job->page_open ? EndPage(job) : 0;
  delete job;
  return rc;
}

}  // extern "C"
