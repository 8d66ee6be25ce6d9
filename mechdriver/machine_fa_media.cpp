// Media adjustment tables kept in NVRAM per media, the media shown by the
// operator panel's LEDs, and the fixed printer information.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/errors.h"
#include "common/trace.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/machine_fa.h"
#include "mechdriver/mc_convert.h"
#include "mechdriver/mc_errors.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/request_command.h"
#include "mechdriver/request_variant.h"

using namespace zel;
using namespace fa;
using namespace mccommand;
using namespace mcvariant;

namespace {

enum : std::int32_t {
  kCmdGetPanelMedia = 0x30026,    // "FA 7C 30"
  kCmdSetPanelMedia = 0x30027,    // "FA 7C 31"
  kCmdBPThickness = 0x10012,      // "LB 00H 08H"
  kReplyPanelMedia = 0x1030006,   // "PN:"
};

constexpr std::uint32_t kDelayStride = 96;
constexpr std::uint32_t kThicknessStride = 176;
constexpr std::uint32_t kWidthStride = 80;
constexpr std::uint32_t kThicknessBase = 0x27A3;
constexpr std::uint16_t kFixedFlag = 0x1490;
constexpr int kDelayValues = 6;
constexpr std::int32_t kWidths[] = {512, 768, 1024, 1280, 1536, 2048};
constexpr std::uint32_t kWidthSourceBase[2][6] = {{0x1970, 0x1972, 0x1974, 0x1976, 0x1978, 0x197A},
                                                  {0x197C, 0x197E, 0x1980, 0x1982, 0x1984, 0x1986}};
constexpr std::uint32_t kWidthBase[6] = {0x1988, 0x198A, 0x198C, 0x198E, 0x1990, 0x1992};

// One table value: its NVRAM address and size.
struct Item {
  std::uint64_t address;
  std::uint32_t size;
};

std::uint64_t MediaIndex(std::uint64_t key) { return key >> 32; }

bool CheckQuality(std::int32_t quality) {
  if (quality == ZELQuality_Normal || quality == ZELQuality_HighQuality) return true;
  ZEL_TRACE_WORD("(ZELQuality_Normal == stParam.eQualityType) || (ZELQuality_HighQuality == stParam.eQualityType)",
                 "bail");
  return false;
}

bool CheckDirection(std::int32_t direction) {
  if (direction == ZELSS_OutWard || direction == ZELSS_HomeWard) return true;
  ZEL_TRACE_WORD("(ZELSS_OutWard == stParam.nType) || (ZELSS_HomeWard == stParam.nType)", "bail");
  return false;
}

bool CheckSource(std::int32_t source) {
  if (source == ZELPaperSource_UpperRoll || source == ZELPaperSource_LowerRoll) return true;
  ZEL_TRACE_WORD("(ZELPaperSource_UpperRoll == stParam.nPaperSource) || (ZELPaperSource_LowerRoll == stParam.nPaperSource)",
                 "bail");
  return false;
}

// The width's column, or -1 (traced) for a width the tables lack.
int WidthColumn(std::int32_t width) {
  const auto* it = std::find(std::begin(kWidths), std::end(kWidths), width);
  if (it != std::end(kWidths)) return static_cast<int>(it - std::begin(kWidths));
  ZEL_TRACE_WORD("0", "bail");
  return -1;
}

std::vector<Item> DelayOffsetItems(std::uint64_t key, std::int32_t quality, std::int32_t direction) {
  const std::uint32_t base = (quality == ZELQuality_Normal ? 0x510 : 0x528) + (direction == ZELSS_HomeWard ? 2 : 0);
  std::vector<Item> items;
  for (int k = 0; k < kDelayValues; ++k)
    items.push_back({kDelayStride * MediaIndex(key) + base + 4u * static_cast<std::uint32_t>(k), 2});
  return items;
}

Item PrintTimingItem(std::uint64_t key, std::int32_t quality) {
  return {kDelayStride * MediaIndex(key) + (quality == ZELQuality_Normal ? 0x506u : 0x508u), 2};
}

std::vector<Item> ThicknessItems(std::uint64_t key) {
  const std::uint64_t at = kThicknessStride * MediaIndex(key) + kThicknessBase;
  return {{at, 1}, {at + 1, 1}};
}

// Every item inside the NVRAM: a media index beyond the tables would
// otherwise wrap onto another address.
bool InNvram(const std::vector<Item>& items) {
  for (const Item& item : items) {
    if (item.address + item.size > kNvramSize) {
      ZEL_TRACE_MSG("CMachineFA", "media table item outside NVRAM [%llx]", static_cast<unsigned long long>(item.address));
      return false;
    }
  }
  return true;
}

std::int32_t SignedWord(std::uint32_t value) { return static_cast<std::int16_t>(value); }

}  // namespace

