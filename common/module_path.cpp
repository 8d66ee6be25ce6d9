#include "common/module_path.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/file_utility.h"
#include "platform/number_text.h"
#include "common/registry_string.h"
#include "common/system_utility.h"
#include "common/trace.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"

using namespace zel;
namespace fs = std::filesystem;

// A failing step: trace the condition as the code names it and leave with
// the code.
#define ZEL_REQUIRE(cond, text, code)       \
  do {                                      \
    if (!(cond)) {                          \
      const int zel_code_ = (code);         \
      ZEL_TRACE_CHECK(text, zel_code_);     \
      throw ::zel::ZelError{zel_code_};     \
    }                                       \
  } while (0)

namespace {

// ---- module table -----------------------------------------------------------

enum class Shape {
  Plain,       // folder + key value
  ValueOnly,   // value alone; the full path is refused
  EventHelp,   // 11: dir \ local \ format(local)
  ErrorTable,  // 21: table + local + extension
  Help,        // 22, 23: local \ value
  Gray,        // 45 to 48: Maintenance \ gray folder \ value
  Pattern,     // pattern folder \ value
  Folder,      // a folder of the installation without a key
};

struct Module {
  std::uint16_t id;
  Shape shape;
  const char16_t* section;
  const char16_t* key;
  const char* folder_operator;    // folder on side 0
  const char* folder_controller;  // folder on side 1
};

constexpr const char16_t* kOperator = u"Operator";
constexpr const char16_t* kMaintenance = u"Maintenance";
constexpr const char16_t* kController = u"Controller";
constexpr const char16_t* kCommon = u"Common";

constexpr Module M(std::uint16_t id, const char16_t* section, const char16_t* key, const char* folder,
                   Shape shape = Shape::Plain) {
  return Module{id, shape, section, key, folder, folder};
}
constexpr Module BySide(std::uint16_t id, const char16_t* section, const char16_t* key,
                        const char* folder_operator, const char* folder_controller) {
  return Module{id, Shape::Plain, section, key, folder_operator, folder_controller};
}
constexpr Module Value(std::uint16_t id, const char16_t* section, const char16_t* key) {
  return Module{id, Shape::ValueOnly, section, key, nullptr, nullptr};
}
constexpr Module Pattern(std::uint16_t id, const char16_t* key) {
  return Module{id, Shape::Pattern, kController, key, "Controller", "Controller"};
}
constexpr Module FolderId(std::uint16_t id, const char* folder) {
  return Module{id, Shape::Folder, nullptr, nullptr, folder, folder};
}

constexpr Module kModules[] = {
    M(1, kOperator, u"ZELClientService", "Operator"),
    M(2, kOperator, u"ZELNVClient", "Operator"),
    M(3, kOperator, u"StationApi32", "Operator"),
    M(4, kOperator, u"StationApi64", "Operator"),
    M(5, kOperator, u"StationCore", "Operator"),
    M(6, kOperator, u"ZELClientComIF", "Operator"),
    M(7, kOperator, u"ZELClientComRpc", "Operator"),
    M(8, kOperator, u"ZELClientComUDP", "Operator"),
    M(9, kOperator, u"ZELClientComTCP", "Operator"),
    M(10, kOperator, u"ZELClientErrorControl", "Operator"),
    M(11, kOperator, u"ZELClientEventHelp", "Operator", Shape::EventHelp),
    M(12, kMaintenance, u"ZELMaintenanceApp", "Maintenance"),
    M(13, kMaintenance, u"ZELMaintenanceRes", "Maintenance"),
    M(14, kMaintenance, u"ZELMaintenanceImg", "Maintenance"),
    M(15, kMaintenance, u"ZELMaintenanceSelectPrinter", "Maintenance"),
    M(16, kMaintenance, u"ZELMaintenanceModelDependence", "Maintenance"),
    M(17, kMaintenance, u"ZELAppVersionFile", "Maintenance"),
    M(18, kMaintenance, u"ZELPrnSysVersionFile", "Maintenance"),
    M(19, kMaintenance, u"ZELErrorLancher", "Maintenance"),
    M(20, kMaintenance, u"ZELPnsHistory", "Maintenance"),
    M(21, kMaintenance, u"ZELMaintenanceErrorMessageTbl", "Maintenance", Shape::ErrorTable),
    M(22, kMaintenance, u"ZELMaintenanceHelp", "Maintenance/Help", Shape::Help),
    M(23, kMaintenance, u"ZELMaintenanceSHelp", "Maintenance/Help", Shape::Help),
    M(24, kMaintenance, u"ZELCB", "Maintenance"),
    M(25, kMaintenance, u"ZELCBCalibration", "Maintenance"),
    M(26, kMaintenance, u"ZELCBChart", "Maintenance"),
    M(31, kMaintenance, u"ZELCBColorimetric", "Maintenance"),
    BySide(32, kMaintenance, u"ZELCBLibTiff", "Maintenance", "Controller"),
    M(33, kMaintenance, u"ZELChartScannerLib", "Maintenance"),
    M(34, kMaintenance, u"ZELChartScannerSetting", "Maintenance"),
    M(35, kMaintenance, u"ZELQuellGT", "Maintenance"),
    M(36, kMaintenance, u"ZELQuellTest", "Maintenance"),
    M(37, kMaintenance, u"ZELQuellCheck", "Maintenance"),
    M(38, kMaintenance, u"ZELQuellGetID", "Maintenance"),
    M(39, kMaintenance, u"ZELEccentric", "Maintenance"),
    Value(40, kMaintenance, u"ZELBackupedColorQCFile"),
    Value(41, kMaintenance, u"ZELBackuppedCBFile"),
    Value(42, kMaintenance, u"ZELResolutionStandardDir"),
    Value(43, kMaintenance, u"ZELResolutionQualityDir"),
    M(44, kMaintenance, u"ZELGrayLib", "Maintenance"),
    M(45, kMaintenance, u"ZELGrayPTN", "Maintenance", Shape::Gray),
    M(46, kMaintenance, u"ZELGrayRes", "Maintenance", Shape::Gray),
    M(47, kMaintenance, u"ZELGrayCheckChart", "Maintenance", Shape::Gray),
    M(48, kMaintenance, u"ZELGraySampleBase", "Maintenance", Shape::Gray),
    M(49, kController, u"PrintHub", "Controller"),
    M(50, kController, u"ZELPssConfig", "Controller"),
    M(51, kController, u"ZELPssComServerIF", "Controller"),
    M(52, kController, u"ZELPssComRpc", "Controller"),
    M(53, kController, u"ZELPssComUDP", "Controller"),
    M(54, kController, u"ZELPssComTCP", "Controller"),
    M(55, kController, u"ZELPssomApp", "Controller"),
    M(56, kController, u"ZELPssErrorTbl", "Controller"),
    M(57, kController, u"MechDriver", "Controller"),
    M(58, kController, u"BidiChannel", "Controller"),
    M(59, kController, u"ZELInkHeadQualityModule", "Controller"),
    M(60, kController, u"ZELInkHtRgb", "Controller"),
    M(61, kController, u"ZELInkHtRgbx", "Controller"),
    M(62, kController, u"ZELInkModule", "Controller"),
    M(63, kController, u"ZELInkMwModule", "Controller"),
    M(64, kController, u"ZELInkRcJModule", "Controller"),
    M(65, kController, u"ZELPrintMode", "Controller"),
    M(66, kController, u"PrinterInfoWriter", "Controller"),
    Pattern(68, u"ZELNCFront4_5"),
    Pattern(69, u"ZELNCRear4_5"),
    Pattern(70, u"ZELNCFront6_12"),
    Pattern(71, u"ZELNCRear6_12"),
    Pattern(72, u"ZELPSRear8_12"),
    Pattern(73, u"ZELHTRear8_12"),
    Pattern(74, u"ZELPT1Rear8_12_A"),
    Pattern(75, u"ZELPT1Rear8_12_B"),
    Pattern(76, u"ZELPT1Rear_HQ_8_12_A"),
    Pattern(77, u"ZELPT1Rear_HQ_8_12_B"),
    Pattern(78, u"ZELPT1RearLEJ8_12_A"),
    Pattern(79, u"ZELPT1RearLEJ8_12_B"),
    Pattern(80, u"ZELPT1RearLEJ_HQ_8_12_A"),
    Pattern(81, u"ZELPT1RearLEJ_HQ_8_12_B"),
    Pattern(82, u"ZELPT2Rear8_12"),
    Pattern(83, u"ZELPT2Rear_HQ_8_12"),
    Pattern(84, u"ZELBRRear_8"),
    Pattern(85, u"ZELBRRear_A4"),
    Pattern(86, u"ZELBRRear_10"),
    Pattern(87, u"ZELBRRear_12"),
    Pattern(88, u"ZELCTRear_8"),
    Pattern(89, u"ZELCTRear_A4"),
    Pattern(90, u"ZELCTRear_10"),
    Pattern(91, u"ZELCTRear_12"),
    Pattern(92, u"ZELSDRear6_12"),
    Pattern(93, u"ZELHSRear8_12"),
    Pattern(94, u"ZELHSRearLEJ8_12"),
    M(95, kController, u"ZELCorrectDataDTC", "Controller/CorrectData"),
    M(96, kController, u"ZELCorrectDataMC1", "Controller/CorrectData"),
    M(97, kController, u"ZELCorrectDataMC2", "Controller/CorrectData"),
    FolderId(98, "Controller"),
    M(99, kController, u"ZELArchiveExtractor", "Controller"),
    BySide(100, kCommon, u"ZELSoftVersionFile", "Operator", "Controller"),
    M(101, kCommon, u"SuitePatcherExeKey", "Misc/Updater"),
    FolderId(102, "Misc"),
    M(103, kCommon, u"ZELLogMonitor", "Misc/Updater"),
    M(104, kCommon, u"ZELFirmDataExt", ""),
    Value(105, kCommon, u"ZELLogMonitorServiceName"),
    M(106, kCommon, u"ZELFirmwareFile", "Firm"),
    M(107, kCommon, u"FirmwareFlasherExe", "Misc/Updater"),
    FolderId(108, "Tools"),
    FolderId(109, "Firm"),
    M(110, kCommon, u"DeveloperSupport", "Misc"),
    Pattern(111, u"ZELPA_F_4"),
    Pattern(112, u"ZELPA_F_LEJ_4"),
    Pattern(113, u"ZELPA_R_4"),
    Pattern(114, u"ZELPA_R_LEJ_4"),
    Pattern(115, u"ZELPA_F_5"),
    Pattern(116, u"ZELPA_F_LEJ_5"),
    Pattern(117, u"ZELPA_R_5"),
    Pattern(118, u"ZELPA_R_LEJ_5"),
    Pattern(119, u"ZELPA_F_6"),
    Pattern(120, u"ZELPA_F_LEJ_6"),
    Pattern(121, u"ZELPA_R_6"),
    Pattern(122, u"ZELPA_R_LEJ_6"),
    Pattern(123, u"ZELPA_F_8"),
    Pattern(124, u"ZELPA_F_LEJ_8"),
    Pattern(125, u"ZELPA_R_8"),
    Pattern(126, u"ZELPA_R_LEJ_8"),
    Pattern(127, u"ZELPA_R_10"),
    Pattern(128, u"ZELPA_R_LEJ_10"),
    Pattern(129, u"ZELPA_R_12"),
    Pattern(130, u"ZELPA_R_LEJ_12"),
    Value(131, kController, u"PrintHubName"),
    Value(132, kController, u"EventRelayServiceName"),
    Value(133, kController, u"PrinterInfoWriterName"),
    M(134, kCommon, u"ZELCommonArchiveExtractor", "Misc/Archiver"),
    M(135, kCommon, u"ZELCommonStringsFile", "Misc"),
    BySide(136, kCommon, u"ZELCommonMediaPropertyFile", "Operator", "Controller"),
};

const Module* FindModule(std::uint32_t id) {
  for (const auto& m : kModules)
    if (m.id == id) return &m;
  return nullptr;
}

// Language numbers 1 to 11 and the keys of their folder names.
constexpr const char16_t* kLanguageKeys[] = {
    u"ZELLocalStringEn", u"ZELLocalStringJa", u"ZELLocalStringDe", u"ZELLocalStringFr",
    u"ZELLocalStringIt", u"ZELLocalStringEs", u"ZELLocalStringPt", u"ZELLocalStringTw",
    u"ZELLocalStringCn", u"ZELLocalStringKr", u"ZELLocalStringTr",
};

// ---- helpers ----------------------------------------------------------------

std::u16string U16(const std::string& s) { return ToUtf16(s); }

// The installation folder with a trailing separator.
std::u16string InstallationFolder() { return U16(InstallFolder().string()) + u"/"; }

std::u16string ModuleFile(int side) {
  return InstallationFolder() + (side == ZELSide_Operator ? u"Operator" : u"Controller") +
         u"/ZELModules.ini";
}

// One side's module directory file, read key by key.
class ModuleDirectory {
 public:
  explicit ModuleDirectory(int side) {
    file_.ZEL_SetFilePath(ModuleFile(side).c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
  }
  // The key's value; empty when the file or the key is missing.
  std::u16string Read(const char16_t* section, const char16_t* key) {
    char16_t buf[kZELPathChars] = {};
    if (file_.GetString(section, key, u"", buf, kZELPathChars) != ZELERROR_NO_ERROR) return {};
    return U16Field(buf, kZELPathChars);
  }

 private:
  CZELFileUtility file_;
};

// "%s" of a stored format replaced by the argument, "%%" by "%"; anything
// else stays as written (the stored text is never used as a real format).
std::u16string FormatStored(std::u16string_view format, std::u16string_view arg) {
  std::u16string out;
  bool used = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size()) {
      if (format[i + 1] == u'%') {
        out.push_back(u'%');
        ++i;
        continue;
      }
      if (format[i + 1] == u's' && !used) {
        out += arg;
        used = true;
        ++i;
        continue;
      }
    }
    out.push_back(format[i]);
  }
  return out;
}

