#pragma once
// The pieces both operations' workers share: the operation log, progress,
// the end of a scan and the final status.
#include <cstdint>

namespace scancorrect {
class CLog;
}

namespace scancorrect::shademapper {

class CSHMGenerator;
class CInfo;

// A correction-file LOG_FILE_PREFIX too long for the dated log name.
inline constexpr int kOpeLogNameBad = 64;
// Progress of one scanner message: half the scan step.
inline constexpr std::uint32_t kScanMessageProgress = 12;

// Opens "<prefix>YYYYMMDD.log" for appending when log_switch is 1; 0, 64
// when the name cannot be formed, or the log's code.
int OpenShmOperationLog(CLog& log, std::uint32_t log_switch, const char* prefix);
void SetState(CInfo* info, std::uint32_t state);
// The failure to the error recorder with the printer ID; returns code.
int RecordFailure(CSHMGenerator* session, int code);

}  // namespace scancorrect::shademapper
