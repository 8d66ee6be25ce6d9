#pragma once
// The document settings record (1208 bytes, little-endian; 1016 in the
// queue's build, ZEL_DRIVER_QUEUE): one row per
// field that has accessors or a direct use, in byte order. CDevMode's
// accessors, the record layout's checks and the record tool all expand this
// one table.
//
// Number fields: ZEL_NUM(byte, name, type, kind). A field without a name of
// its own is named by its byte. Kinds (what CDevMode offers):
//   Plain      Get and Set (Set stores the low bits unchecked)
//   PlainV     as Plain; the settings object replaces Set
//   Get        Get only
//   Bits       SetBits and TestBits only
//   PlainBits  Get, Set, SetBits, TestBits
//   PlainBits1 as PlainBits, but SetBits sets only for a switch of exactly 1
//   PlainTest  Get, Set, TestBits
//   Flag460    as PlainBits; bit 0x80 lives in the marker at byte 964
//   GetOut     Get into the caller's variable, plain Set
//   Copies     Get; Set clamps to 1..9999
//   OneOf12    Get; Set stores only 1 or 2
//   OneOf01    Get; Set stores only 0 or 1
//   Duplex     Get; Set stores 1, 2 or 3, and 1 for anything else (the
//              settings object replaces Set)
//   Positive   Get; Set stores only values above 0 (signed)
//   Pair       no single accessors (read and written as a pair)
//   Direct     no accessor: the settings object reads and writes it in place
// Text fields: ZEL_TEXT(byte, name, characters, kind); kinds Text (pointer,
// Set, Copy) and TextRaw (also SetRaw, copying the field's bytes unchecked).
// Blocks: ZEL_BLOCK(byte, name, bytes, kind); kinds Block (Get, Set),
// BlockCmp (also Equals), Key16 (Get and Set with a length that must be 16)
// and DirectBlock (no accessor).
#include <cstddef>
#include <cstdint>

