// Sensor, encoder and motor checks of the factory family: each turns a part
// number into a factory command with fixed parameters; sensor and encoder
// results are read from where the printer leaves them in its NVRAM.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <vector>

#include "common/errors.h"
#include "common/trace.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/machine_fa.h"
#include "mechdriver/mc_errors.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/mc_printer_info.h"
#include "mechdriver/request_command.h"
#include "mechdriver/request_variant.h"
#include "platform/number_text.h"

using namespace zel;
using namespace fa;
using namespace mccommand;
using namespace mcvariant;

namespace {

// The sensor and encoder ids do double duty: they name the command to send, and the handlers
// compare against them to choose the NVRAM address of the result. A further sensor or encoder
// command would need its own address there too.
enum : std::int32_t {
  kCmdSensor = 0x40008,        // "FA 63H"
  kCmdSensor2 = 0x40009,       // "FA 64H"
  kCmdEncoder = 0x30018,       // "FA 7E F2"
  kCmdEncoder2 = 0x3000f,      // "FA 7D F2"
  kCmdScaleCheck = 0x30010,    // "FA 7D FC"
  kCmdDcMotor = 0x3000a,       // "FA 7D 13"
  kCmdAIDCheck = 0x30019,      // "FA 7C 64"
};

// Each pair belongs to two commands: the first address goes with kCmdSensor or kCmdEncoder, the
// second with kCmdSensor2 or kCmdEncoder2. A sensor result is read as one byte, an encoder result
// as four.
constexpr std::uint16_t kSensorResult = 0x1900;
constexpr std::uint16_t kSensorResult2 = 0x2400;
constexpr std::uint16_t kEncoderResult = 0x1904;
constexpr std::uint16_t kEncoderResult2 = 0x2404;

// Five minutes. It serves as the reply timeout for motors on the kSend path and as the limit for
// the printer to finish on the other two paths.
constexpr std::uint32_t kMotorTimeoutMs = 300000;
constexpr std::uint32_t kAIDCheckTimeoutMs = 180000;
// The longest pause between two status reads during a watch; the last pause is cut to the time
// that is left.
constexpr auto kWatchPoll = std::chrono::milliseconds(1000);

// One row of the sensor or encoder table. The number in the request is the row's index, not m1, so
// inserting or reordering rows changes what existing requests mean. Sensor 15, for example, sends
// m1 = 16, because the table has no row with 15, and sensor 40 goes back to kCmdSensor with m1 =
// 29.
struct CheckEntry {
  std::int32_t command;
  std::uint8_t m1;
  // Used for the trace only; it is not sent to the printer.
  const char* name;
};

// Sensors by number: command, the printer's sensor number, name.
constexpr CheckEntry kSensors[] = {
    {kCmdSensor, 0, "upper roll slack detector"},
    {kCmdSensor, 1, "lower roll slack detector"},
    {kCmdSensor, 2, "upper roll end detector"},
    {kCmdSensor, 3, "lower roll end detector"},
    {kCmdSensor, 4, "paper feed home detector"},
    {kCmdSensor, 5, "paper end detector"},
    {kCmdSensor, 6, "cutter home detector"},
    {kCmdSensor, 7, "AS home detector"},
    {kCmdSensor, 8, "CVP set detector"},
    {kCmdSensor, 9, "maintenance unit position detector"},
    {kCmdSensor, 10, "ink end sensor Y"},
    {kCmdSensor, 11, "ink end sensor M"},
    {kCmdSensor, 12, "ink end sensor C"},
    {kCmdSensor, 13, "ink end sensor Bk"},
    {kCmdSensor, 14, "ink end sensor LB"},
    {kCmdSensor, 16, "door open detector 1 (lower roll cover)"},
    {kCmdSensor, 17, "door open detector 2 (upper roll unit)"},
    {kCmdSensor, 18, "door open detector 3 (upper roll cover)"},
    {kCmdSensor, 19, "door open detector 4 (CR)"},
    {kCmdSensor, 20, "door open detector 5 (FN)"},
    {kCmdSensor, 21, "door open detector 6 (LEJ)"},
    {kCmdSensor, 22, "IS maintenance tank cover detector"},
    {kCmdSensor, 23, "IS maintenance tank presence detector"},
    {kCmdSensor, 24, "ink cartridge cover detector"},
    {kCmdSensor, 25, "sorter connection detector"},
    {kCmdSensor, 26, "LEJ connection detector"},
    {kCmdSensor, 27, "heater connection detector"},
    {kCmdSensor, 28, "24 V fuse detector"},
    {kCmdSensor2, 0, "FN release home detector"},
    {kCmdSensor2, 1, "FN decurl home detector"},
    {kCmdSensor2, 2, "FN decurl front paper detector"},
    {kCmdSensor2, 3, "CVP front paper detector"},
    {kCmdSensor2, 4, "sorter tray feed home detector"},
    {kCmdSensor2, 5, "sorter bottom tray paper detector"},
    {kCmdSensor2, 6, "LEJ switch home detector"},
    {kCmdSensor2, 7, "LEJ release home detector"},
    {kCmdSensor2, 8, "LEJ paper exit detector"},
    {kCmdSensor2, 9, "heater temperature control thermistor"},
    {kCmdSensor2, 10, "heater fan overheat detection thermistor"},
    {kCmdSensor2, 11, "overheat detection"},
    {kCmdSensor, 29, "carriage home detector"},
};

// Encoders by number.
constexpr CheckEntry kEncoders[] = {
    {kCmdEncoder, 1, "upper roll"},  {kCmdEncoder, 2, "lower roll"},   {kCmdEncoder, 3, "middle shaft"},
    {kCmdEncoder, 4, "PF"},          {kCmdEncoder, 5, "CR"},           {kCmdEncoder, 6, "cutter"},
    {kCmdEncoder, 7, "AS"},          {kCmdEncoder, 8, "decompression pump"},
    {kCmdEncoder, 9, "maintenance unit"},
    {kCmdEncoder2, 1, "FN"},         {kCmdEncoder2, 2, "FN release"},  {kCmdEncoder2, 3, "FN decurl"},
    {kCmdEncoder2, 4, "Reserve1"},   {kCmdEncoder2, 5, "Reserve2"},    {kCmdEncoder2, 6, "conveyor"},
    {kCmdEncoder2, 7, "sorter"},     {kCmdEncoder2, 8, "LEJ switch"},  {kCmdEncoder2, 9, "LEJ"},
};

// Encoder scale checks: m1, m2, m3.
constexpr std::uint32_t kScaleChecks[][3] = {{1, 0, 6480}, {2, 0, 4320}, {0, 0, 3864}, {0, 0, 0}};

// How a motor command travels.
enum class MotorPath {
  kWait,   // sent through, then waits while the printer runs it
  kSend,   // sent with a reply timeout
  kWatch,  // as kWait, then watches the printer for the run time
};

// A motor's command and its parameters m1, m2, ... by action. For the
// scaled action the parameter at scaled_param is value × scale.
struct MotorDef {
  std::int32_t command;
  // The name written to the trace when a command is built; it selects nothing.
  const char* builder;
  MotorPath path;
  std::int32_t scale;
  // The one action whose distance comes from the request, or -1 for none. Action numbers are
  // checked to be non-negative before the comparison, so -1 cannot match.
  std::int32_t scaled_action;
  // Counted from zero, so 2 means m3. It must lie within the row of the scaled action, since it
  // indexes that row's copy unchecked.
  std::size_t scaled_param;
  // The outer index is the action number of the request, the inner one the parameter, m1 first.
  // The 0 at scaled_param in a scaled row is a placeholder that gets overwritten.
  std::vector<std::vector<std::int32_t>> actions;
};

// The motor number of a request is the index into this list, so the order is part of the
// interface: 0 is the AS entry and 13 the MID entry. The list is built on first use and lives
// until the program ends, which keeps the pointers from FindMotor valid.
const std::vector<MotorDef>& Motors() {
  static const std::vector<MotorDef> kMotors = {
      {0x30005, "CMachineFA::CreateMotorCmd_AS", MotorPath::kWait, 0, -1, 0,
       {{0, 1, 980, 1, 0}, {0, 1, 980, 1, 817}, {0, 1, 817, 0, 0}, {0, 1, 980, 1, 0}}},
      {0x30003, "CMachineFA::CreateMotorCmd_CR_ABSOLUTEPOS", MotorPath::kWait, 0, -1, 0,
       {{4, 0}, {4, 3864}, {2, -3}, {2, 3880}, {0, 3}}},
      {0x30004, "CMachineFA::CreateMotorCmd_PF_RELATIVEPOS", MotorPath::kWait, 8640, 2, 2,
       {{3, 1, 6248, 3, 0}, {3, 1, 3100, 0, 0}, {1, 1, 0, 0, 0}}},
      {0x30007, "CMachineFA::CreateMotorCmd_CUTTER", MotorPath::kWait, 0, -1, 0, {{1, 0, 0}, {0, 0, -71}, {0, 0, 3093}}},
      {0x30012, "CMachineFA::CreateMotorCmd_FN_RELEASE", MotorPath::kSend, 0, -1, 0,
       {{1, 1, 349, 1, 0}, {1, 0, 271, 0, 0}}},
      {0x30013, "CMachineFA::CreateMotorCmd_FN_DECURL", MotorPath::kSend, 0, -1, 0,
       {{0, 0, 3120, 1, 1512}, {0, 0, 613, 0, 0}, {0, 0, 3120, 1, 0}}},
      {0x30015, "CMachineFA::CreateMotorCmd_LEJ_RELEASE", MotorPath::kSend, 0, -1, 0,
       {{0, 1, 3000, 0, 1, 0},
        {0, 1, 3000, 0, 1, 0},
        {0, 1, 3000, 0, 1, 880},
        {0, 0, 3000, 1, 0, 0},
        {0, 0, 3000, 1, 0, 921},
        {0, 1, 3400, 0, 1, 534},
        {0, 0, 3400, 1, 0, 0},
        {0, 0, 3400, 2, 0, 921},
        {0, 1, 3400, 0, 2, 880},
        {0, 0, 3400, 1, 0, 493}}},
      {0x30006, "CMachineFA::CreateMotorCmd_UPROLL", MotorPath::kWait, 566, 0, 2, {{0, 1, 0, 0, 0}}},
      {0x30009, "CMachineFA::CreateMotorCmd_DOWNROLL", MotorPath::kWait, 566, 0, 2, {{0, 0, 0, 0, 0}}},
      {0x3000b, "CMachineFA::CreateMotorCmd_DECOMPRESSION", MotorPath::kWait, 2789, 0, 2, {{2, 0, 0}}},
      {0x30016, "CMachineFA::CreateMotorCmd_LEJ", MotorPath::kWatch, 4900, 0, 2, {{0, 0, 0}}},
      {0x30014, "CMachineFA::CreateMotorCmd_CONVEYOR", MotorPath::kWatch, 3932, 0, 2, {{0, 0, 0}}},
      {0x30011, "CMachineFA::CreateMotorCmd_FN", MotorPath::kWatch, 398, 0, 2, {{1, 0, 0}}},
      {0x30021, "CMachineFA::CreateMotorCmd_MID", MotorPath::kWait, 3239, 0, 2, {{1, 0, 0}}},
  };
  return kMotors;
}

// The names are matched to a row's values by position. No row may be longer than this array; the
// LEJ_RELEASE rows already use all six.
constexpr std::u16string_view kParamNames[] = {u"m1", u"m2", u"m3", u"m4", u"m5", u"m6"};

// Returns null for a number outside the list, negative ones included; callers must test for it.
// The pointer refers to the shared table and is not to be freed.
const MotorDef* FindMotor(std::int32_t motor) {
  const auto& motors = Motors();
  return motor >= 0 && motor < static_cast<std::int32_t>(motors.size()) ? &motors[static_cast<std::size_t>(motor)]
                                                                         : nullptr;
}

}  // namespace

