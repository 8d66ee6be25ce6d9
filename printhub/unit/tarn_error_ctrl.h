#pragma once
// The state of a printer's Tarn error (an ink-cartridge error that runs as
// a dialogue of events 2350 and 2351 with the operator): the event held (0
// none), the error state bits and the operator PC that answered.
#include <cstdint>
#include <mutex>

class CTarnErrorCtrl {
 public:
  // Error state bits.
  enum : std::int32_t {
    kFlagsOn = 0x01,     // the cartridge flags are not all off
    kConfirmed = 0x02,   // the operator confirmed
    kDeclined = 0x04,    // the operator chose answer 2 on 2350
    kConditionOn = 0x08, // the condition lasts
  };

  CTarnErrorCtrl() = default;
  virtual ~CTarnErrorCtrl();
  CTarnErrorCtrl(const CTarnErrorCtrl&) = delete;
  CTarnErrorCtrl& operator=(const CTarnErrorCtrl&) = delete;

  virtual void SetErrorDetail(std::int32_t event_id, std::int32_t error_state, std::uint32_t client_ip);
  // The event held; its error state in `error_state` (both read together).
  virtual std::int32_t GetErrorDetail(std::int32_t* error_state);
  virtual std::uint32_t GetClientIP();

 private:
  std::mutex m_Lock;
  std::int32_t m_eTarnErrorOccurred = 0;
  std::int32_t m_eErrorState = 0;
  std::uint32_t m_nClientIP = 0;
};
