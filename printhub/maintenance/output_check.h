#pragma once
// The output checks of the service engineer: single sensors checked by
// moving the mechanism so that the sensor must change, single motors run
// for a time or distance, and the automatic nozzle check (AID) judged. All
// run over one printer's machine-control interface through the command
// wrapper; every operation stops at the first failing request.
#include <chrono>
#include <cstdint>

#include "printhub/maintenance/maintenance_command_wrapper.h"

// Motor types of machine control's motor request.
enum : std::int32_t {
  eMotorAS = 0,
  eMotorCR_ABSOLUTEPOS = 1,
  eMotorPF_RELATIVEPOS = 2,
  eMotorCUTTER = 3,
  eMotorFN_RELEASE = 4,
  eMotorFN_DECURL = 5,
  eMotorLEJ_RELEASE = 6,
  eMotorUPROLL = 7,
  eMotorDOWNROLL = 8,
  eMotorDECOMPRESSION = 9,
  eMotorLEJ = 10,
  eMotorCONVEYOR = 11,
  eMotorFN = 12,
  eMotorMID = 13,
};

// Answers of the automatic nozzle check.
enum AutoNozzleCheckAnser_t : int {
  eANCOk = 0,
  eANCNozzleCheckNG = 1,
  eANCNozzleCheckAll = 2,
  eANCFewSpewing = 3,
  eANCPrinterError = 4,
  eANCVoutIni = 5,
};

class CZELSensorCheck : public CZELMaintenanceCommandWapper {
 public:
  explicit CZELSensorCheck(IMachineCtrlIF* mc) : CZELMaintenanceCommandWapper(mc) {}
  // 0 or the first failing request's code; result: 1 when the check
  // passed, else 0.
  virtual int Check(std::uint8_t* result) = 0;

 protected:
  // The motor's first action, the sensor, the second action, the sensor.
  int CheckSensorChange(std::int32_t motor, std::int32_t first, std::int32_t second, std::int32_t sensor,
                        bool* before, bool* after);
  // One motor action, then the sensor.
  int CheckSensorAfterMove(std::int32_t motor, std::int32_t action, std::int32_t sensor, bool* state);
};

#define ZEL_SENSOR_CHECK_CLASS(Name)                                       \
  class Name : public CZELSensorCheck {                                    \
   public:                                                                 \
    explicit Name(IMachineCtrlIF* mc) : CZELSensorCheck(mc) {}             \
    int Check(std::uint8_t* result) override;                              \
  }

ZEL_SENSOR_CHECK_CLASS(CZELCarriageHomeDetection);
ZEL_SENSOR_CHECK_CLASS(CZELPaperFeedHomeDetection);
ZEL_SENSOR_CHECK_CLASS(CZELCutterHomeDetection);
ZEL_SENSOR_CHECK_CLASS(CZELPaperAdsorptionAreaHomeDetection);
ZEL_SENSOR_CHECK_CLASS(CZELBackTransportationReleaseHomeDetection);
ZEL_SENSOR_CHECK_CLASS(CZELBackTransportationDecurHomeDetection);
ZEL_SENSOR_CHECK_CLASS(CZELBackTransportationDecurFrontPaperDetection);
ZEL_SENSOR_CHECK_CLASS(CZELBackPaperFrontPaperDetection);
ZEL_SENSOR_CHECK_CLASS(CZELCarriageEncodeSensor);
ZEL_SENSOR_CHECK_CLASS(CZELPaperFeedEncodeSensor);
ZEL_SENSOR_CHECK_CLASS(CZELMiddleAxisEncodeSensor);
ZEL_SENSOR_CHECK_CLASS(CZELCappingUnitPositionDetection);
ZEL_SENSOR_CHECK_CLASS(CZELLejHomeDetection);
ZEL_SENSOR_CHECK_CLASS(CZELLejReleaseHomeDetection);
ZEL_SENSOR_CHECK_CLASS(CZELLejDetection);

#undef ZEL_SENSOR_CHECK_CLASS

class CZELMotorCheck : public CZELMaintenanceCommandWapper {
 public:
  // The longest run a request may ask for.
  static constexpr double kMaxRunSeconds = 60.0;

  explicit CZELMotorCheck(IMachineCtrlIF* mc) : CZELMaintenanceCommandWapper(mc) {}
  // Each repeats its pass until the seconds (clamped to 0 to 60) are up on
  // the clock of machine control's waits, which the pass's commands wait
  // on; the pass runs at least once.
  int RunCarriageMotor(double seconds);
  int RunCutterMotor(double seconds);
  // The capping unit motor.
  int RunMotorSequence(double seconds);

  static double ClampSeconds(double seconds);

 private:
  template <typename Pass>
  int Repeat(double seconds, Pass pass);
};

class CZELAutoNozzleCheck : public CZELMaintenanceCommandWapper {
 public:
  explicit CZELAutoNozzleCheck(IMachineCtrlIF* mc) : CZELMaintenanceCommandWapper(mc) {}
  // One check; answer as above. The suction fan and capping are put back
  // whatever came of it.
  int Check(int* answer);
  // The check once more when it answered too few spewing nozzles.
  int CheckWithRetry(int* answer);
};
