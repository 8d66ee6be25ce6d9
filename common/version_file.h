#pragma once
// The version file of one side of the installation: the software versions
// of the whole system, the controller side and the operator side, the
// printer firmware version the software was released with, and the version
// of every module.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/firmware_version.h"

namespace zel {
class ProfileSnapshot;
}

// One system or module version.
struct SZELSystemVersionInfo {
  uint32_t nStructureVersion;  // 0x40000
  char16_t strName[64];
  int32_t nReserved[3];
  uint8_t nKind;  // systems: 1 operator, 0 controller, 3 whole; modules: 0 controller, 1 operator
  uint8_t nMajor;
  uint8_t nMinor;
  uint8_t nRevision;
};

inline constexpr const char16_t* kZELOperatorSystemVersion = u"ZEL_OPERATOR_SYSTEM_VERSION";
inline constexpr const char16_t* kZELControllerSystemVersion = u"ZEL_CONTROLLER_SYSTEM_VERSION";
inline constexpr const char16_t* kZELWholeSystemVersion = u"ZEL_WHOLE_SYSTEM_VERSION";

class CZELVersionFile {
 public:
  CZELVersionFile();
  virtual ~CZELVersionFile();
  CZELVersionFile(const CZELVersionFile&) = delete;
  CZELVersionFile& operator=(const CZELVersionFile&) = delete;

  // Reads the file once. 0; -1000 when this object has opened a file
  // before; -1002 when the file does not exist or a version text is not
  // three parts of 0 to 255; -1999 when the firmware text cannot be
  // converted.
  int Open(const char16_t* path);
  // -1004 for a null name, -1008 when no system version has the name.
  int GetSystemVersion(const char16_t* name, SZELSystemVersionInfo& out);
  int GetWholeSystemVersion(SZELSystemVersionInfo& out);
  int GetControllerSystemVersion(SZELSystemVersionInfo& out);
  int GetFirmwareVersion(ZELFirmwareVersion& out);

  // The modules read by Open, in file order.
  const std::vector<SZELSystemVersionInfo>& ControllerModules() const { return controller_; }
  const std::vector<SZELSystemVersionInfo>& OperatorModules() const { return operator_; }

 private:
  int ReadModules(const char16_t* count_key, int first_section, uint8_t kind,
                  std::vector<SZELSystemVersionInfo>& list);
  // The key's text (def when missing), cut to chars - 1 characters.
  void GetString(const char16_t* section, const char16_t* key, const char16_t* def, char16_t* out, int chars) const;

  // The file as read once by Open; every key comes from it.
  std::unique_ptr<zel::ProfileSnapshot> file_;
  std::vector<SZELSystemVersionInfo> systems_;
  std::vector<SZELSystemVersionInfo> controller_;
  std::vector<SZELSystemVersionInfo> operator_;
  ZELFirmwareVersion firmware_{};
};

// 1 when a is newer than b, -1 when older, 0 when equal (major, minor,
// revision).
int CompareSystemVersion(const SZELSystemVersionInfo& a, const SZELSystemVersionInfo& b);

// Operator side: traces the whole-system and operator-side versions of the
// installed version file; the first error.
int LogSystemVersions();
