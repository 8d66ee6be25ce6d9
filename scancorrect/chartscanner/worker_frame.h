#pragma once
// The frame every session operation runs in: the scanner's event callback
// that turns events into thread messages for the worker, the worker's
// message loop while a scan runs, and the end steps. Also the operations'
// thread functions.
#include <atomic>
#include <cstdint>

namespace scancorrect {

class CLog;
class CResource;

// The event callback the scanner is opened with; context is the session.
void ScannerEventCallback(std::uint32_t event, std::uint32_t value, std::uint32_t, std::uint32_t, std::uint32_t,
                          std::uintptr_t context);

// The thinning of progress events: true (and the threshold raised by step)
// when value is above the threshold.
bool ProgressDue(std::atomic<std::uint32_t>& threshold, std::uint32_t step, std::uint32_t value);

// Opens the operation log "<prefix>YYYYMMDD.log" for appending when
// log_switch is 1; 0 or the log's code (13).
int OpenOperationLog(CLog& log, std::uint32_t log_switch, const char* prefix);

// The message loop of a scan: writes running_state before each wait and
// waits for thread messages until the scan finishes (0), the scanner
// reports an error (its worker-side code, logged under function) or a stop
// comes. step is added to the progress at each progress message and at the
// end of the scan. *stopped tells a stop from a finished scan.
int ScanMessageLoop(CResource* rs, std::uint32_t running_state, const char* function, std::uint32_t step,
                    bool* stopped);

// Final status, only while the run event is set: on success the state and
// progress 100 (and the done count when done is given), on failure 255 and
// the code.
void WriteFinalStatus(CResource* rs, int code, std::uint32_t success_state, const std::uint32_t* done);

// The operations.
void ScanImageThread(CResource* rs);
void ScanCorrectThread(CResource* rs);
void ScanIDThread(CResource* rs);
void ScanScaleThread(CResource* rs);
void CheckCorrectThread(CResource* rs);
void CalcDustLimitThread(CResource* rs);
void CalcLineLimitThread(CResource* rs);
// An operation that this library does not carry out yet: ends at once with
// state 255 and kOperationUnavailable.
void UnavailableThread(CResource* rs);
inline constexpr int kOperationUnavailable = 10001;

}  // namespace scancorrect
