#include "printhub/received_page.h"

CReceivedPage::~CReceivedPage() = default;

void CReceivedPage::SetInfoFileName(const std::u16string& name) {
  std::lock_guard lk(m_Lock);
  m_strInfoFileName = name;
}

std::u16string CReceivedPage::GetInfoFileName() {
  std::lock_guard lk(m_Lock);
  return m_strInfoFileName;
}

bool CReceivedPage::IsCancelRequested() {
  std::lock_guard lk(m_Lock);
  return m_bCancel;
}

void CReceivedPage::SetCancelRequested(bool value) {
  std::lock_guard lk(m_Lock);
  m_bCancel = value;
}
