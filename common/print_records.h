/*
 * Defines two flat records made of 32-bit integers, UTF-16 arrays and single bytes, with no
 * pointers, so that a record can be copied as one block of bytes. The small structs for sizes,
 * rectangles and colours are embedded in them by value. The assertions after each struct fix its
 * size and, for the two large records, the field offsets, so a change that moves a field stops the
 * build. The constants at the end give text limits that leave room for the terminator in the
 * arrays.
 */
#pragma once
// The product and page records: the in-memory form of the product and page
// information files, exchanged whole with the callers of the order-file
// library, so their byte layout is an interface (little-endian).
#include <cstddef>
#include <cstdint>

struct SZELSize {
  int32_t nWidth;
  int32_t nHeight;
};
// Two 4-byte fields without padding; both large records rely on this when they embed the struct.
static_assert(sizeof(SZELSize) == 8);

// Holds four edges, not an origin with a width and height.
struct SZELRect {
  int32_t nLeft;
  int32_t nTop;
  int32_t nRight;
  int32_t nBottom;
};
static_assert(sizeof(SZELRect) == 16);

struct SZELColorCalibration {
  int32_t nRed;
  int32_t nGreen;
  int32_t nBlue;
};
static_assert(sizeof(SZELColorCalibration) == 12);

// Boolean bytes are plain bytes (0 or 1) so that a record from outside with
// any other value is still read safely.
struct SZELProductInfo {
  // No field has a default value: a record declared without an initializer holds indeterminate
  // values, while one initialized with {} starts as all zeros.
  int32_t nStructureVersion;
  // Takes 64 * 2 = 128 bytes, which puts the next field at 4 + 128 = 132.
  char16_t strProductID[64];
  int32_t nOrderID;
  // The fields starting with e are plain int32_t too, so their width does not depend on an enum's
  // underlying type and a value outside an enum can still be stored.
  int32_t ePaperKind;
  int32_t nPaperType;
  SZELSize stPaperSize;
  SZELSize stPaperSizeMilli;
  int32_t ePaperSourceNo;
  int32_t eMagazineID;
  int32_t nSenderIP;
  int32_t ePrintQuality;
  int32_t nBrightness;
  int32_t nContrast;
  int32_t nSaturation;
  SZELColorCalibration stColorCalibration;
  int32_t nPrintCount;
  char16_t strBackPrint1[128];
  char16_t strBackPrint2[128];
  int32_t eColorCorrectionType;
  int32_t nResolution;
  uint8_t bBorderless;
  // Names the 3 bytes that alignment would leave before a 4-byte field. As a member they are
  // zeroed with the rest by {}, and they keep the next offset at 724 + 1 + 3 = 728.
  uint8_t padBorderless[3];
  uint8_t reserved[20];
};

// The last field ends the record exactly: 728 + 20 = 748. The size alone would not reveal two
// swapped int32_t fields, so the offsets below are checked as well. A field carved out of the
// reserved bytes must shrink that array by the same amount, and the offset asserted for it changes
// too.
static_assert(sizeof(SZELProductInfo) == 748);
static_assert(offsetof(SZELProductInfo, nStructureVersion) == 0);
static_assert(offsetof(SZELProductInfo, strProductID) == 4);
static_assert(offsetof(SZELProductInfo, nOrderID) == 132);
static_assert(offsetof(SZELProductInfo, ePaperKind) == 136);
static_assert(offsetof(SZELProductInfo, nPaperType) == 140);
static_assert(offsetof(SZELProductInfo, stPaperSize.nWidth) == 144);
static_assert(offsetof(SZELProductInfo, stPaperSize.nHeight) == 148);
static_assert(offsetof(SZELProductInfo, stPaperSizeMilli.nWidth) == 152);
static_assert(offsetof(SZELProductInfo, stPaperSizeMilli.nHeight) == 156);
static_assert(offsetof(SZELProductInfo, ePaperSourceNo) == 160);
static_assert(offsetof(SZELProductInfo, eMagazineID) == 164);
static_assert(offsetof(SZELProductInfo, nSenderIP) == 168);
static_assert(offsetof(SZELProductInfo, ePrintQuality) == 172);
static_assert(offsetof(SZELProductInfo, nBrightness) == 176);
static_assert(offsetof(SZELProductInfo, nContrast) == 180);
static_assert(offsetof(SZELProductInfo, nSaturation) == 184);
static_assert(offsetof(SZELProductInfo, stColorCalibration.nRed) == 188);
static_assert(offsetof(SZELProductInfo, stColorCalibration.nGreen) == 192);
static_assert(offsetof(SZELProductInfo, stColorCalibration.nBlue) == 196);
static_assert(offsetof(SZELProductInfo, nPrintCount) == 200);
static_assert(offsetof(SZELProductInfo, strBackPrint1) == 204);
static_assert(offsetof(SZELProductInfo, strBackPrint2) == 460);
static_assert(offsetof(SZELProductInfo, eColorCorrectionType) == 716);
static_assert(offsetof(SZELProductInfo, nResolution) == 720);
static_assert(offsetof(SZELProductInfo, bBorderless) == 724);
static_assert(offsetof(SZELProductInfo, reserved) == 728);

