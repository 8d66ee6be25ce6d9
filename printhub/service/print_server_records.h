/*
 * Defines the fixed-size structures that the RPC procedures carry between client and print server,
 * from the 4-byte requester up to the 2992-byte printer status. The larger ones hold the smaller
 * by value, without pointers, so a change to a nested record such as PSMagazineEntry moves offsets
 * in the records that contain it. Filler bytes are spelled out as members, and the static_asserts
 * at the end stop the build when a size or a checked offset shifts.
 */
#pragma once
// Records that cross the print server's RPC interface. Little-endian,
// natural alignment; every layout is fixed and checked below.
#include <cstddef>
#include <cstdint>

// Address of the operator PC a request comes from.
struct PSRequester {
  std::uint32_t nClientIP;
};

// PSPrintProgress repeats this length as the literal 64 in szProductID, so the two have to be
// changed together.
inline constexpr std::size_t kPSProductIdChars = 64;
inline constexpr std::size_t kPSCancelTextChars = 512;

struct PSSorterRecord {
  std::int32_t nCommand;
  std::uint8_t szText[20];
};

// alignas(8) pins the alignment on platforms that align a 64-bit integer in a structure to 4 only,
// such as 32-bit x86 Linux. The offsets would be the same without it, but the alignment check
// would fail there.
struct alignas(8) PSReplyRecord {
  std::int32_t nEventID;
  std::int32_t nButton;
  std::int64_t llValue;
};

// The address, the flag and the filler bring szName to offset 12: 4 + 6 + 1 + 1. Its 64 characters
// take 128 bytes, so nValues starts at 140.
struct PSControlPcRecord {
  std::uint32_t nIP;
  std::uint8_t byMAC[6];
  std::uint8_t byFlag;
  std::uint8_t byPad;
  char16_t szName[64];
  std::int32_t nValues[8];
};

// nMagazineID, byValue and nPaperKind share four bytes, 2 + 1 + 1, which puts nPaperType at offset
// 8 without filler. nPaperKind is signed and can hold negative values, which byValue cannot.
struct PSMagazineEntry {
  std::int32_t nValue;
  std::int16_t nMagazineID;
  std::uint8_t byValue;
  std::int8_t nPaperKind;
  std::int32_t nPaperType;
  std::int32_t nPaperWidth;
  std::int32_t nFurther[8];
};

inline constexpr std::size_t kPSMagazineCount = 128;

// Carries no count: all 128 entries are part of the record, 128 * 48 = 6144 bytes, however many
// magazines there are.
struct PSMagazineList {
  PSMagazineEntry entries[kPSMagazineCount];
};

struct PSFirmwareVersion {
  std::int32_t nStructVersion;
  std::uint8_t byKind;
  std::uint8_t byFlag;
  std::uint8_t byPad[2];
  std::int32_t nValues[7];
  char szVersion[20];
};

// llTime has to start at a multiple of 8: three members of 4 bytes and byPad1 bring it to 16.
// byPad2 fills the tail from 44 to 48, so that consecutive events in an array stay aligned.
struct alignas(8) PSEventRecord {
  std::int32_t nEventID;
  std::uint32_t nFlags;
  std::uint8_t byDetail[4];
  std::uint8_t byPad1[4];
  std::int64_t llTime;
  std::int32_t nDetailValue;
  std::int32_t nFurther[3];
  std::uint32_t nRequester;
  std::uint8_t byPad2[4];
};

// Sizes the events array in PSPrinterStatus; one more event would lengthen that array by 48 bytes
// and move progress and everything after it.
inline constexpr std::size_t kPSMaxEvents = 32;

struct PSPaperSourceEntry {
  std::uint8_t bySource;
  std::uint8_t byAvailability;
  std::uint8_t byPad[2];
  PSMagazineEntry magazine;
};

struct PSCounterEntry {
  std::int32_t nValue1;
  std::int32_t nValue2;
  std::uint8_t byValues[3];
  std::uint8_t byPad;
};

struct PSPrintProgress {
  char16_t szProductID[64];
  char16_t szImageName[64];
  std::int32_t nWaitingImageCount;
  std::int32_t nSentImageCount;
  std::int32_t nPrintedPage;
  std::uint8_t byValue1;
  std::uint8_t byValue2;
  std::uint8_t byPad[2];
  std::int32_t nValue1;
  std::int32_t nValue2;
  PSPaperSourceEntry paperSource;
};

// The members before llValue take 4 + 32 + 512 + 16 + 20 = 584 bytes, a multiple of 8, so it needs
// no filler before it.
struct alignas(8) PSPrinterBlock {
  std::int32_t nPrinterID;
  char16_t szSerialNo[16];
  char16_t szTexts[4][64];
  std::int32_t nBorderless[4];
  std::int32_t nValues[5];
  std::int64_t llValue;
  std::uint8_t byValues[16];
};