int CMachineFA::OnGetMediaTableData(CZELVariant* in, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnGetMediaTableData");
  if (!in || !out) return Result("CMachineFA::OnGetMediaTableData", ZELERROR_PARAMETER);
  const auto tag = in->GetTag();
  // The values of an item list, in list order.
  const auto read = [this](const std::vector<Item>& items, std::vector<std::uint32_t>& values) {
    if (!InNvram(items)) return static_cast<int>(ZELERROR_PARAMETER);
    values.clear();
    for (const Item& item : items) {
      std::uint32_t value = 0;
      const int rc = ReadNVRAMValue(static_cast<std::uint32_t>(item.address), item.size, value);
      if (rc != ZELERROR_NO_ERROR) return rc;
      values.push_back(value);
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  };
  std::vector<std::uint32_t> values;
  int rc = ZELERROR_NO_ERROR;
  if (tag == ZELTag_MCRequest_DelayOffsetDataRequest) {
    SZELMCDelayOffsetDataRequest request{};
    rc = TakeRecord(in, tag, "ZELTag_MCRequest_DelayOffsetDataRequest", request);
    if (rc == ZELERROR_NO_ERROR && (!CheckDirection(request.direction) || !CheckQuality(request.quality)))
      rc = ZELERROR_PARAMETER;
    if (rc == ZELERROR_NO_ERROR) rc = read(DelayOffsetItems(request.key, request.quality, request.direction), values);
    if (rc == ZELERROR_NO_ERROR) {
      SZELMCDelayOffsetData record{request.key, request.quality, request.direction, {}};
      for (int k = 0; k < kDelayValues; ++k) record.value[k] = SignedWord(values[static_cast<std::size_t>(k)]);
      rc = SetOut(out, ZELTag_MCRequest_DelayOffsetData, sizeof record, 1, &record);
    }
  } else if (tag == ZELTag_MCRequest_PrintTimingBidDataRequest) {
    SZELMCPrintTimingBidDataRequest request{};
    rc = TakeRecord(in, tag, "ZELTag_MCRequest_PrintTimingBidDataRequest", request);
    if (rc == ZELERROR_NO_ERROR && !CheckQuality(request.quality)) rc = ZELERROR_PARAMETER;
    if (rc == ZELERROR_NO_ERROR) rc = read({PrintTimingItem(request.key, request.quality)}, values);
    if (rc == ZELERROR_NO_ERROR) {
      const SZELMCPrintTimingBidData record{request.key, request.quality, request.spare, SignedWord(values[0]), 0};
      rc = SetOut(out, ZELTag_MCRequest_PrintTimingBidData, sizeof record, 1, &record);
    }
  } else if (tag == ZELTag_MCRequest_BPThicknessDataRequest) {
    SZELMCBPThicknessDataRequest request{};
    rc = TakeRecord(in, tag, "ZELTag_MCRequest_BPThicknessDataRequest", request);
    if (rc == ZELERROR_NO_ERROR) rc = read(ThicknessItems(request.key), values);
    if (rc == ZELERROR_NO_ERROR) {
      SZELMCBPThicknessData record{};
      record.key = request.key;
      record.step1 = static_cast<std::uint8_t>(CMCConvert::Step2System(values[0]));
      record.step2 = static_cast<std::uint8_t>(CMCConvert::Step2System(values[1]));
      rc = SetOut(out, ZELTag_MCRequest_BPThicknessData, sizeof record, 1, &record);
    }
  } else if (tag == ZELTag_MCRequest_WidthSourceDataRequest) {
    SZELMCWidthSourceDataRequest request{};
    rc = TakeRecord(in, tag, "ZELTag_MCRequest_WidthSourceDataRequest", request);
    const int column = rc == ZELERROR_NO_ERROR && CheckSource(request.source) ? WidthColumn(request.width) : -1;
    if (rc == ZELERROR_NO_ERROR && column < 0) rc = ZELERROR_PARAMETER;
    if (rc == ZELERROR_NO_ERROR)
      rc = read({{kWidthStride * MediaIndex(request.key) + kWidthSourceBase[request.source][column], 2}}, values);
    if (rc == ZELERROR_NO_ERROR) {
      const SZELMCWidthSourceData record{request.key, request.width, request.source, SignedWord(values[0]), 0};
      rc = SetOut(out, ZELTag_MCRequest_WidthSourceData, sizeof record, 1, &record);
    }
  } else if (tag == ZELTag_MCRequest_WidthDataRequest) {
    SZELMCWidthDataRequest request{};
    rc = TakeRecord(in, tag, "ZELTag_MCRequest_WidthDataRequest", request);
    const int column = rc == ZELERROR_NO_ERROR ? WidthColumn(request.width) : -1;
    if (rc == ZELERROR_NO_ERROR && column < 0) rc = ZELERROR_PARAMETER;
    if (rc == ZELERROR_NO_ERROR) rc = read({{kWidthStride * MediaIndex(request.key) + kWidthBase[column], 2}}, values);
    if (rc == ZELERROR_NO_ERROR) {
      const SZELMCWidthData record{request.key, request.width, request.spare, SignedWord(values[0]), 0};
      rc = SetOut(out, ZELTag_MCRequest_WidthData, sizeof record, 1, &record);
    }
  } else {
    ZEL_TRACE_WORD("0", "bail");
    rc = ZELERROR_PARAMETER;
  }
  return Result("CMachineFA::OnGetMediaTableData", rc);
}

int CMachineFA::OnSetMediaTableData(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnSetMediaTableData");
  if (!in) return Result("CMachineFA::OnSetMediaTableData", ZELERROR_PARAMETER);
  const auto tag = in->GetTag();
  // Each item gets the low 16 bits of its value.
  const auto write = [this](const std::vector<Item>& items, const std::int32_t* values) {
    if (!InNvram(items)) return static_cast<int>(ZELERROR_PARAMETER);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const int rc = WriteNVRAMValue(static_cast<std::uint32_t>(items[i].address), 2,
                                     static_cast<std::uint32_t>(values[i]) & 0xFFFF);
      if (rc != ZELERROR_NO_ERROR) return rc;
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  };
  int rc = ZELERROR_NO_ERROR;
  if (tag == ZELTag_MCRequest_DelayOffsetData) {
    SZELMCDelayOffsetData record{};
    rc = TakeRecord(in, tag, "ZELTag_MCRequest_DelayOffsetData", record);
    if (rc == ZELERROR_NO_ERROR && (!CheckDirection(record.direction) || !CheckQuality(record.quality)))
      rc = ZELERROR_PARAMETER;
    if (rc == ZELERROR_NO_ERROR) rc = write(DelayOffsetItems(record.key, record.quality, record.direction), record.value);
  } else if (tag == ZELTag_MCRequest_PrintTimingBidData) {
    SZELMCPrintTimingBidData record{};
    // The record's last four bytes are padding that callers may leave off.
    rc = TakeBytes(in, tag, "ZELTag_MCRequest_PrintTimingBidData", &record, offsetof(SZELMCPrintTimingBidData, pad));
    if (rc == ZELERROR_NO_ERROR && !CheckQuality(record.quality)) rc = ZELERROR_PARAMETER;
    if (rc == ZELERROR_NO_ERROR) rc = write({PrintTimingItem(record.key, record.quality)}, &record.value);
  } else if (tag == ZELTag_MCRequest_WidthSourceData) {
    SZELMCWidthSourceData record{};
    rc = TakeBytes(in, tag, "ZELTag_MCRequest_WidthSourceData", &record, offsetof(SZELMCWidthSourceData, pad));
    const int column = rc == ZELERROR_NO_ERROR && CheckSource(record.source) ? WidthColumn(record.width) : -1;
    if (rc == ZELERROR_NO_ERROR && column < 0) rc = ZELERROR_PARAMETER;
    if (rc == ZELERROR_NO_ERROR)
      rc = write({{kWidthStride * MediaIndex(record.key) + kWidthSourceBase[record.source][column], 2}}, &record.value);
  } else if (tag == ZELTag_MCRequest_WidthData) {
    SZELMCWidthData record{};
    rc = TakeBytes(in, tag, "ZELTag_MCRequest_WidthData", &record, offsetof(SZELMCWidthData, pad));
    const int column = rc == ZELERROR_NO_ERROR ? WidthColumn(record.width) : -1;
    if (rc == ZELERROR_NO_ERROR && column < 0) rc = ZELERROR_PARAMETER;
    if (rc == ZELERROR_NO_ERROR) rc = write({{kWidthStride * MediaIndex(record.key) + kWidthBase[column], 2}}, &record.value);
  } else if (tag == ZELTag_MCRequest_BPThicknessData) {
    // The printer takes the thickness steps by command, not into NVRAM.
    SZELMCBPThicknessData record{};
    rc = TakeRecord(in, tag, "ZELTag_MCRequest_BPThicknessData", record);
    if (rc == ZELERROR_NO_ERROR) {
      std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdBPThickness);
      if (!command) {
        rc = ZELERROR_IMPLEMENTATION;
      } else if (!SetValues(command.get(), {static_cast<std::uint8_t>(record.key),
                                            CMCConvert::Step2MC(static_cast<std::int8_t>(record.step1)),
                                            CMCConvert::Step2MC(static_cast<std::int8_t>(record.step2))})) {
        rc = ZELERROR_PARAMETER;
      } else {
        CZELVariant scratch;
        rc = NbapiSetRequest(command.get(), &scratch, kShortTimeoutMs, kNoWait);
      }
    }
  } else {
    ZEL_TRACE_WORD("0", "bail");
    rc = ZELERROR_IMPLEMENTATION;
  }
  return Result("CMachineFA::OnSetMediaTableData", rc);
}