void Store(char16_t* output, const std::u16string& text) {
  ZEL_REQUIRE(text.size() < static_cast<std::size_t>(kZELPathChars),
              "nLength < ZEL_MAX_PATH", ZELERROR_PARAMETER);
  U16Copy(output, kZELPathChars, text);
}

std::u16string_view View(const char16_t* s) { return std::u16string_view(s, U16Len(s)); }

// ---- data table -------------------------------------------------------------

struct DataEntry {
  const char* folder;        // appended to the data root (nullptr: bare value)
  int side;                  // side whose module directory holds the key
  const char16_t* section;   // nullptr: no key
  const char16_t* key;
};

constexpr DataEntry kData[] = {
    /* 0 */ {"Operator", 0, nullptr, nullptr},
    /* 1 */ {"Maintenance/Temporary", 0, nullptr, nullptr},
    /* 2 */ {"Controller", 0, nullptr, nullptr},
    /* 3 */ {"Controller/Temporary", 0, nullptr, nullptr},
    /* 4 */ {"Log", 0, nullptr, nullptr},
    /* 5 */ {"WorkingRecord", 0, nullptr, nullptr},
    /* 6 */ {"Operator/", ZELSide_Operator, kOperator, u"ZELClientPrinterList"},
    /* 7 */ {"Maintenance/", ZELSide_Operator, kMaintenance, u"ZELMaintenanceIniFile"},
    /* 8 */ {nullptr, ZELSide_Controller, kController, u"ZELPrinterCorrect"},
    /* 9 */ {nullptr, ZELSide_Controller, kController, u"ZELColorInfo"},
    /* 10 */ {nullptr, ZELSide_Controller, kController, u"ZELColorInfoFL"},
    /* 11 */ {nullptr, ZELSide_Controller, kController, u"ZELColorInfoBackup"},
    /* 12 */ {nullptr, ZELSide_Controller, kController, u"ZELGrayAdjustment"},
    /* 13 */ {nullptr, ZELSide_Controller, kController, u"ZELPrinterSHM"},
    /* 14 */ {nullptr, ZELSide_Controller, kController, u"ZELMediaPropertyFileExt"},
    /* 15 */ {"Backup/Controller", 0, nullptr, nullptr},
    /* 16 */ {"Controller/CorrectData", 0, nullptr, nullptr},
    /* 17 */ {nullptr, ZELSide_Controller, kCommon, u"ZELFileNameID_Glossy"},
    /* 18 */ {nullptr, ZELSide_Controller, kCommon, u"ZELFileNameID_Luster"},
    /* 19 */ {"Store", 0, nullptr, nullptr},
    /* 20 */ {"Update", 0, nullptr, nullptr},
    /* 21 */ {"Update/", ZELSide_Controller, kCommon, u"ZELArchivedUpdateFile"},
    /* 22 */ {"Update/", ZELSide_Operator, kCommon, u"ZELArchivedUpdateFile"},
    /* 23 */ {"Update/", ZELSide_Controller, kCommon, u"ZELSoftVersionFile"},
    /* 24 */ {"Update/", ZELSide_Operator, kCommon, u"ZELSoftVersionFile"},
    /* 25 */ {"Temporary/", 0, nullptr, nullptr},
    /* 26 */ {"OutPrn/", 0, nullptr, nullptr},
    /* 27 */ {"", ZELSide_Operator, kMaintenance, u"ZELCalibDirectory"},
    /* 28 */ {"Controller/", ZELSide_Controller, kController, u"ZELMaintenanceInfoName"},
    /* 29 */ {nullptr, ZELSide_Controller, kMaintenance, u"ZELInitialCalibFolder"},
    /* 30 */ {"Operator/", ZELSide_Operator, kOperator, u"ZELClientPrinterInfo"},
    /* 31 */ {"Temporary/BoardRestoreTool", 0, nullptr, nullptr},
    /* 32 */ {"Maintenance", 0, nullptr, nullptr},
};
static_assert(std::size(kData) == 33);

