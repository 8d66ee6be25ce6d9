#pragma once
// One colour at a time through the colour-space converter: creators for the
// working-space pairs and converters of one triple.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_color.h"

#ifdef __cplusplus
extern "C" {
#endif

// Creators: null when the parameter block or the converter cannot be made.
// RGB (8) -> Lab (8).
ECColorConverter* ECColor_CreateForward(const ECMatrixDesc* desc, double gamma);
// Lab (8) -> RGB (8).
ECColorConverter* ECColor_CreateInverseRGB(const ECMatrixDesc* desc, double gamma);
// HSB (hue in degrees) -> Lab (8).
ECColorConverter* ECColor_CreateForwardHue(const ECMatrixDesc* desc, double gamma);
// Lab (8) -> HSB (hue in degrees).
ECColorConverter* ECColor_CreateInverse(const ECMatrixDesc* desc, double gamma);

// One triple: 0; 1001 null converter or output; 1099 conversion failed (the
// outputs then keep their values).
int ECColor_ConvertTriple8(ECColorConverter* c, int32_t a, int32_t b, int32_t d, int32_t* oa, int32_t* ob,
                           int32_t* od);
int ECColor_ConvertTriple8Bytes(ECColorConverter* c, uint8_t* oa, uint8_t* ob, uint8_t* od, int32_t a, int32_t b,
                                int32_t d);
int ECColor_ConvertTriple16In(ECColorConverter* c, int32_t* oa, int32_t* ob, int32_t* od, int32_t a, int32_t b,
                              int32_t d);
int ECColor_ConvertTriple16(ECColorConverter* c, int32_t a, int32_t b, int32_t d, int32_t* oa, int32_t* ob,
                            int32_t* od);

// RGB -> HSB (hue in degrees) through a converter made and released here.
int ECColor_ConvertOne(int32_t r, int32_t g, int32_t b, int32_t* h, int32_t* s, int32_t* v);
// Lab -> RGB through ECColor_CreateInverseRGB; 1001 when the first output is null.
int ECColor_InverseConvertOne(int32_t l, int32_t a, int32_t b, uint8_t* r, uint8_t* g, uint8_t* bl,
                              const ECMatrixDesc* desc, double gamma);

#ifdef __cplusplus
}
#endif
