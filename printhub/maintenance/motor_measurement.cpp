#include "printhub/maintenance/motor_measurement.h"

#include <cstdio>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/mc_fa_records.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr const char* kMethod = "CZELMotorMeasurment";

constexpr MotorMeasurementConstants kCarriage{1,    7993, 1000, -80, 141, 477, 141,   477, 141, 477,
                                              0,    3000, 0,    3000, 0,  3000, 4167, 1111, 9, 13,
                                              4,    1389, 10,   32700, 10, 32700, -100, 100, 6, 7};
constexpr MotorMeasurementConstants kPaperFeed{2,   7993, 1000, -30, 87,  339, 87,   339, 87, 339,
                                               545, 927,  214,  557, 306, 650, 3464, 696, 9,  12,
                                               4,   1696, 10,   32700, 10, 32700, -100, 100, 8, 9};
constexpr MotorMeasurementConstants kCentreAxis{3,   7993, 1000, -30, 126, 339, 126,  339,  126, 339,
                                                422, 708,  338,  622, 260, 552, 1848, 1200, 9,   12,
                                                4,   3396, 10,   32700, 10, 32700, -100, 100, 10, 11};

constexpr const char* kDetails[] = {"",
                                    "",
                                    "Curent_H Over",
                                    "Curent_H Lower",
                                    "Curent_L Over",
                                    "Curent_L Lower",
                                    "Curent_chk Over",
                                    "Curent_chk Lower",
                                    "Fuka_kc Over",
                                    "Fuka_kc Lower",
                                    "Fuka_kd Over",
                                    "Fuka_kd Lower",
                                    "I_cur_chk Over",
                                    "I_cur_chk Lower",
                                    "Ave_Ti_H Over",
                                    "Ave_Ti_H Lower",
                                    "Ave_Ti_L Over",
                                    "Ave_Ti_L Lower",
                                    "AveTi_CHK Over",
                                    "AveTi_CHK Lower"};

// The status of a value against its range: 0 inside, else over or lower.
int Judge(std::int32_t value, std::int32_t min, std::int32_t max, int over) {
  if (value > max) return over;
  if (value < min) return over + 1;
  return 0;
}

void Copy(char* out, std::size_t size, const char* text) {
  if (out && size > 0) std::snprintf(out, size, "%s", text);
}

// Readings of one speed: three steps of the same mode and value.
struct Plan {
  std::int32_t mode, value, item;
};

}  // namespace

void CZELMotorMeasurment::Reset() {
  for (int i = 0; i < 3; ++i) AveTiDacH[i] = AveTiDacL[i] = AveTiH[i] = AveTiL[i] = -1;
  AveTiDacChk = AveTiChk = -1;
  m_CurH = m_CurL = m_CurChk = -1;
  m_AveH = m_AveL = m_AveChk = -1;
  m_FukaKc = m_FukaKd = -1;
  m_eErrorStatus = 0;
}

int CZELMotorMeasurment::Step(std::int32_t mode, std::int32_t value, std::int32_t item, std::int32_t* reading) {
  IMachineCtrlIF* mc = McIF();
  if (!mc) return zel::ZELERROR_UNKNOWN;
  const SZELMCDcMotorMesurement record{m_c.motor, mode, value};
  int nErrCode = zel::ZelGuard([&]() -> int {
    CZELVariant in, out;
    ZEL_CHECK_OK(in.Set(ZELTag_MCRequest_DcMotorMesurement, sizeof record, 1, &record));
    return mc->Request(ZEL_MC_REQ_FA_DCMOTORMESUREMENT, &in, &out);
  });
  if (nErrCode != ZELERROR_NO_ERROR || !reading) return nErrCode;
  return GetNVRAMData(item, reading);
}

void CZELMotorMeasurment::GetResultText(char* message, std::size_t message_size, char* detail,
                                        std::size_t detail_size) const {
  if (m_eErrorStatus == 0) {
    Copy(message, message_size, "Successful Completion.");
  } else if (m_eErrorStatus == 1) {
    Copy(message, message_size, "Verify Error!!");
  } else {
    Copy(message, message_size, "Abnormal Value!!");
    if (m_eErrorStatus > 1 && static_cast<std::size_t>(m_eErrorStatus) < std::size(kDetails))
      Copy(detail, detail_size, kDetails[m_eErrorStatus]);
  }
}