// The data root with a trailing separator: WorkDrive's area when the value
// is set, else the common application-data folder's.
std::u16string DataRoot() {
  char16_t drive[kZELRegistryStringChars] = {};
  if (ZELUtilReadRegistryString(kZELInstallerKey, u"WorkDrive", drive, 0) == ZELERROR_NO_ERROR &&
      drive[0] != 0)
    return U16Field(drive, kZELRegistryStringChars) + u"Norvo/Norvo QM-8200/Data/";
  return U16(ProgramDataFolder().string()) + u"/Norvo/Norvo QM-8200/";
}

// The same check for a lookup that answers its code without unwinding.
#define ZEL_REQUIRE_OR_RETURN(cond, text, code) \
  do {                                          \
    if (!(cond)) {                              \
      const int zel_code_ = (code);             \
      ZEL_TRACE_CHECK(text, zel_code_);         \
      return zel_code_;                         \
    }                                           \
  } while (0)

}  // namespace

int ZELUtilGetModulePath(int side, std::uint32_t module_id, int full_path, char16_t* output) {
  return ZelGuard(
      [&]() -> int {
        ZEL_REQUIRE_OR_RETURN(output != nullptr, "out_pstrPath != NULL", ZELERROR_PARAMETER);
        const std::u16string install = InstallationFolder();
        std::u16string path = full_path == 1 ? install : std::u16string();
        U16Copy(output, kZELPathChars, path.size() < kZELPathChars ? path : std::u16string());

        std::uint32_t language = module_id >> 16;
        std::uint32_t id = module_id & 0xFFFF;
        ZEL_REQUIRE_OR_RETURN(side == ZELSide_Operator || side == ZELSide_Controller,
                              "(in_eSide == ZELSide_Operator) || (in_eSide == ZELSide_Controller)",
                              ZELERROR_PARAMETER);
        ModuleDirectory dir(side);

        std::u16string local;
        if (language >= 1 && language <= std::size(kLanguageKeys)) {
          local = dir.Read(kCommon, kLanguageKeys[language - 1]);
          ZEL_REQUIRE_OR_RETURN(!local.empty(), "wstrLocal[0] != NULL", ZELERROR_PARAMETER);
        }

        const Module* m = FindModule(id);
        ZEL_REQUIRE_OR_RETURN(m != nullptr, "nRet == ZELERROR_NO_ERROR", ZELERROR_PARAMETER);
        const char* folder = side == ZELSide_Operator ? m->folder_operator : m->folder_controller;

        if (m->shape == Shape::Folder) {
          ZEL_REQUIRE_OR_RETURN(full_path == 1, "wstrModuleName[0] != NULL", ZELERROR_PARAMETER);
          Store(output, path + U16(folder) + u"/");
          return ZELERROR_NO_ERROR;
        }
        ZEL_REQUIRE_OR_RETURN(!(m->shape == Shape::ValueOnly && full_path == 1), "ZELERROR_IMPLEMENTATION",
                              ZELERROR_IMPLEMENTATION);

        std::u16string own = dir.Read(m->section, m->key);
        // A composed value needs the module's own key; without it the
        // composition would name a folder instead of the module.
        ZEL_REQUIRE_OR_RETURN(!own.empty(), "wstrModuleName[0] != NULL", ZELERROR_PARAMETER);
        std::u16string value;
        std::u16string sub = folder ? U16(folder) : std::u16string();
        switch (m->shape) {
          case Shape::EventHelp:
            value = dir.Read(m->section, u"ZELClientEventHelpDir") + u"/" + local + u"/" +
                    FormatStored(own, local);
            break;
          case Shape::ErrorTable:
            value = own + local + dir.Read(m->section, u"ZELMaintenanceErrorMessageTblExt");
            break;
          case Shape::Help:
            value = local + u"/" + own;
            break;
          case Shape::Gray:
            sub += u"/" + dir.Read(kMaintenance, u"ZELGrayLib");
            value = own;
            break;
          case Shape::Pattern:
            value = dir.Read(kController, u"ZELPatternFolder") + u"/" + own;
            break;
          default:
            value = own;
            break;
        }
        if (full_path == 1) {
          if (!sub.empty()) path += sub + u"/";
          path += value;
        } else {
          path = value;
        }
        Store(output, path);
        return ZELERROR_NO_ERROR;
      },
      ZELERROR_MEMORY);
}