// Looks up the motor, copies the row of the action, puts in the scaled distance if there is one,
// and only then creates and fills the command. Bad numbers are thus refused before a command
// exists, and command is left as it was in those cases.
int CMachineFA::CreateMotorCommand(const SZELMCMotor& motor, std::unique_ptr<IPrtCtrlCmdIF>& command) {
  const MotorDef* def = FindMotor(motor.motor);
  if (!def) return ZELERROR_PARAMETER;
  ZEL_TRACE_IN(def->builder);
  if (motor.action < 0 || motor.action >= static_cast<std::int32_t>(def->actions.size())) {
    ZEL_TRACE_CHECK("in_stMotor.nAction", motor.action);
    return ZELERROR_PARAMETER;
  }
  const std::vector<std::int32_t>& values = def->actions[static_cast<std::size_t>(motor.action)];
  // The copy keeps the shared table unchanged when a distance is put in. Negative entries turn
  // into their 32-bit two's complement pattern: -3 becomes 0xFFFFFFFD.
  std::vector<std::uint32_t> params(values.begin(), values.end());
  // Other actions ignore the request's value. Example: motor 2, action 2, value 3 gives 3 × 8640 =
  // 25920, so the row {1, 1, 0, 0, 0} is sent as {1, 1, 25920, 0, 0}.
  if (def->scaled_action == motor.action) {
    // A distance that the parameter cannot hold is refused, not wrapped.
    const std::int64_t distance = static_cast<std::int64_t>(motor.value) * def->scale;
    // The product is formed in 64 bits so that this test sees the true distance. With scale 8640
    // the largest value accepted is 248551; 248552 gives 2147489280, which is above the 32-bit
    // limit of 2147483647.
    if (distance < std::numeric_limits<std::int32_t>::min() || distance > std::numeric_limits<std::int32_t>::max()) {
      ZEL_TRACE_CHECK("in_stMotor.nValue", motor.value);
      return ZELERROR_PARAMETER;
    }
    params[def->scaled_param] = static_cast<std::uint32_t>(static_cast<std::int32_t>(distance));
  }
  int rc = ZELERROR_NO_ERROR;
  command = MakeCommand(def->command, &rc);
  if (!command) return rc;
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (!SetValue(command.get(), kParamNames[i], params[i])) {
      // Drops the partly filled command, so the caller never holds one together with a failure
      // code.
      command.reset();
      return ZELERROR_PARAMETER;
    }
  }
  return ZELERROR_NO_ERROR;
}

