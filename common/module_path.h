#pragma once
// Module and data paths: every file, library and folder of the installation
// is looked up by number. A module ID goes through the module directory file
// "ZELModules.ini" of one side of the installation; a data ID through the
// data-area resolver. Outputs are fields of 1024 UTF-16 characters.
#include <cstdint>

inline constexpr int kZELPathChars = 1024;

// Sides of the installation, each with its own module directory file.
enum : int {
  ZELSide_Operator = 0,
  ZELSide_Controller = 1,
};

// Module IDs that code names; the argument's high 16 bits may carry a
// language number (1 to 11).
enum : std::uint32_t {
  ZELModuleID_ClientIF = 3,
  ZELModuleID_MaintenanceAppResource = 13,
  ZELModuleID_MaintenanceAppImage = 14,
  ZELModuleID_ColorBase = 24,
  ZELModuleID_ColorBaseCalibration = 25,
};

// Data IDs that code names (0 to 32 in all).
enum : int {
  ZELAppDataID_Maintenance = 1,
  ZELAppDataID_Temporary = 25,
};

// Print qualities of the stored initial calibration files.
enum : int {
  ZELQuality_Normal = 1,
  ZELQuality_HighQuality = 2,
};

// Switches of the debug settings file (module ID 110).
enum : std::uint32_t {
  ZELDebugFlag_OutputPRN = 0x1,
  ZELDebugFlag_NoUseCalibrationMachine = 0x10,
  ZELDebugFlag_AllowDifferentIdentify = 0x20,
  ZELDebugFlag_OutputImageForBryce = 0x40,
};

// Registry key of the installer values InstallOption and WorkDrive.
inline constexpr const char16_t* kZELInstallerKey = u"Software\\Norvo\\Norvo QM-8200\\Installer";

// With full_path 1 the absolute path of the module, with 0 the value alone.
// -1004 bad side, unknown module, empty language folder or value, or a
// result longer than the field; -1006 full path of a value-only module.
int ZELUtilGetModulePath(int side, std::uint32_t module_id, int full_path, char16_t* output);

// The path or value of a data ID (0 to 32); -1004 for another ID.
int ZELUtilGetAppDataPath(int data_id, char16_t* output);

// True when InstallOption is 11 or 12; the registry read's code (output
// untouched) when it cannot be read.
int ZELUtilHasControlPC(bool& output);

// The temporary folder (data ID 25), created with its parents when asked and
// missing. -1012 cannot be resolved, -1001 cannot be created.
int ZELUtilGetTemporaryFolder(char16_t* output, bool create);

// The temporary folder followed directly by a new UUID text.
int ZELUtilGetTemporaryFileName(char16_t* output, bool create);

// Switches read from the side's debug settings file; 0 without the file.
std::uint32_t ZELUtilGetDebugOutputFlags(int side);

// Kinds of the developer settings (each selects one key of the developer
// settings file).
enum ZELDeveloperSetting : int {
  ZELDeveloperSetting_CorrectionValueGeneration = 2,
  ZELDeveloperSetting_CorrectionValueVerification = 4,
  ZELDeveloperSetting_StandardValueGeneration = 8,
  ZELDeveloperSetting_ImageQualityDryingTime = 128,
  ZELDeveloperSetting_PaperFeedDryingTime = 256,
  ZELDeveloperSetting_ColorimetryMethod = 512,
};

// The integer of the developer setting a kind selects, read from the
// operator side's developer settings file (module 110); the default when
// the file or the key is missing, the kind unknown or the value no integer.
std::int32_t ZELUtilGetDeveloperSetting(std::int32_t default_value, int kind);

// Path of a stored initial calibration file (operator side): data ID 27,
// name, data ID 29, number as "%02X", the quality folder (module 42 or 43)
// and the file name (module 41). -1004 for another quality or a null name.
int ZELUtilGetInitialCBFilePath(const char16_t* name, int number, int quality, char16_t* output);
