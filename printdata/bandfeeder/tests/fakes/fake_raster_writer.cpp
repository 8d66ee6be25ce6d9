// A raster library for BandFeeder's tests: every call writes a short text
// through the caller's write service, so the job stream shows the calls
// and their arguments. "<P start colours>" at a page start, "<D first count
// byte>" per band (byte: the first byte of the first plane), "<E>" with the
// end-of-unit flag at a page end.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/module_loader.h"
#include "printdata/rasterwriter/raster_writer.h"

namespace {

// The job handle handed out is a pointer to this struct. Services, mode and format are copied at
// job start, so the caller's structs may go away afterwards, but what writeContext points to must
// last as long as the job writes.
struct FakeJob {
  RstrServices services;
  RstrJobMode mode;
  RstrPageFormat format;
  std::int8_t head_adjust;
  // Set by a page start and cleared by a page end; a band outside that span gets 54, a page end
  // 53.
  bool page_open = false;
};

// The write service reports success as non-zero, the library's calls as 0, so the result is turned
// round here and a failed write becomes 317.
std::int32_t Put(FakeJob* job, const std::string& text, std::int32_t flag) {
  return job->services.write(job->services.writeContext, text.data(), static_cast<std::int32_t>(text.size()), flag)
             ? 0
             : 317;
}

}  // namespace

extern "C" {

ZEL_EXPORT std::int32_t FakeStartJob(RstrJob* out, const RstrJobMode* mode, const RstrPageFormat* format,
                                     const RstrJobOptions* options, std::int16_t* geometry,
                                     const RstrServices* services) {
  if (!services) return 4;
  if (!out || !mode || !format || !options || !geometry || !options->colourAdjust) return 7;
  if (format->bytesPerLine <= 0 || format->pageLines <= 0) return 9;
  auto* job = new (std::nothrow) FakeJob{*services, *mode, *format, static_cast<std::int8_t>(options->headAdjust)};
  if (!job) return 31;
  // Reached only when nothing failed, so on an error neither the geometry nor the handle is
  // written. The caller's array needs room for two values.
  geometry[0] = 180;
  geometry[1] = 0;
  *out = job;
  return 0;
}

// Writes nothing, even with a page still open; a null handle is harmless, as delete ignores it.
ZEL_EXPORT void FakeEndJob(RstrJob handle) { delete static_cast<FakeJob*>(handle); }

ZEL_EXPORT std::int32_t FakeStartPage(RstrJob handle, std::int32_t start, const std::uint8_t* colours) {
  auto* job = static_cast<FakeJob*>(handle);
  if (!job) return 1;
  if (start < 0 || !colours) return 11;
  job->page_open = true;
  std::string text = "<P " + std::to_string(start) + " mode " + std::to_string(job->mode.modeNumber) + "/" +
                     std::to_string(job->mode.jobKind) + " lines " + std::to_string(job->format.pageLines) +
                     " bytes " + std::to_string(job->format.bytesPerLine) + " colours";
  // The caller's array must hold colourCount entries; codes 1, 2, 3 end the text with "colours 1 2
  // 3>".
  for (int i = 0; i < job->format.colourCount; ++i) text += " " + std::to_string(colours[i]);
  return Put(job, text + ">", 0);
}

ZEL_EXPORT std::int32_t FakeEndPage(RstrJob handle) {
  auto* job = static_cast<FakeJob*>(handle);
  if (!job) return 2;
  if (!job->page_open) return 53;
  // Cleared before the write, so the page counts as ended even when Put returns 317.
  job->page_open = false;
  return Put(job, "<E>", 1);
}

ZEL_EXPORT std::int32_t FakeDrawData(RstrJob handle, const RstrBand* band) {
  auto* job = static_cast<FakeJob*>(handle);
  if (!job) return 3;
  if (!job->page_open) return 54;
  if (!band) return 13;
  if (!band->lines || band->lineCount < 1 || band->lineCount > 2) return 14;
  std::string text = "<D " + std::to_string(band->firstLine) + " " + std::to_string(band->lineCount);
  for (int i = 0; i < band->lineCount; ++i) {
    char b[8];
    // Two bytes per line, the second one planeStride further on: 0x80 and 0x81 give " 8081", six
    // characters with the terminator.
    std::snprintf(b, sizeof b, " %02x%02x", band->lines[i][0], band->lines[i][band->planeStride]);
    text += b;
  }
  return Put(job, text + ">", 0);
}

ZEL_EXPORT std::int32_t FakeGetMemorySize(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
  return 0;
}

// Frees the handle just as FakeEndJob does, so a job may go to only one of the two.
ZEL_EXPORT void FakeAbortJob(RstrJob handle) { delete static_cast<FakeJob*>(handle); }

ZEL_EXPORT std::int32_t FakeGetValue(RstrJob handle, std::int32_t, RstrValues* out) {
  if (!handle || !out) return 22;
  std::memset(out, 0, sizeof *out);
  return 0;
}

ZEL_EXPORT std::int32_t FakeChangeSpecification(RstrJob, RstrPassReport*, std::int32_t, std::int32_t) { return 70; }

// A const at namespace scope has internal linkage by default; extern makes the table visible
// outside the library.
ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {
    {501, "RSTR_StartJob", reinterpret_cast<void*>(&FakeStartJob)},
    {502, "RSTR_EndJob", reinterpret_cast<void*>(&FakeEndJob)},
    {503, "RSTR_StartPage", reinterpret_cast<void*>(&FakeStartPage)},
    {504, "RSTR_EndPage", reinterpret_cast<void*>(&FakeEndPage)},
    {505, "RSTR_DrawData", reinterpret_cast<void*>(&FakeDrawData)},
    {506, "RSTR_GetMemorySize", reinterpret_cast<void*>(&FakeGetMemorySize)},
    {507, "RSTR_AbortJob", reinterpret_cast<void*>(&FakeAbortJob)},
    {508, "RSTR_GetValue", reinterpret_cast<void*>(&FakeGetValue)},
    {509, "_RSTR_ChangeSpecification@16", reinterpret_cast<void*>(&FakeChangeSpecification)},
    {0, nullptr, nullptr},
};

}  // extern "C"