// Works in up to three stages: send, wait until the printer has finished the command, and, for
// kWatch motors only, watch its status until the run time is over. A failure in the first two
// stages is returned at once. Without a motor the third stage is skipped.
int CMachineFA::SendThroughAndWait(IPrtCtrlCmdIF* command, const SZELMCMotor* motor, std::uint32_t timeout_ms) {
  int rc = BuildAndSendThrough(command);
  if (rc != ZELERROR_NO_ERROR) return rc;
  IWaitClock& clock = WaitClock();
  // Taken before the wait, so the time spent waiting counts towards the run time: with a run of 10
  // s and a wait of 4 s, the watch lasts about 6 s more.
  const auto start = clock.Now();
  rc = WaitRemoteCommand(timeout_ms);
  if (rc != ZELERROR_NO_ERROR) return rc;
  const MotorDef* def = motor ? FindMotor(motor->motor) : nullptr;
  if (!def || def->path != MotorPath::kWatch) return ZELERROR_NO_ERROR;

  // Watch the printer for the run time: an error it reports ends the watch.
  const auto run = std::chrono::milliseconds(static_cast<std::int64_t>(std::max(motor->value, 0)) * 1000);
  // The status is read before the time is tested, so even a value of zero or below, which gives a
  // run time of 0, leads to one status read. The way the loop ends does not alter the return
  // value; the watch only settles how long the call lasts.
  for (;;) {
    SZELMCStatusInfo status{};
    const int read = GetPrinterStatus(&status);
    if (read != ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nResultSts", read);
      break;
    }
    if (status.error_valid) {
      ZEL_TRACE_WORD("!stPrtSts.bEnableError", "Detect Error");
      break;
    }
    const auto passed = clock.Now() - start;
    if (passed >= run) break;
    // Sleeps for the poll interval or the time left, whichever is shorter. With 2500 ms left that
    // is about 1000, 1000 and 500 ms. Rounding up matters: a remainder under one millisecond would
    // otherwise become a sleep of 0 and the loop would spin.
    clock.Sleep(std::min<std::chrono::milliseconds>(
        kWatchPoll, std::chrono::ceil<std::chrono::milliseconds>(run - passed)));
  }
  return ZELERROR_NO_ERROR;
}