struct PSPrinterOptionBlock {
  std::uint8_t byLongPrintMode;  // 1: long prints with the long-paper unit (settings flag bits 1 and 2)
  std::uint8_t byFurther[5];
  std::uint8_t byPad[2];
  std::int32_t nSorterWidthLimit;
  std::int32_t nSorterLengthLimit;
  std::uint8_t byValues[11];
  std::uint8_t byPad2;
};

// The members need an alignment of 2 only and add up to 10 bytes, which is why PSPrinterStatus
// follows this block with byPad3: 2812 + 10 = 2822, and the counters need a multiple of 4, 2824.
struct PSQualityBlock {
  std::uint8_t byDefaultQuality;
  std::uint8_t byFurther[3];
  std::int16_t nValues[3];
};

struct PSCounterBlock {
  std::int32_t nValue;
  PSCounterEntry six[6];
  PSCounterEntry four[4];
  std::int32_t nValues[5];
  std::uint8_t byValues[3];  // the last is the heater state (2 = ready)
  std::uint8_t byFurther[17];
};

// The events array keeps its 32 slots whatever nEventCount says, so the members behind it have
// fixed offsets: 32 + 32 * 48 = 1568 for progress.
struct alignas(8) PSPrinterStatus {
  std::int32_t nFirstValue;
  std::uint8_t byPad1[4];
  std::int64_t llSnapshotTime;
  std::uint32_t nServerState;
  std::int32_t nSecondValue;
  std::int32_t nEventCount;
  std::uint8_t byPad2[4];
  PSEventRecord events[kPSMaxEvents];
  PSPrintProgress progress;
  PSControlPcRecord controlPc;
  PSPrinterBlock printer;
  PSPrinterOptionBlock option;
  PSPaperSourceEntry paperSources[2];
  PSQualityBlock quality;
  std::uint8_t byPad3[2];
  PSCounterBlock counters;
  std::int32_t nInnerState;
};

// What GetPrinterStatus fills (16-bit on the wire).
enum PSStatusKind : std::int16_t {
  // The kinds are plain numbers, not bits: PS_STATUS_STATE | PS_STATUS_EVENTS gives 3, which names
  // none of them.
  PS_STATUS_ALL = 0,
  PS_STATUS_STATE = 1,
  PS_STATUS_EVENTS = 2,
};

// Kind of a cancel request (16-bit on the wire).
enum PSCancelKind : std::int16_t {};

