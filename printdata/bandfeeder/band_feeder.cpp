// BandFeeder's exports: a print job of rendered bands through DotScreen and
// RasterWriter into the printer job stream.
#include <cstdint>
#include <new>

#include "common/trace.h"
#include "platform/module_loader.h"
#include "printdata/bandfeeder/band_error.h"
#include "printdata/bandfeeder/band_job.h"

namespace zel::bandfeeder {

namespace {

// Keeps exceptions from crossing the C exports: whatever f throws becomes a code, which is stored
// as the job's last result and returned. bad_alloc is caught ahead of std::exception, its base,
// and goes untraced. A null job is allowed.
template <typename F>
std::int32_t Run(BandJob* job, F&& f) {
  std::int32_t code = 0;
  try {
    f();
  } catch (const BandFailure& e) {
    code = e.code;
  } catch (const std::bad_alloc&) {
    code = kRaised;
  } catch (const std::exception& e) {
    TraceFormatA(512, "[ZEL] BandFeeder: %s\n", e.what());
    code = kRaised;
  } catch (...) {
    code = kRaised;
  }
  if (job) job->last_result = code;
  return code;
}

// Shared by InitJob and ResetJob. The upgraded records live only in this frame, so SetUp has to
// copy what it keeps. Record faults return before Run and leave last_result alone.
std::int32_t StartJob(BandJob* job, const PRTSTRUCT3* record, const OPTSTRUCT* options, bool check_bit4) {
  if (!record || !options) return kBadRecord;
  JobRecords records;
  if (UpgradeJobRecord(*record, &records) != 0) return kBadRecord;
  if (check_bit4 && (records.job.ex_option & (1u << 4))) return kBadRecord;
  return Run(job, [&] { job->SetUp(records, *options); });
}

}  // namespace
}  // namespace zel::bandfeeder

using zel::bandfeeder::BandJob;
using namespace zel::bandfeeder;

