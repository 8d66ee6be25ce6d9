/*
 * Tells the common error recorder which ShadeMapper outputs belong to an error: one list of
 * wildcard patterns for the log and pictures, one for the CSV files. The recorder receives
 * SavedNames as a function, so the lists are built from the parameter data it is called with.
 */
#include "scancorrect/shademapper/error_operator.h"

#include <cstring>
#include <vector>

namespace scancorrect::shademapper {
namespace {

const RefugeForm kForm{"SHM", true};

// The operation log, the scan and the diagnostic pictures.
std::vector<std::string> FilePatterns(const ParamFile& p) {
  // Each question mark stands for one character: prefix "A" matches "A12345678.log" but not
  // "A1234.log".
  std::vector<std::string> out{FieldText(p.Def.LOG_FILE_PREFIX) + "????????.log"};
  // The pictures are named "<name>.BMP" and "<name><nn>.BMP".
  for (const char* name : {"SHM_SCAN", "SHM_ID_SCAN", "SHM_BASE_SKEW", "SHM_BASE_TRIM", "SHM_TARGET_SKEW",
                           "SHM_TARGET_TRIM", "SHM_ID_SKEW", "SHM_ID_TRIM", "SHM_ID_MON"})
    out.push_back(std::string(name) + "*.BMP");
  return out;
}

// The CSV files of the date folder ("<name>[_nn]hhmmss.csv").
std::vector<std::string> CsvPatterns(const ParamFile& p) {
  const shademapper::IniData& i = p.Ini;
  std::vector<std::string> out;
  for (const char* name :
       {i.OUTPUT_DENSITY_BASE_FILE, i.OUTPUT_DENSITY_TARGET_AC_FILE, i.OUTPUT_DENSITY_TARGET_DC_FILE,
        i.OUTPUT_RAWLINE_BASE_FILE, i.OUTPUT_RAWLINE_TARGET_AC_FILE, i.OUTPUT_RAWLINE_TARGET_DC_FILE,
        i.OUTPUT_LINE_TARGET_AC_FILE, i.OUTPUT_LINE_TARGET_DC_FILE, i.OUTPUT_PITCH_TARGET_AC_FILE,
        i.OUTPUT_PITCH_TARGET_DC_FILE, i.OUTPUT_DISTRIBUTION_BASE_FILE, i.OUTPUT_DISTRIBUTION_TARGET_AC_FILE,
        i.OUTPUT_DISTRIBUTION_TARGET_DC_FILE, i.OUTPUT_REVISION_DATA_AC_FILE, i.OUTPUT_REVISION_DATA_DC_FILE}) {
    // An empty setting is skipped because its pattern would be a bare "*.csv" and match every CSV
    // file. The length is bounded in case the text fills its field without a terminator.
    if (name[0] != '\0') out.push_back(std::string(name, strnlen(name, shademapper::kIniText)) + "*.csv");
  }
  return out;
}

RefugeRequest SavedNames(const ParamFile& p) { return RefugeRequest{FilePatterns(p), CsvPatterns(p), nullptr, 0, 0}; }

}  // namespace

CErrorOperator::CErrorOperator(const char* log_folder, const char* work_folder)
    : CErrorRecorder(kForm, SavedNames, log_folder, work_folder) {}

int CErrorOperator::DeleteOldest(const std::string& root) { return CErrorRefuge::DeleteOldest(root, kForm.prefix); }

}  // namespace scancorrect::shademapper