#define ZEL_DEVMODE_FIELDS(ZEL_NUM, ZEL_TEXT, ZEL_BLOCK)          \
  ZEL_TEXT(0, DmDeviceName, 32, Text)                             \
  ZEL_NUM(64, DmSpecVersion, std::uint16_t, Plain)                \
  ZEL_NUM(66, DmDriverVersion, std::uint16_t, Plain)              \
  ZEL_NUM(68, DmSize, std::uint16_t, Plain)                       \
  ZEL_NUM(70, DmDriverExtra, std::uint16_t, Plain)                \
  ZEL_NUM(72, DmFields, std::uint32_t, Plain)                     \
  ZEL_NUM(76, DmOrientation, std::int16_t, OneOf12)               \
  ZEL_NUM(78, DmPaperSize, std::int16_t, Plain)                   \
  ZEL_NUM(80, DmPaperLength, std::int16_t, Plain)                 \
  ZEL_NUM(82, DmPaperWidth, std::int16_t, Plain)                  \
  ZEL_NUM(84, DmScale, std::int16_t, Plain)                       \
  ZEL_NUM(86, DmCopies, std::int16_t, Copies)                     \
  ZEL_NUM(88, DmDefaultSource, std::int16_t, Plain)               \
  ZEL_NUM(90, DmPrintQuality, std::int16_t, Plain)                \
  ZEL_NUM(92, DmColor, std::int16_t, OneOf12)                     \
  ZEL_NUM(94, DmDuplex, std::int16_t, Duplex)                     \
  ZEL_NUM(96, DmYResolution, std::int16_t, Plain)                 \
  ZEL_NUM(98, DmTTOption, std::int16_t, Plain)                    \
  ZEL_NUM(100, DmCollate, std::int16_t, OneOf01)                  \
  ZEL_TEXT(102, DmFormName, 32, Text)                             \
  ZEL_NUM(166, DmLogPixels, std::uint16_t, Plain)                 \
  ZEL_NUM(168, DmBitsPerPel, std::uint32_t, Plain)                \
  ZEL_NUM(172, DmPelsWidth, std::uint32_t, Plain)                 \
  ZEL_NUM(176, DmPelsHeight, std::uint32_t, Plain)                \
  ZEL_NUM(180, DmDisplayFlags, std::uint32_t, Plain)              \
  ZEL_NUM(184, DmDisplayFrequency, std::uint32_t, Plain)          \
  ZEL_NUM(188, DmICMMethod, std::uint32_t, PlainV)                 \
  ZEL_NUM(192, DmICMIntent, std::uint32_t, Plain)                 \
  ZEL_NUM(196, DmMediaType, std::uint32_t, Plain)                 \
  ZEL_NUM(200, DmDitherType, std::uint32_t, Plain)                \
  ZEL_NUM(220, DmPrivateHead, std::uint16_t, Plain)               \
  ZEL_NUM(222, DmUiLanguage, std::uint16_t, Plain)                \
  ZEL_TEXT(224, DmModelName, 32, Text)                            \
  ZEL_NUM(288, 288, std::uint32_t, Bits)                          \
  ZEL_NUM(292, 292, std::uint32_t, PlainBits)                     \
  ZEL_BLOCK(304, DmModelKey, 16, Key16)                           \
  ZEL_NUM(320, DmSelectionMethod, std::uint16_t, Plain)           \
  ZEL_NUM(322, DmPaperIndex, std::int16_t, Plain)                 \
  ZEL_NUM(324, DmSourceIndex, std::int16_t, Plain)                \
  ZEL_NUM(326, DmPrintSettingId, std::uint16_t, Plain)            \
  ZEL_BLOCK(328, DmPrintSetting, 128, BlockCmp)                   \
  ZEL_NUM(328, 328, std::int16_t, Plain)                          \
  ZEL_NUM(330, 330, std::int16_t, Get)                            \
  ZEL_NUM(332, 332, std::int16_t, Get)                            \
  ZEL_NUM(334, 334, std::int16_t, Plain)                          \
  ZEL_NUM(336, 336, std::uint32_t, Plain)                         \
  ZEL_NUM(340, 340, std::int16_t, Plain)                          \
  ZEL_NUM(342, 342, std::uint16_t, Plain)                         \
  ZEL_NUM(344, 344, std::uint16_t, Plain)                         \
  ZEL_NUM(346, 346, std::uint16_t, Plain)                         \
  ZEL_NUM(348, 348, std::uint16_t, Get)                           \
  ZEL_NUM(350, 350, std::uint16_t, Plain)                         \
  ZEL_NUM(352, 352, std::uint32_t, Plain)                         \
  ZEL_NUM(356, 356, std::uint32_t, Plain)                         \
  ZEL_NUM(360, 360, std::uint32_t, Plain)                         \
  ZEL_NUM(364, 364, std::uint32_t, Plain)                         \
  ZEL_NUM(368, 368, std::uint16_t, PlainBits)                     \
  ZEL_NUM(370, 370, std::uint16_t, PlainBits)                     \
  ZEL_NUM(372, 372, std::int16_t, Plain)                          \
  ZEL_NUM(374, 374, std::int16_t, Plain)                          \
  ZEL_NUM(376, 376, std::int16_t, Plain)                          \
  ZEL_NUM(378, 378, std::int16_t, Plain)                          \
  ZEL_NUM(380, 380, std::int16_t, Plain)                          \
  ZEL_NUM(382, 382, std::int16_t, Plain)                          \
  ZEL_NUM(384, 384, std::int16_t, Plain)                          \
  ZEL_NUM(386, 386, std::int16_t, Plain)                          \
  ZEL_NUM(388, 388, std::int16_t, Plain)                          \
  ZEL_NUM(390, 390, std::int16_t, Plain)                          \
  ZEL_NUM(392, 392, std::int16_t, Plain)                          \
  ZEL_NUM(394, 394, std::int16_t, Plain)                          \
  ZEL_NUM(396, 396, std::int16_t, Plain)                          \
  ZEL_NUM(398, 398, std::uint16_t, Plain)                         \
  ZEL_NUM(408, 408, std::int8_t, Plain)                           \
  ZEL_NUM(409, 409, std::int8_t, Plain)                           \
  ZEL_NUM(410, 410, std::uint8_t, Plain)                          \
  ZEL_NUM(411, 411, std::uint8_t, Plain)                          \
  ZEL_NUM(412, 412, std::uint8_t, Plain)                          \
  ZEL_NUM(413, 413, std::uint8_t, Plain)                          \
  ZEL_NUM(414, 414, std::uint8_t, Plain)                          \
  ZEL_NUM(415, 415, std::uint8_t, Plain)                          \
  ZEL_NUM(416, 416, std::uint8_t, Plain)                          \
  ZEL_NUM(417, 417, std::uint8_t, Plain)                          \
  ZEL_NUM(418, 418, std::uint8_t, Plain)                          \
  ZEL_NUM(422, 422, std::int16_t, Direct)                         \
  ZEL_NUM(424, 424, std::uint32_t, PlainTest)                     \
  ZEL_NUM(428, 428, std::uint32_t, PlainBits)                     \
  ZEL_NUM(432, 432, std::uint32_t, PlainBits)                     \
  ZEL_NUM(436, 436, std::uint32_t, PlainBits)                     \
  ZEL_NUM(452, 452, std::int16_t, Plain)                          \
  ZEL_NUM(456, 456, std::uint32_t, PlainBits)                     \
  ZEL_NUM(460, 460, std::uint32_t, Flag460)                       \
  ZEL_NUM(464, 464, std::uint32_t, PlainBits)                     \
  ZEL_NUM(468, 468, std::uint32_t, PlainBits)                     \
  ZEL_NUM(472, 472, std::uint32_t, PlainBits)                     \
  ZEL_NUM(476, 476, std::uint16_t, Plain)                         \
  ZEL_NUM(478, 478, std::uint16_t, Plain)                         \
  ZEL_BLOCK(480, DmColorManagement, 280, Block)                   \
  ZEL_TEXT(544, DmProfileName1, 16, Text)                         \
  ZEL_TEXT(576, DmProfileName2, 16, Text)                         \
  ZEL_TEXT(608, DmProfileName3, 16, Text)                         \
  ZEL_TEXT(640, DmProfileName4, 16, TextRaw)                      \
  ZEL_TEXT(672, DmProfileName5, 16, Text)                         \
  ZEL_TEXT(704, DmProfileName6, 16, Text)                         \
  ZEL_NUM(736, 736, std::uint32_t, Plain)                         \
  ZEL_NUM(740, 740, std::uint32_t, Plain)                         \
  ZEL_NUM(744, 744, std::uint32_t, Plain)                         \
  ZEL_NUM(748, 748, std::uint32_t, PlainBits)                     \
  ZEL_NUM(752, DmColorManagementMode, std::uint32_t, Plain)       \
  ZEL_NUM(760, 760, std::uint16_t, Plain)                         \
  ZEL_NUM(762, 762, std::int16_t, Plain)                          \
  ZEL_NUM(768, DmUserPaperWidth, std::int32_t, Positive)          \
  ZEL_NUM(772, DmUserPaperHeight, std::int32_t, Positive)         \
  ZEL_NUM(776, DmUserPaperUnit, std::uint16_t, Plain)             \
  ZEL_NUM(778, DmOutputPaper, std::uint16_t, Plain)               \
  ZEL_NUM(780, 780, std::uint32_t, Plain)                         \
  ZEL_NUM(784, DmResolutionX, std::uint32_t, Pair)                \
  ZEL_NUM(788, DmResolutionY, std::uint32_t, Pair)                \
  ZEL_NUM(792, 792, std::uint32_t, Plain)                         \
  ZEL_NUM(796, 796, std::uint32_t, Plain)                         \
  ZEL_BLOCK(800, Geometry800, 8, Block)                                   \
  ZEL_BLOCK(808, Geometry808, 8, Block)                                   \
  ZEL_NUM(808, 808, std::uint32_t, Plain)                         \
  ZEL_NUM(812, 812, std::uint32_t, Plain)                         \
  ZEL_BLOCK(816, Geometry816, 16, Block)                                  \
  ZEL_BLOCK(832, Geometry832, 16, Block)                                  \
  ZEL_BLOCK(848, Geometry848, 8, Block)                                   \
  ZEL_NUM(848, 848, std::uint32_t, Plain)                         \
  ZEL_NUM(852, 852, std::uint32_t, Plain)                         \
  ZEL_BLOCK(856, Geometry856, 16, Block)                                  \
  ZEL_NUM(872, DmLayout, std::int16_t, Plain)                     \
  ZEL_NUM(874, DmLayoutOrder, std::uint16_t, Plain)               \
  ZEL_NUM(876, 876, std::uint32_t, Plain)                         \
  ZEL_NUM(880, 880, std::uint32_t, PlainBits1)                    \
  ZEL_NUM(884, 884, std::uint32_t, PlainBits)                     \
  ZEL_NUM(888, DmScalingFlags, std::uint32_t, PlainBits1)         \
  ZEL_NUM(892, DmScalePercent, std::uint16_t, Plain)              \
  ZEL_NUM(896, DmDuplexFlags, std::uint32_t, PlainBits)           \
  ZEL_NUM(900, DmBindingEdge, std::uint16_t, Plain)               \
  ZEL_NUM(902, DmBindingMargin, std::uint16_t, Plain)             \
  ZEL_BLOCK(904, DmWatermark, 40, BlockCmp)                       \
  ZEL_NUM(904, 904, std::int16_t, Plain)                          \
  ZEL_NUM(906, 906, std::int16_t, Plain)                          \
  ZEL_NUM(908, 908, std::uint32_t, PlainBits)                     \
  ZEL_BLOCK(912, WatermarkRect, 16, Block)                                  \
  ZEL_NUM(928, 928, std::uint32_t, GetOut)                        \
  ZEL_NUM(932, 932, std::int16_t, Plain)                          \
  ZEL_NUM(934, 934, std::int16_t, Plain)                          \
  ZEL_NUM(936, 936, std::int16_t, Plain)                          \
  ZEL_NUM(944, DmMessageFlags, std::uint32_t, PlainBits1)         \
  ZEL_NUM(952, DmStartTag, std::uint32_t, Direct)                 \
  ZEL_NUM(956, 956, std::uint32_t, Direct)                        \
  ZEL_NUM(960, DmExtensionIndex, std::int16_t, Direct)            \
  ZEL_NUM(964, 964, std::uint32_t, Direct)                        \
  ZEL_NUM(968, 968, std::int16_t, Direct)                         \
  ZEL_NUM(972, 972, std::uint32_t, Direct)                        \
  ZEL_DEVMODE_TAIL(ZEL_NUM, ZEL_TEXT, ZEL_BLOCK)