extern "C" {

// The caller's handle is set only once set-up has succeeded; on failure it stays null and the job
// is already deleted, so there is nothing to destroy.
ZEL_EXPORT std::int32_t InitJob(void** out, const PRTSTRUCT3* record, const OPTSTRUCT* options) {
  if (!out) return kBadRecord;
  *out = nullptr;
  if (!record || !options) return kBadRecord;
  // Trial upgrade, so that a bad record or one with option bit 4 is refused before a job is
  // allocated.
  JobRecords probe;
  if (UpgradeJobRecord(*record, &probe) != 0 || (probe.job.ex_option & (1u << 4))) return kBadRecord;
  auto* job = new (std::nothrow) BandJob;
  if (!job) return kNoJobMemory;
  const std::int32_t code = StartJob(job, record, options, true);
  if (code != 0) {
    delete job;
    return code;
  }
  *out = job;
  return 0;
}

// The record is checked before the handle, so if both are bad the answer is kBadRecord.
ZEL_EXPORT std::int32_t InitPage(void* handle, const HTSTRUCT3* record) {
  HTSTRUCT3 page{};
  if (!record || UpgradePageRecord(*record, &page) != 0) return kBadRecord;
  auto* job = static_cast<BandJob*>(handle);
  if (!job) return kNullJob;
  return Run(job, [&] { job->InitPage(page); });
}

ZEL_EXPORT std::int32_t BandOut(void* handle, const BandRect* clip, const BandBitmap* bitmap, const BandBitmap* aux,
                                const BandRect* band, const BandNumber* info) {
  auto* job = static_cast<BandJob*>(handle);
  if (!job) return kNullJob;
  if (!clip || !band) return job->last_result = kBadRecord;
  // An empty clip is a success with nothing to print; last_result keeps its earlier value.
  if ((clip->right == 0 && clip->bottom == 0) || clip->right == clip->left) return 0;
  return Run(job, [&] { job->BandOut(*clip, bitmap, aux, *band, info); });
}

ZEL_EXPORT std::int32_t TerminatePageEx(void* handle, const PageEndRecord* end) {
  auto* job = static_cast<BandJob*>(handle);
  if (!job) return kNullJob;
  // A missing end record gets the values TerminatePage passes, so both calls end the page alike.
  const PageEndRecord info = end ? *end : PageEndRecord{1, 0, 1};
  return Run(job, [&] { job->TerminatePage(info); });
}

ZEL_EXPORT std::int32_t TerminatePage(void* handle) {
  const PageEndRecord end{1, 0, 1};
  return TerminatePageEx(handle, &end);
}

ZEL_EXPORT std::int32_t DestroyJob(void* handle) {
  auto* job = static_cast<BandJob*>(handle);
  if (!job) return kNullJob;
  // Read first because Finish clears the state. The job is deleted whatever the result, so the
  // handle is dead after this call, even when kWrongState comes back.
  const bool started = job->Started();
  std::int32_t code = Run(job, [&] { job->Finish(); });
  delete job;
  return started ? code : kWrongState;
}

ZEL_EXPORT std::int32_t ResetJob(void** handle, const PRTSTRUCT3* record, const OPTSTRUCT* options) {
  if (!record || !options) return kBadRecord;
  // The new record is tested before the running job is ended, so a bad one leaves that job
  // untouched.
  JobRecords probe;
  if (UpgradeJobRecord(*record, &probe) != 0) return kBadRecord;
  if (!handle || !*handle) return kNullJob;
  auto* job = static_cast<BandJob*>(*handle);
  // The same BandJob is set up again, so the handle stays valid, and an error from ending the old
  // job gives way to the new set-up's result. After a failed set-up the job still has to go to
  // DestroyJob.
  Run(job, [&] { job->Finish(); });
  return StartJob(job, record, options, false);
}

ZEL_EXPORT std::int32_t ZEL_QM_InitJob(void** out, const PRTSTRUCT3* record, const OPTSTRUCT* options) {
  return InitJob(out, record, options);
}
ZEL_EXPORT std::int32_t ZEL_QM_InitPage(void* handle, const HTSTRUCT3* record) { return InitPage(handle, record); }
ZEL_EXPORT std::int32_t ZEL_QM_BandOut(void* handle, const BandRect* clip, const BandBitmap* bitmap,
                                       const BandBitmap* aux, const BandRect* band, const BandNumber* info) {
  return BandOut(handle, clip, bitmap, aux, band, info);
}
ZEL_EXPORT std::int32_t ZEL_QM_TerminatePage(void* handle, const PageEndRecord* end) {
  return TerminatePageEx(handle, end);
}
ZEL_EXPORT std::int32_t ZEL_QM_DestroyJob(void* handle) { return DestroyJob(handle); }

// Pairs each export with its ordinal and name; the row of zeros ends the table.
ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {
    {10, "InitJob", reinterpret_cast<void*>(&InitJob)},
    {11, "InitPage", reinterpret_cast<void*>(&InitPage)},
    {12, "BandOut", reinterpret_cast<void*>(&BandOut)},
    {13, "TerminatePage", reinterpret_cast<void*>(&TerminatePage)},
    {14, "DestroyJob", reinterpret_cast<void*>(&DestroyJob)},
    {15, "ResetJob", reinterpret_cast<void*>(&ResetJob)},
    {16, "TerminatePageEx", reinterpret_cast<void*>(&TerminatePageEx)},
    {17, "ZEL_QM_InitJob", reinterpret_cast<void*>(&ZEL_QM_InitJob)},
    {18, "ZEL_QM_InitPage", reinterpret_cast<void*>(&ZEL_QM_InitPage)},
    {19, "ZEL_QM_BandOut", reinterpret_cast<void*>(&ZEL_QM_BandOut)},
    {20, "ZEL_QM_TerminatePage", reinterpret_cast<void*>(&ZEL_QM_TerminatePage)},
    {21, "ZEL_QM_DestroyJob", reinterpret_cast<void*>(&ZEL_QM_DestroyJob)},
    {0, nullptr, nullptr},
};

}  // extern "C"
