// The library's exports, bound by ordinal through its ordinal table.
#include "printdata/rasterwriter/raster_writer.h"

#include <new>

#include "platform/module_loader.h"
#include "printdata/rasterwriter/job.h"

using zel::rstr::Job;
using zel::rstr::RstrError;

namespace {

// The handle is the Job pointer that RSTR_StartJob stored; a null handle stays null, so the
// exports can test it before or after the cast.
Job* AsJob(RstrJob handle) { return static_cast<Job*>(handle); }

// Planning may need memory of the C++ heap; running out fails the call with
// an allocation code and the state a failure of that call leaves.
template <typename F>
std::int32_t Guard(Job* job, int failed_state, F&& call) {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    // The state decides how the job can be closed: kJobFailed is accepted by RSTR_EndJob, while
    // after kPageFailed it takes RSTR_AbortJob, which ends the page first.
    job->state = failed_state;
    return 28;
  }
}

// The job sits in a block from the caller's allocate, so delete would hand it to the wrong heap.
// The free function is fetched first because the job can't be asked once its destructor has run.
void Destroy(Job* job) {
  auto free_fn = job->Services().free;
  job->~Job();
  free_fn(job);
}

// The order of the tests fixes which code wins: null arguments 7, ranges 9, colour adjustment 10,
// then no service table 4 and a missing service 6. A planning-only job (flag bit 2) needs neither
// a row size nor the output and blank-scan services.
int Validate(const RstrJobMode* mode, const RstrPageFormat* format, const RstrJobOptions* options,
             const std::int16_t* geometry, const RstrServices* s) {
  if (!mode || !format || !options || !geometry || !options->colourAdjust) return 7;
  const bool planning = (options->flags & 4) != 0;
  // Narrowed before the range test, so 0x10004 counts as 4 colours and 0x8000 turns negative and
  // is refused.
  const auto colours = static_cast<std::int16_t>(format->colourCount);
  const auto adjust = static_cast<std::int16_t>(options->headAdjust);
  if (mode->jobKind < 0 || mode->jobKind > 4 || format->pageLines <= 0 || colours < 1 || colours > 20 ||
      adjust < -128 || adjust > 127 || (!planning && format->bytesPerLine <= 0))
    return 9;
  for (int c = 0; c < colours; ++c)
    if (options->colourAdjust[c] < -16 || options->colourAdjust[c] > 16) return 10;
  if (!s) return 4;
  if (!s->allocate || !s->free || !s->copy || !s->fill || !s->loadResource || !s->releaseResource) return 6;
  if (!planning && (!s->resize || !s->move || !s->leadingBlank || !s->trailingBlank || !s->write)) return 6;
  return 0;
}

}  // namespace

