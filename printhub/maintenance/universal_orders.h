#pragma once
// The universal orders the print server serves: a printer's data file, the
// control PC's debug logs and the printer's static information. Each reply
// is the request's record with the answer filled in; file orders also name
// a file that goes to the operator PC before the notice.
#include <cstdint>
#include <string>

#include "printhub/maintenance/universal_analyze.h"

inline constexpr std::uint32_t ZELUniversalRequestID_GetPrinterDataFile = 0x10000001u;
inline constexpr std::uint32_t ZELUniversalRequestID_GetDebugLogFile = 0x10000002u;
inline constexpr std::uint32_t ZELUniversalRequestID_GetPrinterStaticInfo = 0x10000014u;

// Record tags and sizes (each record begins with a 32-byte header).
inline constexpr std::uint32_t ZELTag_Universal_PrinterDataFileInfo = 10000;
inline constexpr std::uint32_t ZELTag_Universal_DebugLogInfo = 10002;
inline constexpr std::uint32_t ZELTag_Universal_PrinterStaticInfo = 10021;
inline constexpr std::size_t kUniversalHeaderSize = 32;
inline constexpr std::size_t kPrinterDataFileInfoSize = 1060;
inline constexpr std::size_t kDebugLogInfoSize = 2080;
inline constexpr std::size_t kPrinterStaticInfoSize = 192;
// Where the records hold their fields.
inline constexpr std::size_t kDataFileKindOffset = 32;
inline constexpr std::size_t kDataFileNameOffset = 36;
inline constexpr std::size_t kDataFileNameChars = 512;
inline constexpr std::size_t kDebugLogNameOffset = 32;
inline constexpr std::size_t kDebugLogNameChars = 1024;
// The one data-file kind served: the printer's working record file.
inline constexpr std::int32_t kDataFileWorkingRecord = 1;

// Sends the printer's working record file under a new UUID name.
class CUVRGetPrinterDataFile : public CUniversalObj {
 public:
  using CUniversalObj::CUniversalObj;

 protected:
  int Execute() override;
};

// Sends a ZIP of the control PC's log, data and record folders.
class CUVRGetDebugLog : public CUniversalObj {
 public:
  using CUniversalObj::CUniversalObj;
  // Removes an archive that was never sent.
  ~CUVRGetDebugLog() override;

  int DoUniversalOrder(std::uint32_t request_id, std::uint32_t client_ip, const CZELVariant* request) override;

 protected:
  // Builds the archive; its path in m_strTransferSource.
  int Execute() override;
  void AfterTransfer() override;

 private:
  void RemoveArchive();
};

// Answers the unit's 160-byte static information after the request's header.
class CUVRGetPrinterStaticInfo : public CUniversalObj {
 public:
  using CUniversalObj::CUniversalObj;

 protected:
  int Execute() override;
};
