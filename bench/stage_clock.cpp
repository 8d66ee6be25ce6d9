// A halftoning and raster library in one for the BandFeeder benchmark: it
// passes every call to the real DotScreen (STAGE_CLOCK_DOTSCREEN) and the
// real RasterWriter (STAGE_CLOCK_RASTERWRITER) and adds up the time spent
// in each; StageClockRead hands the sums out and clears them.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "platform/module_loader.h"
#include "printdata/dotscreen/interface/dotscreen.h"
#include "printdata/rasterwriter/raster_writer.h"

namespace {

using namespace zel::dotscreen;
using Clock = std::chrono::steady_clock;

// The real libraries and the functions taken from them. Each function is looked up once, when the
// object is built, so a forwarded call costs one jump through a pointer and no lookup that would
// show in the sums.
struct Real {
  Real() {
    // The paths are read from the environment at this one point; changing a variable after the
    // first forwarded call has no effect.
    if (const char* path = std::getenv("STAGE_CLOCK_DOTSCREEN")) ht = zel::LoadedModule(path);
    if (const char* path = std::getenv("STAGE_CLOCK_RASTERWRITER")) mw = zel::LoadedModule(path);
    init = ht.Function<NvhtInit_t>(kOrdinalNvhtInit);
    end = ht.Function<NvhtEnd_t>(kOrdinalNvhtEnd);
    halftone = ht.Function<Halftone_t>(kOrdinalHalftone);
    page_end = ht.Function<HalftonePageEnd_t>(kOrdinalHalftonePageEnd);
    work_size = ht.Function<NvhtWorkSize_t>(kOrdinalNvhtWorkSize);
    colour_order = ht.Function<HalftoneOutColorOrder_t>(kOrdinalHalftoneOutColorOrder);
    colour_num = ht.Function<HalftoneOutColorNum_t>(kOrdinalHalftoneOutColorNum);
    // The raster functions are fetched by the same ordinals, 501 to 509, under which
    // ZelOrdinalTable offers their timed counterparts.
    start_job = mw.Function<RSTR_StartJob_t>(501u);
    end_job = mw.Function<RSTR_EndJob_t>(502u);
    start_page = mw.Function<RSTR_StartPage_t>(503u);
    // Ends a raster page; page_end above is the halftoning library's call.
    end_page_r = mw.Function<RSTR_EndPage_t>(504u);
    draw = mw.Function<RSTR_DrawData_t>(505u);
    memory_size = mw.Function<RSTR_GetMemorySize_t>(506u);
    abort_job = mw.Function<RSTR_AbortJob_t>(507u);
    get_value = mw.Function<RSTR_GetValue_t>(508u);
    change = mw.Function<RSTR_ChangeSpecification_t>(509u);
  }
  zel::LoadedModule ht, mw;
  NvhtInit_t init;
  NvhtEnd_t end;
  Halftone_t halftone;
  HalftonePageEnd_t page_end;
  NvhtWorkSize_t work_size;
  HalftoneOutColorOrder_t colour_order;
  HalftoneOutColorNum_t colour_num;
  RSTR_StartJob_t start_job;
  RSTR_EndJob_t end_job;
  RSTR_StartPage_t start_page;
  RSTR_EndPage_t end_page_r;
  RSTR_DrawData_t draw;
  RSTR_GetMemorySize_t memory_size;
  RSTR_AbortJob_t abort_job;
  RSTR_GetValue_t get_value;
  RSTR_ChangeSpecification_t change;
};

// Built on the first call, and by the language's rule for local statics only once even if two
// threads arrive together. When that first call comes from inside Timed, loading both libraries
// counts in its slot: a run that opens with ClockNvhtInit has the load time in slot 0.
Real& R() {
  static Real real;
  return real;
}

// Nanoseconds: 0 halftoning start, 1 halftoning, 2 raster job start, 3 raster.
std::atomic<std::int64_t> g_sums[4];

// Runs f and adds its wall time to g_sums[slot], with slot from 0 to 3. The result is held in r so
// that the clock is read after the call and before the return, which means f must return a value;
// the void calls are forwarded without it. Calls that overlap on two threads each add their full
// time: two of 5 ms side by side add 10 ms, so a sum can exceed the time that passed.
template <typename F>
auto Timed(int slot, F&& f) {
  const auto start = Clock::now();
  auto r = f();
  // The sums are atomic, so additions from several threads are not lost.
  g_sums[slot] += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
  return r;
}

}  // namespace

