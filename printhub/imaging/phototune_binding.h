#pragma once
// The image enhancement library's functions that the gray adjustment of page
// images calls, bound at start-up (PrintHub binds the linked library). While
// nothing is bound, page images are printed without gray adjustment.
#include "printdata/phototune/phototune.h"

struct PhotoTuneFunctions {
  PFN_ZELPTN_GetParameter GetParameter;
  PFN_ZELPTN_Init Init;
  PFN_ZELPTN_DoEnhance DoEnhance;
  PFN_ZELPTN_Exit Exit;
};

// Binds the four functions (all of them must be given), or unbinds with null.
void BindPhotoTune(const PhotoTuneFunctions* functions);
// A copy of the bound functions; false when nothing is bound.
bool GetBoundPhotoTune(PhotoTuneFunctions* out);

// Binds the PhotoTune library linked into the program.
void BindLinkedPhotoTune();
