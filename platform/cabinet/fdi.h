#pragma once
// The cabinet decompression interface: is a file a cabinet, and the copy of
// a cabinet's entries with the caller deciding per entry through
// notifications (cabinet information, partial file, copy file, close file,
// next cabinet, enumeration). The caller's handles are POSIX descriptors:
// the copy-file answer is the descriptor the entry is written to (0 skips
// the entry, -1 aborts), which the close-file notification hands back for
// the caller to close. Entries that span cabinets are copied from the
// cabinet they start in, with the next cabinets of the set asked for.
#include <cstdint>

namespace zel::cabinet {

enum FDINOTIFICATIONTYPE {
  fdintCABINET_INFO = 0,
  fdintPARTIAL_FILE = 1,
  fdintCOPY_FILE = 2,
  fdintCLOSE_FILE_INFO = 3,
  fdintNEXT_CABINET = 4,
  fdintENUMERATE = 5,
};

enum FDIERROR {
  FDIERROR_NONE = 0,
  FDIERROR_CABINET_NOT_FOUND = 1,
  FDIERROR_NOT_A_CABINET = 2,
  FDIERROR_UNKNOWN_CABINET_VERSION = 3,
  FDIERROR_CORRUPT_CABINET = 4,
  FDIERROR_ALLOC_FAIL = 5,
  FDIERROR_BAD_COMPR_TYPE = 6,
  FDIERROR_MDI_FAIL = 7,
  FDIERROR_TARGET_FILE = 8,
  FDIERROR_RESERVE_MISMATCH = 9,
  FDIERROR_WRONG_CABINET = 10,
  FDIERROR_USER_ABORT = 11,
};

struct ERF {
  int erfOper = 0;  // an FDIERROR
  int erfType = 0;  // the decompressor's own code
  int fError = 0;
};

// The texts are valid during the notification. For next cabinet, psz3 is a
// 256-byte buffer with the cabinet path, which the caller may change.
struct FDINOTIFICATION {
  std::int32_t cb = 0;
  char* psz1 = nullptr;
  char* psz2 = nullptr;
  char* psz3 = nullptr;
  void* pv = nullptr;
  std::intptr_t hf = 0;
  std::uint16_t date = 0, time = 0, attribs = 0;
  std::uint16_t setID = 0, iCabinet = 0, iFolder = 0;
  int fdie = FDIERROR_NONE;
};

using PFNFDINOTIFY = std::intptr_t (*)(FDINOTIFICATIONTYPE type, FDINOTIFICATION* notification);

struct FDICABINETINFO {
  std::int32_t cbCabinet = 0;
  std::uint16_t cFolders = 0, cFiles = 0, setID = 0, iCabinet = 0;
  int fReserve = 0, hasprev = 0, hasnext = 0;
};

inline constexpr int cpuUNKNOWN = -1;
inline constexpr int cpu80286 = 0;
inline constexpr int cpu80386 = 1;

struct FdiContext;
using HFDI = FdiContext*;

// Null (erf filled) when no context can be made.
HFDI FDICreate(int cpu_type, ERF* erf);
// Reads the header from the start of the open file; 1 for a cabinet.
int FDIIsCabinet(HFDI hfdi, int fd, FDICABINETINFO* info);
// The cabinet is cabinet_path (ending in a separator, or empty) followed
// by cabinet_name. 1 on success; 0 with the context's error record filled.
int FDICopy(HFDI hfdi, const char* cabinet_name, const char* cabinet_path, int flags, PFNFDINOTIFY notify,
            void* user);
int FDIDestroy(HFDI hfdi);

}  // namespace zel::cabinet
