// The binding of the PhotoTune library that the program links.
#include "printhub/imaging/phototune_binding.h"

void BindLinkedPhotoTune() {
  const PhotoTuneFunctions functions{&ZELPTN_GetParameter, &ZELPTN_Init, &ZELPTN_DoEnhance,
                                     &ZELPTN_Exit};
  BindPhotoTune(&functions);
}