#if ZEL_DRIVER_QUEUE
// The queue's record ends after byte 1013 with the final word: no
// application block and no unit word.
#define ZEL_DEVMODE_TAIL(ZEL_NUM, ZEL_TEXT, ZEL_BLOCK) ZEL_NUM(1014, DmPrivateTail, std::uint16_t, Plain)

// Record size and its two parts.
inline constexpr std::size_t kDevModeSize = 1016;
inline constexpr std::size_t kDevModePublicSize = 220;
inline constexpr std::size_t kDevModePrivateSize = 796;
#else
#define ZEL_DEVMODE_TAIL(ZEL_NUM, ZEL_TEXT, ZEL_BLOCK)            \
  ZEL_BLOCK(1016, DmApplicationBlock, 188, DirectBlock)           \
  ZEL_NUM(1204, 1204, std::uint16_t, Plain)                       \
  ZEL_NUM(1206, DmPrivateTail, std::uint16_t, Plain)

// Record size and its two parts.
inline constexpr std::size_t kDevModeSize = 1208;
inline constexpr std::size_t kDevModePublicSize = 220;
inline constexpr std::size_t kDevModePrivateSize = 988;
#endif

// Fixed values of a record made by this driver.
inline constexpr std::uint16_t kDevModeSpecVersion = 0x401;
inline constexpr std::uint16_t kDevModeDriverVersion = 0x520;

// Held at byte 964 while option bit 0x80 of the word at byte 460 is on: any
// fixed value other than 0 and 1, the same wherever the record is read.
inline constexpr std::uint32_t kDevModeFlagMarker = 0x4E565046u;  // "NVPF"
