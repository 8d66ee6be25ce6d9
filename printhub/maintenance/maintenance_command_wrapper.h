#pragma once
// Typed calls over one printer's machine-control interface for the factory
// and adjustment requests of the service engineer's operations: motors,
// suction fan, capping, sensors, NVRAM data items, the automatic nozzle
// check mode, nozzle results and the printer status record. Each call sends
// one request (two for a write read back) and returns its result.
#include <cstdint>

class IMachineCtrlIF;

class CZELMaintenanceCommandWapper {
 public:
  explicit CZELMaintenanceCommandWapper(IMachineCtrlIF* mc) : m_pMcIF(mc) {}
  virtual ~CZELMaintenanceCommandWapper() = default;

  int SetSuctionFan(std::int32_t value);
  int RequestMotor(std::int32_t motor, std::int32_t action, std::int32_t value);
  int SetCrCapping(std::int32_t value);
  int EncoderScaleOilStackCheck(std::int32_t value);
  int SetAIDCheckMode(std::int32_t mode);
  // differs: the printer reports the sensor set (false when the request fails).
  int CheckSensor(std::int32_t sensor, bool* differs);
  int GetNVRAMData(std::int32_t item, std::int32_t* value);
  int SetNVRAMData(std::int32_t item, std::int32_t value);
  // The write, then the read back; a failed write is not read.
  int WriteAndReadNVRAMData(std::int32_t item, std::int32_t value, std::int32_t* read);
  // Adds the nozzle results to total (the not-firing results when notSpew).
  int GetNozzleResult(std::int32_t* total, bool notSpew);
  // The 116-byte status record; a reply of another kind leaves it as it was.
  int GetPrinterStatusRecord(std::uint8_t* record);

 protected:
  IMachineCtrlIF* McIF() const { return m_pMcIF; }

 private:
  IMachineCtrlIF* m_pMcIF;
};
