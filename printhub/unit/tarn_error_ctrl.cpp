/*
 * Keeps a Tarn error's event, state bits and client address together, replaced as one set under
 * the lock the getters take.
 */
#include "printhub/unit/tarn_error_ctrl.h"

#include "common/trace.h"

CTarnErrorCtrl::~CTarnErrorCtrl() = default;

void CTarnErrorCtrl::SetErrorDetail(std::int32_t event_id, std::int32_t error_state, std::uint32_t client_ip) {
  std::lock_guard lk(m_Lock);
  m_eTarnErrorOccurred = event_id;
  // Overwrites, never merges: 0x01 after 0x03 drops kConfirmed.
  m_eErrorState = error_state;
  m_nClientIP = client_ip;
  ZEL_TRACE_MSG("CTarnErrorCtrl::SetErrorDetail", "eTarnErrorOccurred=%d, eErrorState=%d, nClientIP=%u", event_id,
                error_state, client_ip);
}

std::int32_t CTarnErrorCtrl::GetErrorDetail(std::int32_t* error_state) {
  std::lock_guard lk(m_Lock);
  // Null is accepted when only the event is wanted.
  if (error_state) *error_state = m_eErrorState;
  return m_eTarnErrorOccurred;
}

std::uint32_t CTarnErrorCtrl::GetClientIP() {
  // Locked apart from GetErrorDetail, so a SetErrorDetail between both calls yields a newer
  // address.
  std::lock_guard lk(m_Lock);
  ZEL_TRACE_MSG("CTarnErrorCtrl::GetClientIP", "nClientIP=%u", m_nClientIP);
  return m_nClientIP;
}
