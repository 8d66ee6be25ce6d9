#include "ordersdk/callback_buffer.h"

bool CZELCallbackBuffer::Exists(std::uint32_t serial) {
  std::lock_guard lk(m_Lock);
  return m_Entries.count(serial) != 0;
}

void CZELCallbackBuffer::Get(SZELCallbackEntry* out, std::uint32_t serial) {
  if (!out) return;
  std::lock_guard lk(m_Lock);
  auto it = m_Entries.find(serial);
  if (it != m_Entries.end()) *out = it->second;
}

void CZELCallbackBuffer::Add(const SZELCallbackEntry& entry, std::uint32_t serial) {
  std::lock_guard lk(m_Lock);
  m_Entries[serial] = entry;
}

void CZELCallbackBuffer::Remove(std::uint32_t serial) {
  std::lock_guard lk(m_Lock);
  m_Entries.erase(serial);
}