struct SZELPageInfo {
  int32_t nStructureVersion;
  SZELRect stBandRect;
  SZELRect stClipRect;
  SZELSize stImageSize;
  int32_t nColorDepth;
  int32_t eColorModel;
  int32_t nPrintCount;
  int32_t nPageNo;
  // Each text takes 128 * 2 = 256 bytes, so the second starts at 60 + 256 = 316 and the flag after
  // it at 572.
  char16_t strBackPrint1[128];
  char16_t strBackPrint2[128];
  uint8_t bEndPage;
  // Fills 573 to 575, so that the next int32_t starts at 576, a multiple of 4. The two later flag
  // bytes are padded in the same way.
  uint8_t padEndPage[3];
  int32_t eErrorRetry;
  int32_t nResolution;
  int32_t eRotateAngle;
  uint8_t bBorderless;
  uint8_t padBorderless[3];
  int32_t eFittingType;
  uint8_t bClientCancel;
  uint8_t padClientCancel[3];
  uint8_t reserved[20];
};

// 600 + 20 = 620, a multiple of the 4-byte alignment, so an array of records has no gaps.
static_assert(sizeof(SZELPageInfo) == 620);
static_assert(offsetof(SZELPageInfo, nStructureVersion) == 0);
static_assert(offsetof(SZELPageInfo, stBandRect.nLeft) == 4);
static_assert(offsetof(SZELPageInfo, stBandRect.nTop) == 8);
static_assert(offsetof(SZELPageInfo, stBandRect.nRight) == 12);
static_assert(offsetof(SZELPageInfo, stBandRect.nBottom) == 16);
static_assert(offsetof(SZELPageInfo, stClipRect.nLeft) == 20);
static_assert(offsetof(SZELPageInfo, stClipRect.nTop) == 24);
static_assert(offsetof(SZELPageInfo, stClipRect.nRight) == 28);
static_assert(offsetof(SZELPageInfo, stClipRect.nBottom) == 32);
static_assert(offsetof(SZELPageInfo, stImageSize.nWidth) == 36);
static_assert(offsetof(SZELPageInfo, stImageSize.nHeight) == 40);
static_assert(offsetof(SZELPageInfo, nColorDepth) == 44);
static_assert(offsetof(SZELPageInfo, eColorModel) == 48);
static_assert(offsetof(SZELPageInfo, nPrintCount) == 52);
static_assert(offsetof(SZELPageInfo, nPageNo) == 56);
static_assert(offsetof(SZELPageInfo, strBackPrint1) == 60);
static_assert(offsetof(SZELPageInfo, strBackPrint2) == 316);
static_assert(offsetof(SZELPageInfo, bEndPage) == 572);
static_assert(offsetof(SZELPageInfo, eErrorRetry) == 576);
static_assert(offsetof(SZELPageInfo, nResolution) == 580);
static_assert(offsetof(SZELPageInfo, eRotateAngle) == 584);
static_assert(offsetof(SZELPageInfo, bBorderless) == 588);
static_assert(offsetof(SZELPageInfo, eFittingType) == 592);
static_assert(offsetof(SZELPageInfo, bClientCancel) == 596);
static_assert(offsetof(SZELPageInfo, reserved) == 600);

// Format version of the files and records this system writes.
inline constexpr int32_t kZELPrintRecordVersion = 0x40000;
// Longest product ID and back-print text, in characters.
inline constexpr int kZELProductIDMax = 63;
// One less than the 128 characters of strBackPrint1 and strBackPrint2, leaving the last for the
// terminating NUL; the product ID limit of 63 relates to its array of 64 likewise.
inline constexpr int kZELBackPrintMax = 127;

// Kinds of page file.
enum ZELPageFileKind : int {
  ZEL_PAGE_FILE_INFO = 0,   // page information file, "imf"
  ZEL_PAGE_FILE_IMAGE = 1,  // page image file, "img"
};

// Output buffer of a page file name, in characters.
inline constexpr int kZELPageFileNameChars = 512;
