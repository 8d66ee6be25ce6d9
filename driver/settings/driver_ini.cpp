/*
 * Looks up values in the driver's data file by entry number and can turn them into paths beside
 * that file. An entry number is an index into one key table, and the text found there is read from
 * the file with "Error" as the marker for a missing value. The public functions turn exceptions
 * into a 0 result.
 */
#include "driver/settings/driver_ini.h"

#include <string>

#include "driver/support/profile_text.h"
#include "driver/support/safe_text.h"

namespace {

// The position is the entry number, so keep the order and the null places: 46 to 49 and 63 have no
// key.
constexpr const char16_t* kKeys[kDriverIniEntries] = {
    u"OutPutResource", u"CfgFileI", u"UcfFileI", u"LangIDI", u"UIModuleI", u"UIRESModuleI", u"UIRES2ModuleI",
    u"HelpFile", u"HelpFileS", u"WatFileI", u"STM3ModuleI", u"OutputModuleI", u"OutputModuleI_NSCP3", u"MWModule",
    u"HalftoneEngineModule", u"OutPutResouceNum", u"WaterMarkDialog", u"InkDispControl", u"PrePrnI", u"PreviewUII",
    u"PreviewUI2I", u"SAInstI", u"SADatI", u"NBAPII", u"NBPLPTI", u"NBPShareI", u"NBPSAgentI", u"NBPrflI",
    u"ExeNameI", u"YPFRES", u"UMDModuleNT4", u"UMDModule", u"ModelNameI", u"UtilModuleI", u"NBAPIX", u"DevIDNCT",
    u"StatusNCT", u"NBRcvCTO", u"NBPMONI", u"NCBTEGI", u"NBPCHPI", u"NVIBSRI", u"BRSModule", u"YPFOKA01",
    u"PICPreset", u"NBPPrgSrvI", nullptr, nullptr, nullptr, nullptr, u"UtilModuleIEXE", u"UIRESModuleI64",
    u"UIRES2ModuleI64", u"STM3ModuleI64", u"UIRESModuleCommon", u"UIRESModuleCommon64", u"YPFOKA0164", u"NVAUDF01",
    u"NVAUDF0164", u"UIRESPTModuleI", u"UIRES2PTModuleI", u"UIRESPTModuleI64", u"UIRES2PTModuleI64", nullptr,
    u"StandardICCProfile", u"NBPNBAPISrvI", u"WebSiteNo", u"DevFileI",
};

constexpr char16_t kSection[] = u"User Mode Printer Driver Information";

int ReadKey(const char16_t* section, const std::u16string& key, char16_t* buffer, std::uint32_t count,
            const char16_t* data_file) {
  if (!buffer || count == 0) return 0;
  const std::u16string value = zel::drv::ProfileStringOr(data_file, section, key.c_str(), u"Error", count);
  zel::drv::SafeCopyW(buffer, count, value.c_str());
  // Tests the text as read, so a stored "Error" counts as missing too.
  return value != u"Error" ? 1 : 0;
}

}  // namespace

const char16_t* DriverIniKeyName(int entry) {
  return entry >= 0 && entry < kDriverIniEntries ? kKeys[entry] : nullptr;
}

int GetDriverIniKey(int entry, char16_t* buffer, std::uint32_t count, const char16_t* data_file) {
  if (!data_file) return 0;
  const char16_t* key = DriverIniKeyName(entry);
  if (!key) return 0;
  try {
    return ReadKey(entry == 44 ? u"ExportAPI" : kSection, key, buffer, count, data_file);
  } catch (...) {
    return 0;
  }
}

int GetDriverIniKeyWithSuffix(int kind, char16_t* buffer, std::uint32_t count, const char16_t* data_file, int folder,
                              const char16_t* suffix) {
  if (!buffer || count == 0 || kind < 0 || kind > 2 || !data_file) return 0;
  buffer[0] = 0;
  try {
    // Kinds 0 to 2 are also the first three entry numbers. Kind 1 with suffix "X" tries
    // "CfgFileIX", then "CfgFileI".
    std::u16string key = kKeys[kind];
    if (suffix) key += suffix;
    // 259 characters and a terminator make 260.
    if (key.size() > 259) key.resize(259);
    // The second read overwrites the "Error" that the failed first one left in the buffer.
    if (!ReadKey(kSection, key, buffer, count, data_file) && !ReadKey(kSection, kKeys[kind], buffer, count, data_file))
      return 0;
    return MakePathInDirOf(buffer, count, data_file, folder);
  } catch (...) {
    return 0;
  }
}

int MakePathInDirOf(char16_t* name, std::uint32_t count, const char16_t* path, int flag) {
  // Tested before the pointers, so flag 0 gives 1 even for a null name.
  if (!flag) return 1;
  if (!name || !path || count == 0) return 0;
  try {
    // The name is both input and output, so the path is built in a separate buffer. The format
    // adds no separator; the folder text must bring its own.
    char16_t joined[260];
    zel::drv::SafePrintfW(joined, 260, u"%s%s", zel::drv::DriveAndFolder(path).c_str(), name);
    zel::drv::SafeCopyW(name, count, joined);
    return 1;
  } catch (...) {
    return 0;
  }
}