int CMachineFA::ReadPanelMedia(std::int32_t source, CZELVariant* out) {
  const int first = source == ZELPaperSource_Auto ? 1 : source * ZEL_PANEL_LED_MAX + 1;
  const int count = source == ZELPaperSource_Auto ? kPanelLedCount : ZEL_PANEL_LED_MAX;
  int rc = ZELERROR_NO_ERROR;
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdGetPanelMedia, &rc);
  if (!command) return rc;
  CZELByte reply;
  std::unique_ptr<IPrtCtrlCmdIF> parsed;
  std::int32_t reply_id = 0;
  rc = Exchange(*this, command.get(), kLongTimeoutMs, kWait, parsed, reply_id, &reply);
  if (rc != ZELERROR_NO_ERROR) return rc;
  if (reply_id != kReplyPanelMedia) {
    ZEL_TRACE_CHECK("PANEL_MEDIA_REPLY == nReplyID", reply_id);
    return ZELERROR_MC_NO_REPLY;
  }
  const std::uint32_t present = FixedFieldBytes(reply, kFixedReplyLead);
  std::vector<SZELMCPanelMediaEntry> entries(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const int number = first + i;
    const std::u16string key = u"m" + std::u16string(1, static_cast<char16_t>(u'0' + number));
    const CZELByte field = FieldBytes(parsed.get(), key);
    // A field the reply lacks, or "no media" (FF FF), leaves the entry zero.
    if (present < 2u * static_cast<std::uint32_t>(number) || field.GetLength() < 2 ||
        (field.GetData()[0] == 0xFF && field.GetData()[1] == 0xFF))
      continue;
    std::uint8_t media = 0;
    if (!CZELByte::HexPair(static_cast<char>(field.GetData()[0]), static_cast<char>(field.GetData()[1]), media)) {
      ZEL_TRACE_MSG("CMachineFA::OnGetPanelMediaSetting", "LED %d media unreadable", first + i);
      return ZELERROR_MC_NO_REPLY;
    }
    entries[static_cast<std::size_t>(i)].valid = 1;
    entries[static_cast<std::size_t>(i)].media = media;
  }
  return SetOut(out, ZELTag_MCRequest_GetPanelLEDMediaInfo, sizeof(SZELMCPanelMediaEntry), count, entries.data());
}