// Sends the command of the table row, reads the result byte from NVRAM through SendAndReadNVRAM
// and returns it in out as an integer. On failure out is not written.
int CMachineFA::OnSensorCheck(CZELVariant* in, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnSensorCheck");
  std::int32_t sensor = 0;
  int rc = TakeInt(in, sensor);
  if (rc != ZELERROR_NO_ERROR) return Result("CMachineFA::OnSensorCheck", rc);
  if (sensor < 0 || sensor >= static_cast<std::int32_t>(std::size(kSensors))) {
    ZEL_TRACE_MSG("CMachineFA::OnSensorCheck", "ZELERROR_PARAMETER SensorType =(%d)", sensor);
    return Result("CMachineFA::OnSensorCheck", ZELERROR_PARAMETER);
  }
  // Tested before anything is sent, so the printer is not put through a check whose result has
  // nowhere to go.
  if (!out) return Result("CMachineFA::OnSensorCheck", ZELERROR_PARAMETER);
  const CheckEntry& entry = kSensors[sensor];
  ZEL_TRACE_MSG("CMachineFA::OnSensorCheck", "Sensor [%s]", entry.name);
  std::string text;
  // The address must follow the command of the row, not the sensor number: sensor 40 stands after
  // the kCmdSensor2 rows but is read from kSensorResult.
  rc = SendAndReadNVRAM(entry.command, entry.m1, entry.command == kCmdSensor ? kSensorResult : kSensorResult2, 1, text);
  if (rc == ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CMachineFA::OnSensorCheck", "Sensor Value (%sh)", text.c_str());
    // The text holds the byte as two hexadecimal digits, hence base 16: "1F" is returned as 31.
    rc = SetOutInt(out, ZELTag_MCRequest_ZEL_INT, LeadingInteger<std::int32_t>(text, 16));
  }
  return Result("CMachineFA::OnSensorCheck", rc);
}