// f may also be a path into a nested record or an array element, as in printer.szTexts[2]; a
// failed check prints the type and the member. The macro is undefined after the last check to keep
// it out of the including files.
#define PS_CHECK_AT(T, f, off) static_assert(offsetof(T, f) == (off), #T "." #f)
static_assert(sizeof(PSRequester) == 4);
static_assert(sizeof(PSSorterRecord) == 24);
PS_CHECK_AT(PSSorterRecord, szText, 4);
static_assert(sizeof(PSReplyRecord) == 16 && alignof(PSReplyRecord) == 8);
PS_CHECK_AT(PSReplyRecord, nButton, 4);
PS_CHECK_AT(PSReplyRecord, llValue, 8);
static_assert(sizeof(PSControlPcRecord) == 172);
PS_CHECK_AT(PSControlPcRecord, byMAC, 4);
PS_CHECK_AT(PSControlPcRecord, byFlag, 10);
PS_CHECK_AT(PSControlPcRecord, szName, 12);
PS_CHECK_AT(PSControlPcRecord, nValues, 140);
static_assert(sizeof(PSMagazineEntry) == 48);
PS_CHECK_AT(PSMagazineEntry, nMagazineID, 4);
PS_CHECK_AT(PSMagazineEntry, byValue, 6);
PS_CHECK_AT(PSMagazineEntry, nPaperKind, 7);
PS_CHECK_AT(PSMagazineEntry, nPaperType, 8);
PS_CHECK_AT(PSMagazineEntry, nPaperWidth, 12);
PS_CHECK_AT(PSMagazineEntry, nFurther, 16);
static_assert(sizeof(PSMagazineList) == 6144);
static_assert(sizeof(PSFirmwareVersion) == 56);
PS_CHECK_AT(PSFirmwareVersion, byKind, 4);
PS_CHECK_AT(PSFirmwareVersion, byFlag, 5);
PS_CHECK_AT(PSFirmwareVersion, nValues, 8);
PS_CHECK_AT(PSFirmwareVersion, szVersion, 36);
static_assert(sizeof(PSEventRecord) == 48 && alignof(PSEventRecord) == 8);
PS_CHECK_AT(PSEventRecord, nFlags, 4);
PS_CHECK_AT(PSEventRecord, byDetail, 8);
PS_CHECK_AT(PSEventRecord, llTime, 16);
PS_CHECK_AT(PSEventRecord, nDetailValue, 24);
PS_CHECK_AT(PSEventRecord, nFurther, 28);
PS_CHECK_AT(PSEventRecord, nRequester, 40);
static_assert(sizeof(PSPaperSourceEntry) == 52);
PS_CHECK_AT(PSPaperSourceEntry, byAvailability, 1);
PS_CHECK_AT(PSPaperSourceEntry, magazine, 4);
static_assert(sizeof(PSCounterEntry) == 12);
PS_CHECK_AT(PSCounterEntry, byValues, 8);
static_assert(sizeof(PSPrintProgress) == 332);
static_assert(sizeof(PSPrinterBlock) == 608);
static_assert(sizeof(PSPrinterOptionBlock) == 28);
PS_CHECK_AT(PSPrinterOptionBlock, nSorterWidthLimit, 8);
PS_CHECK_AT(PSPrinterOptionBlock, nSorterLengthLimit, 12);
PS_CHECK_AT(PSPrinterOptionBlock, byValues, 16);
static_assert(sizeof(PSQualityBlock) == 10);
PS_CHECK_AT(PSQualityBlock, nValues, 4);
static_assert(sizeof(PSCounterBlock) == 164);
static_assert(sizeof(PSPrinterStatus) == 2992 && alignof(PSPrinterStatus) == 8);
PS_CHECK_AT(PSPrinterStatus, llSnapshotTime, 8);
PS_CHECK_AT(PSPrinterStatus, nServerState, 16);
PS_CHECK_AT(PSPrinterStatus, nSecondValue, 20);
PS_CHECK_AT(PSPrinterStatus, nEventCount, 24);
PS_CHECK_AT(PSPrinterStatus, events, 32);
PS_CHECK_AT(PSPrinterStatus, progress, 1568);
PS_CHECK_AT(PSPrinterStatus, progress.szImageName, 1696);
PS_CHECK_AT(PSPrinterStatus, progress.nWaitingImageCount, 1824);
PS_CHECK_AT(PSPrinterStatus, progress.nSentImageCount, 1828);
PS_CHECK_AT(PSPrinterStatus, progress.nPrintedPage, 1832);
PS_CHECK_AT(PSPrinterStatus, progress.byValue1, 1836);
PS_CHECK_AT(PSPrinterStatus, progress.byValue2, 1837);
PS_CHECK_AT(PSPrinterStatus, progress.nValue1, 1840);
PS_CHECK_AT(PSPrinterStatus, progress.nValue2, 1844);
PS_CHECK_AT(PSPrinterStatus, progress.paperSource, 1848);
PS_CHECK_AT(PSPrinterStatus, controlPc, 1900);
PS_CHECK_AT(PSPrinterStatus, printer, 2072);
PS_CHECK_AT(PSPrinterStatus, printer.szSerialNo, 2076);
PS_CHECK_AT(PSPrinterStatus, printer.szTexts, 2108);
PS_CHECK_AT(PSPrinterStatus, printer.szTexts[1], 2236);
PS_CHECK_AT(PSPrinterStatus, printer.szTexts[2], 2364);
PS_CHECK_AT(PSPrinterStatus, printer.szTexts[3], 2492);
PS_CHECK_AT(PSPrinterStatus, printer.nBorderless, 2620);
PS_CHECK_AT(PSPrinterStatus, printer.nValues, 2636);
PS_CHECK_AT(PSPrinterStatus, printer.llValue, 2656);
PS_CHECK_AT(PSPrinterStatus, printer.byValues, 2664);
PS_CHECK_AT(PSPrinterStatus, option, 2680);
PS_CHECK_AT(PSPrinterStatus, option.byFurther, 2681);
PS_CHECK_AT(PSPrinterStatus, option.nSorterWidthLimit, 2688);
PS_CHECK_AT(PSPrinterStatus, option.nSorterLengthLimit, 2692);
PS_CHECK_AT(PSPrinterStatus, option.byValues, 2696);
PS_CHECK_AT(PSPrinterStatus, paperSources, 2708);
PS_CHECK_AT(PSPrinterStatus, quality, 2812);
PS_CHECK_AT(PSPrinterStatus, quality.byFurther, 2813);
PS_CHECK_AT(PSPrinterStatus, quality.nValues, 2816);
PS_CHECK_AT(PSPrinterStatus, counters, 2824);
PS_CHECK_AT(PSPrinterStatus, counters.six, 2828);
// The six entries before it take 6 * 12 = 72 bytes from 2828, which gives 2900.
PS_CHECK_AT(PSPrinterStatus, counters.four, 2900);
PS_CHECK_AT(PSPrinterStatus, counters.nValues, 2948);
PS_CHECK_AT(PSPrinterStatus, counters.byValues, 2968);
PS_CHECK_AT(PSPrinterStatus, counters.byFurther, 2971);
PS_CHECK_AT(PSPrinterStatus, nInnerState, 2988);
#undef PS_CHECK_AT