int CMachineFA::OnGetPanelMediaSetting(CZELVariant* in, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnGetPanelMediaSetting");
  std::int32_t source = ZELPaperSource_Auto;
  if (in && in->GetTag() == ZELTag_MCRequest_ZEL_INT && TakeInt(in, source) != ZELERROR_NO_ERROR)
    return Result("CMachineFA::OnGetPanelMediaSetting", ZELERROR_PARAMETER);
  if ((source < 0 || source >= PRINTER_PAPERSOURCE_MAX) && source != ZELPaperSource_Auto) {
    ZEL_TRACE_WORD("(nPaperSoueceNo < PRINTER_PAPERSOURCE_MAX) || (ZELPaperSource_Auto == nPaperSoueceNo)", "bail");
    return Result("CMachineFA::OnGetPanelMediaSetting", ZELERROR_IMPLEMENTATION);
  }
  if (!out) return Result("CMachineFA::OnGetPanelMediaSetting", ZELERROR_PARAMETER);
  return Result("CMachineFA::OnGetPanelMediaSetting", ReadPanelMedia(source, out));
}

int CMachineFA::OnSetPanelMediaSetting(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnSetPanelMediaSetting");
  SZELMCSetPanelLEDMediaInfo record{};
  int rc = TakeRecord(in, ZELTag_MCRequest_SetPanelLEDMediaInfo,
                      "ZELTag_MCRequest_SetPanelLEDMediaInfo == in_Request.GetTag()", record);
  if (rc != ZELERROR_NO_ERROR) return Result("CMachineFA::OnSetPanelMediaSetting", rc);
  const int led = record.led & 0xFFFF;
  if (led >= ZEL_PANEL_LED_MAX) {
    ZEL_TRACE_WORD("pstMediaInfo->nLEDNo < ZEL_PANEL_LED_MAX", "bail");
    return Result("CMachineFA::OnSetPanelMediaSetting", ZELERROR_PARAMETER);
  }
  // Only the printer's two sources (or both at once) have LEDs.
  if (record.source != ZELPaperSource_UpperRoll && record.source != ZELPaperSource_LowerRoll &&
      record.source != ZELPaperSource_Auto) {
    ZEL_TRACE_CHECK("pstMediaInfo->nPaperSource", record.source);
    return Result("CMachineFA::OnSetPanelMediaSetting", ZELERROR_PARAMETER);
  }
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdSetPanelMedia);
  if (!command) return Result("CMachineFA::OnSetPanelMediaSetting", ZELERROR_IMPLEMENTATION);
  const int passes = record.source == ZELPaperSource_Auto ? PRINTER_PAPERSOURCE_MAX : 1;
  const int base = record.source == ZELPaperSource_Auto ? 0 : record.source * ZEL_PANEL_LED_MAX;
  for (int p = 0; p < passes && rc == ZELERROR_NO_ERROR; ++p) {
    const std::uint32_t number = static_cast<std::uint32_t>(p * ZEL_PANEL_LED_MAX + base + led + 1) % 256;
    rc = SetValues(command.get(), {number, static_cast<std::uint8_t>(record.media)}) ? BuildAndSendThrough(command.get())
                                                                                    : ZELERROR_PARAMETER;
    ZEL_TRACE_MSG("CMachineFA::OnSetPanelMediaSetting", "SetPanelLED Count[%d] MediaID[%d] LEDNo[%d] Result[%d] ", p,
                  record.media, static_cast<int>(number), rc);
  }
  return Result("CMachineFA::OnSetPanelMediaSetting", rc);
}