// Takes the same route as OnSensorCheck, but reads four bytes. Encoders 0 to 8 use kCmdEncoder and
// 9 to 17 use kCmdEncoder2, each with m1 from 1 to 9; encoder 9, for example, sends m1 = 1 with
// kCmdEncoder2.
int CMachineFA::OnEncoderCountCheck(CZELVariant* in, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnEncoderCountCheck");
  std::int32_t encoder = 0;
  int rc = TakeInt(in, encoder);
  if (rc != ZELERROR_NO_ERROR) return Result("CMachineFA::OnEncoderCountCheck", rc);
  if (encoder < 0 || encoder >= static_cast<std::int32_t>(std::size(kEncoders))) {
    // No command goes with an unknown encoder.
    ZEL_TRACE_MSG("CMachineFA::OnEncoderCountCheck", "ZELERROR_PARAMETER EncoderType =(%d)", encoder);
    ZEL_TRACE_CHECK("NULL != pIPrtCtrlCmd", ZELERROR_IMPLEMENTATION);
    // An unknown encoder is reported with a different code from an unknown sensor, which gives
    // ZELERROR_PARAMETER. Keep the two apart if the range checks are ever shared.
    return Result("CMachineFA::OnEncoderCountCheck", ZELERROR_IMPLEMENTATION);
  }
  if (!out) return Result("CMachineFA::OnEncoderCountCheck", ZELERROR_PARAMETER);
  const CheckEntry& entry = kEncoders[encoder];
  ZEL_TRACE_MSG("CMachineFA::OnEncoderCountCheck", "Encoder [%s]", entry.name);
  std::string text;
  rc = SendAndReadNVRAM(entry.command, entry.m1, entry.command == kCmdEncoder ? kEncoderResult : kEncoderResult2, 4,
                        text);
  // The count is handed over as a signed 32-bit number, so the value 0xFFFFFFFF arrives as -1.
  if (rc == ZELERROR_NO_ERROR)
    rc = SetOutInt(out, ZELTag_MCRequest_ZEL_INT, static_cast<std::int32_t>(HexDwordText2Value(text.c_str())));
  return Result("CMachineFA::OnEncoderCountCheck", rc);
}

// Runs one motor action and reports only success or failure; the output parameter is unused. The
// path in the motor's table entry decides whether the call ends with the reply or waits for the
// printer to finish.
int CMachineFA::OnMotorControl(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnMotorControl");
  SZELMCMotor motor{};
  int rc = TakeRecord(in, ZELTag_MCRequest_Motor, "ZELTag_MCRequest_Motor == in_Request.GetTag()", motor);
  if (rc != ZELERROR_NO_ERROR) return Result("CMachineFA::OnMotorControl", rc);
  const MotorDef* def = FindMotor(motor.motor);
  // CreateMotorCommand refuses an unknown motor as well, but def is needed below to choose the
  // path, so it has to be tested here.
  if (!def) {
    ZEL_TRACE_MSG("CMachineFA::OnMotorControl", "ZELERROR_PARAMETER MotorType =(%d)", motor.motor);
    return Result("CMachineFA::OnMotorControl", ZELERROR_PARAMETER);
  }
  std::unique_ptr<IPrtCtrlCmdIF> command;
  rc = CreateMotorCommand(motor, command);
  if (rc != ZELERROR_NO_ERROR) return Result("CMachineFA::OnMotorControl", rc);
  if (def->path == MotorPath::kSend) {
    // Needed by BuildAndSend but not evaluated; only the return code counts.
    CZELByte reply;
    rc = BuildAndSend(command.get(), reply, kMotorTimeoutMs, kNoWait);
  } else {
    // The motor record goes along because its value is used twice for kWatch motors: value 5 for
    // motor 10 sets m3 to 5 × 4900 = 24500 and also makes the run time 5 s.
    rc = SendThroughAndWait(command.get(), &motor, kMotorTimeoutMs);
  }
  return Result("CMachineFA::OnMotorControl", rc);
}