int ZELUtilGetAppDataPath(int data_id, char16_t* output) {
  return ZelGuard([&]() -> int {
    ZEL_REQUIRE(output != nullptr, "out_pstrPath != NULL", ZELERROR_PARAMETER);
    const DataEntry* entry = data_id >= 0 && data_id <= 32 ? &kData[data_id] : nullptr;
    // A bare value needs no data root; the root is read only where the
    // path starts with it or a failure leaves it in the output.
    std::u16string value;
    const bool bare = entry && !entry->folder && entry->key;
    if (bare) {
      value = ModuleDirectory(entry->side).Read(entry->section, entry->key);
      if (value.size() < static_cast<std::size_t>(kZELPathChars)) {
        Store(output, value);
        return ZELERROR_NO_ERROR;
      }
    }
    std::u16string path = DataRoot();
    U16Copy(output, kZELPathChars, path.size() < kZELPathChars ? path : std::u16string());
    ZEL_REQUIRE(entry != nullptr, "in_eDataID <= ZELAppDataID_Max", ZELERROR_PARAMETER);
    const DataEntry& e = *entry;
    if (e.key && !bare) value = ModuleDirectory(e.side).Read(e.section, e.key);
    if (e.folder)
      path += U16(e.folder) + value;
    else
      path = value;
    Store(output, path);
    return ZELERROR_NO_ERROR;
  });
}

