/*
 * Builds the parameter table as one string: a fixed head with 26 column names, a tab-separated
 * line per colour row, then per monochrome row, and a fixed tail. Cells are matched to columns by
 * position alone, so both loops must keep the head's order and count.
 */
#include "printdata/screentables/parameter_rows.h"

namespace zel::screentables {

std::string ParameterTableText() {
  std::string t =
      "QM-8200 halftone parameter table\r\n"
      "//521\r\n"
      "0\r\n"
      "CMM-ID\tcLUT-ID\teCnv-ID\tcsMat-ID\tINK-ID\tcSMB-ID\tmSMB-ID\tubec_dither\tubec_extbl\tubec_vinfo\t"
      "ubec_tmp\tHT-ID\tHalftone\tmedia\tH-RES\tV-RES\tDocType\tsubType\tOUT_BIT\tink_set\tcDbG0\tcDbG255\t"
      "mDbg0\tmDbg255\tGRID\tMicro\r\n";
  for (const ParameterRow& r : kParameterRows) {
    // The dot-size id fills both cSMB-ID and mSMB-ID; the first row begins 410, 0, 0, -1, -1, 210,
    // 210, 666.
    t += std::to_string(r.colour_table) + "\t0\t0\t-1\t-1\t" + std::to_string(r.dot_size_table) + "\t" +
         std::to_string(r.dot_size_table) + "\t" + std::to_string(r.screen) + "\t0\t" +
         std::to_string(kStartOffsets) + "\t0\t0\tDB\t" + r.media_name + "\t" +
         std::to_string(r.horizontal_resolution) + "\t" + std::to_string(r.vertical_resolution) +
         "\tPHOTO\t0\t" + std::to_string(kOutputBitCode) + "\t0\t0\t0\t0\t0\t17\t0\r\n";
  }
  for (const MonoParameterRow& r : kMonoParameterRows) {
    // Ink tables repeat across rows, so subType must carry the ink count (8 or 10).
    t += std::to_string(r.ink_table) + "\t0\t0\t-1\t-1\t" + std::to_string(kMonoDotSize) + "\t" +
         std::to_string(kMonoDotSize) + "\t" + std::to_string(r.screen) + "\t0\t" + std::to_string(kStartOffsets) +
         "\t0\t0\t" + r.halftone + "\t" + r.media_name + "\t" + std::to_string(r.horizontal_resolution) +
         "\t" + std::to_string(r.vertical_resolution) + "\tGRAY\t" + std::to_string(r.inks) + "\t" +
         std::to_string(kOutputBitCode) + "\t0\t0\t0\t0\t0\t17\t0\r\n";
  }
  // Counted from 0, a word's place in its list equals the header's code: DB 3, GLOSSY 1, PHOTO 6,
  // GRAY 7. Reordering a list would break that.
  t += "/\r\n"
       "NO-HT\tED\tDA\tDB\r\n"
       "1\tGLOSSY\tLUSTER\tMATTE\r\n"
       "TEXT\tGRAPH\tCAD\tCHART\tDRAFT\tMONO\tPHOTO\tGRAY\tPROOF\tCOPY\r\n"
       "PHOTO\r\n";
  return t;
}

}  // namespace zel::screentables
