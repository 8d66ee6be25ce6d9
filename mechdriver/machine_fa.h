#pragma once
// The factory and adjustment requests: NVRAM access and the settings kept
// there, sensor, encoder and motor checks, head and heater readings, panel
// media and per-media adjustment tables, and the transfer of firmware and
// adjustment data. The controller calls Request under its lock, one request
// at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mechdriver/machine_request.h"
#include "mechdriver/zel_byte.h"

class CZELVariant;
class IPrtCtrlCmdIF;

namespace fa {
// Reply and send timeouts of the family, in ms.
inline constexpr std::uint32_t kLongTimeoutMs = 60000;
inline constexpr std::uint32_t kShortTimeoutMs = 4000;
inline constexpr int kWait = 1;
inline constexpr int kNoWait = 0;
// The PS reply header and the three characters that announce a data reply.
inline constexpr std::uint32_t kFixedReplyLead = 12;
}  // namespace fa

class CMachineFA : public CMachineRequest {
 public:
  CMachineFA();
  ~CMachineFA() override;

  // The base's initialisation, then the cached "FA 69H" bytes: 0, -1006.
  int Initialize(const std::u16string& printer_name, CPrinterBidi* channel, CPrinterQueue* queue) override;
  // Codes 0x40004 to 0x40045; refused and unknown codes: -1006.
  int Request(std::uint32_t code, CZELVariant* in, CZELVariant* out) override;

  // Sends the command (byte parameter m1), then reads count bytes of NVRAM
  // at address as text.
  virtual int SendAndReadNVRAM(std::int32_t command_id, std::uint8_t m1, std::uint16_t address, std::uint8_t count,
                               std::string& text);

  // NVRAM access. Text is two hexadecimal digits per byte in address order.
  int ReadNVRAMChunk(std::uint16_t address, std::uint8_t count, std::string& text);
  static int ParseNVRAMReply(const CZELByte& reply, std::string& text);
  // A whole-NVRAM image (the file OnSetNVRAMALL writes back): 24576
  // hexadecimal digits, then nothing or one further byte. The image is
  // untouched unless the whole text is one.
  static int ParseNVRAMImage(std::string_view text, std::vector<std::uint8_t>& image);
  // A range within 0x0000-0x2FFF, in reads of at most 64 bytes.
  int ReadNVRAM(std::uint16_t address, std::uint32_t count, std::string& text);
  // A range within 0x0000-0x2FFF (refused before anything is sent
  // otherwise), in writes of at most 128 bytes, each verified.
  int WriteNVRAM(const std::uint8_t* bytes, std::uint16_t address, std::uint32_t count);
  int VerifyNVRAM(std::uint16_t address, const std::uint8_t* bytes, std::uint32_t count);

  using Handler = int (CMachineFA::*)(CZELVariant* in, CZELVariant* out);

 private:
  // An unsigned value of size bytes (1, 2 or 4) at address.
  int ReadNVRAMValue(std::uint32_t address, std::uint32_t size, std::uint32_t& value);
  // The low size bytes of value, low byte first.
  int WriteNVRAMValue(std::uint32_t address, std::uint32_t size, std::uint32_t value);

  int AccessCounter(bool set, std::int32_t kind, std::int32_t& value);
  int AccessHistory(std::int32_t& value, bool set, std::int32_t kind);
  int AccessReplacementPartsDate(std::int64_t& time, bool set, std::int32_t part);
  static int GetNVRAMDataItem(std::uint32_t& address, std::uint32_t& size, std::uint32_t item);
  int ReadSorterByte(std::uint8_t& value);
  int ReadNozzleResults(std::uint16_t first, CZELVariant* out, bool trace);

  // Sends a send-through command and waits for the printer to finish it;
  // for the watched motors also watches the printer for the run time.
  int SendThroughAndWait(IPrtCtrlCmdIF* command, const struct SZELMCMotor* motor, std::uint32_t timeout_ms);
  // Builds the command of a motor run: 0, -1004 action not listed, -1006.
  static int CreateMotorCommand(const struct SZELMCMotor& motor, std::unique_ptr<IPrtCtrlCmdIF>& command);

  // Panel media entries of one source (4) or of all (127, 8).
  int ReadPanelMedia(std::int32_t source, CZELVariant* out);

  // Spools one document "UPD" filled by write, then waits for the printer
  // to take it and to settle in its update state.
  template <typename Write>
  int TransferUpdate(Write&& write);
  int WaitUpdateState(bool accept_recovery);