int ZELUtilHasControlPC(bool& output) {
  return ZelGuard([&]() -> int {
    char16_t text[kZELRegistryStringChars] = {};
    int rc = ZELUtilReadRegistryString(kZELInstallerKey, u"InstallOption", text, 0);
    ZEL_REQUIRE(rc == ZELERROR_NO_ERROR, "nRet == ZELERROR_NO_ERROR", rc);
    const std::int32_t option = LeadingInteger<std::int32_t>(U16Field(text, kZELRegistryStringChars));
    output = option == 11 || option == 12;
    return ZELERROR_NO_ERROR;
  });
}

int ZELUtilGetTemporaryFolder(char16_t* output, bool create) {
  return ZelGuard([&]() -> int {
    ZEL_REQUIRE(output != nullptr, "out_strPath != NULL", ZELERROR_PARAMETER);
    ZEL_REQUIRE(ZELUtilGetAppDataPath(ZELAppDataID_Temporary, output) == ZELERROR_NO_ERROR,
                "ZELUtilGetAppDataPath(ZELAppDataID_Temporary, out_strPath) == ZELERROR_NO_ERROR",
                kErrNoTemporaryFolder);
    if (create) {
      fs::path folder = PathFromU16(View(output));
      std::error_code ec;
      if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        ZEL_REQUIRE(fs::is_directory(folder, ec),
                    "SHCreateDirectoryExW(NULL, out_strPath, NULL) == ERROR_SUCCESS",
                    ZELERROR_SYSTEM);
      }
    }
    return ZELERROR_NO_ERROR;
  });
}

