#pragma once
// The status and property requests: the printer's status and information
// records, its firmware version texts, its flash data blocks (BRS and colour
// base), and its panel properties (sleep time, buzzer, cut position, heater
// mode, eco setting, AID mode and the like). Runs under the controller's
// lock. The status and printing-information requests answer a printer that
// says "NA" or "BUSY" with 0 and an untouched out variant.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mechdriver/machine_request.h"

class CZELVariant;

// Request codes of the status and property family.
enum : std::uint32_t {
  ZEL_MC_REQ_ST_SLEEPTIME = 0x20001,
  ZEL_MC_REQ_ST_CLEANINGRETRYCOUNT = 0x20002,
  ZEL_MC_REQ_ST_CUTPOSITION = 0x20003,
  ZEL_MC_REQ_ST_FRAMELENGTH = 0x20004,
  ZEL_MC_REQ_ST_BUZZERSETTING = 0x20005,
  ZEL_MC_REQ_ST_CVPCONCENTRATION = 0x20006,
  ZEL_MC_REQ_ST_SORTERSETTING = 0x20007,
  ZEL_MC_REQ_ST_OPTIONSETTING = 0x20008,
  ZEL_MC_REQ_ST_AIDSETTING = 0x20009,
  ZEL_MC_REQ_ST_GET_BRS = 0x2000A,
  ZEL_MC_REQ_ST_STATUS = 0x2000B,
  ZEL_MC_REQ_ST_PRINTINGINFO1 = 0x2000C,
  ZEL_MC_REQ_ST_PRINTINGINFO2 = 0x2000D,
  ZEL_MC_REQ_ST_PRINTINGINFO3 = 0x2000E,
  ZEL_MC_REQ_ST_GET_COLORBASE = 0x2000F,
  ZEL_MC_REQ_ST_ERRORFLG = 0x20010,
  ZEL_MC_REQ_ST_PAPERCHANGEFLAG = 0x20011,
  ZEL_MC_REQ_ST_VERSION = 0x20012,
  ZEL_MC_REQ_ST_SET_ERRORFLAG = 0x20013,
  ZEL_MC_REQ_ST_AIDPERMISSION = 0x20014,
  ZEL_MC_REQ_ST_COVERCODE = 0x20015,
  ZEL_MC_REQ_ST_SET_ECOSETTING = 0x20018,
  ZEL_MC_REQ_ST_SET_BUZZERMODE = 0x20019,
  ZEL_MC_REQ_ST_SET_AIDMODE = 0x2001A,
  ZEL_MC_REQ_ST_SET_CUTPOSITION = 0x2001B,
  ZEL_MC_REQ_ST_GET_CUTPOSITION = 0x2001C,
  ZEL_MC_REQ_ST_SET_HEATERMODE = 0x2001D,
  ZEL_MC_REQ_ST_GET_HEATERMODE = 0x2001E,
  ZEL_MC_REQ_ST_GET_II = 0x2001F,
  ZEL_MC_REQ_ST_GET_IA = 0x20020,
  ZEL_MC_REQ_ST_RESET_REPLACECARTRIDGEFLAG = 0x20021,
  ZEL_MC_REQ_ST_ICHVERSION = 0x20022,
  ZEL_MC_REQ_ST_SET_OVERSTACKBUZZER = 0x20023,
  ZEL_MC_REQ_ST_OVERSTACKALERTCANCEL = 0x20024,
};

// Cover codes the printer reports (tag 1000012).
struct SZELMCCoverCode {
  std::uint8_t valid;
  std::uint8_t count;  // at most 10
  std::uint8_t codes[10];
};

// The "ii" information (tag 1000034).
struct SZELMCIIInfo {
  std::uint32_t xx;
  std::uint32_t values[16];  // IQT, PDY, PDM, STY, STM, STD, EDY, EDM, EDD, IC1, IC2, IK, TOV, TVU, VIQ, UIQ
  std::uint8_t spare1[32];
  char16_t sid[16];
  char16_t log[16];
  std::uint8_t value_valid[16];
  std::uint8_t spare2[2];
  std::uint8_t sid_valid;
  std::uint8_t log_valid;
};

// Which BRS block to read (tag 1000046).
struct SZELMCBRSParam {
  std::uint64_t key;  // upper 32 bits: the block number
};

