#include "scancorrect/chartscanner/error_operator.h"

#include <cstring>
#include <vector>

namespace scancorrect {
namespace {

const RefugeForm kForm{"BRS", false};

// The source patterns of rows 1 to 12 (names within a folder).
std::vector<std::string> FilePatterns(const ParamFile& p) {
  std::vector<std::string> out;
  for (const char* prefix : {p.Ini.LOG_FILE_PREFIX, p.Def.LOG_FILE_PREFIX, p.Chk.LOG_FILE_PREFIX,
                             p.Rid.LOG_FILE_PREFIX}) {
    out.push_back(std::string(prefix, strnlen(prefix, kParamText)) + "????????.log");
  }
  out.push_back("QSCN_SCAN_??.BMP");
  for (const char* name : {"QLOC_COR.BMP", "QLOC_CHK.BMP", "QSCNCHK1.BMP", "QSCNCHK2.BMP", "QUSBID.BMP"})
    out.emplace_back(name);
  for (const char* part : {"SCN", "PAT", "POS", "SKW", "TRM", "SCL", "PRTSKEW_L", "PRTSKEW_R"})
    out.push_back(std::string("QRG??") + part + ".BMP");
  for (const char* part : {"SKW", "TRM", "BW"}) out.push_back(std::string("QRID") + part + "??.BMP");
  for (const char* name : {p.Def.LOCATION_CORRECT_DATA_FILE, p.Def.LOCATION_CHECK_DATA_FILE}) {
    if (name[0] != '\0') out.push_back(std::string(name, strnlen(name, kParamText)));
  }
  if (p.Ini.OUTPUT_CORRECTDATA_FILE_FMT[0] != '\0') out.push_back(FieldText(p.Ini.OUTPUT_CORRECTDATA_FILE_FMT) + "*");
  return out;
}

// Row 13, within the date folder.
std::vector<std::string> CsvPatterns(const ParamFile& p) {
  std::vector<std::string> out;
  for (const char* name : {p.Ini.OUTPUT_DENSITY_LINEDETECTPART_FILE, p.Ini.OUTPUT_DENSITY_BAND_FILE,
                           p.Ini.OUTPUT_DENSITY_BAND_REVISESLANT_FILE}) {
    if (name[0] != '\0') out.push_back(std::string(name, strnlen(name, kParamText)) + "??????_????.csv");
  }
  return out;
}

RefugeRequest SavedNames(const ParamFile& p) { return RefugeRequest{FilePatterns(p), CsvPatterns(p), nullptr, 0, 0}; }

}  // namespace

CErrorOperator::CErrorOperator(const char* log_folder, const char* work_folder)
    : CErrorRecorder(kForm, SavedNames, log_folder, work_folder) {}

int CErrorOperator::DeleteOldest(const std::string& root) { return CErrorRefuge::DeleteOldest(root, kForm.prefix); }

}  // namespace scancorrect
