#pragma once
// Payload records of the operator PCs' requests (one variant element each).
// Addresses are IPv4 in host byte order; wide texts are UTF-16, padded with 0.
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kZELComProductRecordSize = 748;
inline constexpr std::size_t kZELComPageInfoSize = 620;
inline constexpr std::size_t kZELComIdChars = 64;
inline constexpr std::size_t kZELComTextChars = 512;

// Tag 9002; also the first field of every requester's record.
struct ZELComClientRecord {
  std::uint32_t nIP;
};

// Tags 9004 (lock), 9016 (checkup), 9006 (status query).
struct ZELComPrinterValueRecord {
  std::uint32_t nIP;
  std::uint32_t nPrinterID;
  std::uint32_t nValue;
};
static_assert(sizeof(ZELComPrinterValueRecord) == 12);

// Tag 9005.
struct ZELComPrinterQueryRecord {
  std::uint32_t nIP;
  std::uint32_t nPrinterID;
};

// Tag 9007.
struct ZELComProductSendRecord {
  std::uint32_t nIP;
  std::uint32_t nPrinterID;
  std::uint8_t byProduct[kZELComProductRecordSize];
};
static_assert(sizeof(ZELComProductSendRecord) == 756);

// Tag 9009.
struct ZELComPageRecord {
  std::uint32_t nIP;
  std::uint32_t nPrinterID;
  char16_t szProductID[kZELComIdChars];
  std::uint8_t byPage[kZELComPageInfoSize];
};
static_assert(sizeof(ZELComPageRecord) == 756);
static_assert(offsetof(ZELComPageRecord, byPage) == 136);

// Tag 9008: built by the client interface for its own sender, never sent.
struct ZELComPageSendRecord {
  std::uint32_t nIP;
  std::uint32_t nPrinterID;
  char16_t szProductID[kZELComIdChars];
  std::uint8_t byPage[kZELComPageInfoSize];
  std::uint32_t nPrintDataKind;  // 1 file, 2 named shared section
  char16_t szImageSource[kZELComTextChars];
  std::uint32_t nDataOffset;
};
static_assert(sizeof(ZELComPageSendRecord) == 1788);
static_assert(offsetof(ZELComPageSendRecord, nPrintDataKind) == 756);
static_assert(offsetof(ZELComPageSendRecord, szImageSource) == 760);
static_assert(offsetof(ZELComPageSendRecord, nDataOffset) == 1784);

// Tag 9011.
struct ZELComTimeRecord {
  std::uint32_t nMode;  // 0 set, 1 get
  std::uint32_t nReserved;
  std::uint64_t nTime;
};
static_assert(sizeof(ZELComTimeRecord) == 16);

// Tag 9013.
struct ZELComEventReplyRecord {
  std::uint32_t nIP;
  std::uint32_t nPrinterID;
  std::uint8_t byReply[16];
};
static_assert(sizeof(ZELComEventReplyRecord) == 24);

// Tag 9012: {address, printer, request code, B, B bytes of a variant block, 0}.
inline constexpr std::size_t kZELComPrinterRequestHeader = 16;

// Reply sizes.
inline constexpr std::size_t kZELComPrinterStatusSize = 2992;
inline constexpr std::size_t kZELComMagazineListSize = 6144;
inline constexpr std::size_t kZELComSoftwareVersionsSize = 152;
inline constexpr std::size_t kZELComFirmwareVersionsSize = 56;
inline constexpr std::size_t kZELComPrintHistoryReplySize = 1024;