// Which colour base block to read (tag 1000047).
struct SZELMCCBParam {
  std::uint64_t key;  // upper 32 bits: the block number
  std::uint32_t kind;  // 1 the first block, 2 the second
  std::uint8_t spare[4];
};

static_assert(sizeof(SZELMCCoverCode) == 12);
static_assert(sizeof(SZELMCIIInfo) == 184);
static_assert(offsetof(SZELMCIIInfo, values) == 4);
static_assert(offsetof(SZELMCIIInfo, spare1) == 68);
static_assert(offsetof(SZELMCIIInfo, sid) == 100);
static_assert(offsetof(SZELMCIIInfo, log) == 132);
static_assert(offsetof(SZELMCIIInfo, value_valid) == 164);
static_assert(offsetof(SZELMCIIInfo, sid_valid) == 182);
static_assert(offsetof(SZELMCIIInfo, log_valid) == 183);
static_assert(sizeof(SZELMCBRSParam) == 8);
static_assert(sizeof(SZELMCCBParam) == 16);
static_assert(offsetof(SZELMCCBParam, kind) == 8);

// Flash layout the block reads assume.
inline constexpr std::uint32_t BRSDataSizeMAX = 0x100000;
inline constexpr std::uint32_t CBDataSizeMAX = 0x100000;
inline constexpr std::uint32_t MaxCmdDataSize = 128;

class CMachineProperty : public CMachineRequest {
 public:
  CMachineProperty();
  ~CMachineProperty() override;

  int Request(std::uint32_t code, CZELVariant* in, CZELVariant* out) override;

  // Flash block reads: the whole block (its size word included).
  virtual int ReadBRSBlock(std::uint64_t brs_key, CZELByte& out);
  virtual int ReadBRSChunk(std::uint32_t offset, std::uint32_t size, CZELByte& out);
  virtual int GetCB(std::uint64_t cb_key, std::uint32_t kind, CZELByte& out);
  virtual int ReadCBChunk(std::uint32_t offset, std::uint32_t size, CZELByte& out);
  // Offset of a colour base block: block × 0x10000, beyond the first block
  // when skip is set.
  virtual int GetCBOffset(std::uint32_t block, bool skip, std::uint32_t* offset);
  // The "data" text of a reply's field.
  virtual int GetReplyFieldText(IPrtCtrlCmdIF* reply, std::u16string_view field, std::string& text);
  // The non-empty pieces of text between any of the separators.
  virtual void SplitText(const std::string& text, const std::string& separators, std::list<std::string>& pieces);

  // Setting handlers: the command ready to send, or null.
  virtual std::unique_ptr<IPrtCtrlCmdIF> OnSleepTime(const CZELVariant* in);
  virtual std::unique_ptr<IPrtCtrlCmdIF> OnCleningRetryCount(const CZELVariant* in);
  virtual std::unique_ptr<IPrtCtrlCmdIF> OnCutPosition(const CZELVariant* in);
  virtual std::unique_ptr<IPrtCtrlCmdIF> OnFrameLength(const CZELVariant* in);
  virtual std::unique_ptr<IPrtCtrlCmdIF> OnBuzzerSetting(const CZELVariant* in);
  virtual std::unique_ptr<IPrtCtrlCmdIF> OnCvpConcentration(const CZELVariant* in);
  virtual std::unique_ptr<IPrtCtrlCmdIF> OnSorterSetting(const CZELVariant* in);
  virtual std::unique_ptr<IPrtCtrlCmdIF> OnOptionSetting(const CZELVariant* in);
  virtual std::unique_ptr<IPrtCtrlCmdIF> OnAIDSetting(const CZELVariant* in);
  virtual std::unique_ptr<IPrtCtrlCmdIF> OnErrorFlag(const CZELVariant* in);
  virtual std::unique_ptr<IPrtCtrlCmdIF> OnPaperChangeFlag(const CZELVariant* in);
  virtual std::unique_ptr<IPrtCtrlCmdIF> OnSetErrorFlag(const CZELVariant* in);
  virtual std::unique_ptr<IPrtCtrlCmdIF> OnAIDPermission(const CZELVariant* in);
  virtual std::unique_ptr<IPrtCtrlCmdIF> OnResetStackCounter(const CZELVariant* in);

