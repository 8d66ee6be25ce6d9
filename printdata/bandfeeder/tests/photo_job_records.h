#pragma once
// The job and page records the print server hands BandFeeder for an RGB
// photo page of width x height pixels at source_dpi, printed at
// print_dpi_x x 720 dpi with two bits a colour: the values its band
// interface sets, paper as long as it gives (2692914 lines at 360 dpi).
#include "printdata/bandfeeder/band_records.h"

namespace bandfeeder_test {

inline void FillPhotoRecords(int source_dpi, int print_dpi_x, int width, int height, ML_INFOSTRUCT* info,
                             PRTSTRUCT3* job, HTSTRUCT3* page) {
  job->version = 100;
  job->src_format = 1;
  job->prt_format = 3;
  job->src_resolution = {source_dpi, source_dpi};
  job->prt_resolution = {print_dpi_x, 720};
  job->src_paper_size = {width, 2692914};
  job->src_print_area = {width, height};
  job->media_type = 1;
  job->bit_p_color = 2;
  job->num_copy = 1;
  job->ex_option = 0x80000000u;
  job->bin_ID = 3;
  job->head_ID = -1;
  job->lut_format = 3;
  job->lpML_InfoStruct = info;
  job->output_bit_per_color_HT = 2;
  page->version = 100;
  page->color_correction = 6;
  page->halftone_type = 3;
  page->gamma = 220;
}

}  // namespace bandfeeder_test