extern "C" {

// The handle and geometry are written on success alone. Code 31 means that the allocate service
// returned null, 26 that the C++ heap ran out during construction or Build.
ZEL_EXPORT std::int32_t RSTR_StartJob(RstrJob* handle, const RstrJobMode* mode, const RstrPageFormat* format,
                                      const RstrJobOptions* options, std::int16_t* geometry,
                                      const RstrServices* services) {
  if (!handle) return 7;
  if (int rc = Validate(mode, format, options, geometry, services)) return rc;
  void* block = services->allocate(sizeof(Job));
  if (!block) return 31;
  services->fill(block, 0, sizeof(Job));
  // Stays null until the constructor has finished, which tells the handlers below how much to
  // undo: if the constructor throws, the language has already unwound its members and just the
  // block is freed; if Build throws, the whole job is destroyed.
  Job* job = nullptr;
  try {
    job = new (block) Job(*mode, *format, *options, *services);
    // Build fills a local pair, so a throw leaves the caller's geometry as it was.
    std::int16_t values[2] = {0, 0};
    job->Build(values);
    geometry[0] = values[0];
    geometry[1] = values[1];
    *handle = job;
    return 0;
  } catch (const RstrError& e) {
    if (job) Destroy(job); else services->free(block);
    return e.code;
  } catch (const std::bad_alloc&) {
    if (job) Destroy(job); else services->free(block);
    return 26;
  }
}

// In another state the call returns without freeing anything and without telling the caller; the
// handle then stays valid for RSTR_AbortJob.
ZEL_EXPORT void RSTR_EndJob(RstrJob handle) {
  Job* job = AsJob(handle);
  if (!job || (job->state != zel::rstr::kJobOpen && job->state != zel::rstr::kJobFailed)) return;
  Destroy(job);
}

// The null-handle code differs from export to export (1 here, 2 for EndPage, 3 for DrawData), so
// it also tells which call was made without a job.
ZEL_EXPORT std::int32_t RSTR_StartPage(RstrJob handle, std::int32_t start, const std::uint8_t* colourNumbers) {
  if (!handle) return 1;
  return Guard(AsJob(handle), zel::rstr::kJobFailed,
               [&] { return AsJob(handle)->StartPage(start, colourNumbers); });
}

ZEL_EXPORT std::int32_t RSTR_EndPage(RstrJob handle) {
  if (!handle) return 2;
  return Guard(AsJob(handle), zel::rstr::kJobFailed, [&] { return AsJob(handle)->EndPage(); });
}

ZEL_EXPORT std::int32_t RSTR_DrawData(RstrJob handle, const RstrBand* band) {
  if (!handle) return 3;
  return Guard(AsJob(handle), zel::rstr::kPageFailed, [&] { return AsJob(handle)->DrawData(band); });
}

// Computes nothing: the result is 0 whatever the arguments.
ZEL_EXPORT std::int32_t RSTR_GetMemorySize(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                           std::int32_t) {
  return 0;
}

// Abandons the job in any state: a failed page (state 3) is ended first and
// a failed job (state 4) freed as well, so an abandoned page never leaves the
// job's blocks behind.
ZEL_EXPORT void RSTR_AbortJob(RstrJob handle) {
  Job* job = AsJob(handle);
  if (!job) return;
  if (job->state == zel::rstr::kPageFailed) job->EndPage();
  // An open page gets no EndPage call here; its state is just set back before the job is
  // destroyed.
  if (job->state == zel::rstr::kPageOpen) job->state = zel::rstr::kJobOpen;
  Destroy(job);
}

ZEL_EXPORT std::int32_t RSTR_GetValue(RstrJob handle, std::int32_t key, RstrValues* out) {
  if (!handle) return 22;
  return AsJob(handle)->GetValue(key, out);
}

ZEL_EXPORT std::int32_t RSTR_ChangeSpecification(RstrJob handle, RstrPassReport* out, std::int32_t count,
                                                 std::int32_t newPageLines) {
  if (!handle) return 25;
  return Guard(AsJob(handle), zel::rstr::kPageFailed,
               [&] { return AsJob(handle)->ChangeSpecification(out, count, newPageLines); });
}

ZEL_EXPORT std::int32_t RSTR_ConvertColorCode(RstrJob handle, std::uint8_t* numbersOut,
                                              const std::uint8_t* codesIn, std::int32_t count) {
  // Null arrays share code 24 with a null handle.
  if (!handle || !numbersOut || !codesIn) return 24;
  return AsJob(handle)->ConvertColorCode(numbersOut, codesIn, count);
}

ZEL_EXPORT std::int32_t RSTR_SetRastergraphicsData(RstrJob handle, RstrPassReport* out) {
  if (!handle) return 23;
  return AsJob(handle)->SetRastergraphicsData(out);
}

// The extern matters: a const at namespace scope would otherwise have internal linkage. The
// suffixes follow 32-bit stdcall naming, the argument bytes after the @, so four 4-byte arguments
// give @16. New entries go before the null row that closes the table.
ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {
    {501, "RSTR_StartJob", reinterpret_cast<void*>(&RSTR_StartJob)},
    {502, "RSTR_EndJob", reinterpret_cast<void*>(&RSTR_EndJob)},
    {503, "RSTR_StartPage", reinterpret_cast<void*>(&RSTR_StartPage)},
    {504, "RSTR_EndPage", reinterpret_cast<void*>(&RSTR_EndPage)},
    {505, "RSTR_DrawData", reinterpret_cast<void*>(&RSTR_DrawData)},
    {506, "RSTR_GetMemorySize", reinterpret_cast<void*>(&RSTR_GetMemorySize)},
    {507, "RSTR_AbortJob", reinterpret_cast<void*>(&RSTR_AbortJob)},
    {508, "RSTR_GetValue", reinterpret_cast<void*>(&RSTR_GetValue)},
    {509, "_RSTR_ChangeSpecification@16", reinterpret_cast<void*>(&RSTR_ChangeSpecification)},
    {510, "_RSTR_ConvertColorCode@16", reinterpret_cast<void*>(&RSTR_ConvertColorCode)},
    {511, "_RSTR_SetRastergraphicsData@8", reinterpret_cast<void*>(&RSTR_SetRastergraphicsData)},
    {0, nullptr, nullptr},
};

}  // extern "C"