int CZELMotorMeasurment::Evaluate(int* answer) {
  const MotorMeasurementConstants& c = m_c;
  // Calculation.
  m_CurH = ((AveTiDacH[0] + AveTiDacH[1] + AveTiDacH[2]) / 3) * c.gain / c.divisor + c.offset;
  m_CurL = ((AveTiDacL[0] + AveTiDacL[1] + AveTiDacL[2]) / 3) * c.gain / c.divisor + c.offset;
  m_CurChk = AveTiDacChk * c.gain / c.divisor + c.offset;
  m_AveH = (AveTiH[0] + AveTiH[1] + AveTiH[2]) / 3;
  m_AveL = (AveTiL[0] + AveTiL[1] + AveTiL[2]) / 3;
  m_AveChk = AveTiChk;
  ZEL_TRACE_MSG(kMethod, "AveTiDacH[0] = %d, AveTiDacH[1] = %d, AveTiDacH[2] = %d ", AveTiDacH[0], AveTiDacH[1],
                AveTiDacH[2]);
  ZEL_TRACE_MSG(kMethod, "AveTiDacL[0] = %d, AveTiDacL[1] = %d, AveTiDacL[2] = %d ", AveTiDacL[0], AveTiDacL[1],
                AveTiDacL[2]);
  ZEL_TRACE_MSG(kMethod, "AveTiH[0] = %d, AveTiH[1] = %d, AveTiH[2] = %d ", AveTiH[0], AveTiH[1], AveTiH[2]);
  ZEL_TRACE_MSG(kMethod, "AveTiL[0] = %d, AveTiL[1] = %d, AveTiL[2] = %d ", AveTiL[0], AveTiL[1], AveTiL[2]);
  ZEL_TRACE_MSG(kMethod, "AveTiDacChk = %d,  AveTiChk = %d ", AveTiDacChk, AveTiChk);
  ZEL_TRACE_MSG(kMethod, "CurL = %d, CurH = %d, CurChk = %d ", m_CurL, m_CurH, m_CurChk);
  ZEL_TRACE_MSG(kMethod, "AveTiL = %d, AveTiH = %d, AveTiChk = %d ", m_AveL, m_AveH, m_AveChk);

  // First judgement.
  const int first[] = {Judge(m_CurH, c.curHMin, c.curHMax, 2),      Judge(m_CurL, c.curLMin, c.curLMax, 4),
                       Judge(m_CurChk, c.curChkMin, c.curChkMax, 6), Judge(m_AveH, c.aveHMin, c.aveHMax, 14),
                       Judge(m_AveL, c.aveLMin, c.aveLMax, 16),      Judge(m_AveChk, c.aveChkMin, c.aveChkMax, 18)};
  for (int status : first) {
    if (status != 0) {
      m_eErrorStatus = status;
      *answer = eMotorMeasurmentJudge1;
      return ZELERROR_NO_ERROR;
    }
  }

  // Load coefficients. Degenerate readings that leave no divisor fail the
  // second judgement.
  const std::int64_t p1 = std::int64_t{1} << c.e1, p2 = std::int64_t{1} << c.e2, p3 = std::int64_t{1} << c.e3;
  const std::int64_t n = std::int64_t{m_AveL} * c.k1 - std::int64_t{m_AveH} * c.k2;
  if (n / p1 == 0 || n / p3 == 0) {
    ZEL_TRACE_MSG(kMethod, "N / P1 or N / P3 is 0 (N = %lld)", static_cast<long long>(n));
    m_eErrorStatus = 8;
    *answer = eMotorMeasurmentJudge2;
    return ZELERROR_NO_ERROR;
  }
  m_FukaKc = static_cast<std::int32_t>((std::int64_t{m_CurL} * c.k1 - std::int64_t{m_CurH} * c.k2) / (n / p1));
  m_FukaKd = static_cast<std::int32_t>((std::int64_t{m_AveH} * m_CurL - std::int64_t{m_CurH} * m_AveL) *
                                       ((std::int64_t{c.k1} * c.k2) / p2) / (n / p3));
  ZEL_TRACE_MSG(kMethod, "FukaKc = %d  FukaKd = %d ", m_FukaKc, m_FukaKd);

  // Second judgement.
  const std::int64_t i_sup = std::int64_t{m_FukaKc} * m_AveChk / p1;
  const std::int64_t i_ief = (std::int64_t{1} << (c.e2 - c.e3)) * m_FukaKd / c.k3;
  const std::int64_t i_cur_chk = m_CurChk - i_sup + i_ief;
  ZEL_TRACE_MSG(kMethod, "I_sup  = %lld  I_ief  = %lld  I_cur_chk = %lld ", static_cast<long long>(i_sup),
                static_cast<long long>(i_ief), static_cast<long long>(i_cur_chk));
  const int second[] = {Judge(m_FukaKc, c.kcMin, c.kcMax, 8), Judge(m_FukaKd, c.kdMin, c.kdMax, 10),
                        i_cur_chk > c.iChkMax ? 12 : i_cur_chk < c.iChkMin ? 13 : 0};
  for (int status : second) {
    if (status != 0) {
      m_eErrorStatus = status;
      *answer = eMotorMeasurmentJudge2;
      return ZELERROR_NO_ERROR;
    }
  }

  // Write-back, verified.
  std::int32_t kc = 0, kd = 0;
  int nErrCode = WriteAndReadNVRAMData(c.kcItem, m_FukaKc, &kc);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  nErrCode = WriteAndReadNVRAMData(c.kdItem, m_FukaKd, &kd);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  if (kc != m_FukaKc || kd != m_FukaKd) {
    m_eErrorStatus = 1;
    *answer = eMotorMeasurmentVerify;
    return ZELERROR_NO_ERROR;
  }
  *answer = eMotorMeasurmentOk;
  return ZELERROR_NO_ERROR;
}

