#pragma once
// The printer's command interpreter for the bidirectional channel: splits a
// received frame into the commands of the table, runs each on the printer
// model and answers the frame with one reply frame.
//
// Replies: a command with a reply of its own gets it (data, or the short
// "Result" answer: "OK", or "BUSY"/"NA" under those faults); when no command
// of the frame has one (remote-mode settings, printer-language commands,
// the NVRAM write), the frame is acknowledged with the fixed remote status
// reply "ST:10;". Bytes that hold no command get an empty reply.
#include <cstdint>
#include <optional>

#include "emulator/command_table.h"
#include "emulator/printer_model.h"

namespace qm_emu {

class CommandProcessor {
 public:
  CommandProcessor(const CommandTable& table, PrinterModel* model) : table_(table), model_(model) {}

  Bytes HandleFrame(const std::uint8_t* data, std::size_t size);

  // One received command.
  struct Command {
    const Definition* def;
    CommandParams params;
    const std::uint8_t* frame;
    std::size_t length;
  };
  using Handler = std::optional<Bytes> (CommandProcessor::*)(const Command&);
  // The handler of a command id; null for commands the printer only takes
  // (their parameters are kept as settings).
  static Handler HandlerOf(std::int32_t id);

 private:
  std::optional<Bytes> Run(const Command& c);

  Bytes Result(std::int32_t reply_id, std::string_view ok = "OK") const;

  // Remote commands.
  std::optional<Bytes> OnVersion(const Command& c);
  std::optional<Bytes> OnRemoteStatus(const Command& c);
  std::optional<Bytes> OnNozzleCheck(const Command& c);
  std::optional<Bytes> OnCleaning(const Command& c);
  std::optional<Bytes> OnTime(const Command& c);
  std::optional<Bytes> OnStartUp(const Command& c);
  std::optional<Bytes> OnWakeUp(const Command& c);
  std::optional<Bytes> OnSleepTime(const Command& c);
  std::optional<Bytes> OnCutPosition(const Command& c);
  std::optional<Bytes> OnBuzzer(const Command& c);
  std::optional<Bytes> OnAidMode(const Command& c);
  std::optional<Bytes> OnOverstackBuzzer(const Command& c);
  // Packet-protocol commands.
  std::optional<Bytes> OnReset(const Command& c);
  std::optional<Bytes> OnJobCancel(const Command& c);
  std::optional<Bytes> OnJobInfo(const Command& c);
  std::optional<Bytes> OnCorrectionRead(const Command& c);
  std::optional<Bytes> OnShutdown(const Command& c);
  std::optional<Bytes> OnBuzzerStop(const Command& c);
  std::optional<Bytes> OnPrintStop(const Command& c);
  std::optional<Bytes> OnPaperChangeFlag(const Command& c);
  std::optional<Bytes> OnErrorCancel(const Command& c);
  std::optional<Bytes> OnSetErrorFlag(const Command& c);
  std::optional<Bytes> OnStatus(const Command& c);
  std::optional<Bytes> OnInk(const Command& c);
  std::optional<Bytes> OnPaper(const Command& c);
  std::optional<Bytes> OnInformation(const Command& c);
  std::optional<Bytes> OnColourRead(const Command& c);
  std::optional<Bytes> OnCoverCodes(const Command& c);
  std::optional<Bytes> OnHeaterMode(const Command& c);
  std::optional<Bytes> OnOverstackCancel(const Command& c);
  std::optional<Bytes> OnReplaceFlagReset(const Command& c);
  std::optional<Bytes> OnInkInfo(const Command& c);
  std::optional<Bytes> OnInkAuthentication(const Command& c);
  // Factory commands.
  std::optional<Bytes> OnNvramByteRead(const Command& c);
  std::optional<Bytes> OnNvramByteWrite(const Command& c);
  std::optional<Bytes> OnHeadByteRead(const Command& c);
  std::optional<Bytes> OnHeadByteWrite(const Command& c);
  std::optional<Bytes> OnFactoryArea(const Command& c);
  std::optional<Bytes> OnNvramRead(const Command& c);
  std::optional<Bytes> OnNvramBlockWrite(const Command& c);
  std::optional<Bytes> OnSensor(const Command& c);
  std::optional<Bytes> OnSensor2(const Command& c);
  std::optional<Bytes> OnServiceMode(const Command& c);
  std::optional<Bytes> OnHeaterTemperature(const Command& c);
  std::optional<Bytes> OnIoCheckMode(const Command& c);
  std::optional<Bytes> OnSensorInfo(const Command& c);
  std::optional<Bytes> OnHeadTemperature(const Command& c);
  std::optional<Bytes> OnHeadTemperatureFa(const Command& c);
  std::optional<Bytes> OnNvramReadFa(const Command& c);
  std::optional<Bytes> OnNvramWrite(const Command& c);
  std::optional<Bytes> OnMechanism(const Command& c);
  std::optional<Bytes> OnDcMotor(const Command& c);
  std::optional<Bytes> OnAidCheck(const Command& c);
  std::optional<Bytes> OnEncoder(const Command& c);
  std::optional<Bytes> OnEncoder2(const Command& c);
  std::optional<Bytes> OnShadingRead(const Command& c);
  std::optional<Bytes> OnHeadDataRead(const Command& c);
  std::optional<Bytes> OnHeadDataWrite(const Command& c);
  std::optional<Bytes> OnPanelMediaRead(const Command& c);
  std::optional<Bytes> OnPanelMediaWrite(const Command& c);

