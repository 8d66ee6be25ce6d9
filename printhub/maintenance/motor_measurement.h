#pragma once
// The DC-motor measurement of the carriage, paper-feed and centre-axis
// motors: the printer drives the motor in fixed modes and leaves its
// readings in NVRAM data items; the currents at three speeds and two load
// coefficients follow, are judged against the motor's limits and the
// coefficients are written back and verified.
#include <cstddef>
#include <cstdint>

#include "printhub/maintenance/maintenance_command_wrapper.h"

// Answers of Measure.
enum : int {
  eMotorMeasurmentOk = 0,
  eMotorMeasurmentJudge1 = 1,
  eMotorMeasurmentJudge2 = 2,
  eMotorMeasurmentVerify = 3,
};

// The limits and constants of one motor (ranges inclusive).
struct MotorMeasurementConstants {
  std::int32_t motor;
  std::int32_t gain, divisor, offset;
  std::int32_t curHMin, curHMax, curLMin, curLMax, curChkMin, curChkMax;
  std::int32_t aveHMin, aveHMax, aveLMin, aveLMax, aveChkMin, aveChkMax;
  std::int32_t k1, k2, e1, e2, e3, k3;
  std::int32_t kcMin, kcMax, kdMin, kdMax, iChkMin, iChkMax;
  std::int32_t kcItem, kdItem;
};

class CZELMotorMeasurment : public CZELMaintenanceCommandWapper {
 public:
  CZELMotorMeasurment(IMachineCtrlIF* mc, const MotorMeasurementConstants& constants)
      : CZELMaintenanceCommandWapper(mc), m_c(constants) {}
  ~CZELMotorMeasurment() override = default;

  // 0 when the sequence ran (answer: the verdict), else the first failing
  // request's code (answer 0).
  virtual int Measure(int* answer) = 0;
  // The verdict's message and, for a value out of range, its detail.
  virtual void GetResultText(char* message, std::size_t message_size, char* detail, std::size_t detail_size) const;

  int GetErrorStatus() const { return m_eErrorStatus; }
  std::int32_t FukaKc() const { return m_FukaKc; }
  std::int32_t FukaKd() const { return m_FukaKd; }

 protected:
  // One measurement step: the motor driven in the mode, then the reading of
  // the item (none: only driven).
  int Step(std::int32_t mode, std::int32_t value, std::int32_t item, std::int32_t* reading);
  void Reset();
  // Calculation, both judgements and the write-back.
  int Evaluate(int* answer);

  std::int32_t AveTiDacH[3] = {}, AveTiDacL[3] = {}, AveTiH[3] = {}, AveTiL[3] = {};
  std::int32_t AveTiDacChk = -1, AveTiChk = -1;

 private:
  const MotorMeasurementConstants m_c;
  std::int32_t m_CurH = -1, m_CurL = -1, m_CurChk = -1;
  std::int32_t m_AveH = -1, m_AveL = -1, m_AveChk = -1;
  std::int32_t m_FukaKc = -1, m_FukaKd = -1;
  int m_eErrorStatus = 0;
};

class CZELCrMotorMeasurment : public CZELMotorMeasurment {
 public:
  explicit CZELCrMotorMeasurment(IMachineCtrlIF* mc);
  int Measure(int* answer) override;
};

class CZELPfMotorMeasurment : public CZELMotorMeasurment {
 public:
  explicit CZELPfMotorMeasurment(IMachineCtrlIF* mc);
  int Measure(int* answer) override;
};

class CZELAxisMotorMeasurment : public CZELMotorMeasurment {
 public:
  explicit CZELAxisMotorMeasurment(IMachineCtrlIF* mc);
  int Measure(int* answer) override;
};
