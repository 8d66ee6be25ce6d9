/*
 * Lays a structure over the raw bytes of a document settings record, so that code can use fields
 * in place at fixed offsets. The static checks at the end compare the members with the shared
 * field table while compiling, so a shifted or resized field that the table lists stops the build.
 * The tail has two forms, chosen by ZEL_DRIVER_QUEUE, and the size check covers whichever one is
 * compiled.
 */
#pragma once
// The document settings record's bytes as a structure, member f<byte> at
// byte <byte>, for the fields that the settings object uses in place. Its
// layout is checked against the field table, row by row.
#include <cstddef>
#include <cstdint>

#include "driver/settings/devmode_fields.h"

#pragma pack(push, 1)
// Packing to one byte rules out hidden padding, so a gap has to be a member of its own, and
// removing one moves the fields after it. It also gives the structure an alignment of 1.
struct DevModeRecord {
  char16_t f0[32];  // dmDeviceName
  std::uint16_t f64, f66, f68, f70;
  std::uint32_t f72;
  std::int16_t f76, f78, f80, f82, f84, f86, f88, f90, f92, f94, f96, f98, f100;
  char16_t f102[32];  // dmFormName
  std::uint16_t f166;
  std::uint32_t f168, f172, f176, f180, f184, f188, f192, f196, f200;
  std::uint32_t f204, f208, f212, f216;  // reserved and panning fields, carried unchanged
  std::uint16_t f220, f222;
  char16_t f224[32];  // dmModelName
  std::uint32_t f288, f292;
  std::uint8_t f296[8];
  std::uint8_t f304[16];  // dmModelKey
  std::uint16_t f320;
  std::int16_t f322, f324;
  std::uint16_t f326;
  // Print-setting block, bytes 328 to 455.
  std::int16_t f328, f330, f332, f334;
  std::uint32_t f336;
  std::int16_t f340;
  std::uint16_t f342, f344, f346, f348, f350;
  std::uint32_t f352, f356, f360, f364;
  std::uint16_t f368, f370;
  std::int16_t f372, f374, f376, f378, f380, f382, f384, f386, f388, f390, f392, f394, f396;
  std::uint16_t f398;
  std::uint8_t f400[8];
  std::int8_t f408, f409;
  std::uint8_t f410, f411, f412, f413, f414, f415, f416, f417, f418;
  std::uint8_t f419[3];
  std::int16_t f422;
  std::uint32_t f424, f428, f432, f436;
  std::uint8_t f440[12];
  std::int16_t f452;
  std::uint8_t f454[2];
  std::uint32_t f456, f460, f464, f468, f472;
  std::uint16_t f476, f478;
  // Colour-management block, bytes 480 to 759.
  std::uint8_t f480[64];
  char16_t f544[16], f576[16], f608[16], f640[16], f672[16], f704[16];
  std::uint32_t f736, f740, f744, f748, f752;
  std::uint8_t f756[4];
  std::uint16_t f760;
  std::int16_t f762;
  std::uint8_t f764[4];
  std::int32_t f768, f772;
  std::uint16_t f776, f778;
  std::uint32_t f780, f784, f788, f792, f796;
  std::uint8_t f800[8];
  std::uint32_t f808, f812;
  std::uint8_t f816[16], f832[16];
  std::uint32_t f848, f852;
  std::uint8_t f856[16];
  std::int16_t f872;
  std::uint16_t f874;
  std::uint32_t f876, f880, f884, f888;
  std::uint16_t f892;
  std::uint8_t f894[2];
  std::uint32_t f896;
  std::uint16_t f900, f902;
  // Watermark block, bytes 904 to 943.
  std::int16_t f904, f906;
  std::uint32_t f908;
  std::uint8_t f912[16];
  std::uint32_t f928;
  std::int16_t f932, f934, f936;
  std::uint8_t f938[6];
  std::uint32_t f944;
  std::uint8_t f948[4];
  std::uint32_t f952, f956;
  std::int16_t f960;
  std::uint8_t f962[2];
  std::uint32_t f964;
  std::int16_t f968;
  std::uint8_t f970[2];
  std::uint32_t f972;
#if ZEL_DRIVER_QUEUE
  // 976 + 38 puts f1014 in its place, and its 2 bytes end this form at 1016.
  std::uint8_t f976[38];
  std::uint16_t f1014;
#else
  // 976 + 40 + 188 puts f1204 in its place, and the last two words end this form at 1208.
  std::uint8_t f976[40];
  std::uint8_t f1016[188];  // application block
  std::uint16_t f1204, f1206;
#endif
};
#pragma pack(pop)

static_assert(sizeof(DevModeRecord) == kDevModeSize);
static_assert(offsetof(DevModeRecord, f220) == kDevModePublicSize);

// Compares offset and size but not signedness: a std::int16_t member passes against a
// std::uint16_t row.
#define ZEL_CHECK_NUM(byte, name, type, kind)                   \
  static_assert(offsetof(DevModeRecord, f##byte) == (byte));    \
  static_assert(sizeof(DevModeRecord::f##byte) == sizeof(type));
// The table gives text lengths in characters, so 32 needs a member of 64 bytes.
#define ZEL_CHECK_TEXT(byte, name, chars, kind)              \
  static_assert(offsetof(DevModeRecord, f##byte) == (byte)); \
  static_assert(sizeof(DevModeRecord::f##byte) == (chars) * sizeof(char16_t));
// Checks the start and that the end lies within the record. The length is not compared with the
// member, so one row may span several members.
#define ZEL_CHECK_BLOCK(byte, name, bytes, kind)             \
  static_assert(offsetof(DevModeRecord, f##byte) == (byte)); \
  static_assert((byte) + (bytes) <= kDevModeSize);
ZEL_DEVMODE_FIELDS(ZEL_CHECK_NUM, ZEL_CHECK_TEXT, ZEL_CHECK_BLOCK)
#undef ZEL_CHECK_NUM
#undef ZEL_CHECK_TEXT
#undef ZEL_CHECK_BLOCK
