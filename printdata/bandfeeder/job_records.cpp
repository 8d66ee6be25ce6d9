#include "printdata/bandfeeder/job_records.h"

namespace zel::bandfeeder {

std::int32_t UpgradeJobRecord(const PRTSTRUCT3& in, JobRecords* out) {
  if (in.version == 0) return kBandUnreadable;
  const int v = in.version >= kNewestRecord ? kNewestRecord : (in.version > 10 ? 10 : in.version);
  PRTSTRUCT3 j{};
  // Fields every version has.
  j.version = kNewestRecord;
  j.wPadding1 = in.wPadding1;
  j.src_format = in.src_format;
  j.prt_format = in.prt_format;
  j.src_resolution = in.src_resolution;
  j.prt_resolution = in.prt_resolution;
  j.src_paper_size = in.src_paper_size;
  j.src_print_area = in.src_print_area;
  j.src_print_area_ex = in.src_print_area_ex;
  j.src_margin = in.src_margin;
  j.media_type = in.media_type;
  j.bit_p_color = in.bit_p_color;
  j.num_copy = in.num_copy;
  j.mw_type = in.mw_type;
  j.ex_option = in.ex_option;
  j.printer_ID = in.printer_ID;
  j.bin_ID = in.bin_ID;
  j.paper_ID = in.paper_ID;
  j.head_ID = in.head_ID;
  j.wPadding2 = in.wPadding2;
  j.lut_format = in.prt_format;
  if (v >= 2) j.lpExtraJobStart = in.lpExtraJobStart;
  if (v >= 3) j.lut_format = in.lut_format, j.lpPaperPath = in.lpPaperPath;
  if (v >= 4) {
    j.option_value = in.option_value;
    j.lpszHeadOffset = in.lpszHeadOffset;
    j.lpAdjustment = in.lpAdjustment;
    j.lpJobInfo = in.lpJobInfo;
  }
  if (v >= 5) j.lpPrintArea = in.lpPrintArea;
  if (v >= 6) j.out_tray_ID = in.out_tray_ID;
  if (v >= 7) j.lpHeadOption = in.lpHeadOption, j.ex_option2 = in.ex_option2;
  if (v >= 8) j.lpszHMM_File = in.lpszHMM_File;
  if (v >= 9) j.lpBRSData = in.lpBRSData;
  if (v >= 10) j.raster_specification = in.raster_specification;
  if (v >= kNewestRecord) j.lpML_InfoStruct = in.lpML_InfoStruct, j.output_bit_per_color_HT = in.output_bit_per_color_HT;

  if (const BandAdjustment* a = j.lpAdjustment) {
    if (a->version == 0) return kBandUnreadable;
    BandAdjustment c = *a;
    if (a->version < 2) {
      c.valid &= 0x7F;
      c.value_e = c.value_f = c.reserved4 = 0;
    }
    c.version = 2;
    out->adjustment = c;
    j.lpAdjustment = &out->adjustment;
  }
  if (const BandJobInfo* i = j.lpJobInfo) {
    if (i->version == 0) return kBandUnreadable;
    BandJobInfo c{};
    c.reserved = i->reserved;
    c.selectors = i->selectors;
    c.selector_count = i->selector_count;
    c.ju = i->ju;
    c.js = i->js;
    c.jh_value1 = -1;
    if (i->version >= 2) c.jh = i->jh, c.jh_value1 = i->jh_value1, c.jh_value2 = i->jh_value2;
    if (i->version >= 3) c.hd1 = i->hd1, c.hd2 = i->hd2;
    c.version = 3;
    out->info = c;
    j.lpJobInfo = &out->info;
  }
  out->job = j;
  return 0;
}

std::int32_t UpgradePageRecord(const HTSTRUCT3& in, HTSTRUCT3* out) {
  if (in.version == 0) return kBandUnreadable;
  const int v = in.version;
  HTSTRUCT3 h{};
  h.version = kNewestRecord;
  h.wPadding1 = in.wPadding1;
  h.color_correction = in.color_correction;
  h.doRotation = in.doRotation;
  h.halftone_type = in.halftone_type;
  h.brightness = in.brightness;
  h.contrast = in.contrast;
  h.saturation = in.saturation;
  h.r_strength = in.r_strength;
  h.g_strength = in.g_strength;
  h.b_strength = in.b_strength;
  h.gamma = in.gamma;
  h.OsCMM = in.OsCMM;
  h.lpCalibratePro = in.lpCalibratePro;
  h.lpSMBCalibrate_Tbl = in.lpSMBCalibrate_Tbl;
  if (v >= 2) h.lpCalibrateData = in.lpCalibrateData;
  if (v >= 3) {
    h.lpHalftoneData = in.lpHalftoneData;
    h.lpszCalibrationFile = in.lpszCalibrationFile;
    h.lpOutputValues = in.lpOutputValues;
  }
  if (v >= kNewestRecord) h.lpML_PageInfoStruct = in.lpML_PageInfoStruct;
  *out = h;
  return 0;
}

bool AdjustmentValue(const PRTSTRUCT3& job, int bit, std::int64_t* value) {
  const BandAdjustment* a = job.lpAdjustment;
  if (!a || a->version < 1 || !(a->valid & (1u << bit))) return false;
  switch (bit) {
    case 0: *value = a->value_a; return true;
    case 1: *value = a->value_b; return true;
    case 4: *value = a->value_c; return true;
    case 5: *value = a->value_d; return true;
    case 7: if (a->version < 2) return false; *value = a->value_e; return true;
    case 8: if (a->version < 2) return false; *value = a->value_f; return true;
    default: return false;
  }
}

}  // namespace zel::bandfeeder
