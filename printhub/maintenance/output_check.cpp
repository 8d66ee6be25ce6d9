#include "printhub/maintenance/output_check.h"

#include <algorithm>
#include <cmath>

#include "common/errors.h"
#include "common/trace.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/wait_clock.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr const char* kAidMethod = "CZELAutoNozzleCheck::Check";

constexpr std::int32_t kVoutIniItem = 19;
constexpr std::int32_t kVoutIniMin = 195;
constexpr std::int32_t kAllNozzlesFailed = 4416;
constexpr std::int32_t kSpewingMin = 4371;  // the sum must be above it

// Status record flags of an error, a warning and a fatal error.
constexpr std::size_t kStatusRecordSize = 116;
constexpr std::size_t kErrorFlag = 2, kWarningFlag = 54, kFatalFlag = 106;

// Runs the steps in order until one fails.
#define ZEL_STEP(expr)                                   \
  do {                                                   \
    const int nStepErr = (expr);                         \
    if (nStepErr != ZELERROR_NO_ERROR) return nStepErr;  \
  } while (0)

template <typename Body>
int Guard(Body body) {
  return zel::ZelGuard([&]() -> int { return body(); });
}

}  // namespace

int CZELSensorCheck::CheckSensorChange(std::int32_t motor, std::int32_t first, std::int32_t second, std::int32_t sensor,
                                       bool* before, bool* after) {
  ZEL_STEP(RequestMotor(motor, first, 0));
  ZEL_STEP(CheckSensor(sensor, before));
  ZEL_STEP(RequestMotor(motor, second, 0));
  return CheckSensor(sensor, after);
}

int CZELSensorCheck::CheckSensorAfterMove(std::int32_t motor, std::int32_t action, std::int32_t sensor, bool* state) {
  ZEL_STEP(RequestMotor(motor, action, 0));
  return CheckSensor(sensor, state);
}

namespace {

// The result of a check whose sensor must go from one state to the other.
std::uint8_t Went(bool before, bool after, bool from) { return before == from && after != from ? 1 : 0; }

}  // namespace

