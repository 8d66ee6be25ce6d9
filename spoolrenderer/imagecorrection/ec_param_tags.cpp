// The tags of the parameter data file in number order, shared by the reader,
// the preset writer, the finishing step and the file writer tool.
#include <array>

#include "spoolrenderer/imagecorrection/ec_param_data.h"

namespace {

constexpr int32_t kU255 = 255;

// Gives every field the same range; array places beyond `fields` stay zero.
ECParamTag Same(uint16_t tag, uint8_t fields, uint8_t size, bool is_signed, int32_t lo, int32_t hi) {
  ECParamTag t{};
  t.tag = tag;
  t.fields = fields;
  t.size = size;
  t.is_signed = is_signed ? 1 : 0;
  for (int k = 0; k < fields; ++k) {
    t.min[k] = lo;
    t.max[k] = hi;
  }
  return t;
}

ECParamTag Unsigned(uint16_t tag, uint8_t fields, uint8_t size, int32_t hi) {
  return Same(tag, fields, size, false, 0, hi);
}

// The values span 8 bits, yet each field takes 2 bytes.
ECParamTag Signed8(uint16_t tag, uint8_t fields) { return Same(tag, fields, 2, true, -128, 127); }

// The order of the entries is the tag number, so it must agree with ECParamTag_Number. The groups
// hold 71, 2, 8, 17 and 9 tags, which puts their first entries at 0, 71, 73, 81 and 98.
std::array<ECParamTag, EC_PD_TAG_COUNT> Build() {
  std::array<ECParamTag, EC_PD_TAG_COUNT> t{};
  int n = 0;
  for (uint16_t tag = 0x1201; tag <= 0x1247; ++tag) {
    ECParamTag e{};
    if (tag == 0x1203 || tag == 0x1204 || tag == 0x1211) {
      e = Unsigned(tag, 1, 2, 511);
    } else if (tag >= 0x1208 && tag <= 0x120B) {
      e = Unsigned(tag, 4, 2, kU255);
    } else if (tag >= 0x1214 && tag <= 0x1217) {
      e = Signed8(tag, 4);
    } else if (tag >= 0x1218 && tag <= 0x121F) {
      e = Unsigned(tag, 8, 2, kU255);
      // The first two of the eight fields run to 360, the other six to 255.
      e.max[0] = e.max[1] = 360;
    } else if (tag >= 0x1220) {
      e = Unsigned(tag, 9, 2, kU255);
      // Here the wider fields are the first and the fourth.
      e.max[0] = e.max[3] = 360;
    } else {
      e = Unsigned(tag, 1, 2, kU255);
    }
    t[n++] = e;
  }
  t[n++] = Unsigned(0x1250, 2, 1, kU255);
  t[n++] = Unsigned(0x1251, 2, 1, kU255);
  t[n++] = Unsigned(0x1260, 3, 1, kU255);
  for (uint16_t tag = 0x1261; tag <= 0x1267; ++tag) {
    ECParamTag e = Unsigned(tag, 8, 1, kU255);
    // 360 does not fit the one-byte size given to this tag, so ECParamTag_FieldSize reports 2
    // bytes for field 0.
    e.max[0] = 360;
    t[n++] = e;
  }
  for (uint16_t tag = 0x1301; tag <= 0x1311; ++tag) {
    switch (tag) {
      case 0x1303:
      case 0x1304:
      case 0x1308:
      case 0x130E: t[n++] = Signed8(tag, 1); break;
      case 0x1309: t[n++] = Unsigned(tag, 1, 2, kU255); break;
      case EC_PD_TAG_FACES:
      // With no fields, ECParamTag_PayloadSize yields 0 for these two tags.
      case EC_PD_TAG_LISTS: t[n++] = Same(tag, 0, 0, false, 0, 0); break;
      case 0x1311: t[n++] = Signed8(tag, 3); break;
      default: t[n++] = Signed8(tag, 4); break;
    }
  }
  t[n++] = Unsigned(0x2201, 4, 4, 2147483647);
  t[n++] = Unsigned(0x2202, 3, 1, kU255);
  t[n++] = Unsigned(0x2203, 4, 2, kU255);
  t[n++] = Unsigned(0x2204, 1, 2, 1000);
  t[n++] = Unsigned(0x2205, 1, 2, 1000);
  t[n++] = Signed8(0x2206, 2);
  t[n++] = Unsigned(0x2207, 1, 2, kU255);
  t[n++] = Unsigned(0x2208, 1, 2, 65535);
  t[n++] = Unsigned(0x2209, 1, 2, 1000);
  return t;
}

// The table is built on the first call and kept, so pointers from ECParamTag_ByNumber remain valid
// while the program runs.
const std::array<ECParamTag, EC_PD_TAG_COUNT>& Tags() {
  static const std::array<ECParamTag, EC_PD_TAG_COUNT> tags = Build();
  return tags;
}

}  // namespace

extern "C" {

const ECParamTag* ECParamTag_ByNumber(int32_t number) {
  if (number < 0 || number >= EC_PD_TAG_COUNT) return nullptr;
  return &Tags()[static_cast<size_t>(number)];
}

// Inverse of the order in Build: 0x1265 gives 73 + 5 = 78, and a tag in a gap, such as 0x1248,
// gives -1. A tag added to Build shifts the bases of the groups behind it.
int32_t ECParamTag_Number(uint16_t tag) {
  if (tag >= 0x1201 && tag <= 0x1247) return tag - 0x1201;
  if (tag == 0x1250 || tag == 0x1251) return 71 + (tag - 0x1250);
  if (tag >= 0x1260 && tag <= 0x1267) return 73 + (tag - 0x1260);
  if (tag >= 0x1301 && tag <= 0x1311) return 81 + (tag - 0x1301);
  if (tag >= 0x2201 && tag <= 0x2209) return 98 + (tag - 0x2201);
  return -1;
}

int32_t ECParamTag_FieldSize(const ECParamTag* t, int32_t k) {
  if (!t || k < 0 || k >= t->fields) return 0;
  if (t->tag >= 0x1261 && t->tag <= 0x1267) return k == 0 ? 2 : 1;
  return t->size;
}

// Adds up the field sizes, so tag 0x1261 takes 2 + 7 * 1 = 9 bytes and tag 0x1220 takes 9 * 2 =
// 18. A null tag gives 0.
int32_t ECParamTag_PayloadSize(const ECParamTag* t) {
  int32_t bytes = 0;
  for (int32_t k = 0; t && k < t->fields; ++k) bytes += ECParamTag_FieldSize(t, k);
  return bytes;
}

int32_t ECParamFile_Version(const char* four) {
  if (!four) return 0;
  const auto c = [four](int i) { return static_cast<int32_t>(static_cast<unsigned char>(four[i])); };
  // 53328 is 48 * 1111, the share of the four '0' character codes, so "0123" gives 123. Characters
  // other than digits are not rejected.
  return 1000 * c(0) + 100 * c(1) + 10 * c(2) + c(3) - 53328;
}

}  // extern "C"