int ZELUtilGetTemporaryFileName(char16_t* output, bool create) {
  return ZelGuard([&]() -> int {
    ZEL_REQUIRE(output != nullptr, "out_strPath != NULL", ZELERROR_PARAMETER);
    char16_t folder[kZELPathChars] = {};
    int rc = ZELUtilGetTemporaryFolder(folder, create);
    ZEL_REQUIRE(rc == ZELERROR_NO_ERROR, "ZELERROR_NO_ERROR == nErrCode", rc);
    char16_t uuid[128] = {};
    rc = ZELUtilCreateUuidString(uuid, 128);
    ZEL_REQUIRE(rc == ZELERROR_NO_ERROR, "ZELERROR_NO_ERROR == nErrCode", rc);
    Store(output, U16Field(folder, kZELPathChars) + U16Field(uuid, 128));
    return ZELERROR_NO_ERROR;
  });
}

std::uint32_t ZELUtilGetDebugOutputFlags(int side) {
  std::uint32_t flags = 0;
  ZelGuard([&]() -> int {
    char16_t path[kZELPathChars] = {};
    if (ZELUtilGetModulePath(side, 110, 1, path) != ZELERROR_NO_ERROR) return 0;
    std::error_code ec;
    if (!fs::exists(PathFromU16(View(path)), ec)) return 0;
    CZELFileUtility file(path, ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
    struct Switch {
      const char16_t* section;
      const char16_t* key;
      std::uint32_t bit;
    };
    const Switch switches[] = {
        {u"PRINT", u"OutputPRN", ZELDebugFlag_OutputPRN},
        {u"COLOR CALIBRATION", u"NoUseCalibrationMachine", ZELDebugFlag_NoUseCalibrationMachine},
        {u"COLOR CALIBRATION", u"AllowDifferentIdentify", ZELDebugFlag_AllowDifferentIdentify},
        {u"PRINT", u"OutputImageForBryce", ZELDebugFlag_OutputImageForBryce},
    };
    for (const auto& s : switches) {
      bool on = false;
      if (file.GetBool(s.section, s.key, false, on) == ZELERROR_NO_ERROR && on) flags |= s.bit;
    }
    return 0;
  });
  return flags;
}

std::int32_t ZELUtilGetDeveloperSetting(std::int32_t default_value, int kind) {
  struct Setting {
    int kind;
    const char16_t* section;
    const char16_t* key;
  };
  static const Setting kSettings[] = {
      {ZELDeveloperSetting_CorrectionValueGeneration, u"COLOR CALIBRATION", u"CorrectionValueGeneration"},
      {ZELDeveloperSetting_CorrectionValueVerification, u"COLOR CALIBRATION", u"CorrectionValueVerification"},
      {ZELDeveloperSetting_StandardValueGeneration, u"COLOR CALIBRATION", u"StandardValueGeneration"},
      {ZELDeveloperSetting_ImageQualityDryingTime, u"ImageQualityAdjustment", u"DryingTime"},
      {ZELDeveloperSetting_PaperFeedDryingTime, u"PaperFeedCorrection", u"DryingTime"},
      {ZELDeveloperSetting_ColorimetryMethod, u"COLOR CALIBRATION", u"ColorimetryMethod"},
  };
  std::int32_t value = default_value;
  ZelGuard([&]() -> int {
    const Setting* setting = nullptr;
    for (const Setting& s : kSettings)
      if (s.kind == kind) setting = &s;
    if (setting == nullptr) return 0;
    char16_t path[kZELPathChars] = {};
    if (ZELUtilGetModulePath(ZELSide_Operator, 110, 1, path) != ZELERROR_NO_ERROR) return 0;
    std::error_code ec;
    if (!fs::exists(PathFromU16(View(path)), ec)) return 0;
    CZELFileUtility file(path, ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
    int read = default_value;
    if (file.GetInt(setting->section, setting->key, default_value, read) == ZELERROR_NO_ERROR) value = read;
    return 0;
  });
  return value;
}

int ZELUtilGetInitialCBFilePath(const char16_t* name, int number, int quality, char16_t* output) {
  return ZelGuard([&]() -> int {
    ZEL_REQUIRE((name != nullptr) && (output != nullptr),
                "(in_pStrName != NULL) && (out_pStrPath != NULL)", ZELERROR_PARAMETER);
    ZEL_REQUIRE((quality == ZELQuality_Normal) || (quality == ZELQuality_HighQuality),
                "(in_eQualityID == ZELQuality_Normal) || (in_eQualityID == ZELQuality_HighQuality)",
                ZELERROR_PARAMETER);
    char16_t calib[kZELPathChars], initial[kZELPathChars], quality_dir[kZELPathChars],
        file[kZELPathChars];
    int rc = ZELUtilGetAppDataPath(27, calib);
    ZEL_REQUIRE(rc == ZELERROR_NO_ERROR, "nErrCode == ZELERROR_NO_ERROR", rc);
    rc = ZELUtilGetAppDataPath(29, initial);
    ZEL_REQUIRE(rc == ZELERROR_NO_ERROR, "nErrCode == ZELERROR_NO_ERROR", rc);
    rc = ZELUtilGetModulePath(ZELSide_Operator, quality == ZELQuality_Normal ? 42 : 43, 0,
                              quality_dir);
    ZEL_REQUIRE(rc == ZELERROR_NO_ERROR, "nErrCode == ZELERROR_NO_ERROR", rc);
    rc = ZELUtilGetModulePath(ZELSide_Operator, 41, 0, file);
    ZEL_REQUIRE(rc == ZELERROR_NO_ERROR, "nErrCode == ZELERROR_NO_ERROR", rc);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(number));
    std::u16string path = U16Field(calib, kZELPathChars) + u"/" + std::u16string(View(name)) +
                          u"/" + U16Field(initial, kZELPathChars) + u"/" + U16(hex) + u"/" +
                          U16Field(quality_dir, kZELPathChars) + u"/" +
                          U16Field(file, kZELPathChars);
    Store(output, path);
    return ZELERROR_NO_ERROR;
  });
}