  Bytes NvramReply(std::uint32_t address, std::size_t count, std::int32_t refusal_id);
  std::uint8_t SensorValue(bool second_group, std::uint8_t number) const;

  const CommandTable& table_;
  PrinterModel* model_;
};

// Ids of the replies the printer gives.
namespace reply_id {
inline constexpr std::int32_t kVersion = 0x1010001;
inline constexpr std::int32_t kRemoteStatus = 0x1010002;
inline constexpr std::int32_t kReset = 0x1020001;
inline constexpr std::int32_t kJobCancel = 0x1020002;
inline constexpr std::int32_t kJobInfo = 0x1020003;
inline constexpr std::int32_t kCorrection = 0x1020004;
inline constexpr std::int32_t kShutdown = 0x1020005;
inline constexpr std::int32_t kBuzzerStop = 0x1020006;
inline constexpr std::int32_t kPrintStop = 0x1020007;
inline constexpr std::int32_t kPaperChange = 0x1020008;
inline constexpr std::int32_t kErrorCancel = 0x1020009;
inline constexpr std::int32_t kStatus = 0x102000A;
inline constexpr std::int32_t kInk = 0x102000B;
inline constexpr std::int32_t kPaper = 0x102000C;
inline constexpr std::int32_t kInformation = 0x102000D;
inline constexpr std::int32_t kColour = 0x102000E;
inline constexpr std::int32_t kStatusShort = 0x102000F;
inline constexpr std::int32_t kInkShort = 0x1020010;
inline constexpr std::int32_t kPaperShort = 0x1020011;
inline constexpr std::int32_t kInformationShort = 0x1020012;
inline constexpr std::int32_t kCover = 0x1020013;
inline constexpr std::int32_t kCoverShort = 0x1020014;
inline constexpr std::int32_t kCorrectionShort = 0x1020015;
inline constexpr std::int32_t kColourShort = 0x1020016;
inline constexpr std::int32_t kSetErrorFlag = 0x1020017;
inline constexpr std::int32_t kHeaterMode = 0x1020019;
inline constexpr std::int32_t kReplaceFlag = 0x102001A;
inline constexpr std::int32_t kInkInfo = 0x102001B;
inline constexpr std::int32_t kInkInfoShort = 0x102001C;
inline constexpr std::int32_t kInkAuth = 0x102001D;
inline constexpr std::int32_t kInkAuthShort = 0x102001E;
inline constexpr std::int32_t kOverstack = 0x102001F;
inline constexpr std::int32_t kHeadMemory = 0x1030001;
inline constexpr std::int32_t kShading = 0x1030002;
inline constexpr std::int32_t kShadingShort = 0x1030003;
inline constexpr std::int32_t kHeadTemperatureFa = 0x1030004;
inline constexpr std::int32_t kPanelMedia = 0x1030006;
inline constexpr std::int32_t kMemory = 0x1040001;
inline constexpr std::int32_t kMemoryByteShort = 0x1040002;
inline constexpr std::int32_t kNvramByteWrite = 0x1040003;
inline constexpr std::int32_t kHeadByteShort = 0x1040004;
inline constexpr std::int32_t kHeadByteWrite = 0x1040005;
inline constexpr std::int32_t kFactoryArea = 0x1040006;
inline constexpr std::int32_t kNvramReadShort = 0x1040007;
inline constexpr std::int32_t kNvramBlockWrite = 0x1040008;
inline constexpr std::int32_t kSensor = 0x104000A;
inline constexpr std::int32_t kSensor2 = 0x104000B;
inline constexpr std::int32_t kServiceMode = 0x104000C;
inline constexpr std::int32_t kHeaterTemperature = 0x104000D;
inline constexpr std::int32_t kHeaterTemperatureShort = 0x104000E;
inline constexpr std::int32_t kIoCheckMode = 0x104000F;
inline constexpr std::int32_t kSensorInfo = 0x1040010;
inline constexpr std::int32_t kSensorInfoShort = 0x1040011;
inline constexpr std::int32_t kHeadTemperature = 0x1040012;
inline constexpr std::int32_t kHeadTemperatureShort = 0x1040013;
}  // namespace reply_id

}  // namespace qm_emu
