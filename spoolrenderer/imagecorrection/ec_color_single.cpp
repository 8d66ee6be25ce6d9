/*
 * Converts single colours by packing three integers into a small pixel buffer and running the
 * converter over one pixel. The creators differ only in the colour pair and direction they hand to
 * Make, and the caller destroys what they return. The convert functions differ in the sample width
 * they pack and read back, which has to suit the converter's pair. The two one-shot functions
 * create, use and destroy a converter within the call.
 */
#include "spoolrenderer/imagecorrection/ec_color_single.h"

#include <cstring>

namespace {

ECColorConverter* Make(const ECMatrixDesc* desc, double gamma, int32_t inverse, ECColorDesc pair) {
  ECConverterParams params;
  if (EC_InitConverterParams(desc, gamma, inverse, &params) != 0) return nullptr;
  ECColorConverter* c = nullptr;
  if (ECColor_Create(&params, &pair, &c) != 0) return nullptr;
  // Everything the pixels need was copied at set-up; the block was local.
  c->model = nullptr;
  return c;
}

// Keeps the low 8 bits only, so -1 is stored as 255 and 256 as 0.
void Put8(unsigned char* buf, int32_t a, int32_t b, int32_t d) {
  buf[0] = static_cast<unsigned char>(a);
  buf[1] = static_cast<unsigned char>(b);
  buf[2] = static_cast<unsigned char>(d);
}

// Writes native-endian samples through memcpy, since a byte buffer need not be aligned for
// uint16_t.
void Put16(unsigned char* buf, int32_t a, int32_t b, int32_t d) {
  const uint16_t w[3] = {static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(d)};
  std::memcpy(buf, w, sizeof w);
}

// Converts one triple into a cleared buffer of `Sample`s and copies the three
// results out only on success.
template <typename Sample, typename Out>
int ConvertOneTriple(ECColorConverter* c, const unsigned char* in, Out* oa, Out* ob, Out* od) {
  if (!c || !oa || !ob || !od) return 1001;
  // The converter gets no buffer size, so `Sample` must be as wide as the samples it writes.
  Sample out[3] = {};
  if (ECColor_Convert(c, 1, in, out) != 0) return 1099;
  *oa = static_cast<Out>(out[0]);
  *ob = static_cast<Out>(out[1]);
  *od = static_cast<Out>(out[2]);
  return 0;
}

}  // namespace

extern "C" {

ECColorConverter* ECColor_CreateForward(const ECMatrixDesc* desc, double gamma) {
  return Make(desc, gamma, 0, {EC_SPACE_RGB, EC_KIND_8, EC_SPACE_LAB, EC_KIND_8});
}

ECColorConverter* ECColor_CreateInverseRGB(const ECMatrixDesc* desc, double gamma) {
  return Make(desc, gamma, 1, {EC_SPACE_LAB, EC_KIND_8, EC_SPACE_RGB, EC_KIND_8});
}

ECColorConverter* ECColor_CreateForwardHue(const ECMatrixDesc* desc, double gamma) {
  // Hue in degrees can pass 255, which Put8 would cut: 300 would become 44.
  // ECColor_ConvertTriple16In packs it whole.
  return Make(desc, gamma, 0, {EC_SPACE_HSB, EC_KIND_HUE255, EC_SPACE_LAB, EC_KIND_8});
}

ECColorConverter* ECColor_CreateInverse(const ECMatrixDesc* desc, double gamma) {
  // ECColor_ConvertOne reads this same output kind through ECColor_ConvertTriple16, that is, as
  // 16-bit samples.
  return Make(desc, gamma, 1, {EC_SPACE_LAB, EC_KIND_8, EC_SPACE_HSB, EC_KIND_HUE255});
}

int ECColor_ConvertTriple8(ECColorConverter* c, int32_t a, int32_t b, int32_t d, int32_t* oa, int32_t* ob,
                           int32_t* od) {
  unsigned char in[3];
  Put8(in, a, b, d);
  return ConvertOneTriple<uint8_t>(c, in, oa, ob, od);
}

int ECColor_ConvertTriple8Bytes(ECColorConverter* c, uint8_t* oa, uint8_t* ob, uint8_t* od, int32_t a, int32_t b,
                                int32_t d) {
  unsigned char in[3];
  Put8(in, a, b, d);
  return ConvertOneTriple<uint8_t>(c, in, oa, ob, od);
}

int ECColor_ConvertTriple16In(ECColorConverter* c, int32_t* oa, int32_t* ob, int32_t* od, int32_t a, int32_t b,
                              int32_t d) {
  unsigned char in[6];
  Put16(in, a, b, d);
  return ConvertOneTriple<uint8_t>(c, in, oa, ob, od);
}

int ECColor_ConvertTriple16(ECColorConverter* c, int32_t a, int32_t b, int32_t d, int32_t* oa, int32_t* ob,
                            int32_t* od) {
  unsigned char in[3];
  Put8(in, a, b, d);
  return ConvertOneTriple<uint16_t>(c, in, oa, ob, od);
}

int ECColor_ConvertOne(int32_t r, int32_t g, int32_t b, int32_t* h, int32_t* s, int32_t* v) {
  const ECColorDesc pair{EC_SPACE_RGB, EC_KIND_8, EC_SPACE_HSB, EC_KIND_HUE255};
  ECColorConverter* c = nullptr;
  if (ECColor_Create(nullptr, &pair, &c) != 0) return 1001;
  const int rc = ECColor_ConvertTriple16(c, r, g, b, h, s, v);
  // Runs whether or not the conversion worked, so a null output, reported as 1001 by the call
  // above, does not leak the converter.
  ECColor_Destroy(c);
  return rc;
}

int ECColor_InverseConvertOne(int32_t l, int32_t a, int32_t b, uint8_t* r, uint8_t* g, uint8_t* bl,
                              const ECMatrixDesc* desc, double gamma) {
  // Stops before a converter is built; null `g` or `bl` is found later, by ConvertOneTriple, with
  // the same code.
  if (!r) return 1001;
  ECColorConverter* c = ECColor_CreateInverseRGB(desc, gamma);
  if (!c) return 1001;
  const int rc = ECColor_ConvertTriple8Bytes(c, r, g, bl, l, a, b);
  ECColor_Destroy(c);
  return rc;
}

}  // extern "C"