extern "C" {

// out must have room for four values, in slot order. The exchange reads and clears a slot in one
// step, so time added by another thread lands either in this reading or in the next. The four
// slots are taken one after the other, not as one snapshot, and a call still running is counted
// only once it has ended.
ZEL_EXPORT void StageClockRead(std::int64_t* out) {
  for (int i = 0; i < 4; ++i) out[i] = g_sums[i].exchange(0);
}

ZEL_EXPORT std::int32_t ClockNvhtInit(void** handle, std::int32_t version, const InitParams* params) {
  return Timed(0, [&] { return R().init(handle, version, params); });
}
// Forwarded untimed, like the size, colour and value queries: its cost appears in none of the four
// sums.
ZEL_EXPORT std::int32_t ClockNvhtEnd(void* handle) { return R().end(handle); }
ZEL_EXPORT std::int32_t ClockHalftone(void* handle, const HalftoneRowsIn* in, const HalftoneRowsOut* out,
                                      std::int32_t stride, std::int32_t phase, std::int32_t width, std::int32_t x,
                                      std::int32_t count, std::int32_t y, std::int32_t s1, std::int32_t s2) {
  return Timed(1, [&] { return R().halftone(handle, in, out, stride, phase, width, x, count, y, s1, s2); });
}
// Shares slot 1 with ClockHalftone, so work the library leaves to the end of a page counts as
// halftoning.
ZEL_EXPORT std::int32_t ClockHalftonePageEnd(void* handle) {
  return Timed(1, [&] { return R().page_end(handle); });
}
ZEL_EXPORT std::uint32_t ClockNvhtWorkSize(void* handle) { return R().work_size(handle); }
ZEL_EXPORT std::int32_t ClockHalftoneOutColorOrder(std::uint8_t* codes, std::int32_t capacity, std::int32_t version,
                                                   const InitParams* params) {
  return R().colour_order(codes, capacity, version, params);
}
ZEL_EXPORT std::int32_t ClockHalftoneOutColorNum(std::int32_t ink_set) { return R().colour_num(ink_set); }

// Has slot 2 to itself, which keeps the cost of opening a job apart from the page and band work in
// slot 3.
ZEL_EXPORT std::int32_t ClockStartJob(RstrJob* job, const RstrJobMode* mode, const RstrPageFormat* format,
                                      const RstrJobOptions* options, std::int16_t* geometry,
                                      const RstrServices* services) {
  return Timed(2, [&] { return R().start_job(job, mode, format, options, geometry, services); });
}
// Returns nothing, so it cannot go through Timed; the time to close a job is in no sum.
ZEL_EXPORT void ClockEndJob(RstrJob job) { R().end_job(job); }
ZEL_EXPORT std::int32_t ClockStartPage(RstrJob job, std::int32_t start, const std::uint8_t* colours) {
  return Timed(3, [&] { return R().start_page(job, start, colours); });
}
ZEL_EXPORT std::int32_t ClockEndPage(RstrJob job) {
  return Timed(3, [&] { return R().end_page_r(job); });
}
ZEL_EXPORT std::int32_t ClockDrawData(RstrJob job, const RstrBand* band) {
  return Timed(3, [&] { return R().draw(job, band); });
}
ZEL_EXPORT std::int32_t ClockGetMemorySize(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                           std::int32_t e) {
  return R().memory_size(a, b, c, d, e);
}
ZEL_EXPORT void ClockAbortJob(RstrJob job) { R().abort_job(job); }
ZEL_EXPORT std::int32_t ClockGetValue(RstrJob job, std::int32_t key, RstrValues* out) {
  return R().get_value(job, key, out);
}
ZEL_EXPORT std::int32_t ClockChangeSpecification(RstrJob job, RstrPassReport* out, std::int32_t count,
                                                 std::int32_t lines) {
  return R().change(job, out, count, lines);
}

// One table serves both libraries: 1 to 7 for halftoning, 501 to 509 for the raster writer, closed
// by the zero entry. The names are those of the real functions while the pointers lead to the
// Clock functions, so a caller needs no change to be timed. The extern is needed because a const
// object at namespace scope would otherwise be local to this file. A function added to Real needs
// its forwarder and its row here too.
ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {
    {1, "NvhtInit", reinterpret_cast<void*>(&ClockNvhtInit)},
    {2, "NvhtEnd", reinterpret_cast<void*>(&ClockNvhtEnd)},
    {3, "Halftone", reinterpret_cast<void*>(&ClockHalftone)},
    {4, "HalftonePageEnd", reinterpret_cast<void*>(&ClockHalftonePageEnd)},
    {5, "NvhtWorkSize", reinterpret_cast<void*>(&ClockNvhtWorkSize)},
    {6, "HalftoneOutColorOrder", reinterpret_cast<void*>(&ClockHalftoneOutColorOrder)},
    {7, "HalftoneOutColorNum", reinterpret_cast<void*>(&ClockHalftoneOutColorNum)},
    {501, "RSTR_StartJob", reinterpret_cast<void*>(&ClockStartJob)},
    {502, "RSTR_EndJob", reinterpret_cast<void*>(&ClockEndJob)},
    {503, "RSTR_StartPage", reinterpret_cast<void*>(&ClockStartPage)},
    {504, "RSTR_EndPage", reinterpret_cast<void*>(&ClockEndPage)},
    {505, "RSTR_DrawData", reinterpret_cast<void*>(&ClockDrawData)},
    {506, "RSTR_GetMemorySize", reinterpret_cast<void*>(&ClockGetMemorySize)},
    {507, "RSTR_AbortJob", reinterpret_cast<void*>(&ClockAbortJob)},
    {508, "RSTR_GetValue", reinterpret_cast<void*>(&ClockGetValue)},
    {509, "RSTR_ChangeSpecification", reinterpret_cast<void*>(&ClockChangeSpecification)},
    {0, nullptr, nullptr},
};

}  // extern "C"