 public:
  // Handlers: (in, out) → 0 or a failure code; out is filled only on success.
  int OnGetNVRAM(CZELVariant* in, CZELVariant* out);
  int OnSetNVRAM(CZELVariant* in, CZELVariant* out);
  int OnGetNozzleCheckResult(CZELVariant* in, CZELVariant* out);
  int OnFillUpInk(CZELVariant* in, CZELVariant* out);
  int OnSensorCheck(CZELVariant* in, CZELVariant* out);
  int OnEncoderCountCheck(CZELVariant* in, CZELVariant* out);
  int OnSuctionFan(CZELVariant* in, CZELVariant* out);
  int OnMotorControl(CZELVariant* in, CZELVariant* out);
  int OnCrCapping(CZELVariant* in, CZELVariant* out);
  int OnEncoderScaleOilStackCheck(CZELVariant* in, CZELVariant* out);
  int OnDcMotorMesurement(CZELVariant* in, CZELVariant* out);
  int OnAIDCheckMode(CZELVariant* in, CZELVariant* out);
  int OnSetHeaterPowerFlg(CZELVariant* in, CZELVariant* out);
  int OnSetDoorSensorFlg(CZELVariant* in, CZELVariant* out);
  int OnGetNVRAMALL(CZELVariant* in, CZELVariant* out);
  int OnGetConuterInfo(CZELVariant* in, CZELVariant* out);
  int OnSetConuterInfo(CZELVariant* in, CZELVariant* out);
  int OnGetHistoryInfo(CZELVariant* in, CZELVariant* out);
  int OnSetHistoryInfo(CZELVariant* in, CZELVariant* out);
  int OnSetAdjustData(CZELVariant* in, CZELVariant* out);
  int OnGetHeaterTemperature(CZELVariant* in, CZELVariant* out);
  int OnGetReplacementPartsDate(CZELVariant* in, CZELVariant* out);
  int OnSetReplacementPartsDate(CZELVariant* in, CZELVariant* out);
  int OnGetHeadData(CZELVariant* in, CZELVariant* out);
  int OnSetHeadData(CZELVariant* in, CZELVariant* out);
  int OnNotSpewNozzleResult(CZELVariant* in, CZELVariant* out);
  int OnGetNVRAMData(CZELVariant* in, CZELVariant* out);
  int OnSetNVRAMData(CZELVariant* in, CZELVariant* out);
  int OnInkDrainAndClean(CZELVariant* in, CZELVariant* out);
  int OnSetFirstFillingFlag(CZELVariant* in, CZELVariant* out);
  int OnGetAdjustCutter(CZELVariant* in, CZELVariant* out);
  int OnSetAdjustCutter(CZELVariant* in, CZELVariant* out);
  int OnGetAdjustSidePos(CZELVariant* in, CZELVariant* out);
  int OnSetAdjustSidePos(CZELVariant* in, CZELVariant* out);
  int OnWriteFirmware(CZELVariant* in, CZELVariant* out);
  int OnSetNVRAMALL(CZELVariant* in, CZELVariant* out);
  int OnGetPFEccentric(CZELVariant* in, CZELVariant* out);
  int OnGetSorterFlg(CZELVariant* in, CZELVariant* out);
  int OnSetSorterFlg(CZELVariant* in, CZELVariant* out);
  int OnSetFirstFillingCounter(CZELVariant* in, CZELVariant* out);
  int OnSetServiceMode(CZELVariant* in, CZELVariant* out);
  int OnSetPFSHMMode(CZELVariant* in, CZELVariant* out);
  int OnGetBuzzerMode(CZELVariant* in, CZELVariant* out);
  int OnGetHeadTemperature(CZELVariant* in, CZELVariant* out);
  int OnOperateHeater(CZELVariant* in, CZELVariant* out);
  int OnSetIOCheckMode(CZELVariant* in, CZELVariant* out);
  int OnGetSensorInfo(CZELVariant* in, CZELVariant* out);
  int OnGetPrinterInfoFixed(CZELVariant* in, CZELVariant* out);
  int OnGetPanelMediaSetting(CZELVariant* in, CZELVariant* out);
  int OnSetPanelMediaSetting(CZELVariant* in, CZELVariant* out);
  int OnGetMediaTableData(CZELVariant* in, CZELVariant* out);
  int OnSetMediaTableData(CZELVariant* in, CZELVariant* out);
  int OnGetAIDMode(CZELVariant* in, CZELVariant* out);
  int OnHeadMaintenance(CZELVariant* in, CZELVariant* out);
  int OnIgnoreTopCoverOpen(CZELVariant* in, CZELVariant* out);

 private:
  // A mode switch of "FA 65H" or "FA 68H" answered by its result reply.
  int SetCheckMode(CZELVariant* in, std::int32_t command_id, std::int32_t result_reply, const char* name);

  CZELByte m_oCmdFA69;
};