CZELCrMotorMeasurment::CZELCrMotorMeasurment(IMachineCtrlIF* mc) : CZELMotorMeasurment(mc, kCarriage) {}
CZELPfMotorMeasurment::CZELPfMotorMeasurment(IMachineCtrlIF* mc) : CZELMotorMeasurment(mc, kPaperFeed) {}
CZELAxisMotorMeasurment::CZELAxisMotorMeasurment(IMachineCtrlIF* mc) : CZELMotorMeasurment(mc, kCentreAxis) {}

#define MEASURE_STEP(mode, value, item, out)                    \
  do {                                                          \
    const int step_ = Step((mode), (value), (item), (out));     \
    if (step_ != ZELERROR_NO_ERROR) return step_;               \
  } while (0)

int CZELCrMotorMeasurment::Measure(int* answer) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(answer != nullptr, zel::ZELERROR_PARAMETER);
    *answer = 0;
    Reset();
    int nErrCode = SetCrCapping(0);
    if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
    // The carriage runs out and back: the DAC readings from one end, the
    // measured values from the other.
    const std::int32_t dac[3] = {3693, 393, 3693};
    const std::int32_t measured[3] = {393, 3693, 393};
    for (int i = 0; i < 3; ++i) MEASURE_STEP(3, dac[i], 0, &AveTiDacH[i]);
    for (int i = 0; i < 3; ++i) MEASURE_STEP(0, measured[i], 1, &AveTiH[i]);
    for (int i = 0; i < 3; ++i) MEASURE_STEP(5, dac[i], 0, &AveTiDacL[i]);
    for (int i = 0; i < 3; ++i) MEASURE_STEP(2, measured[i], 1, &AveTiL[i]);
    MEASURE_STEP(4, 3693, 0, &AveTiDacChk);
    MEASURE_STEP(4, 393, 0, nullptr);
    MEASURE_STEP(1, 3693, 1, &AveTiChk);
    MEASURE_STEP(1, 393, 0, nullptr);
    nErrCode = RequestMotor(1, 0, 0);
    if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
    nErrCode = SetCrCapping(1);
    if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
    return Evaluate(answer);
  });
}

int CZELPfMotorMeasurment::Measure(int* answer) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(answer != nullptr, zel::ZELERROR_PARAMETER);
    *answer = 0;
    Reset();
    for (int i = 0; i < 3; ++i) MEASURE_STEP(3, 15620, 2, &AveTiDacH[i]);
    for (int i = 0; i < 3; ++i) MEASURE_STEP(0, 15620, 3, &AveTiH[i]);
    for (int i = 0; i < 3; ++i) MEASURE_STEP(5, 6248, 2, &AveTiDacL[i]);
    for (int i = 0; i < 3; ++i) MEASURE_STEP(2, 6248, 3, &AveTiL[i]);
    MEASURE_STEP(4, 15620, 2, &AveTiDacChk);
    MEASURE_STEP(1, 15620, 3, &AveTiChk);
    return Evaluate(answer);
  });
}

int CZELAxisMotorMeasurment::Measure(int* answer) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(answer != nullptr, zel::ZELERROR_PARAMETER);
    *answer = 0;
    Reset();
    ZEL_TRACE_MSG(kMethod, "CZELAxisMotorMeasurment Start!!");
    ZEL_TRACE_MSG(kMethod, "GetDAC 7ips!!");
    for (int i = 0; i < 3; ++i) MEASURE_STEP(3, 11150, 4, &AveTiDacH[i]);
    ZEL_TRACE_MSG(kMethod, "GetMeasurmentValue 7ips!!");
    for (int i = 0; i < 3; ++i) MEASURE_STEP(0, 11150, 5, &AveTiH[i]);
    ZEL_TRACE_MSG(kMethod, "GetDAC 4.5ips!!");
    for (int i = 0; i < 3; ++i) MEASURE_STEP(4, 11150, 4, &AveTiDacL[i]);
    ZEL_TRACE_MSG(kMethod, "GetMeasurmentValue 4.5ips!!");
    for (int i = 0; i < 3; ++i) MEASURE_STEP(1, 11150, 5, &AveTiL[i]);
    ZEL_TRACE_MSG(kMethod, "CHECK 2.45ips!!");
    MEASURE_STEP(5, 4460, 4, &AveTiDacChk);
    MEASURE_STEP(2, 4460, 5, &AveTiChk);
    ZEL_TRACE_MSG(kMethod, "Calculation!!");
    ZEL_TRACE_MSG(kMethod, "JadgeValue1!!");
    ZEL_TRACE_MSG(kMethod, "CalculationFuka!!");
    ZEL_TRACE_MSG(kMethod, "JadgeValue2!!");
    return Evaluate(answer);
  });
}
