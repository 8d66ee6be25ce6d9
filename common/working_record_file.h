#pragma once
// The working record of a printer: three running counters and the history
// of fatal printer errors, a ring of at most 5000 entries, kept in a UTF-16
// ini file. CZELWorkingRecordFile reads it; CWorkingRecordFile (the print
// server's) also creates and writes it. Every change is written with one
// atomic replacement of the file, so a crash never leaves half an entry.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kWorkingRecordMaxErrors = 5000;
inline constexpr int kFatalErrorCodeChars = 16;  // 15 and a terminator

struct WorkingErrorRecord {
  std::int32_t nErrorNo = 0;
  char16_t szFatalErrorCode[kFatalErrorCodeChars] = {};
  std::int64_t tTime = 0;  // seconds since 1970
};

struct WorkingCounters {
  std::uint32_t nTotalPrintCount = 0;
  std::uint32_t nPrintCount = 0;
  std::uint32_t nHeadCleaningCount = 0;
};

class CZELWorkingRecordFile {
 public:
  CZELWorkingRecordFile() = default;
  virtual ~CZELWorkingRecordFile();

  // -1002 when the file does not exist or cannot be read.
  virtual int Load(const char16_t* path);
  virtual int GetErrorCount();
  // Index 0 is the oldest entry, count - 1 the newest; -1004 outside.
  virtual int GetError(int index, WorkingErrorRecord& out);
  virtual int GetCounters(WorkingCounters& out);

 protected:
  std::vector<WorkingErrorRecord> m_history;  // in section order
  std::int32_t m_nLatest = 0;
  WorkingCounters m_counters;
};

class CWorkingRecordFile : public CZELWorkingRecordFile {
 public:
  CWorkingRecordFile() = default;
  ~CWorkingRecordFile() override;

  // Binds the printer's file (the server configuration names it): loads it
  // when it exists, else creates it empty.
  int Initialize(const char16_t* path);
  // 0, -1003 for an impossible ring position, -1004 for a fatal error code
  // holding a line break, -1002 when it cannot be written.
  int AddErrorRecord(const WorkingErrorRecord& entry);
  int SetCounters(const WorkingCounters& counters);
  // Empties the history and keeps the counters.
  int ClearErrorHistory();
  std::u16string GetFilePath() const { return m_path; }

 private:
  std::u16string m_path;
};