int CZELCarriageHomeDetection::Check(std::uint8_t* result) {
  return Guard([&] {
    *result = 0;
    bool before = false, after = false;
    ZEL_STEP(RequestMotor(eMotorAS, 1, 0));
    ZEL_STEP(SetSuctionFan(0));
    ZEL_STEP(SetCrCapping(0));
    ZEL_STEP(CheckSensorChange(eMotorCR_ABSOLUTEPOS, 3, 2, 40, &before, &after));
    ZEL_STEP(SetCrCapping(1));
    ZEL_STEP(SetSuctionFan(1));
    *result = Went(before, after, false);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CZELPaperFeedHomeDetection::Check(std::uint8_t* result) {
  return Guard([&] {
    *result = 0;
    bool before = false, after = false;
    ZEL_STEP(CheckSensorChange(eMotorPF_RELATIVEPOS, 0, 1, 4, &before, &after));
    *result = Went(before, after, true);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CZELCutterHomeDetection::Check(std::uint8_t* result) {
  return Guard([&] {
    *result = 0;
    bool before = false, after = false;
    ZEL_STEP(RequestMotor(eMotorCUTTER, 0, 0));
    ZEL_STEP(CheckSensorChange(eMotorCUTTER, 2, 1, 6, &before, &after));
    *result = Went(before, after, false);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CZELPaperAdsorptionAreaHomeDetection::Check(std::uint8_t* result) {
  return Guard([&] {
    *result = 0;
    bool before = false, after = false;
    ZEL_STEP(CheckSensorChange(eMotorAS, 0, 2, 7, &before, &after));
    *result = Went(before, after, true);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CZELBackTransportationReleaseHomeDetection::Check(std::uint8_t* result) {
  return Guard([&] {
    *result = 0;
    bool before = false, after = false;
    ZEL_STEP(CheckSensorChange(eMotorFN_RELEASE, 0, 1, 28, &before, &after));
    *result = Went(before, after, true);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CZELBackTransportationDecurHomeDetection::Check(std::uint8_t* result) {
  return Guard([&] {
    *result = 0;
    bool before = false, after = false;
    ZEL_STEP(RequestMotor(eMotorFN_DECURL, 0, 0));
    ZEL_STEP(CheckSensorChange(eMotorFN_DECURL, 1, 0, 29, &before, &after));
    *result = Went(before, after, false);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CZELBackTransportationDecurFrontPaperDetection::Check(std::uint8_t* result) {
  return Guard([&] {
    *result = 0;
    bool state = false;
    ZEL_STEP(CheckSensorAfterMove(eMotorFN_DECURL, 2, 30, &state));
    *result = state ? 1 : 0;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CZELBackPaperFrontPaperDetection::Check(std::uint8_t* result) {
  return Guard([&] {
    *result = 0;
    bool state = false;
    ZEL_STEP(CheckSensorAfterMove(eMotorFN_DECURL, 2, 31, &state));
    *result = state ? 1 : 0;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CZELCarriageEncodeSensor::Check(std::uint8_t* result) {
  return Guard([&] {
    *result = 0;
    std::int32_t value = 0;
    ZEL_STEP(RequestMotor(eMotorAS, 1, 0));
    ZEL_STEP(SetSuctionFan(0));
    ZEL_STEP(SetCrCapping(0));
    for (int i = 0; i < 5; ++i) {
      ZEL_STEP(EncoderScaleOilStackCheck(2));
      ZEL_STEP(EncoderScaleOilStackCheck(3));
    }
    ZEL_STEP(SetCrCapping(1));
    ZEL_STEP(GetNVRAMData(15, &value));
    ZEL_STEP(SetSuctionFan(1));
    *result = value < 90 ? 1 : 0;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CZELPaperFeedEncodeSensor::Check(std::uint8_t* result) {
  return Guard([&] {
    *result = 0;
    std::int32_t value = 0;
    ZEL_STEP(EncoderScaleOilStackCheck(0));
    ZEL_STEP(GetNVRAMData(13, &value));
    ZEL_STEP(SetSuctionFan(1));
    *result = value < 50 ? 1 : 0;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CZELMiddleAxisEncodeSensor::Check(std::uint8_t* result) {
  return Guard([&] {
    *result = 0;
    std::int32_t value = 0;
    ZEL_STEP(EncoderScaleOilStackCheck(1));
    ZEL_STEP(GetNVRAMData(17, &value));
    ZEL_STEP(SetSuctionFan(1));
    *result = value < 50 ? 1 : 0;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CZELCappingUnitPositionDetection::Check(std::uint8_t* result) {
  return Guard([&] {
    *result = 0;
    bool before = false, after = false;
    ZEL_STEP(SetCrCapping(0));
    ZEL_STEP(CheckSensor(9, &before));
    ZEL_STEP(RequestMotor(eMotorCR_ABSOLUTEPOS, 0, 0));
    ZEL_STEP(SetCrCapping(1));
    ZEL_STEP(CheckSensor(9, &after));
    *result = Went(before, after, true);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CZELLejHomeDetection::Check(std::uint8_t* result) {
  return Guard([&] {
    *result = 0;
    bool before = false, after = false;
    ZEL_STEP(RequestMotor(eMotorLEJ_RELEASE, 5, 0));
    ZEL_STEP(RequestMotor(eMotorLEJ_RELEASE, 6, 0));
    ZEL_STEP(CheckSensor(34, &before));
    ZEL_STEP(RequestMotor(eMotorLEJ_RELEASE, 8, 0));
    ZEL_STEP(CheckSensor(34, &after));
    *result = Went(before, after, true);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CZELLejReleaseHomeDetection::Check(std::uint8_t* result) {
  return Guard([&] {
    *result = 0;
    bool before = false, after = false;
    ZEL_STEP(CheckSensorChange(eMotorLEJ_RELEASE, 9, 9, 35, &before, &after));
    *result = before != after ? 1 : 0;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CZELLejDetection::Check(std::uint8_t* result) {
  return Guard([&] {
    *result = 0;
    bool out = false, state = false;
    // A failing read counts as not set.
    if (CheckSensor(35, &out) != ZELERROR_NO_ERROR) out = false;
    if (out) ZEL_STEP(RequestMotor(eMotorLEJ_RELEASE, 9, 0));
    ZEL_STEP(CheckSensor(36, &state));
    *result = state ? 1 : 0;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

double CZELMotorCheck::ClampSeconds(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return 0;
  return std::min(seconds, kMaxRunSeconds);
}

template <typename Pass>
int CZELMotorCheck::Repeat(double seconds, Pass pass) {
  const auto limit = std::chrono::duration<double>(ClampSeconds(seconds));
  IWaitClock* clock = McIF() ? McIF()->GetWaitClock() : nullptr;
  const auto now = [clock] { return clock ? clock->Now() : std::chrono::steady_clock::now(); };
  const auto start = now();
  do {
    ZEL_STEP(pass());
  } while (std::chrono::duration<double>(now() - start) < limit);
  return ZELERROR_NO_ERROR;
}

int CZELMotorCheck::RunCarriageMotor(double seconds) {
  return Guard([&] {
    ZEL_STEP(RequestMotor(eMotorAS, 1, 0));
    ZEL_STEP(SetSuctionFan(0));
    ZEL_STEP(SetCrCapping(0));
    ZEL_STEP(Repeat(seconds, [&] {
      ZEL_STEP(RequestMotor(eMotorCR_ABSOLUTEPOS, 1, 0));
      return RequestMotor(eMotorCR_ABSOLUTEPOS, 0, 0);
    }));
    ZEL_STEP(SetCrCapping(1));
    return SetSuctionFan(1);
  });
}

int CZELMotorCheck::RunCutterMotor(double seconds) {
  return Guard([&] {
    ZEL_STEP(RequestMotor(eMotorCUTTER, 1, 0));
    return Repeat(seconds, [&] {
      ZEL_STEP(RequestMotor(eMotorCUTTER, 2, 0));
      return RequestMotor(eMotorCUTTER, 1, 0);
    });
  });
}

int CZELMotorCheck::RunMotorSequence(double seconds) {
  return Guard([&] {
    ZEL_STEP(RequestMotor(eMotorAS, 1, 0));
    ZEL_STEP(SetSuctionFan(0));
    ZEL_STEP(Repeat(seconds, [&] {
      ZEL_STEP(SetCrCapping(0));
      ZEL_STEP(RequestMotor(eMotorCR_ABSOLUTEPOS, 1, 0));
      ZEL_STEP(RequestMotor(eMotorCR_ABSOLUTEPOS, 0, 0));
      return SetCrCapping(1);
    }));
    return SetSuctionFan(1);
  });
}

int CZELAutoNozzleCheck::Check(int* answer) {
  return Guard([&]() -> int {
    ZEL_CHECK(answer != nullptr, zel::ZELERROR_PARAMETER);
    *answer = eANCOk;
    ZEL_STEP(SetSuctionFan(0));
    int nErrCode = SetCrCapping(0);
    if (nErrCode != ZELERROR_NO_ERROR) {
      SetSuctionFan(1);
      return nErrCode;
    }
    nErrCode = [&]() -> int {
      ZEL_STEP(RequestMotor(eMotorCR_ABSOLUTEPOS, 4, 0));
      ZEL_STEP(SetAIDCheckMode(1));
      std::int32_t vout = 0;
      ZEL_STEP(GetNVRAMData(kVoutIniItem, &vout));
      if (vout < kVoutIniMin) {
        ZEL_TRACE_MSG(kAidMethod, "NG5 nVoutIni[%d]", vout);
        *answer = eANCVoutIni;
        return ZELERROR_NO_ERROR;
      }
      std::uint8_t status[kStatusRecordSize] = {};
      ZEL_STEP(GetPrinterStatusRecord(status));
      if (status[kErrorFlag] || status[kWarningFlag] || status[kFatalFlag]) {
        ZEL_TRACE_MSG(kAidMethod, "NG4 bEnableError[%d] bEnableWarning[%d] bEnableFatalErrorCode[%d]",
                      status[kErrorFlag], status[kWarningFlag], status[kFatalFlag]);
        *answer = eANCPrinterError;
        return ZELERROR_NO_ERROR;
      }
      std::int32_t sum = 0;
      ZEL_STEP(GetNozzleResult(&sum, false));
      if (sum != 0) {
        *answer = sum == kAllNozzlesFailed ? eANCNozzleCheckAll : eANCNozzleCheckNG;
        return ZELERROR_NO_ERROR;
      }
      ZEL_STEP(GetNozzleResult(&sum, true));
      *answer = sum > kSpewingMin ? eANCOk : eANCFewSpewing;
      return ZELERROR_NO_ERROR;
    }();
    const int fan = SetSuctionFan(1);
    const int capping = SetCrCapping(1);
    if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
    return fan != ZELERROR_NO_ERROR ? fan : capping;
  });
}

int CZELAutoNozzleCheck::CheckWithRetry(int* answer) {
  int nErrCode = Check(answer);
  if (nErrCode == ZELERROR_NO_ERROR && answer && *answer == eANCFewSpewing) {
    *answer = eANCOk;
    nErrCode = Check(answer);
  }
  return nErrCode;
}