int CMachineFA::OnGetPrinterInfoFixed(CZELVariant*, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnGetPrinterInfoFixed");
  if (!out) return Result("CMachineFA::OnGetPrinterInfoFixed", ZELERROR_PARAMETER);
  std::uint32_t flag = 0;
  int rc = ReadNVRAMValue(kFixedFlag, 1, flag);
  if (rc != ZELERROR_NO_ERROR) return Result("CMachineFA::OnGetPrinterInfoFixed", rc);
  SZELMCPrinterInfoFixed record{};
  record.fixed = flag == 0 ? 1 : flag == 1 ? 0 : -1;
  if (record.fixed < 0) ZEL_TRACE_MSG("CMachineFA::OnGetPrinterInfoFixed", "unknown data (0x%02x)", flag);

  CZELVariant all;
  const std::int32_t source = ZELPaperSource_Auto;
  all.Set(ZELTag_MCRequest_ZEL_INT, sizeof source, 1, &source);
  CZELVariant media;
  rc = OnGetPanelMediaSetting(&all, &media);
  if (rc != ZELERROR_NO_ERROR) return Result("CMachineFA::OnGetPrinterInfoFixed", rc);
  if (!media.GetData()) {
    ZEL_TRACE_WORD("NULL != pstPapaerMedia", "bail");
    return Result("CMachineFA::OnGetPrinterInfoFixed", ZELERROR_MC_REPLY_OTHER);
  }
  if (media.GetDataCount() != kPanelLedCount || media.GetDataSize() != sizeof(SZELMCPanelMediaEntry))
    ZEL_TRACE_MSG("CMachineFA::OnGetPrinterInfoFixed", "Media Count Error(%d)", media.GetDataCount());
  else
    std::memcpy(record.media, media.GetData(), sizeof record.media);
  return Result("CMachineFA::OnGetPrinterInfoFixed",
                SetOut(out, ZELTag_MCRequest_PrinterInfoFixed, sizeof record, 1, &record));
}