// The request number picks a fixed row of three parameters; check 1, for example, sends 2, 0,
// 4320. The handler waits for a reply for up to 60 s and returns only the result code.
int CMachineFA::OnEncoderScaleOilStackCheck(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnEncoderScaleOilStackCheck");
  std::int32_t check = 0;
  int rc = TakeInt(in, check);
  if (rc != ZELERROR_NO_ERROR) return Result("CMachineFA::OnEncoderScaleOilStackCheck", rc);
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdScaleCheck);
  // This comes before the range check, so if the command cannot be created, that failure is
  // reported even for a check number out of range.
  if (!command) return Result("CMachineFA::OnEncoderScaleOilStackCheck", ZELERROR_IMPLEMENTATION);
  if (check < 0 || check >= static_cast<std::int32_t>(std::size(kScaleChecks))) {
    ZEL_TRACE_CHECK("nCheckType", check);
    return Result("CMachineFA::OnEncoderScaleOilStackCheck", ZELERROR_PARAMETER);
  }
  const auto& p = kScaleChecks[check];
  if (!SetValues(command.get(), {p[0], p[1], p[2]})) return Result("CMachineFA::OnEncoderScaleOilStackCheck", ZELERROR_PARAMETER);
  CZELByte reply;
  return Result("CMachineFA::OnEncoderScaleOilStackCheck",
                BuildAndSend(command.get(), reply, kLongTimeoutMs, kNoWait));
}

// Passes the caller's parameters on instead of taking them from a table. No range is checked here:
// the casts keep the low eight bits of m1 and m2, so 257 would go out as 1, while m3 is sent as 32
// bits.
int CMachineFA::OnDcMotorMesurement(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnDcMotorMesurement");
  SZELMCDcMotorMesurement record{};
  int rc = TakeRecord(in, ZELTag_MCRequest_DcMotorMesurement,
                      "ZELTag_MCRequest_DcMotorMesurement == in_Request.GetTag()", record);
  if (rc != ZELERROR_NO_ERROR) return Result("CMachineFA::OnDcMotorMesurement", rc);
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdDcMotor);
  if (!command) return Result("CMachineFA::OnDcMotorMesurement", ZELERROR_IMPLEMENTATION);
  if (!SetValues(command.get(), {static_cast<std::uint8_t>(record.m1), static_cast<std::uint8_t>(record.m2),
                                 static_cast<std::uint32_t>(record.m3)}))
    return Result("CMachineFA::OnDcMotorMesurement", ZELERROR_PARAMETER);
  CZELByte reply;
  return Result("CMachineFA::OnDcMotorMesurement", BuildAndSend(command.get(), reply, kLongTimeoutMs, kNoWait));
}

// Sends four parameters of one byte each, cut to their low eight bits like those of
// OnDcMotorMesurement. Unlike that handler, it waits for the printer to finish the command.
int CMachineFA::OnAIDCheckMode(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnAIDCheckMode");
  SZELMCAIDCheckMode record{};
  int rc = TakeRecord(in, ZELTag_MCRequest_AIDCheckMode, "ZELTag_MCRequest_AIDCheckMode == in_Request.GetTag()",
                      record);
  if (rc != ZELERROR_NO_ERROR) return Result("CMachineFA::OnAIDCheckMode", rc);
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdAIDCheck);
  if (!command) return Result("CMachineFA::OnAIDCheckMode", ZELERROR_IMPLEMENTATION);
  if (!SetValues(command.get(), {static_cast<std::uint8_t>(record.m1), static_cast<std::uint8_t>(record.m2),
                                 static_cast<std::uint8_t>(record.m3), static_cast<std::uint8_t>(record.m4)}))
    return Result("CMachineFA::OnAIDCheckMode", ZELERROR_PARAMETER);
  // The null motor leaves out the status watch, so the call ends as soon as the printer has
  // finished or the limit of three minutes makes the wait fail.
  return Result("CMachineFA::OnAIDCheckMode", SendThroughAndWait(command.get(), nullptr, kAIDCheckTimeoutMs));
}