  // Exchange handlers.
  virtual int OnStatus(CZELVariant* in, CZELVariant* out);
  virtual int OnPrintingInfo1(CZELVariant* in, CZELVariant* out);
  virtual int OnPrintingInfo2(CZELVariant* in, CZELVariant* out);
  virtual int OnPrintingInfo3(CZELVariant* in, CZELVariant* out);
  virtual int OnVersionInfo(CZELVariant* in, CZELVariant* out);
  virtual int OnCoverCode(CZELVariant* in, CZELVariant* out);
  virtual int OnSetEcoSetting(CZELVariant* in, CZELVariant* out);
  virtual int OnSetBuzzerMode(CZELVariant* in, CZELVariant* out);
  virtual int OnSetAIDMode(CZELVariant* in, CZELVariant* out);
  virtual int OnGetBRS(CZELVariant* in, CZELVariant* out);
  virtual int OnErrorCancel(CZELVariant* in, CZELVariant* out);
  virtual int OnGetColorBase(CZELVariant* in, CZELVariant* out);
  virtual int OnSetCutPosition(CZELVariant* in, CZELVariant* out);
  virtual int OnGetCutPosition(CZELVariant* in, CZELVariant* out);
  virtual int OnSetHeaterMode(CZELVariant* in, CZELVariant* out);
  virtual int OnGetHeaterMode(CZELVariant* in, CZELVariant* out);
  virtual int OnGetII(CZELVariant* in, CZELVariant* out);
  virtual int OnGetIA(CZELVariant* in, CZELVariant* out);
  virtual int OnResetReplaceCartridgeFlag(CZELVariant* in, CZELVariant* out);
  virtual int OnGetICHVersionInfo(CZELVariant* in, CZELVariant* out);
  virtual int OnSetOverstackPreventionBuzzerDuration(CZELVariant* in, CZELVariant* out);
  virtual int OnOverstackAlertCancel(CZELVariant* in, CZELVariant* out);

 private:
  // A setting command with parameters from the in variant's elements (bytes,
  // or 32-bit values); the table's values when it holds no data.
  std::unique_ptr<IPrtCtrlCmdIF> SettingCommand(const char* method, std::int32_t command_id,
                                                std::initializer_list<const char16_t*> names,
                                                const CZELVariant* in, bool int_values);
  // A remote setting with m1 from the first 32-bit value of a variant of the
  // given tag, converted.
  int ConvertedSetting(const char* method, const char* tag_condition, std::uint32_t tag, std::int32_t command_id,
                       CZELVariant* in, CZELVariant* out, std::uint8_t (*convert)(std::int32_t));
  // One information query into its record, as the status and printing
  // information requests answer it.
  template <typename Record>
  int InformationRequest(const char* name, int (CMachineRequest::*query)(Record*), std::uint32_t tag,
                         CZELVariant* out);
  // A cached command's bytes (m1 set when given), built when empty: 0 or -1006.
  int CachedCommand(CZELByte& cached, std::int32_t command_id, const char* condition,
                    std::optional<std::uint8_t> m1 = std::nullopt);
  // A packet command exchanged; the reply must carry the id given and its
  // result text is the result.
  int CachedReplyText(const char* method, CZELByte& cached, std::int32_t command_id, const char* condition,
                      std::int32_t reply_id);
  int ReplyTextRequest(IPrtCtrlCmdIF* command, std::int32_t reply_id);
  int ResultOf(const CZELByte& reply, std::int32_t reply_id);
  // Version text of a "VI" command with its m1.
  int VersionText(const char* method, CZELByte& cached, const char* condition, std::uint8_t m1, CZELVariant* out);
  // A d4 command exchanged for a reply parsed into an object.
  int Exchange(std::int32_t command_id, std::unique_ptr<IPrtCtrlCmdIF>* reply, std::int32_t* reply_id);
  // One piece of a flash block.
  int ReadChunk(std::int32_t command_id, std::uint32_t max_offset, const char* offset_condition,
                std::uint32_t offset, std::uint32_t size, CZELByte& out);
  // A whole flash block from its offset (its size word first).
  int ReadBlock(bool colour_base, std::uint32_t offset, CZELByte& out);
  // The block read of a flash request with a "CMD" document held open.
  int FlashRequest(const char* method, CZELVariant* in, CZELVariant* out, bool colour_base);

  CZELByte m_oCmdlb0106;
  CZELByte m_oCmdlb0005;
  CZELByte m_oCmdVI;
  CZELByte m_oCmdICHVI;
  CZELByte m_oCmdlb0008;
};
